/*
 * Makes a pointer press on the window's "pause" child call BeginResume on PauseCtrl, if one exists
 * by then; without that child nothing is wired.
 */
#include "game/ui/UIPause.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ui/PauseCtrl.h"

TILTRUN_COMPONENT(UIPause);

void UIPause::InitCtrl() {
  engine::Transform* t = transform()->Find("pause");
  resumeArea = t ? t->gameObject()->GetComponent<engine::EventTrigger>() : nullptr;
  if (resumeArea)
    resumeArea->AddListener(engine::EventTriggerType::PointerDown, [](engine::PointerEventData&) {
      if (PauseCtrl::HasInstance()) PauseCtrl::Instance()->BeginResume();
    });
}
