/*
 * Animates the loading label's dots and shows the analysis percentage. OnOpen clears the counters
 * and starts an endless tween whose update calls Step; Step keeps its own time, and OnClose kills
 * the tween, which would not end by itself.
 */
#include "game/ui/UILoading.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "game/tables/RefLanguage.h"
#include "game/ui/Util.h"

TILTRUN_COMPONENT(UILoading);

void UILoading::InitCtrl() {
  dotTxt = Util::GetChildControl<engine::Text>(gameObject(), "loading/loadingTxt/dotTxt");
  progressTxt = Util::GetChildControl<engine::Text>(gameObject(), "loading/progressTxt");
}

void UILoading::OnOpen() {
  BaseWindow::OnOpen();
  elapsed_ = 0;
  steps_ = 0;
  if (progressTxt) progressTxt->text.clear();
  ToValue = 0;
  loadingBuilder.clear();
  if (loadTweener) loadTweener->Kill();
  engine::ObjRef<UILoading> self(this);
  // The tween only drives the per-frame step; its value is a carrier.
  loadTweener = engine::Tweens::Value(
                    0.0f, 1.0f, 1.0f,
                    [self](float v) {
                      if (self) self->ToValue = v;
                    },
                    this)
                    ->SetLoops(-1, engine::LoopType::Restart)
                    ->OnUpdate([self] {
                      if (self) self->Step();
                    });
}

void UILoading::ShowProgress(int percent) {
  std::string text = RefLanguage::GetValue("Analysing your song: {0}%");
  // A translation without the placeholder is shown as it stands, without the number.
  if (size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(percent));
  if (progressTxt) progressTxt->text = text;
}

void UILoading::Step() {
  elapsed_ += engine::Time::deltaTime();
  // The small margin lets frame times that add up to just under 0.2 through rounding count as a
  // full step. Time beyond the step is dropped, so a slow frame adds one dot at most.
  if (elapsed_ < 0.2f - 1e-4f) return;
  elapsed_ = 0;
  ++steps_;
  if (steps_ % 4 == 0) loadingBuilder.clear();
  else loadingBuilder += ".";
  if (dotTxt) dotTxt->text = loadingBuilder;
}

void UILoading::OnClose() {
  BaseWindow::OnClose();
  if (loadTweener) loadTweener->Kill();
  loadTweener.reset();
}
