#include "game/ui/PauseCtrl.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/base/GamePhase.h"
#include "game/base/PauseState.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/UIIngame.h"
#include "game/ui/WindowMgr.h"

class UIPause;  // opened by class only

TILTRUN_COMPONENT(PauseCtrl);

using engine::Input;
using engine::KeyCode;

bool PauseCtrl::CanPause() const { return !isPaused && CurrentPhase::Get() == GamePhase::Phase1; }

void PauseCtrl::Sync() {
  PauseState::paused_ = isPaused;
  PauseState::countingDown_ = countingDown;
}

void PauseCtrl::Update() {
  // The display's pause button shows while the run plays: not before the first tap, over the
  // revive offer or during the finish.
  if (WindowMgr::Instance().IsOpen("UIIngame"))
    if (UIIngame* ui = UIIngame::Instance(); ui && ui->pauseBtn) {
      const bool playing = CurrentPhase::Get() == GamePhase::Phase1;
      if (ui->pauseBtn->activeSelf() != playing) ui->pauseBtn->SetActive(playing);
    }
  if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::P)) {
    if (countingDown) Pause();
    else if (isPaused) BeginResume();
    else if (CanPause()) Pause();
  }
  if (!countingDown) return;
  countdownLeft -= engine::Time::unscaledDeltaTime();
  if (countdownLeft <= 0) Resume();
  else ShowCountdown();
}

// Focus lost pauses (also during the countdown); focus back leaves the pause to the player, who
// may not be looking yet.
void PauseCtrl::OnApplicationPause(bool paused) {
  if (!paused) return;
  if (countingDown || CanPause()) Pause();
}

void PauseCtrl::Pause() {
  if (isPaused && !countingDown) return;
  const bool wasPaused = isPaused;
  isPaused = true;
  countingDown = false;
  Sync();
  if (UIIngame* ui = UIIngame::Instance()) ui->ShowCountdown(0, 0);
  if (!wasPaused) {
    engine::Time::SetPaused(true);
    if (engine::AudioSource* music = MusicCtrl::Instance()->musicSoure.get()) music->Pause();
  }
  WindowMgr::Instance().OpenWindow<UIPause>();
}

void PauseCtrl::BeginResume() {
  if (!isPaused || countingDown) return;
  countingDown = true;
  countdownLeft = kCountdownSeconds;
  Sync();
  WindowMgr::Instance().CloseWindow<UIPause>();
  ShowCountdown();
}

void PauseCtrl::ShowCountdown() {
  UIIngame* ui = UIIngame::Instance();
  if (!ui) return;
  const int digit = static_cast<int>(std::ceil(countdownLeft));
  ui->ShowCountdown(digit, static_cast<float>(digit) - countdownLeft);
}

void PauseCtrl::Resume() {
  if (!isPaused) return;
  isPaused = false;
  countingDown = false;
  countdownLeft = 0;
  Sync();
  if (UIIngame* ui = UIIngame::Instance()) ui->ShowCountdown(0, 0);
  engine::Time::SetPaused(false);
  // The song goes on from where the run stands; the sound the device still held at the pause
  // was heard after the run had stopped.
  MusicCtrl::Instance()->PlayContinueSong(TimeCtrl::Instance()->curTimeMusic);
  WindowMgr::Instance().CloseWindow<UIPause>();
}

// A run scene unloaded while paused must not leave the game clock stopped.
void PauseCtrl::OnDestroy() {
  if (isPaused) engine::Time::SetPaused(false);
  if (IsInstance()) {
    isPaused = countingDown = false;
    Sync();
  }
}
