/*
 * Measures the audio offset by playing clicks through the music source and fitting the player's
 * taps to them. Begin remembers what the source held and starts the click track, OnTap places each
 * press on the audio clock, and Finish fits the taps and stores the result. Finish comes either
 * from enough taps or from Update when the track ends. OnPreClose gives the source back.
 * `running_` gates both taps and Update, while `saved_` stays set across repeated runs until the
 * window closes.
 */
#include "game/ui/UICalibrate.h"

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClock.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/songs/MusicCtrl.h"
#include "game/tables/RefLanguage.h"
#include "game/ui/UISetting.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UICalibrate);

namespace {

// A missing control is logged and returned as null; the window still opens, and each use tests for
// it.
template <class T>
engine::ObjRef<T> FindControl(engine::Transform* root, const char* path) {
  engine::Transform* t = root->Find(path);
  T* c = t ? t->gameObject()->GetComponent<T>() : nullptr;
  if (!c) engine::Log::Error(std::string("UICalibrate: no ") + path + " in the window template");
  return c;
}

std::vector<double> Clicks() {
  std::vector<double> c;
  for (int k = 0; k < UICalibrate::kClicks; ++k) c.push_back(UICalibrate::ClickTime(k));
  return c;
}

// "+12", "-8", "+0": the offset as the window shows it.
std::string SignedMs(int ms) {
  std::string s = std::to_string(ms);
  if (ms >= 0) s.insert(s.begin(), '+');
  return s;
}

engine::AudioSource* SongOutput() { return MusicCtrl::Instance()->musicSoure.get(); }

constexpr double kWindow = UICalibrate::kBeat / 2;  // a tap belongs to the click it is nearest
constexpr int kMinTaps = 8;                         // of the dozen asked for

}  // namespace

std::shared_ptr<engine::AudioClip> UICalibrate::MakeClickTrack(int rate) {
  // One second is added after the last click, so its tick sounds in full and a late tap still
  // finds the track playing.
  const double length = ClickTime(kClicks - 1) + 1.0;
  std::vector<int16_t> pcm(static_cast<size_t>(length * rate), 0);
  // A tick that starts at full strength on the click time and dies away in a few milliseconds,
  // so the moment to tap on is its very start.
  const int tick = rate / 40;
  for (int k = 0; k < kClicks; ++k) {
    // Each position is computed from the click's own time, not added to the previous one, so
    // rounding errors do not pile up along the track.
    const auto at = static_cast<size_t>(std::llround(ClickTime(k) * rate));
    const double pitch = k % 4 == 0 ? 1760.0 : 1320.0;  // the first of every four a little higher
    // At a rate of 48000 a tick is 1200 samples, or 25 ms. By then the decay is down to about 1.5
    // percent, so the cut is barely heard. The second condition keeps the tick inside the buffer.
    for (int i = 0; i < tick && at + i < pcm.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      const double v = std::sin(2 * M_PI * pitch * t) * std::exp(-t / 0.006) * 0.8;
      pcm[at + i] = static_cast<int16_t>(std::lround(v * 32767));
    }
  }
  return engine::AudioClip::FromSamples("calibration clicks", rate, 1, std::move(pcm));
}

void UICalibrate::InitCtrl() {
  pad_ = FindControl<engine::EventTrigger>(transform(), "calib/pad");
  status_ = FindControl<engine::Text>(transform(), "calib/status");
  result_ = FindControl<engine::Text>(transform(), "calib/result");
  again_ = FindControl<engine::Button>(transform(), "calib/again");
  close_ = FindControl<engine::Button>(transform(), "calib/close");
  // The press itself is timed; a click would come only on release, later by however long the
  // finger stays down.
  if (pad_) pad_->AddListener(engine::EventTriggerType::PointerDown, [this](engine::PointerEventData&) { OnTap(); });
  if (again_) again_->onClick.AddListener([this] { Begin(); });
  if (close_) close_->onClick.AddListener([this] { CloseWindow(); });
}

void UICalibrate::OnOpen() {
  BaseWindowWrapper::OnOpen();
  Begin();
}

void UICalibrate::OnPreClose() {
  BaseWindowWrapper::OnPreClose();
  // Cleared before the source changes hands, or Update would take the restored clip for the end of
  // the run and call Finish.
  running_ = false;
  Restore();
}

void UICalibrate::Begin() {
  engine::AudioSource* out = SongOutput();
  if (!out) return;
  // Only the first run of an opening saves. On a repeat the source already holds the click track,
  // and saving that would lose the music.
  if (!saved_) {
    savedClip_ = out->clip();
    savedLoop_ = out->loop();
    savedPlaying_ = out->isPlaying();
    savedTime_ = out->timeAsDouble();
    saved_ = true;
  }
  if (!track_) track_ = MakeClickTrack();
  out->Stop();
  out->SetClip(track_);
  out->SetLoop(false);
  out->SetTime(0);
  out->Play();
  taps_.clear();
  running_ = true;
  finished_ = false;
  fit_ = {};
  ShowStatus();
}

void UICalibrate::OnTap() {
  if (!running_) return;
  const engine::AudioClockFrame& f = engine::AudioClock::frame();
  // With no audio playing there is no heard position to measure the press against, so the tap is
  // dropped.
  if (!f.playing) return;
  // The reading is of the frame's start; the press came in some time during the frame before,
  // on average half a frame earlier.
  const double sinceReading = engine::Time::TicksToSeconds(engine::Time::frameTicks() - f.frameTicks);
  const double frame = engine::Time::TicksToSeconds(engine::Time::deltaTicks());
  // With 2.000 s heard, a reading 4 ms old and a frame of 16 ms, the tap is put at 2.000 + 0.004 -
  // 0.008 = 1.996 s.
  taps_.push_back(f.heard + sinceReading - 0.5 * frame);
  // The minimum of 0 makes this a plain count of usable taps; taps too far from a click do not
  // bring the end nearer.
  if (AudioOffset::FitTaps(Clicks(), taps_, kWindow, 0).used >= kTapsWanted) Finish();
  else ShowStatus();
}

void UICalibrate::Update() {
  if (!running_) return;
  // A source that is gone or has been given another clip also ends the run, and the taps so far
  // are judged.
  engine::AudioSource* out = SongOutput();
  // The clicks ran out before a dozen were tapped.
  if (!out || !out->isPlaying() || out->clip() != track_) Finish();
}

void UICalibrate::Finish() {
  running_ = false;
  finished_ = true;
  // Stopped only while it still holds the click track, so a clip that something else has put there
  // is not cut off.
  if (engine::AudioSource* out = SongOutput(); out && out->clip() == track_) out->Stop();
  // Here the minimum applies: a track that ran out after 9 usable taps can still set the offset,
  // while 7 leave the stored one as it was.
  fit_ = AudioOffset::FitTaps(Clicks(), taps_, kWindow, kMinTaps);
  std::string line;
  if (fit_.ok) {
    AudioOffset::SetMs(fit_.ms);
    line = RefLanguage::GetValueParam("Audio offset: {0} ms", {SignedMs(fit_.ms)});
  } else {
    line = RefLanguage::GetValueParam("Only {0} clicks tapped: the offset stays {1} ms",
                                      {std::to_string(fit_.used), SignedMs(AudioOffset::GetMs())});
  }
  if (result_) result_->text = line;
  if (status_) status_->text = RefLanguage::GetValue(fit_.ok ? "Saved. Done, or Again to retry" : "Again to retry");
  // The settings row under this window shows the offset.
  if (WindowMgr::Instance().IsOpen("UISetting"))
    if (auto* setting = dynamic_cast<UISetting*>(WindowMgr::Instance().GetWindow("UISetting"))) setting->ShowOffset();
}

void UICalibrate::ShowStatus() {
  const int used = AudioOffset::FitTaps(Clicks(), taps_, kWindow, 0).used;
  if (status_)
    status_->text = RefLanguage::GetValueParam("Tap on every click: {0} / {1}",
                                               {std::to_string(used), std::to_string(kTapsWanted)});
  if (result_) result_->text = RefLanguage::GetValueParam("Audio offset now: {0} ms", {SignedMs(AudioOffset::GetMs())});
}

void UICalibrate::Restore() {
  // Nothing is put back unless a Begin saved it, and clearing the flag lets the next opening save
  // afresh.
  if (!saved_) return;
  saved_ = false;
  engine::AudioSource* out = SongOutput();
  if (!out) return;
  out->Stop();
  out->SetClip(savedClip_);
  out->SetLoop(savedLoop_);
  // The time is a position within the clip, so it is set after the clip and before playing
  // resumes; without a clip there is nothing to seek in.
  if (savedClip_) out->SetTime(savedTime_);
  if (savedPlaying_) out->Play();
  savedClip_.reset();
}
