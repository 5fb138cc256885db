#include "game/bot/RunBot.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "game/base/Send.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/run/PathFollower.h"
#include "game/run/RunMath.h"
#include "game/run/RunSight.h"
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
  // As the song list does: menu music still on its way must not take over the run's clip.
  music->AbandonMenuMusic();
  music->Stop();
  // A silent clip of the song's length stands in for the song's audio.
  auto frames = static_cast<size_t>(std::llround(static_cast<double>(songLength) * 8000.0));
  music->OnLoadSongComplete(engine::AudioClip::FromSamples("silence", 8000, 1, std::vector<int16_t>(frames, 0)));
  music->noteDatas = std::move(notes);
  Send::SendMsg(SendType::InitScene, Send::EmptyObjs());
  SceneManager::LoadScene(1);
}

namespace {
// The body reaches 2 units ahead of the vehicle and an obstacle's front half a unit before it.
constexpr float kReachAhead = 2.5f;
// Obstacles count as passed once the body is this far past them.
constexpr float kPassedBehind = 4.0f;

// Placed obstacles stand in road order, so those behind `d` are skipped by halving, not one by
// one: a long song has thousands of them.
std::vector<Obs>::const_iterator FirstNotBehind(const std::vector<Obs>& list, float d) {
  return std::partition_point(list.begin(), list.end(), [d](const Obs& o) { return o._dst < d; });
}
// How far ahead obstacles can be seen: the fog hides the road beyond its end.
float SightDistance() { return RenderSettings::fog ? RenderSettings::fogEndDistance : 400.0f; }
Vec2 FingerHome() { return {Screen::width() * 0.5f, Screen::height() * 0.4f}; }
}  // namespace

RunBot::RunBot(ScriptedPointer& pointer, BotMode mode, uint64_t seed)
    : pointer_(pointer), mode_(mode), rng_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

float RunBot::maxDragPerFrame() const { return maxDragPerFrame540 * static_cast<float>(Screen::width()) / 540.0f; }

// Its own generator: the bot must not take numbers from the game's seeded sequence.
float RunBot::NextRandom() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return static_cast<float>(rng_ >> 40) / static_cast<float>(1ull << 24);
}

TypeDrag RunBot::PlanFor(GameObject* obstacle) {
  ++met;
  auto* tilt = obstacle->GetComponent<ObsTilt>();
  TypeDrag pass = tilt ? tilt->pass : TypeDrag::none;
  // Crash on the fourth obstacle met after each (re)start while crashes are still wanted: stay
  // level, or lean when level is what passes.
  if (crashesPlanned_ < crashesWanted() && met - metAtRestart_ == 4) {
    ++crashesPlanned_;
    return pass == TypeDrag::none ? TypeDrag::left : TypeDrag::none;
  }
  return pass;
}

void RunBot::Look(PathFollower* player, double now) {
  float sight = SightDistance();
  // Where an obstacle stands against the car is read with the car in view: off screen, nothing is.
  if (!RunSight::Readable(player->transform()->position() + player->transform()->up() * 0.6f)) return;
  for (auto at = FirstNotBehind(player->_listObs, player->distanceTravelled - kPassedBehind);
       at != player->_listObs.end() && at->_dst <= player->distanceTravelled + sight; ++at) {
    const Obs& o = *at;
    GameObject* go = o._objObs.get();
    if (!go || !go->activeInHierarchy() || o._dst < player->distanceTravelled - kPassedBehind) continue;
    // Only what is on screen and out of the fog: the middle of the obstacle, a unit above the road.
    if (!RunSight::Readable(go->transform()->position() + go->transform()->up())) continue;
    auto [it, fresh] = seen_.try_emplace(go->GetInstanceID());
    if (fresh) {
      it->second.at = now;
      it->second.reaction = reactionMin + (reactionMax - reactionMin) * NextRandom();
    }
  }
}

void RunBot::Steer(PathFollower* player, TypeDrag want) {
  float Lz = player->_rotateLeft ? player->_rotateLeft->localEulerAngles().z : 0.0f;
  float Rz = player->_rotateRight ? player->_rotateRight->localEulerAngles().z : 0.0f;
  if (want == TypeDrag::none) {
    if (pointer_.pressed()) {
      pointer_.Release();
      ++lifts;
    }
    return;
  }
  if (!pointer_.pressed()) {
    // A finger goes down once the car has landed from the last lean.
    if (Lz == 0 && Rz == 0) pointer_.Press(FingerHome());
    return;
  }
  float goal = want == TypeDrag::left ? holdTilt : -holdTilt;
  float rz = player->rotate.z;
  bool onPivot = want == TypeDrag::left ? Rz == 0 && std::abs(Lz - goal) < 0.01f
                                        : Lz == 0 && std::abs(Rz - (360.0f + goal)) < 0.01f;
  if (std::abs(rz - goal) < 0.01f && onPivot) return;
  // Dragging left raises the tilt by smoothControl / 60 degrees per reference pixel.
  float needRef = (rz - goal) / (kSteerFrame * std::max(player->smoothControl, 1e-3f));
  if (std::abs(rz - goal) < 0.01f) needRef = goal > 0 ? -1.0f : 1.0f;  // nudge the pivot to the tilt
  float dx = std::clamp(needRef / Input::referenceScale(), -maxDragPerFrame(), maxDragPerFrame());
  longestMove = std::max(longestMove, std::abs(dx));
  pointer_.MoveTo(pointer_.position() + Vec2(dx, 0));
}

void RunBot::Step() {
  GamePhase phase = GameStateCtrl::Instance()->gamePhase();
  bool cameBack = lastPhase_ == static_cast<int>(GamePhase::Revive) && phase == GamePhase::Phase1;
  bool newRun = lastPhase_ != static_cast<int>(GamePhase::Ready) && phase == GamePhase::Ready;
  lastPhase_ = static_cast<int>(phase);
  if (phase != GamePhase::Revive) askedVideo_ = false;
  if (cameBack) {
    ++revives;
    metAtRestart_ = met;
  }
  GameManager* gm = GameManager::HasInstance() ? GameManager::Instance() : nullptr;
  PathFollower* player = gm && gm->_player ? gm->_player.get() : nullptr;
  if (newRun) {
    seen_.clear();
    target_ = {};
    plan_ = TypeDrag::none;
    crashesPlanned_ = 0;
    metAtRestart_ = met;
  }

  switch (phase) {
    case GamePhase::Ready:
      // The tap that starts the run.
      if (player && !pointer_.pressed()) pointer_.Press(FingerHome());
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
    case GamePhase::Phase1:
      break;
    default:
      if (pointer_.pressed()) pointer_.Release();
      return;
  }
  if (!player) return;
  // Back from a revive the tilt state is stale: lift the finger and start again.
  if (cameBack) {
    if (pointer_.pressed()) pointer_.Release();
    return;
  }
  double now = Time::timeAsDouble();
  Look(player, now);

  float d = player->distanceTravelled;
  const Obs* next = nullptr;
  for (auto at = FirstNotBehind(player->_listObs, d - kPassedBehind); at != player->_listObs.end(); ++at) {
    if (at->_objObs && at->_objObs->activeInHierarchy() && at->_dst > d - kPassedBehind) {
      next = &*at;
      break;
    }
  }
  if (!next) {
    Steer(player, TypeDrag::none);
    return;
  }
  if (next->_objObs.get() != target_.get()) {
    target_ = next->_objObs;
    plan_ = TypeDrag::none;
    leaned_ = false;
    known_ = false;
  }
  auto seen = seen_.find(next->_objObs->GetInstanceID());
  bool known = seen != seen_.end() && now - seen->second.at >= seen->second.reaction;
  if (known && !known_) {
    known_ = true;
    TypeDrag plan = PlanFor(next->_objObs.get());
    if (plan != plan_) ++tiltChanges;
    plan_ = plan;
  }
  float speed = std::max(player->speed, 1.0f);
  float untilLean = (next->_dst - kReachAhead - d) / speed - leadTime;
  TypeDrag want = TypeDrag::none;
  if (known_ && untilLean <= 0) want = plan_;
  // Close to the next lean the finger stays down and leans early rather than flicking off and on.
  else if (known_ && pointer_.pressed() && untilLean < liftGap) want = plan_;
  if (want != TypeDrag::none && !leaned_) {
    leaned_ = true;
    float r = static_cast<float>(now - seen->second.at);
    shortestReaction = shortestReaction == 0 ? r : std::min(shortestReaction, r);
  }
  Steer(player, want);
}
