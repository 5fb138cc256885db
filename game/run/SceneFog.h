#pragma once
// The run scene's distance fog switch, as the run controller sets it. The renderer reads it.
class SceneFog {
 public:
  static inline bool fog = false;
};
