#pragma once
// The vehicle: it follows the road by distance, places the obstacles of a song, reads the
// pointer to tilt its body about a left or a right pivot, reacts to what its trigger volumes
// meet, crashes, and glides off at the end of the road.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Math.h"
#include "engine/path/BezierPath.h"
#include "engine/path/RoadPiecePlacer.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/run/RunScore.h"
#include "game/run/RunTypes.h"

class EfxProxy;

class PathFollower : public engine::Behaviour {
 public:
  static inline std::string pathEffCoin = "Effect/effcoin";

  // The road, the tool that laid its pieces (only its holder is used) and the end-of-path rule.
  engine::ObjRef<engine::BezierPath> pathCreator;
  engine::ObjRef<engine::RoadPiecePlacer> roadMeshCreator;
  engine::EndOfPathInstruction endOfPathInstruction = engine::EndOfPathInstruction::Stop;

  float speed = 5.0f;
  float distanceTravelled = 0.0f;
  float distanceReal = 0.0f;
  bool isFinish = false;
  bool isSpeedFast = false;
  std::vector<Road> _roads;
  std::vector<float> _times;

  // Obstacles.
  std::vector<Obs> _listObs;
  float distanceNextObs = 0.0f;
  engine::ObjRef<engine::Transform> parentObstacle;

  // Tilt.
  engine::ObjRef<engine::Transform> _rotateLeft;
  engine::ObjRef<engine::Transform> _rotateRight;
  TypeDrag typeDrag = TypeDrag::none;
  engine::Vec3 posClick{0, 0, 0};
  engine::Vec3 delta{0, 0, 0};
  float smoothControl = 2.0f;
  float limitAngle = 60.0f;
  engine::Vec3 rotate{0, 0, 0};
  engine::TweenPtr twFallLeft;
  engine::TweenPtr twFallRight;
  float countTime = 0.0f;

  // Collisions and camera.
  int countLose = 0;
  // What the run has scored so far (obstacles passed, coins, the streak).
  RunScore runScore;
  std::string pathEffCollision = "Effect/effcollision";
  engine::ObjRef<engine::Transform> posCamRotate;
  engine::Vec3 posCam{0, 0, 0};
  engine::Vec3 rotCam{0, 0, 0};
  engine::ObjRef<engine::GameObject> _effWin;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  ~PathFollower() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void Fields(engine::FieldVisitor& v) override;

  void CheckPointStart(float lengthTimeSong);
  void InitObs();
  int RandomObsOld();
  int RandomObsNew();
  void OptimizeObs();  // switches on only the obstacles near the vehicle
  // The object of a placed obstacle, made now (from the pool, at its place, switched off, under
  // parentObstacle) if it was not made before; null once it has gone.
  engine::GameObject* MakeObs(Obs& o);
  void OptimizeRay();  // switches on only the road pieces near the vehicle
  void RemoveObs();
  void Control();
  void CarFall();
  void CheckSpeed();
  void OnPathChanged();
  void Dead();
  engine::Routine HideEff(engine::ObjRef<engine::GameObject> obj);
  // The crash's feedback: sparks from the pool where the body is, and (with vibration on) a
  // short shake of the camera.
  void CrashEffect();
  // The fast sections look fast: the camera's field of view widens by this factor while the
  // vehicle is fast and narrows back after (0.4 s each way).
  float fastFovScale = 1.22f;
  void SpeedLook(bool fast, bool now = false);
  engine::Routine CamShake();
  void CamNoFollow();
  engine::Routine IECamFollow();
  void CamFollow();
  void Win();
  // The finish: the car glides on along the road's run-out this long, then the result opens.
  static constexpr float kFinishGlideSeconds = 2.0f;
  void MoveWin();
  // Scores each obstacle the body has left behind it since the last frame.
  void ScorePasses();
  // An obstacle counts as passed once the body's rear (2 units behind the vehicle) is clear of it.
  static constexpr float kPassClearance = 3.0f;

  // The road's piece holder (null without a placer).
  engine::Transform* pieceHolder() const;
  // Moves the vehicle to its road distance.
  void SnapToRoad();

 private:
  std::vector<std::unique_ptr<EfxProxy>> effects_;  // pooled effects on show
  float fovNormal_ = 0.0f;                          // the camera's own field of view
  engine::TweenPtr fovTween_;
  double distanceExact_ = 0.0;  // the sum behind distanceTravelled
  float distanceLast_ = 0.0f;   // what it held when last written here
  int pathListener_ = 0;
  size_t scoreCursor_ = 0;  // the first obstacle of _listObs not yet scored or left behind
  int firstObsNote_ = 1;    // the note of _listObs's first entry
  void SkipPassed();        // moves the cursor past the obstacles behind, scoring none
};
