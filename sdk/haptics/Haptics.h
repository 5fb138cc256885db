#pragma once
// The haptics plugin: a light and a heavy pulse and a global on switch. The local one counts the
// pulses and shakes the main camera slightly for a moment (heavier pulses shake more).
#include <memory>

namespace sdk {

class IHaptics {
 public:
  virtual ~IHaptics() = default;
  virtual void SetHapticsActive(bool on) = 0;
  virtual bool HapticsActive() const = 0;
  virtual void LightImpact() = 0;
  virtual void HeavyImpact() = 0;
};

class LocalHaptics : public IHaptics {
 public:
  void SetHapticsActive(bool on) override { active_ = on; }
  bool HapticsActive() const override { return active_; }
  void LightImpact() override;
  void HeavyImpact() override;
  int lightPulses = 0, heavyPulses = 0;

 private:
  void Shake(float amplitude, float seconds);
  bool active_ = true;
};

IHaptics& Haptics();
void SetHaptics(std::shared_ptr<IHaptics> h);

}  // namespace sdk
