#include "game/ui/PauseCtrl.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/base/GamePhase.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/WindowMgr.h"

class UIPause;  // opened by class only

TILTRUN_COMPONENT(PauseCtrl);

using engine::Input;
using engine::KeyCode;

bool PauseCtrl::CanPause() const { return !isPaused && CurrentPhase::Get() == GamePhase::Phase1; }

void PauseCtrl::Update() {
  if (!Input::GetKeyDown(KeyCode::Escape) && !Input::GetKeyDown(KeyCode::P)) return;
  if (isPaused) Resume();
  else if (CanPause()) Pause();
}

// Focus lost pauses; focus back leaves the pause to the player, who may not be looking yet.
void PauseCtrl::OnApplicationPause(bool paused) {
  if (paused && CanPause()) Pause();
}

void PauseCtrl::Pause() {
  if (isPaused) return;
  isPaused = true;
  engine::Time::SetPaused(true);
  if (engine::AudioSource* music = MusicCtrl::Instance()->musicSoure.get()) music->Pause();
  WindowMgr::Instance().OpenWindow<UIPause>();
}

void PauseCtrl::Resume() {
  if (!isPaused) return;
  isPaused = false;
  engine::Time::SetPaused(false);
  // The song goes on from where the run stands; the sound the device still held at the pause
  // was heard after the run had stopped.
  MusicCtrl::Instance()->PlayContinueSong(TimeCtrl::Instance()->curTimeMusic);
  WindowMgr::Instance().CloseWindow<UIPause>();
}

// A run scene unloaded while paused must not leave the game clock stopped.
void PauseCtrl::OnDestroy() {
  if (isPaused) engine::Time::SetPaused(false);
}
