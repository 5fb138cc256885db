#include "game/ui/UIPause.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ui/PauseCtrl.h"

TILTRUN_COMPONENT(UIPause);

void UIPause::InitCtrl() {
  engine::Transform* t = transform()->Find("pause");
  resumeBtn = t ? t->gameObject()->GetComponent<engine::Button>() : nullptr;
  if (resumeBtn)
    resumeBtn->onClick.AddListener([] {
      if (PauseCtrl::HasInstance()) PauseCtrl::Instance()->Resume();
    });
}
