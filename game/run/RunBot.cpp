#include "game/run/RunBot.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/core/GameStateCtrl.h"
#include "game/core/Send.h"
#include "game/run/GameManager.h"
#include "game/run/PathFollower.h"
#include "game/run/behaviours/ObsTilt.h"
#include "game/songs/MusicCtrl.h"
#include "game/ui/UIRevive.h"

using namespace engine;

bool ParseBotMode(const std::string& text, BotMode& mode) {
  if (text.empty() || text == "pass") mode = BotMode::pass;
  else if (text == "crash-once") mode = BotMode::crashOnce;
  else if (text == "crash-twice") mode = BotMode::crashTwice;
  else return false;
  return true;
}

void StartRun(float songLength, std::shared_ptr<NoteList> notes) {
  MusicCtrl* music = MusicCtrl::Instance();
  // A silent clip of the song's length stands in for the song's audio.
  auto frames = static_cast<size_t>(std::llround(static_cast<double>(songLength) * 8000.0));
  music->OnLoadSongComplete(engine::AudioClip::FromSamples("silence", 8000, 1, std::vector<int16_t>(frames, 0)));
  music->noteDatas = std::move(notes);
  Send::SendMsg(SendType::InitScene, Send::EmptyObjs());
  SceneManager::LoadScene(1);
}

namespace {
float TiltAngle(TypeDrag d) { return d == TypeDrag::left ? 60.0f : (d == TypeDrag::right ? -60.0f : 0.0f); }
// Obstacles count as passed once the body (2 units ahead and behind) is clear of them.
constexpr float kPassedBehind = 4.0f;
}  // namespace

TypeDrag RunBot::PlanFor(GameObject* obstacle) {
  ++met;
  auto* tilt = obstacle->GetComponent<ObsTilt>();
  TypeDrag pass = tilt ? tilt->pass : TypeDrag::none;
  // Crash on the fourth obstacle met after each (re)start while crashes are still wanted.
  if (crashesPlanned_ < crashesWanted() && met - metAtRestart_ == 4) {
    ++crashesPlanned_;
    return pass == TypeDrag::none ? TypeDrag::left : TypeDrag::none;
  }
  return pass;
}

void RunBot::Step() {
  if (done_) return;
  GamePhase phase = GameStateCtrl::Instance()->gamePhase;
  int phaseNow = static_cast<int>(phase);
  bool cameBack = lastPhase_ == static_cast<int>(GamePhase::Revive) && phase == GamePhase::Phase1;
  lastPhase_ = phaseNow;
  if (phase != GamePhase::Revive) askedVideo_ = false;
  if (cameBack) {
    ++revives;
    metAtRestart_ = met;
  }
  GameManager* gm = GameManager::HasInstance() ? GameManager::Instance() : nullptr;
  PathFollower* player = gm && gm->_player ? gm->_player.get() : nullptr;

  switch (phase) {
    case GamePhase::Ready:
      if (player && !pointer_.pressed()) pointer_.Press({540, 900});
      return;
    case GamePhase::Revive:
      // A caller that answers the offer on screen lets the finger go meanwhile.
      if (!answersRevive) {
        if (pointer_.pressed()) pointer_.Release();
        return;
      }
      // Take the offer; when no video comes (none available, failed, closed early), decline.
      if (UIRevive* w = UIRevive::Instance(); w && w->hasOpen) {
        if (!askedVideo_) {
          askedVideo_ = true;
          w->OnContinue();
        } else if (w->videoFailed) {
          w->OnRefused();
        }
      }
      return;
    case GamePhase::GameOver:
      if (pointer_.pressed()) pointer_.Release();
      done_ = true;
      return;
    case GamePhase::Phase1:
      break;
    default:
      return;
  }
  if (!player) return;
  // After a revive the tilt state is stale: lift the finger once and put it down again.
  if (cameBack) {
    if (pointer_.pressed()) pointer_.Release();
    repress_ = true;
    return;
  }
  if (repress_) {
    pointer_.Press(pointer_.position());
    repress_ = false;
    return;
  }
  if (!pointer_.pressed()) {
    pointer_.Press(pointer_.position());
    return;
  }

  GameObject* next = nullptr;
  for (const Obs& o : player->_listObs) {
    if (o._objObs && o._dst > player->distanceTravelled - kPassedBehind) {
      next = o._objObs.get();
      break;
    }
  }
  if (next && next != target_.get()) {
    target_ = next;
    TypeDrag plan = PlanFor(next);
    if (plan != want_) ++tiltChanges;
    want_ = plan;
  }

  float goal = TiltAngle(want_);
  float rz = player->rotate.z;
  float Lz = player->_rotateLeft ? player->_rotateLeft->localEulerAngles().z : 0.0f;
  float Rz = player->_rotateRight ? player->_rotateRight->localEulerAngles().z : 0.0f;
  bool pivotsMatch = want_ == TypeDrag::none
                         ? (Lz == 0 && Rz == 0)
                         : (want_ == TypeDrag::left ? Rz == 0 && std::abs(Lz - goal) < 0.01f
                                                    : Lz == 0 && std::abs(Rz - (360.0f + goal)) < 0.01f);
  if (std::abs(rz - goal) < 0.01f && pivotsMatch) return;
  // Dragging left raises the tilt; overshoot a little so the clamp lands exactly on the goal.
  float dt = Time::deltaTime() > 0 ? Time::deltaTime() : 1.0f / 60.0f;
  float need = (rz - goal) / (dt * player->smoothControl);
  float dx = need + (need >= 0 ? 10.0f : -10.0f);
  if (std::abs(rz - goal) < 0.01f) dx = goal > 0 ? -10.0f : (goal < 0 ? 10.0f : (Lz != 0 ? 10.0f : -10.0f));
  dx = std::clamp(dx / Input::referenceScale(), -maxDragPerFrame, maxDragPerFrame);
  pointer_.MoveTo(pointer_.position() + Vec2(dx, 0));
}
