#pragma once
// Haptic pulses of the run, sent only while the "VIBRATE" setting is on. The pulses are counted
// here; the device's haptics plugin hooks in through Vibration::SetSink.
#include <functional>

class Vibration {
 public:
  static bool IsOn();
  static void Light();
  static void Heavy();
  static void SetSink(std::function<void(bool heavy)> sink);
  static inline int lightCount = 0;
  static inline int heavyCount = 0;
};
