/*
 * Shows a message until its button asks WindowMgr to close the window. Opening and closing also
 * switch the shared figure held by UIRootTwoD, a step skipped when the root or the figure is
 * missing.
 */
#include "game/ui/UIPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIPopup);

void UIPopup::InitCtrl() {
  close = Util::GetChildControl<engine::Button>(gameObject(), "popup/panel/close");
  message = Util::GetChildControl<engine::Text>(gameObject(), "popup/panel/msg");
  if (close) close->onClick.AddListener([] { WindowMgr::Instance().CloseWindow<UIPopup>(); });
}

void UIPopup::OnPreOpen() {
  UIRootTwoD* root = UIRootTwoD::Instance();
  if (root && root->character) root->character->SetActive(false);
}

// Back in front of the window it dances for, when that one is still open.
void UIPopup::OnPreClose() {
  UIRootTwoD* root = UIRootTwoD::Instance();
  const WindowMgr& wm = WindowMgr::Instance();
  if (root && root->character && (wm.IsOpen("UIMain") || wm.IsOpen("UIWin"))) root->character->SetActive(true);
}

// Writes straight to the label found in InitCtrl, so the text stays until the next call.
void UIPopup::SetMessage(const std::string& key) { Util::SetText(message.get(), key); }
