/*
 * Brings the game up in order, then drives its fixed step. Awake prepares the coroutine runner
 * that Start needs for InitClient, which registers the handlers only after the tables have loaded.
 * Update and FixedUpdate share tapPending_ and lastStepFrame_, so that a tap counts once however
 * frames and steps line up.
 */
#include "game/flow/Launch.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/base/AudioOffset.h"
#include "game/base/CoDelegator.h"
#include "game/data/DataMgr.h"
#include "game/flow/ControlCtrl.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/tables/RefDataMgr.h"
#include "game/ui/UIIngame.h"

TILTRUN_COMPONENT(Launch);

namespace {
bool PrimaryPointerDown() { return engine::Input::GetPointerDown(); }
}  // namespace

void Launch::Awake() {
  if (!CheckInstance()) return;
  if (!gameObject()->GetComponent<CoDelegator>()) gameObject()->AddComponent<CoDelegator>();
  engine::Object::DontDestroyOnLoad(gameObject());
  engine::Application::SetTargetFrameRate(60);
  AudioOffset::Apply();
}

void Launch::Start() { CoDelegator::Coroutine(InitClient(), "InitClient"); }

engine::Routine Launch::InitClient() {
  DataMgr::Instance().Init();
  RefDataMgr::Instance();
  engine::Coroutine tables = CoDelegator::Coroutine(RefDataMgr::Instance().Init(), "RefDataMgr.Init");
  co_await tables;
  InitLogic();
  GameStateCtrl::Instance()->OnMainUI();
}

void Launch::InitLogic() {
  // OnDestroy unregisters only when this is set, since the object can go before the tables are
  // loaded.
  init = true;
  Send::RegisterMsg(SendType::InitScene, {this, &Launch::InitScene});
  Send::RegisterMsg(SendType::ContinueGamePlay, {this, &Launch::InitScene});
}

void Launch::InitScene(const ObjArray&) {
  isLose = false;
  isWin = false;
}

void Launch::Update() {
  // A step that ran this frame has polled the pointer itself; storing the tap too would count it
  // twice.
  if (lastStepFrame_ != engine::Time::frameCount() && PrimaryPointerDown()) tapPending_ = true;
}

void Launch::FixedUpdate() {
  bool firstStepOfFrame = lastStepFrame_ != engine::Time::frameCount();
  lastStepFrame_ = engine::Time::frameCount();
  // With two steps in one frame, the first takes the tap; the second has firstStepOfFrame false
  // and ignores it.
  bool tap = tapPending_ || (firstStepOfFrame && PrimaryPointerDown());
  // Cleared in any phase, so a tap made outside Ready does not start a later run.
  tapPending_ = false;
  if (tap && GameStateCtrl::Instance()->gamePhase() == GamePhase::Ready) GameManager::Instance()->PlayGame();
  StepTimeline();
  ControlCtrl::Instance()->OnUpdate();
}

void Launch::StepTimeline() {
  TimeCtrl* timeline = TimeCtrl::Instance();
  if (!timeline->OnUpdate()) return;
  // Above 1 the bar is left where it was.
  if (float p = timeline->GetPercent(); p <= 1.0f)
    if (UIIngame* ui = UIIngame::Instance()) ui->MoveBar(p);
}

void Launch::OnDestroy() {
  if (!init) return;
  Send::UnregisterMsg(SendType::InitScene, {this, &Launch::InitScene});
  Send::UnregisterMsg(SendType::ContinueGamePlay, {this, &Launch::InitScene});
}
