/*
 * Passes light and heavy pulses to one replaceable sink, which gets false for light and true for
 * heavy. A pulse is counted even when no sink is set.
 */
#include "game/run/Vibration.h"

#include "game/data/LocalSave.h"

namespace {
std::function<void(bool)>& Sink() {
  static std::function<void(bool)> s;
  return s;
}
}  // namespace

// A setting that was never saved counts as on.
bool Vibration::IsOn() { return LocalSave::GetInt("VIBRATE", 1) == 1; }

void Vibration::Light() {
  if (!IsOn()) return;
  ++lightCount;
  if (Sink()) Sink()(false);
}

void Vibration::Heavy() {
  if (!IsOn()) return;
  ++heavyCount;
  if (Sink()) Sink()(true);
}

void Vibration::SetSink(std::function<void(bool)> sink) { Sink() = std::move(sink); }
