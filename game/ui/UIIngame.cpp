/*
 * Finds the in-run display's objects in the window template and updates them as progress, score,
 * multiplier and countdown are reported. InitCtrl looks the children up and connects the
 * listeners, OnPreOpen puts the figures back to their start, and OnOpen sets the hand sweeping
 * until HideTut or OnClose stops it. A child may be missing, so methods test for null before
 * touching one, while plain values such as curScore are kept up to date regardless.
 */
#include "game/ui/UIIngame.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/ComponentRegistry.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventTrigger.h"
#include "game/base/Send.h"
#include "game/data/LocalSave.h"
#include "game/songs/MusicCtrl.h"
#include "game/ui/PauseCtrl.h"
#include "game/ui/Stars.h"
#include "game/ui/Util.h"

TILTRUN_COMPONENT(UIIngame);

float UIIngame::Sensitive() { return LocalSave::GetFloat(sensitiveKey, 1.0f); }

void UIIngame::SetSensitive(float value) { LocalSave::SetFloat(sensitiveKey, value); }

std::string UIIngame::F2(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

void UIIngame::InitCtrl() {
  engine::GameObject* self = gameObject();
  progessBg = Util::GetChildControl<engine::RectTransform>(self, "ingame/progressBg");
  progressBar = Util::GetChildControl<engine::RectTransform>(self, "ingame/progressBg/progressBar");
  hand = Util::GetChildControl<engine::RectTransform>(self, "ingame/tut/hand");
  tut = Util::GetChildControl<engine::GameObject>(self, "ingame/tut");
  cheat = Util::GetChildControl<engine::Toggle>(self, "ingame/Toggle");
  slider = Util::GetChildControl<engine::Slider>(self, "ingame/Slider");
  valueSlider = Util::GetChildControl<engine::Text>(self, "ingame/Slider/value");
  score = Util::GetChildControl<engine::Text>(self, "ingame/score");
  fill = Util::GetChildControl<engine::Image>(self, "ingame/progressBg/fill");
  star = Util::GetChildControl<engine::Transform>(self, "ingame/progressBg/star");
  streak = Util::GetChildControl<engine::Text>(self, "ingame/score/streak");
  countdown = Util::GetChildControl<engine::Text>(self, "ingame/countdown");
  pauseBtn = Util::GetChildControl<engine::GameObject>(self, "ingame/pauseBtn");
  // The pause comes with the finger's touch, not its lift: the finger may be on its way to steer.
  if (auto* trigger = pauseBtn ? pauseBtn->GetComponent<engine::EventTrigger>() : nullptr)
    trigger->AddListener(engine::EventTriggerType::PointerDown, [](engine::PointerEventData&) {
      if (PauseCtrl::HasInstance() && PauseCtrl::Instance()->CanPause()) PauseCtrl::Instance()->Pause();
    });

  // The flag is static, so without this a value set through an earlier window would carry over
  // into this one.
  IsCheat = false;
  if (cheat) {
    cheat->SetIsOnWithoutNotify(false);
    std::string key = cheatKey;
    cheat->onValueChanged.AddListener([key](bool on) {
      LocalSave::SetInt(key, on ? 1 : 0);
      IsCheat = on;
    });
  }
  if (slider) {
    // The stored value goes in silently and before the listener is added, so showing it does not
    // write it back to the save.
    slider->SetValueWithoutNotify(Sensitive());
    if (valueSlider) valueSlider->text = F2(Sensitive());
    // The listener may outlive the window: the new sensitivity is still stored then, and only the
    // label is skipped.
    engine::ObjRef<UIIngame> me(this);
    slider->onValueChanged.AddListener([me](float v) {
      SetSensitive(v);
      if (me && me->valueSlider) me->valueSlider->text = F2(v);
    });
    slider->gameObject()->SetActive(false);
  }
  if (cheat) cheat->gameObject()->SetActive(false);
}

void UIIngame::OnPreOpen() {
  if (tut) tut->SetActive(true);
  tutShown = true;
  isHideTut = false;
  if (hand) Util::SetPosX(hand.get(), -handPos);
  curScore = 0;
  curStar = 0;
  if (progressBar) Util::SetPosX(progressBar.get(), minPosX);
  if (fill) fill->fillAmount = 0;
  barValue = 0;
  if (score) score->text = std::to_string(0);
  ShowStar(0);
  ShowMultiplier(1);
  ShowCountdown(0, 0);
  if (pauseBtn) pauseBtn->SetActive(false);
}

void UIIngame::OnOpen() {
  BaseWindow::OnOpen();
  StartHand();
}

void UIIngame::OnClose() {
  BaseWindow::OnClose();
  if (HandTween) HandTween->Kill();
}

// The sweep starts from where the hand stands, so OnPreOpen and ActiveTut first put it at
// -handPos. With handPos at 300 it swings between -300 and 300, one second each way. The loop has
// no end of its own, which is why any earlier tween is killed first.
void UIIngame::StartHand() {
  if (HandTween) HandTween->Kill();
  if (!hand) return;
  engine::RectTransform* rt = hand.get();
  float from = rt->anchoredPosition().x;
  float to = handPos;
  engine::ObjRef<engine::RectTransform> ref(rt);
  HandTween = engine::Tweens::Value(
                  from, to, 1.0f,
                  [ref](float x) {
                    if (ref) Util::SetPosX(ref.get(), x);
                  },
                  rt)
                  ->SetEase(engine::Ease::InOutSine)
                  ->SetLoops(-1, engine::LoopType::Yoyo);
}

void UIIngame::ActiveTut() {
  if (HandTween) HandTween->Kill();
  if (tut) tut->SetActive(true);
  tutShown = true;
  isHideTut = false;
  if (hand) Util::SetPosX(hand.get(), -handPos);
  StartHand();
}

void UIIngame::HideTut() {
  // Further calls must not broadcast Phase1 or start the song again; OnPreOpen and ActiveTut clear
  // the flag for the next start.
  if (isHideTut) return;
  if (HandTween) HandTween->Kill();
  isHideTut = true;
  tutShown = false;
  if (tut) tut->SetActive(false);
  Send::SendMsg(SendType::Phase1, Send::EmptyObjs());
  MusicCtrl::Instance()->PlaySong();
  // The vehicle's speed is the run controller's next step (PlayGame), right after this.
}

void UIIngame::MoveBar(float percent) {
  float p = std::clamp(percent, 0.0f, 1.0f);
  // Half way through the song the head stands at 67 + 533 * 0.5 = 333.5 with the default ends.
  if (progressBar) Util::SetPosX(progressBar.get(), minPosX + (maxPosX - minPosX) * p);
  if (fill) fill->fillAmount = percent;
  barValue = percent;
  // The stars stand on the bar at the grades' shares and light as the head reaches them.
  if (int stars = StarsForShare(p); stars != curStar) ShowStar(stars);
}

void UIIngame::ShowScore(int addScore) {
  curScore += addScore;
  if (!score) return;
  engine::Transform* t = score->transform();
  // Points can come faster than the 0.1 s pop, so the label returns to normal size and the running
  // tween is killed before a new one starts; otherwise two tweens would drive the same scale.
  Util::SetScale(t, 1.0f);
  score->text = std::to_string(curScore);
  if (scoreTweener) scoreTweener->Kill();
  engine::ObjRef<engine::Transform> ref(t);
  scoreTweener = engine::Tweens::Scale(t, {1.3f, 1.3f, 1.3f}, 0.1f)->OnComplete([ref] {
    if (ref) Util::SetScale(ref.get(), 1.0f);
  });
}

void UIIngame::ShowMultiplier(int multiplier) {
  curMultiplier = multiplier;
  if (!streak) return;
  streak->gameObject()->SetActive(multiplier > 1);
  char buf[16];
  std::snprintf(buf, sizeof buf, "x%d", multiplier);
  streak->text = buf;
}

void UIIngame::ShowCountdown(int digit, float t) {
  countdownShown = digit;
  if (!countdown) return;
  countdown->gameObject()->SetActive(digit > 0);
  if (digit <= 0) return;
  countdown->text = std::to_string(digit);
  // The digit eases down over its first quarter second: scale 1.6 at t = 0, 1.15 at 0.125 and 1.0
  // from 0.25 on.
  const float settle = std::clamp(t / 0.25f, 0.0f, 1.0f);
  Util::SetScale(countdown->transform(), 1.0f + 0.6f * (1 - settle) * (1 - settle));
}

void UIIngame::ShowStar(int s) {
  curStar = s;
  if (!star) return;
  // Child i stands for star i + 1, so a count of 2 lights children 0 and 1 and turns the others
  // off.
  for (int i = 0; i < star->childCount(); ++i) star->GetChild(i)->gameObject()->SetActive(curStar >= i + 1);
}
