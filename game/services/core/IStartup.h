#pragma once
// Services the container starts in its start-up pass.
class IStartup {
 public:
  virtual ~IStartup() = default;
  virtual void Startup() = 0;
};
