#include "game/ui/UIRootTwoD.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "game/base/ObjectPool.h"
#include "game/ui/LangProxy.h"

TILTRUN_COMPONENT(UIRootTwoD);

void UIRootTwoD::Awake() {
  // A second root destroys itself and returns before touching the registered instance or the
  // language.
  if (instance_ && instance_.get() != this) {
    engine::Log::Warning(" UIRoot2D Already Awaked !!! ");
    engine::Object::Destroy(gameObject());
    return;
  }
  instance_ = this;
  engine::Object::DontDestroyOnLoad(gameObject());
  // Before any window exists: every label is made in the stored language.
  LangProxy::ApplyStoredLanguage();
}

void UIRootTwoD::OnDestroy() {
  // This drops the root's own share only; a window that was given the character still holds its
  // pointer.
  if (instance_.get() == this) character.reset();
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

// The splash covers the song list while the list fades in (its opening animation), then fades
// out itself and goes: the player never sees a black or half-drawn screen between the two.
void UIRootTwoD::DestroyFirstUI() {
  if (!firstUI) return;
  auto* group = firstUI->GetComponent<engine::CanvasGroup>();
  if (!group) {
    engine::Object::Destroy(firstUI.get());
    return;
  }
  engine::ObjRef<engine::GameObject> splash = firstUI;
  engine::ObjRef<engine::CanvasGroup> g = group;
  engine::Tweens::Float([g] { return g ? g->alpha : 0.0f; },
                        [g](float a) {
                          if (g) g->alpha = a;
                        },
                        0.0f, kSplashFade, splash.get())
      ->SetDelay(kSplashHold)
      ->OnComplete([splash] {
        if (splash) engine::Object::Destroy(splash.get());
      });
}

void UIRootTwoD::SetCharacter(std::shared_ptr<UICharacterProxy>& cha) {
  if (!character || !character->go) {
    // The pool lives for the process, and so does the character under it.
    engine::GameObject* go = ObjectPool::Instance ? ObjectPool::Instance->GetObj("Player/UICharacter1") : nullptr;
    if (go) {
      character = std::make_shared<UICharacterProxy>(go, engine::Vec3(0, 0, 0));
    }
  }
  // Callers receive the same proxy and it is hidden on each request, so a window must activate it
  // itself, as UIWin::OnOpen does.
  cha = character;
  if (character) character->SetActive(false);
}
