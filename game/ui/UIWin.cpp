#include "game/ui/UIWin.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIWin);

void UIWin::OnOpen() { WindowMgr::Instance().uiType = UIType::Win; }
