#pragma once
// The display over a run: a progress bar whose fill and head follow the song's playing time, a
// tutorial hand sweeping left and right until the first tap, a score label and a row of stars.
// Two controls stay hidden: a sensitivity slider (stored under "SensitiveKey") and a cheat
// toggle (stored under "Cheat").
#include <string>

#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/ui/BaseWindow.h"

class UIIngame : public BaseWindowWrapper<UIIngame> {
 public:
  engine::ObjRef<engine::RectTransform> progessBg;
  engine::ObjRef<engine::RectTransform> progressBar;
  engine::ObjRef<engine::RectTransform> hand;
  engine::ObjRef<engine::GameObject> tut;
  engine::ObjRef<engine::Toggle> cheat;
  engine::ObjRef<engine::Slider> slider;
  engine::ObjRef<engine::Text> valueSlider;
  engine::ObjRef<engine::Text> score;
  engine::ObjRef<engine::Image> fill;
  engine::ObjRef<engine::Transform> star;
  float minPosX = 67;
  float maxPosX = 600;
  float handPos = 300;
  engine::TweenPtr HandTween;
  bool isHideTut = false;
  static inline bool IsCheat = false;
  std::string cheatKey = "Cheat";
  static constexpr const char* sensitiveKey = "SensitiveKey";
  int curScore = 0;
  int curStar = 0;
  engine::TweenPtr scoreTweener;
  // The streak's multiplier beside the score ("x2"), hidden at x1: "ingame/score/streak".
  engine::ObjRef<engine::Text> streak;
  int curMultiplier = 1;
  // The pause button in the top left corner, shown while the run plays (PauseCtrl): "ingame/pauseBtn".
  engine::ObjRef<engine::GameObject> pauseBtn;
  // The 3-2-1 before a paused run goes on, over the road: "ingame/countdown".
  engine::ObjRef<engine::Text> countdown;
  int countdownShown = 0;

  // The last progress shown (0..1) and whether the tutorial shows: for tests and bots.
  float barValue = 0.0f;
  bool tutShown = false;

  static float Sensitive();
  static void SetSensitive(float value);

  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override;
  void OnClose() override;

  // Shows the song's progress, 0 to 1.
  void MoveBar(float percent);
  void ActiveTut();
  // Hides the tutorial and starts the run: broadcasts Phase1, starts the music and the runner.
  void HideTut();
  void ShowScore(int addScore);
  // Lights the bar's first `star` star icons (the bar lights them as the run passes each grade).
  void ShowStar(int star);
  void ShowMultiplier(int multiplier);
  // Shows `digit` of the resume countdown (0 hides it), `t` seconds into its second: it pops in
  // large and settles.
  void ShowCountdown(int digit, float t);

 private:
  void StartHand();
  static std::string F2(float v);
};
