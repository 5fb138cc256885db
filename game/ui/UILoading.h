#pragma once
// The loading window from the tap on a song until its files are loaded: a label whose trailing
// dots grow every 0.2 s (".", "..", "...", then nothing) for as long as it is open.
#include <string>

#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "game/ui/BaseWindow.h"

class UILoading : public BaseWindowWrapper<UILoading> {
 public:
  engine::ObjRef<engine::Text> dotTxt;
  engine::ObjRef<engine::Text> progressTxt;  // the analysis of a song of the player's own
  engine::TweenPtr loadTweener;
  float ToValue = 0;
  std::string loadingBuilder;

  void InitCtrl() override;
  void OnOpen() override;
  void OnClose() override;
  // While a song's notes are being found: "Analysing your song: 42%" under the label.
  void ShowProgress(int percent);

 private:
  void Step();
  float elapsed_ = 0;
  int steps_ = 0;
};
