#include "game/ui/UISkin.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"

class UIMain;  // opened by class only

TILTRUN_COMPONENT(UISkin);

void UISkin::InitCtrl() {
  homeBtn = Util::GetChildControl<engine::Button>(gameObject(), "skin/home");
  if (homeBtn) {
    homeBtn->onClick.AddListener([] {
      WindowMgr::Instance().CloseWindow<UISkin>();
      WindowMgr::Instance().OpenWindow<UIMain>();
    });
  }
}
