#pragma once
// --show-timing: the song's heard position, curTimeMusic and the difference between them (see
// TimingMeter), drawn in the top-left corner above every window, once a frame.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/songs/TimingMeter.h"

namespace engine {
class Text;
}

class TimingOverlay : public engine::Behaviour {
 public:
  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  // Makes the overlay on its own canvas, kept across scene loads.
  static TimingOverlay* Create();

  void LateUpdate() override;
  const TimingMeter& meter() const { return meter_; }
  // What the label reads.
  std::string Describe() const;

 private:
  TimingMeter meter_;
  engine::ObjRef<engine::Text> label_;
};
