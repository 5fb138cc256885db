#include "game/ui/UIPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIPopup);

void UIPopup::InitCtrl() {
  close = Util::GetChildControl<engine::Button>(gameObject(), "popup/panel/close");
  message = Util::GetChildControl<engine::Text>(gameObject(), "popup/panel/msg");
  if (close) close->onClick.AddListener([] { WindowMgr::Instance().CloseWindow<UIPopup>(); });
}

void UIPopup::SetMessage(const std::string& key) { Util::SetText(message.get(), key); }
