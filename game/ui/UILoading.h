#pragma once
// The loading display between the song list and the run. (Its progress display comes with the
// windows of the game.)
#include "game/ui/BaseWindow.h"

class UILoading : public BaseWindowWrapper<UILoading> {};
