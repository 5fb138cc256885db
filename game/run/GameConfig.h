#pragma once
// Run constants: speeds in road units per second and the road distances of the speed sections
// and of the camera-cut spot. The run scene's trigger volumes stand at these distances.
class GameConfig {
 public:
  static inline const float SPEED = 25.0f;
  static inline const float SPEED_FAST = 40.0f;
  static inline const float DIS_UP1 = 1950.0f;
  static inline const float DIS_DOWN1 = 2063.0f;
  static inline const float DIS_UP2 = 3128.0f;
  static inline const float DIS_DOWN2 = 3215.0f;
  static inline const float DIS_XOAN = 2808.0f;  // the camera-cut spot (the "Xoan" trigger)
};
