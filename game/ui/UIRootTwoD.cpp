#include "game/ui/UIRootTwoD.h"

#include "engine/core/ComponentRegistry.h"

TILTRUN_COMPONENT(UIRootTwoD);

void UIRootTwoD::Awake() {
  instance_ = this;
  engine::Object::DontDestroyOnLoad(gameObject());
}

void UIRootTwoD::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("firstUI", firstUI);
  v("normalCanvas", normalCanvas);
  v("modalCanvas", modalCanvas);
  v("tipCanvas", tipCanvas);
  v("systemCanvas", systemCanvas);
}

void UIRootTwoD::SortWindow(engine::Transform* winTransform, WindowType winType) {
  engine::Transform* canvas = nullptr;
  switch (winType) {
    case WindowType::Normal:
      canvas = normalCanvas.get();
      break;
    case WindowType::Modal:
      canvas = modalCanvas.get();
      break;
    case WindowType::Tips:
      canvas = tipCanvas.get();
      break;
    case WindowType::System:
      canvas = systemCanvas.get();
      break;
  }
  if (canvas) winTransform->SetParent(canvas, false);
}

void UIRootTwoD::DestroyFirstUI() {
  if (firstUI) engine::Object::Destroy(firstUI.get());
}
