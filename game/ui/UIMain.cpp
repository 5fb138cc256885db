#include "game/ui/UIMain.h"

#include "engine/core/ComponentRegistry.h"
#include "game/songs/MusicCtrl.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIMain);

void UIMain::OnPreOpen() { MusicCtrl::Instance()->InitSong(); }

void UIMain::OnOpen() { WindowMgr::Instance().uiType = UIType::Main; }
