#include "game/flow/GameManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSettings.h"
#include "game/flow/GameStateCtrl.h"
#include "game/run/GameConfig.h"
#include "game/run/PathFollower.h"
#include "game/run/ResourceManager.h"
#include "game/run/RunMath.h"
#include "game/run/RunSounds.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIRevive.h"
#include "game/ui/UIWin.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(GameManager);

// The vehicle and the windows reach this controller through RunControl.
const bool GameManager::found_ = [] {
  RunControl::finder_ = [](bool make) -> RunControl* {
    return make || GameManager::HasInstance() ? GameManager::Instance() : nullptr;
  };
  return true;
}();

void GameManager::Fields(engine::FieldVisitor& v) {
  SingletonMonoBehavior::Fields(v);
  v("_player", _player);
}

// The run scene's controller comes with its vehicle; one made on demand elsewhere (a tap polled
// outside the run scene) has no run to set up.
void GameManager::Start() {
  if (!_player) return;
  ResetGame();
  GameReady();
}

void GameManager::ResetGame() {
  GameStateCtrl::Instance()->SetPhase(GamePhase::None);
  engine::RenderSettings::fog = true;
  if (_player) {
    if (_player->_effWin) _player->_effWin->SetActive(false);
    _player->countLose = 0;
    _player->runScore.Reset();
    _player->RemoveObs();
  }
  TimeCtrl::Instance()->curTimeMusic = 0;
  TimeCtrl::Instance()->indexSong = 0;
}

void GameManager::GameReady() {
  WindowMgr& wm = WindowMgr::Instance();
  // A scene with too few obstacle templates cannot be placed: back to the song list, saying why.
  if (int n = static_cast<int>(ResourceManager::Instance()->_obstacles.size()); n < kMinObstacleTemplates) {
    engine::Log::Error("run scene refused: it has " + std::to_string(n) + " obstacle templates, a run needs " +
                       std::to_string(kMinObstacleTemplates));
    GameStateCtrl::Instance()->SetPhase(GamePhase::None);
    wm.CloseWindow<UILoading>();
    wm.CloseWindow<UIIngame>();
    wm.OpenWindow<UIMain>();
    return;
  }
  GameStateCtrl::Instance()->SetPhase(GamePhase::Ready);
  wm.CloseWindow<UIMain>();
  wm.CloseWindow<UIWin>();
  wm.CloseWindow<UIRevive>();
  wm.CloseWindow<UILoading>();
  wm.OpenWindow<UIIngame>();
  if (UIIngame* ui = UIIngame::Instance()) {
    ui->ActiveTut();
    ui->MoveBar(0);
  }
  if (_player) _player->CheckPointStart(MusicCtrl::Instance()->GetLength());
}

void GameManager::PlayGame() {
  RunSounds::Play(RunSfx::tap);
  // The song starts once, from its beginning: hiding the tutorial starts it (a second start in
  // the same step would restart it, and a block mixed between the two would play twice).
  engine::AudioSource* music = MusicCtrl::Instance()->musicSoure.get();
  if (music) music->SetTime(0);
  if (UIIngame* ui = UIIngame::Instance()) ui->HideTut();
  if (music && !music->isPlaying()) MusicCtrl::Instance()->PlaySong();
  if (_player) _player->speed = GameConfig::SPEED;
}

void GameManager::Revive() {
  GameStateCtrl::Instance()->SetPhase(GamePhase::Revive);
  WindowMgr::Instance().OpenWindow<UIRevive>();
}

void GameManager::Continue() {
  RunSounds::Play(RunSfx::revive);
  GameStateCtrl::Instance()->SetPhase(GamePhase::Phase1);
  MusicCtrl::Instance()->PlayContinueSong(TimeCtrl::Instance()->curTimeMusic);
  if (_player) {
    _player->CarFall();
    _player->CheckSpeed();
    _player->runScore.Break();
    OnScore(0, _player->runScore.multiplier());
  }
}

void GameManager::OnScore(int points, int multiplier) {
  UIIngame* ui = UIIngame::Instance();
  if (!ui) return;
  if (points > 0) ui->ShowScore(points);
  ui->ShowMultiplier(multiplier);
}

void GameManager::GameOver() {
  if (_player) _player->RemoveObs();
  GameStateCtrl::Instance()->SetPhase(GamePhase::GameOver);
  WindowMgr::Instance().uiType = UIType::Win;
  engine::RenderSettings::fog = false;
  WindowMgr::Instance().CloseWindow<UIRevive>();
  WindowMgr::Instance().OpenWindow<UIWin>();
}

// The finish glide follows; GameOver() when it is done.
void GameManager::RoadEnded() { GameStateCtrl::Instance()->SetPhase(GamePhase::GameOver); }

RunControl::Standing GameManager::RunStanding() const {
  if (!_player) return {};
  return {_player->runScore.total(), _player->isFinish};
}
