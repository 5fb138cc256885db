#include "game/run/PathFollower.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClock.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/base/GamePhase.h"
#include "game/base/ObjectPool.h"
#include "game/base/PauseState.h"
#include "game/base/RunControl.h"
#include "game/notes/NoteFilter.h"
#include "game/run/GameConfig.h"
#include "game/run/ResourceManager.h"
#include "game/run/RunMath.h"
#include "game/run/RunSounds.h"
#include "game/run/Vibration.h"
#include "game/run/behaviours/EfxProxy.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"

using namespace engine;

TILTRUN_COMPONENT(PathFollower);

namespace {
// Looked up by tag at each use and null when no such object is found, so callers have to test the
// result.
Transform* MainCamera() {
  GameObject* go = GameObject::FindWithTag("MainCamera");
  return go ? go->transform() : nullptr;
}
}  // namespace

void PathFollower::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("pathCreator", pathCreator);
  v("roadMeshCreator", roadMeshCreator);
  v("endOfPathInstruction", endOfPathInstruction);
  v("speed", speed);
  v("parentObstacle", parentObstacle);
  v("_rotateLeft", _rotateLeft);
  v("_rotateRight", _rotateRight);
  v("smoothControl", smoothControl);
  v("limitAngle", limitAngle);
  v("pathEffCollision", pathEffCollision);
  v("posCamRotate", posCamRotate);
  v("_effWin", _effWin);
}

Transform* PathFollower::pieceHolder() const { return roadMeshCreator ? roadMeshCreator->holder.get() : nullptr; }

void PathFollower::Start() {
  // The callback captures this, so the handle is kept for OnDestroy to unregister it before the
  // object goes.
  if (pathCreator) pathListener_ = pathCreator->AddPathUpdatedListener([this] { OnPathChanged(); });
  if (Transform* cam = MainCamera()) {
    // The camera's pose relative to its parent, kept as the target CamFollow returns it to after a
    // camera cut.
    posCam = cam->localPosition();
    rotCam = cam->localEulerAngles();
    if (auto* c = cam->gameObject()->GetComponent<Camera>()) fovNormal_ = c->fieldOfView;
  }
}

// Sets the field of view for fast or normal speed, at once or over 0.4 s. A tween still running is
// killed first; otherwise the two would write the same field and the older could undo the newer.
void PathFollower::SpeedLook(bool fast, bool now) {
  Transform* cam = MainCamera();
  Camera* c = cam ? cam->gameObject()->GetComponent<Camera>() : nullptr;
  if (!c) return;
  // Covers a placement that happens before Start has read the camera's own value.
  if (fovNormal_ <= 0) fovNormal_ = c->fieldOfView;
  float to = fast ? fovNormal_ * fastFovScale : fovNormal_;
  if (fovTween_) fovTween_->Kill();
  fovTween_.reset();
  if (now) {
    c->fieldOfView = to;
    return;
  }
  ObjRef<Camera> ref(c);
  fovTween_ = Tweens::Float([ref] { return ref ? ref->fieldOfView : 0.0f; },
                            [ref](float v) {
                              if (ref) ref->fieldOfView = v;
                            },
                            to, 0.4f, c);
}

void PathFollower::OnDestroy() {
  if (pathCreator && pathListener_) pathCreator->RemovePathUpdatedListener(pathListener_);
}

// Dereferences pathCreator without a test, so callers check it first.
void PathFollower::SnapToRoad() {
  transform()->SetPosition(pathCreator->GetPointAtDistance(distanceTravelled, endOfPathInstruction));
  transform()->SetRotation(pathCreator->GetRotationAtDistance(distanceTravelled, endOfPathInstruction));
}

// --- placement ---------------------------------------------------------------------------------

void PathFollower::CheckPointStart(float lengthTimeSong) {
  Transform* holder = pieceHolder();
  if (holder) holder->gameObject()->SetActive(true);
  speed = 0;
  isFinish = false;
  isSpeedFast = false;  // a placement starts at normal speed, whatever the last run ended in
  SpeedLook(false, true);
  float L = pathCreator ? pathCreator->length() : 0.0f;
  float start = StartDistance(L, lengthTimeSong);
  // A road with a run-up lengthens it to reach a long song's start, so the vehicle and the
  // obstacles before the road's first point stand on the straight and not piled at its far end.
  if (pathCreator && pathCreator->leadIn > 0.0f && -start > pathCreator->leadIn) pathCreator->leadIn = -start + 50.0f;
  distanceTravelled = distanceReal = start;
  if (pathCreator) SnapToRoad();
  _roads = BuildRoads(start, L);
  _times = CumulativeTimes(_roads);
  CarFall();
  InitObs();
  if (holder)
    for (int i = 0; i < holder->childCount(); ++i)
      holder->GetChild(i)->gameObject()->SetActive(PieceOnAtStart(i, start));
  for (size_t j = 0; j < _listObs.size() && j < 15; ++j)
    if (GameObject* go = MakeObs(_listObs[j])) go->SetActive(true);
}

// The leading :: reaches the free function; without it the member would call itself without end.
int PathFollower::RandomObsOld() { return ::RandomObsOld(); }
int PathFollower::RandomObsNew() {
  return ::RandomObsNew(static_cast<int>(ResourceManager::Instance()->_obstacles.size()));
}

void PathFollower::InitObs() {
  const NoteList& notes = *TimeCtrl::Instance()->noteDatas;
  const auto& names = ResourceManager::Instance()->_obstacles;
  int n = static_cast<int>(names.size());
  // The template roles need this many; GameReady refuses such a scene, with the error, before it
  // places anything.
  if (n < kMinObstacleTemplates) return;
  scoreCursor_ = 0;
  const ObstacleSpan span = ObstacleNotes(notes);
  firstObsNote_ = static_cast<int>(span.first);
  if (span.first >= span.end || !pathCreator) return;
  for (size_t i = span.first; i < span.end; ++i) {
    float t = notes[i].timeAppear;
    int k = SectionAt(_times, t);
    int c = 0;  // past the end of the road: the distance stays the previous note's
    if (k >= 0) {
      distanceNextObs = DistanceInSection(_roads, _times, k, t);
      c = TemplateForSection(k, n);
    }
    if (InCameraCutBand(distanceNextObs)) c = Random::Range(0, 2);
    Obs o;
    o._dst = distanceNextObs;
    o._template = c;
    o._pos = pathCreator->GetPointAtDistance(distanceNextObs, endOfPathInstruction);
    o._rot = pathCreator->GetRotationAtDistance(distanceNextObs, endOfPathInstruction);
    _listObs.push_back(o);
  }
}

GameObject* PathFollower::MakeObs(Obs& o) {
  if (o._made || o._objObs) return o._objObs.get();
  o._made = true;
  const auto& names = ResourceManager::Instance()->_obstacles;
  if (o._template < 0 || static_cast<size_t>(o._template) >= names.size() || !ObjectPool::Instance) return nullptr;
  GameObject* go = ObjectPool::Instance->GetObj("Obstacle/" + names[static_cast<size_t>(o._template)]);
  if (go) {
    go->transform()->SetPosition(o._pos);
    go->transform()->SetRotation(o._rot);
    go->SetActive(false);
    if (parentObstacle) go->transform()->SetParent(parentObstacle.get(), true);
  }
  o._objObs = go;
  return go;
}

// Obstacles the vehicle has left behind go for good: nothing switches them on again.
void PathFollower::OptimizeObs() {
  for (auto& o : _listObs) {
    if (ObsInWindow(o._dst, distanceTravelled)) {
      if (GameObject* go = MakeObs(o)) go->SetActive(true);
    } else if (o._objObs) {
      if (o._dst < distanceTravelled) Object::Destroy(o._objObs.get());
      else o._objObs->SetActive(false);
    }
  }
}

void PathFollower::OptimizeRay() {
  Transform* holder = pieceHolder();
  if (!holder) return;
  // Pieces before w.first are left as they are; from there on, those with indexes lo to hi are
  // switched on and the others off.
  RayWindow w = OptimizeRayWindow(distanceTravelled, distanceReal);
  for (int i = w.first; i < holder->childCount(); ++i)
    holder->GetChild(i)->gameObject()->SetActive(w.lo <= i && i <= w.hi);
}

void PathFollower::RemoveObs() {
  if (parentObstacle) {
    for (Transform* child : parentObstacle->children()) Object::Destroy(child->gameObject());
  } else {
    // Without a holder the obstacles would outlive the run under the pool.
    for (auto& o : _listObs)
      if (o._objObs) Object::Destroy(o._objObs.get());
  }
  _listObs.clear();
  scoreCursor_ = 0;
}

void PathFollower::ScorePasses() {
  while (scoreCursor_ < _listObs.size() && _listObs[scoreCursor_]._dst + kPassClearance <= distanceTravelled) {
    ++scoreCursor_;
    RunControl::Get().OnScore(runScore.PassObstacle(), runScore.multiplier());
  }
}

void PathFollower::SkipPassed() {
  scoreCursor_ = 0;
  while (scoreCursor_ < _listObs.size() && _listObs[scoreCursor_]._dst + kPassClearance <= distanceTravelled)
    ++scoreCursor_;
}

// --- motion and tilt ---------------------------------------------------------------------------

void PathFollower::Update() {
  if (CurrentPhase::IsNotInGame() || !pathCreator) return;
  float dt = Time::deltaTime();
  // While the song is on its way to the speaker the vehicle waits for its first sound.
  if (!isFinish && !engine::AudioClock::SongWaiting()) {
    // Summed in double: thousands of float additions at road distances drift by whole units,
    // which is a fraction of a second at the finish. A distance set from outside is taken up.
    if (distanceTravelled != distanceLast_) distanceExact_ = distanceTravelled;
    distanceExact_ += static_cast<double>(speed) * static_cast<double>(dt);
    distanceTravelled = distanceLast_ = static_cast<float>(distanceExact_);
    SnapToRoad();
  }
  if (CurrentPhase::Get() == GamePhase::Phase1) {
    // The pause window takes the finger; the countdown back into the run gives it back.
    if (PauseState::SteeringOn()) Control();
    ScorePasses();
  }
  Win();
  countTime += dt;
  if (countTime > 5.0f) {
    countTime = 0;
    OptimizeRay();
    OptimizeObs();
  }
}

namespace {
// Holding an arrow key (or A, D) drags as a steady finger would: 30 reference pixels a frame at
// 60 frames a second, so the full tilt comes in about 0.15 s.
constexpr float kKeyDragPerSecond = 1800.0f;
// Opposite keys cancel out to 0, while two keys for the same side still count once.
int KeyDirection() {
  int dir = 0;
  if (Input::GetKey(KeyCode::Left) || Input::GetKey(KeyCode::A)) --dir;
  if (Input::GetKey(KeyCode::Right) || Input::GetKey(KeyCode::D)) ++dir;
  return dir;
}
bool SteerKeyUp() {
  return Input::GetKeyUp(KeyCode::Left) || Input::GetKeyUp(KeyCode::A) || Input::GetKeyUp(KeyCode::Right) ||
         Input::GetKeyUp(KeyCode::D);
}
}  // namespace

void PathFollower::Control() {
  // The primary pointer (mouse or first touch), in pixels of the 1080-wide reference screen, so a
  // drag of the same fraction of the width tilts the same on every screen.
  Vec3 pos = Input::pointerReferencePosition();
  int keys = KeyDirection();
  if (Input::GetPointerDown()) {
    posClick = pos;
  } else if (Input::GetPointer()) {
    delta = pos - posClick;
    posClick = pos;
  } else if ((Input::GetPointerUp() || (keys == 0 && SteerKeyUp())) && PauseState::CountingDown()) {
    // During the countdown back from a pause the car holds the lean it has (the one kept from the
    // pause, or the one the finger gave it): the tap that resumed is no lift from steering.
    delta = Vec3(0);
  } else if (Input::GetPointerUp() || (keys == 0 && SteerKeyUp())) {
    delta = Vec3(0);
    rotate = Vec3(0);
    typeDrag = TypeDrag::none;
    CarFall();
  } else if (keys != 0) {
    // On the wall clock: keys steer during the countdown back from a pause too.
    delta = Vec3(static_cast<float>(keys) * kKeyDragPerSecond * Time::unscaledDeltaTime(), 0, 0);
  }
  if (delta == Vec3(0) || !_rotateLeft || !_rotateRight) return;
  float Lz = _rotateLeft->localEulerAngles().z;
  float Rz = _rotateRight->localEulerAngles().z;
  TiltStep s = SteerStep(rotate.z, delta.x, kSteerFrame, smoothControl, limitAngle, Lz, Rz);
  rotate.z = s.rotateZ;
  if (s.pivot == TypeDrag::left) {
    typeDrag = TypeDrag::left;
    _rotateRight->SetLocalEulerAngles({0, 0, 0});
    _rotateLeft->SetLocalEulerAngles({0, 0, rotate.z});
  } else if (s.pivot == TypeDrag::right) {
    typeDrag = TypeDrag::right;
    _rotateLeft->SetLocalEulerAngles({0, 0, 0});
    _rotateRight->SetLocalEulerAngles({0, 0, rotate.z});
  }
}

void PathFollower::CarFall() {
  auto fall = [](Transform* pivot, TweenPtr* slot) {
    if (!pivot) return;
    TweenPtr tw = Tweens::LocalRotate(pivot, {0, 0, 0}, 1000.0f)->SetSpeedBased()->SetEase(Ease::Linear);
    std::weak_ptr<Tween> weak = tw;
    tw->OnComplete([slot, weak] {
      if (auto t = weak.lock(); t && *slot == t) slot->reset();
    });
    *slot = tw;
  };
  fall(_rotateLeft.get(), &twFallLeft);
  fall(_rotateRight.get(), &twFallRight);
}

// Restores the speed after a crash has zeroed it. isSpeedFast outlives the crash, so a run stopped
// in a fast section goes on at 40 and not at 25.
void PathFollower::CheckSpeed() { speed = isSpeedFast ? GameConfig::SPEED_FAST : GameConfig::SPEED; }

void PathFollower::OnPathChanged() {
  // On a changed path the old distance may name another spot, so it is measured again from where
  // the vehicle stands. Update sees the new value and restarts its exact sum from it.
  if (pathCreator) distanceTravelled = pathCreator->GetClosestDistanceAlongPath(transform()->position());
}

// --- collisions --------------------------------------------------------------------------------

void PathFollower::OnTriggerEnter(Collider* other) {
  if (CurrentPhase::Get() != GamePhase::Phase1 || !other) return;
  GameObject* go = other->gameObject();
  if (go->CompareTag("Coin")) {
    Vibration::Light();
    RunSounds::Play(RunSfx::coin);
    if (GameObject* eff = ObjectPool::Instance ? ObjectPool::Instance->GetObj(pathEffCoin) : nullptr) {
      Transform* t = go->transform();
      Vec3 at = (t->childCount() > 0 ? t->GetChild(0)->position() : t->position()) + Vec3(0, 0.5f, 1);
      eff->transform()->SetPosition(at);
      eff->SetActive(true);
      StartCoroutine(HideEff(eff), "HideEff");
    }
    go->SetActive(false);
    RunControl::Get().OnScore(runScore.Coin(), runScore.multiplier());
  } else if (go->CompareTag("AI")) {
    Vibration::Light();
    Rigidbody* rb = other->attachedRigidbody();
    Transform* car = rb ? rb->transform() : go->transform();
    if (rb) {
      Vec3 target = car->position() + Vec3(static_cast<float>(Random::Range(-3, 3)), 0, 0) + car->forward() * 120.0f;
      ObjRef<GameObject> carGo(rb->gameObject());
      Tweens::Jump(rb, target, 25.0f, 1, 1.0f)->OnComplete([carGo] {
        if (carGo) carGo->SetActive(false);
      });
    }
    if (GameObject* eff = ObjectPool::Instance ? ObjectPool::Instance->GetObj(pathEffCollision) : nullptr) {
      eff->transform()->SetPosition(car->position() + Vec3(0, 1, 0));
      eff->SetActive(true);
      StartCoroutine(HideEff(eff), "HideEff");
    }
  } else if (go->CompareTag("Obs")) {
    Vibration::Heavy();
    go->SetActive(false);
    Dead();
  } else if (go->CompareTag("Xoan")) {
    CamNoFollow();
  } else if (go->CompareTag("ObjUp")) {
    isSpeedFast = true;
    speed = GameConfig::SPEED_FAST;
    SpeedLook(true);
  } else if (go->CompareTag("ObjDown")) {
    isSpeedFast = false;
    speed = GameConfig::SPEED;
    SpeedLook(false);
  }
}

void PathFollower::Dead() {
  CrashEffect();
  RunSounds::Play(RunSfx::crash);
  speed = 0;
  CarFall();
  MusicCtrl::Instance()->Stop();
  runScore.Break();
  RunControl::Get().OnScore(0, runScore.multiplier());
  int before = countLose++;
  if (before >= 1) {
    RunControl::Get().GameOver();
    return;
  }
  int k = CrashClearLast(TimeCtrl::Instance()->indexSong, firstObsNote_);
  std::vector<Obs> kept;
  for (size_t j = 0; j < _listObs.size(); ++j) {
    Obs& o = _listObs[j];
    if (static_cast<int>(j) <= k) {
      if (o._objObs) Object::Destroy(o._objObs.get());
    } else {
      // Those far ahead stay records: the obstacle window makes them before the vehicle is near.
      if (o._made || ObsInWindow(o._dst, distanceTravelled))
        if (GameObject* go = MakeObs(o)) go->SetActive(true);
      kept.push_back(o);
    }
  }
  _listObs.swap(kept);
  SkipPassed();
  RunControl::Get().Revive();
}

// Takes the reference by value so that it lives in the coroutine through the wait. The object may
// be destroyed in those two seconds, hence the test.
Routine PathFollower::HideEff(ObjRef<GameObject> obj) {
  co_await WaitForSeconds(2.0f);
  if (obj) Object::Destroy(obj.get());
}

void PathFollower::CrashEffect() {
  // Effects whose object is gone or switched off are dropped here, so the list does not grow with
  // each crash.
  std::erase_if(effects_, [](const std::unique_ptr<EfxProxy>& e) { return !e->go || !e->go->activeSelf(); });
  if (ObjectPool::Instance && _rotateRight)
    if (GameObject* eff = ObjectPool::Instance->GetObj(pathEffCollision))
      effects_.push_back(std::make_unique<DieEfxProxy>(eff, _rotateRight->position() + Vec3(0, 1, 1.5f)));
  if (Vibration::IsOn()) StartCoroutine(CamShake(), "CamShake");
}

Routine PathFollower::CamShake() {
  Transform* cam = MainCamera();
  if (!cam) co_return;
  ObjRef<Transform> camRef(cam);
  Vec3 rest = cam->localPosition();
  constexpr int kFrames = 18;
  for (int i = 0; i < kFrames; ++i) {
    if (!camRef) co_return;
    // The swing shrinks in equal steps from 0.35 in frame 0 to about 0.019 in frame 17. Offsets
    // are taken from rest and not from the last position, so they do not add up.
    float a = 0.35f * static_cast<float>(kFrames - i) / kFrames;
    // A fixed pattern, not the game's random numbers.
    camRef->SetLocalPosition(rest + Vec3(a * std::sin(i * 2.3f), a * std::cos(i * 1.7f), 0));
    co_await NextFrame();
  }
  if (camRef) camRef->SetLocalPosition(rest);
}

// Defined here, where EfxProxy is a complete type, because destroying effects_ deletes the proxies
// it owns.
PathFollower::~PathFollower() = default;

void PathFollower::CamNoFollow() {
  Transform* cam = MainCamera();
  if (!cam || !posCamRotate) return;
  // Detached so that the vehicle no longer carries the camera while it glides to posCamRotate;
  // IECamFollow brings it back after 2 s.
  cam->SetParent(nullptr, true);
  Tweens::Move(cam, posCamRotate->position(), 0.5f);
  Tweens::Rotate(cam, posCamRotate->localEulerAngles(), 0.5f);
  StartCoroutine(IECamFollow(), "IECamFollow");
}

Routine PathFollower::IECamFollow() {
  co_await WaitForSeconds(2.0f);
  CamFollow();
}

void PathFollower::CamFollow() {
  // The camera may have been switched off meanwhile: look it up among all objects.
  Transform* cam = MainCamera();
  if (!cam) return;
  // The parent has to be set before the tweens start, since posCam and rotCam are local values.
  cam->SetParent(transform(), true);
  Tweens::LocalMove(cam, posCam, 0.5f);
  Tweens::LocalRotate(cam, rotCam, 0.5f);
}

// --- finish ------------------------------------------------------------------------------------

void PathFollower::Win() {
  if (!pathCreator || isFinish || distanceTravelled < pathCreator->length()) return;
  RunControl::Get().RoadEnded();
  RunSounds::Play(RunSfx::finish);
  MoveWin();
  CarFall();
  isFinish = true;
}

void PathFollower::MoveWin() {
  // Past the finish the road runs on (the road's run-out): the car rolls on along it and comes to
  // rest when the glide ends, easing down from the speed it crossed the line at.
  const float from = distanceTravelled;
  const float glide = std::max(speed, 0.0f) * kFinishGlideSeconds * 0.5f;  // out-quad starts at `speed`
  ObjRef<PathFollower> self(this);
  Tweens::Value(
      from, from + glide, kFinishGlideSeconds,
      [self](float d) {
        if (!self || !self->pathCreator) return;
        self->distanceTravelled = d;
        self->SnapToRoad();
      },
      this)
      ->SetEase(Ease::OutQuad)
      ->OnComplete([] { RunControl::Get().GameOver(); });
  if (_effWin) _effWin->SetActive(true);
}
