#pragma once
// The revive offer after the first crash of a run. A ring drains over `fillValue` seconds while
// the countdown value goes from 5 to 0; the decline button grows in once the value reaches
// `showNoBtnTime`. Continue asks for a rewarded video: a reward closes the offer and the run goes
// on from the crash; declining or the countdown running out ends the run. The countdown stands
// still while a video is on screen, as the game itself does behind an advert on a phone. With no
// video to show, "No video right now" shows for a moment and the countdown goes on.
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/BaseWindow.h"

class UIRevive : public BaseWindowWrapper<UIRevive> {
 public:
  engine::ObjRef<engine::Image> fill;
  engine::ObjRef<engine::Text> noTxt;
  engine::ObjRef<engine::Button> noBtn;
  engine::ObjRef<engine::Button> continueBtn;
  // "No video right now", under the ring when Continue finds no video to show: "revive/noVideo".
  engine::ObjRef<engine::Text> noVideo;
  static constexpr float kNoVideoSeconds = 2.0f;
  engine::TweenPtr fillTweener;
  float ToValue = 5.0f;
  bool isShowNoBtn = false;
  int fillValue = 6;
  int showNoBtnTime = 4;

  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override;
  void OnPreClose() override;

  // The continue button: asks for a rewarded video while the countdown goes on. A video that
  // fails or is closed early leaves the offer open and sets `videoFailed`.
  void OnContinue();
  // The reward: close the offer, back to the in-game display, the run goes on from the crash,
  // once the video is off the screen (the network pays a moment before it closes).
  void OnRewarded();
  // The decline button: the run is over.
  void OnRefused();
  bool videoFailed = false;

  // True from an opening until a reward, a decline or the end of the countdown settles it.
  bool offerLive() const { return offerLive_; }

 private:
  void StartCountdown(float from);
  void OnVideoFailed();
  void OnCountdownUpdate();
  void OnCountdownComplete();
  void GoOn();
  engine::Routine GoOnWhenVideoCloses();
  engine::TweenPtr noScaleTween_, noFadeTween_, noVideoTween_;
  void ShowNoVideo(bool show);
  bool asking_ = false;  // inside the request for a video
  bool offerLive_ = false;
  bool watchingVideo_ = false;
  float progress_ = 0;  // of the countdown, linear, 0 to 1
};
