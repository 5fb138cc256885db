#pragma once
// The audio offset calibration: a steady click plays on the song's output (so the frame clock
// follows it exactly as it follows a song), the player taps the pad on every click, and after a
// dozen clicks tapped the median difference between taps and clicks becomes the audio offset
// (AudioOffset). "Again" starts over, "Done" closes and gives the song output back as it was.
//
// Template UI/UI_UICalibrate: calib/pad (the tap pad, an EventTrigger), calib/status,
// calib/result (labels), calib/again and calib/close (buttons).
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Text.h"
#include "game/base/AudioOffset.h"
#include "game/ui/BaseWindow.h"

class UICalibrate : public BaseWindowWrapper<UICalibrate> {
 public:
  static constexpr double kBeat = 0.6;  // seconds between clicks (100 a minute)
  static constexpr double kLead = 1.0;  // silence before the first click
  static constexpr int kClicks = 20;    // four to listen to, then a dozen and some spare
  static constexpr int kTapsWanted = 12;

  unsigned UpdatePhases() const override { return kUsesUpdate; }

  // When click k is heard on the click track's own clock.
  static double ClickTime(int k) { return kLead + k * kBeat; }
  // The click track: silence with a short tick at every click time.
  static std::shared_ptr<engine::AudioClip> MakeClickTrack(int rate = 48000);

  void InitCtrl() override;
  void OnOpen() override;
  void OnPreClose() override;
  void Update() override;

  // Starts (or restarts) the clicks.
  void Begin();
  // A tap on the pad, now.
  void OnTap();

  // Taps so far, in seconds on the click track's heard clock.
  const std::vector<double>& taps() const { return taps_; }
  bool finished() const { return finished_; }
  const AudioOffset::Fit& fit() const { return fit_; }

 private:
  void Finish();
  void ShowStatus();
  void Restore();

  engine::ObjRef<engine::EventTrigger> pad_;
  engine::ObjRef<engine::Text> status_, result_;
  engine::ObjRef<engine::Button> again_, close_;
  std::shared_ptr<engine::AudioClip> track_;
  std::vector<double> taps_;
  bool running_ = false;
  bool finished_ = false;
  AudioOffset::Fit fit_;
  // What the song output held before, given back on closing.
  std::shared_ptr<engine::AudioClip> savedClip_;
  bool savedLoop_ = false, savedPlaying_ = false, saved_ = false;
  double savedTime_ = 0.0;
};
