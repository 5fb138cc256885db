/*
 * Builds a canvas with a single label and rewrites its text every frame from a TimingMeter.
 * LateUpdate takes the sample first and formats it second, so the numbers shown belong to the
 * current frame.
 */
#include "game/ui/TimingOverlay.h"

#include <cstdio>

#include "engine/audio/AudioClock.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

TILTRUN_COMPONENT(TimingOverlay);

TimingOverlay* TimingOverlay::Create() {
  auto* root = engine::GameObject::Create("TimingOverlay");
  root->AddComponent<engine::RectTransform>();
  root->AddComponent<engine::Canvas>()->sortingOrder = 30000;  // above every window
  engine::Object::DontDestroyOnLoad(root);

  auto* box = engine::GameObject::Create("Label");
  box->transform()->SetParent(root->transform(), false);
  auto* rt = box->AddComponent<engine::RectTransform>();
  // Anchor and pivot are all the top-left corner, so the position below means 16 units right and
  // 16 down from it.
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
  rt->sizeDelta = {620, 170};
  rt->SetAnchoredPosition({16, -16});
  auto* text = box->AddComponent<engine::Text>();
  text->fontSize = 34;
  text->color = {1, 1, 0.55f, 1};
  text->raycastTarget = false;  // the corner still takes taps

  auto* overlay = root->AddComponent<TimingOverlay>();
  overlay->label_ = text;
  return overlay;
}

std::string TimingOverlay::Describe() const {
  char line[256];
  // Without playing audio there is no difference to show, so the offset takes its place. It is
  // held in seconds: 0.012 prints as "+12 ms".
  if (!meter_.playing()) {
    std::snprintf(line, sizeof line, "audio -\ncurTimeMusic %.3f s\noffset %+.0f ms", meter_.curTimeMusic(),
                  1000 * engine::AudioClock::offset());
  } else {
    std::snprintf(line, sizeof line, "audio %.3f s\ncurTimeMusic %.3f s\ndiff %+.1f ms (max %.1f)", meter_.audioTime(),
                  meter_.curTimeMusic(), 1000 * meter_.error(), 1000 * meter_.maxSyncError());
  }
  return line;
}

void TimingOverlay::LateUpdate() {
  meter_.Sample();
  if (label_) label_->text = Describe();
}
