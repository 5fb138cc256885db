#include "game/ui/UIRevive.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"
#include "game/base/RunControl.h"
#include "game/services/ads/AdsContext.h"
#include "game/songs/MusicCtrl.h"
#include "game/ui/AdCtrl.h"
#include "game/ui/UIIngame.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIRevive);

namespace {
template <class T>
engine::ObjRef<T> FindControl(engine::Transform* root, const char* path) {
  engine::Transform* t = root->Find(path);
  T* c = t ? t->gameObject()->GetComponent<T>() : nullptr;
  if (!c) engine::Log::Error(std::string("UIRevive: no ") + path + " in the window template");
  return c;
}
void Kill(engine::TweenPtr& t) {
  if (t) t->Kill();
  t.reset();
}
}  // namespace

void UIRevive::InitCtrl() {
  fill = FindControl<engine::Image>(transform(), "revive/cooldownFill/fill");
  // A template cannot set an image's kind (its key names the component): the ring is filled
  // radially from the top, here.
  if (fill) fill->type = engine::ImageType::Filled;
  noTxt = FindControl<engine::Text>(transform(), "revive/no/txt");
  noBtn = FindControl<engine::Button>(transform(), "revive/no");
  continueBtn = FindControl<engine::Button>(transform(), "revive/continue");
  noVideo = FindControl<engine::Text>(transform(), "revive/noVideo");
  if (noBtn) noBtn->onClick.AddListener([this] { OnRefused(); });
  if (continueBtn) continueBtn->onClick.AddListener([this] { OnContinue(); });
}

void UIRevive::OnPreOpen() {
  BaseWindowWrapper::OnPreOpen();
  if (noBtn) noBtn->gameObject()->SetActive(false);
  Kill(fillTweener);
  Kill(noScaleTween_);
  Kill(noFadeTween_);
  ShowNoVideo(false);
  if (fill) fill->fillAmount = 0;
  // The offer stands from here; its countdown starts once the window is fully open.
  offerLive_ = true;
  watchingVideo_ = false;
  videoFailed = false;
  progress_ = 0;
}

void UIRevive::OnOpen() {
  BaseWindowWrapper::OnOpen();
  ToValue = 5.0f;
  isShowNoBtn = false;
  // Continue tapped while the window was still growing in: the countdown waits for the video.
  if (offerLive_ && !watchingVideo_) StartCountdown(0.0f);
}

// The value runs from 5 to 0 over fillValue (6) seconds with the default easing, so the ring
// starts at 5/6 and the decline button appears a little over a second in. The tween itself is
// linear in the countdown's progress and the easing is applied here, so a countdown stopped
// for an advert goes on from the same point of the same curve.
void UIRevive::StartCountdown(float from) {
  Kill(fillTweener);
  float left = static_cast<float>(fillValue) * (1.0f - from);
  fillTweener = engine::Tweens::Value(
                    from, 1.0f, left,
                    [this](float p) {
                      progress_ = p;
                      ToValue = 5.0f * (1.0f - engine::EaseValue(engine::kDefaultEase, p));
                    },
                    gameObject())
                    ->SetEase(engine::Ease::Linear)
                    ->OnUpdate([this] { OnCountdownUpdate(); })
                    ->OnComplete([this] { OnCountdownComplete(); });
}

void UIRevive::OnPreClose() {
  BaseWindowWrapper::OnPreClose();
  // A closed offer never fires its completion.
  Kill(fillTweener);
}

void UIRevive::OnCountdownUpdate() {
  if (!isShowNoBtn && ToValue <= static_cast<float>(showNoBtnTime)) {
    isShowNoBtn = true;
    if (noBtn) {
      engine::Transform* t = noBtn->transform();
      t->SetLocalScale({0, 0, 0});
      noBtn->gameObject()->SetActive(true);
      noScaleTween_ = engine::Tweens::Scale(t, {1, 1, 1}, 0.5f);
    }
    if (noTxt) {
      noTxt->color.a = 0;
      engine::Text* label = noTxt.get();
      noFadeTween_ = engine::Tweens::Float([label] { return label->color.a; }, [label](float a) { label->color.a = a; },
                                           1.0f, 0.5f, label);
    }
  }
  if (fill) fill->fillAmount = ToValue / static_cast<float>(fillValue);
}

void UIRevive::OnCountdownComplete() {
  fillTweener.reset();
  if (!offerLive_) return;
  offerLive_ = false;
  RunControl::Get().GameOver();
}

void UIRevive::OnRefused() {
  if (!offerLive_) return;
  offerLive_ = false;
  Kill(fillTweener);
  // GameOver() sets the phase to GameOver before anything reads it.
  RunControl::Get().GameOver();
}

void UIRevive::OnContinue() {
  if (!offerLive_ || watchingVideo_) return;
  videoFailed = false;
  watchingVideo_ = true;
  engine::ObjRef<UIRevive> self(this);
  if (MusicCtrl* music = MusicCtrl::Instance())
    AdCtrl::SetAdsContext(AdsContext::ADS_TYPE_CONTINUE, "UIRevive", music->LastSong(),
                          music->songClip ? music->songClip->name() : std::string());
  asking_ = true;
  AdCtrl::Instance()->ShowVideoAds(
      [self] {
        if (self) self->OnRewarded();
      },
      [self] {
        if (self) self->OnVideoFailed();
      });
  asking_ = false;
  // A video is on screen (no failure came back at once). On a phone the game is suspended
  // behind it, and so is this countdown; here the game goes on, so the countdown stops itself
  // until the video pays or fails.
  if (watchingVideo_ && offerLive_) Kill(fillTweener);
}

void UIRevive::OnVideoFailed() {
  videoFailed = true;
  // The request came back at once: there was no video to show.
  if (asking_ && offerLive_) ShowNoVideo(true);
  if (!watchingVideo_) return;
  watchingVideo_ = false;
  // The offer stays open and the countdown goes on from where it stood.
  if (offerLive_ && hasOpen && !fillTweener) StartCountdown(progress_);
}

void UIRevive::ShowNoVideo(bool show) {
  Kill(noVideoTween_);
  if (!noVideo) return;
  noVideo->gameObject()->SetActive(show);
  if (!show) return;
  // In at once, out over the last half second.
  noVideo->color.a = 1;
  engine::Text* label = noVideo.get();
  noVideoTween_ = engine::Tweens::Float([label] { return label->color.a; }, [label](float a) { label->color.a = a; },
                                        0.0f, 0.5f, label)
                      ->SetDelay(kNoVideoSeconds - 0.5f)
                      ->OnComplete([label] { label->gameObject()->SetActive(false); });
}

void UIRevive::OnRewarded() {
  // A reward that arrives after the offer was settled (declined, ran out) must not bring a
  // finished run back to life.
  if (!offerLive_) {
    engine::Log::Warning("UIRevive: a reward arrived after the revive offer ended; ignored");
    return;
  }
  offerLive_ = false;
  watchingVideo_ = false;
  // The run must not go on behind the advert: the player would lose the first moments of it,
  // or crash unseen.
  if (AdCtrl::Instance()->VideoOnScreen()) StartCoroutine(GoOnWhenVideoCloses(), "GoOnWhenVideoCloses");
  else GoOn();
}

engine::Routine UIRevive::GoOnWhenVideoCloses() {
  co_await engine::WaitWhile([] { return AdCtrl::Instance()->VideoOnScreen(); });
  GoOn();
}

void UIRevive::GoOn() {
  CloseWindow();
  WindowMgr::Instance().OpenWindow<UIIngame>();
  RunControl::Get().Continue();
}
