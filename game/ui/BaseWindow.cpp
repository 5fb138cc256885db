/*
 * Runs a window through one set-up and then through repeated opening and closing. DoOpen resets
 * the pose, joins the messages, activates the object and plays the animation its WindowInfo names;
 * DoClose cuts input, leaves the messages and plays the closing one, and OnClose finally
 * deactivates the object. hasOpen makes a second open or close in a row do nothing. Both
 * animations share tweener and alphaTweener_, so each one stops what is running before it starts.
 */
#include "game/ui/BaseWindow.h"

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"
#include "game/base/LocalAssetMgr.h"
#include "game/songs/MusicCtrl.h"

namespace {

// Windows made without a WindowInfo (code-built test windows) behave as the defaults say.
WindowInfo& DefaultInfo() {
  static WindowInfo info;
  return info;
}

// Returns null when the template cannot be loaded or copied; the window then works without that
// close area or mask.
engine::GameObject* CopyUIPrefab(const char* name, engine::GameObject* window, const char* copyName) {
  auto tmpl = LocalAssetMgr::Instance().Load_UIPrefab(name);
  if (!tmpl) return nullptr;
  engine::GameObject* go = engine::Instantiate(*tmpl);
  if (!go) return nullptr;
  go->layer = window->layer;
  go->name = copyName;
  return go;
}

}  // namespace

void BaseWindow::Awake() {
  // A second run would add the click sound to every button again.
  if (created_) return;
  created_ = true;
  WindowInfo& info = *windowInfo();
  // 1. The close-on-empty area: the window's first child, so it lies under all content.
  if (info.closeOnEmpty && !emptyClose) {
    if (engine::GameObject* area = CopyUIPrefab("WindowClose", gameObject(), "EmptyClose")) {
      area->transform()->SetParent(transform(), false);
      area->transform()->SetAsFirstSibling();
      if (auto* button = area->GetComponent<engine::Button>()) {
        // Listeners that came with the copy are dropped, so a click on the empty area does nothing
        // but close the window.
        button->onClick.RemoveAllListeners();
        engine::ObjRef<BaseWindow> self(this);
        button->onClick.AddListener([self] {
          if (self) self->CloseWindow();
        });
      }
      emptyClose = area;
    }
  }
  // 2. The window's own controls.
  InitCtrl();
  // 3. The group that fades the window and switches its input.
  canvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
  if (!canvasGroup) canvasGroup = gameObject()->AddComponent<engine::CanvasGroup>();
  // 4. Every active button found now clicks; buttons made later do not.
  std::vector<engine::Button*> found;
  // The scan comes after InitCtrl, so active buttons made there are found too.
  gameObject()->GetComponentsInChildren<engine::Button>(found, false);
  buttons.clear();
  for (engine::Button* b : found) {
    buttons.emplace_back(b);
    b->onClick.AddListener([] { MusicCtrl::Instance()->PlayBtnClickSound(); });
  }
}

WindowInfo* BaseWindow::windowInfo() {
  // The component is kept once found. Windows without one share a single default object, so a
  // change made to it through this pointer would reach all of them.
  if (!m_windowInfo) m_windowInfo = gameObject()->GetComponent<WindowInfo>();
  return m_windowInfo ? m_windowInfo.get() : &DefaultInfo();
}

void BaseWindow::OnOpen() {
  if (canvasGroup) {
    // DoClose switches both off, so a window opened again needs them restored here.
    canvasGroup->interactable = true;
    canvasGroup->blocksRaycasts = true;
  }
}

void BaseWindow::OnClose() {
  // The mask is a sibling of the window, not a child, so deactivating the window would not hide
  // it.
  if (mask) mask->SetActive(false);
  gameObject()->SetActive(false);
}

void BaseWindow::SetAlpha(float a) {
  if (canvasGroup) canvasGroup->alpha = a;
}

float BaseWindow::Alpha() const { return canvasGroup ? canvasGroup->alpha : 1.0f; }

void BaseWindow::StopTweens() {
  if (tweener) tweener->Kill();
  if (alphaTweener_) alphaTweener_->Kill();
  // The pointers are cleared as well as killed, because the animation methods test tweener
  // afterwards to learn whether a new animation was started.
  tweener.reset();
  alphaTweener_.reset();
}

void BaseWindow::DoOpen() {
  if (hasOpen) return;
  hasOpen = true;
  const WindowInfo& info = *windowInfo();
  // An earlier close may have left the window moved, shrunk to zero or fully transparent. The
  // whole pose is reset because the opening animation may change only one part of it.
  transform()->SetLocalPosition(info.openPos);
  transform()->SetLocalScale({1, 1, 1});
  ScaleTarget(info)->SetLocalScale({1, 1, 1});
  SetAlpha(1.0f);
  OnPreOpen();
  InitMsg();
  gameObject()->SetActive(true);
  PlayOpenAnim(info);
  PlaceMask();
}

engine::TweenPtr BaseWindow::AlphaTween(float to, float duration) {
  // The tween's functions hold a weak handle, so a step that runs after the window is gone does
  // nothing.
  engine::ObjRef<BaseWindow> self(this);
  return engine::Tweens::Float([self] { return self ? self->Alpha() : 0.0f; },
                               [self](float a) {
                                 if (self) self->SetAlpha(a);
                               },
                               to, duration, this);
}

// The scaling part may be a named child, so that the rest of the window keeps its size. An empty
// name or one that is not found means the window itself.
engine::Transform* BaseWindow::ScaleTarget(const WindowInfo& info) {
  if (info.animTarget.empty()) return transform();
  engine::Transform* t = transform()->Find(info.animTarget);
  return t ? t : transform();
}

void BaseWindow::PlayOpenAnim(const WindowInfo& info) {
  StopTweens();
  float t = info.animTime;
  engine::Transform* tr = transform();
  engine::Transform* scaled = ScaleTarget(info);
  engine::ObjRef<BaseWindow> self(this);
  auto alphaTo = [this](float to, float dur) { return AlphaTween(to, dur); };
  switch (info.animType) {
    case OpenAnimType::None:
      OnOpen();
      break;
    case OpenAnimType::Position:
      tr->SetLocalPosition(info.defaultPos);
      tweener = engine::Tweens::LocalMove(tr, info.openPos, t);
      break;
    case OpenAnimType::Scale:
      scaled->SetLocalScale({0, 0, 0});
      tweener = engine::Tweens::Scale(scaled, {1, 1, 1}, t);
      break;
    case OpenAnimType::Alpha:
      SetAlpha(0.0f);
      tweener = alphaTo(1.0f, t);
      break;
    case OpenAnimType::ScaleAndAlpha:
      SetAlpha(0.0f);
      scaled->SetLocalScale({0, 0, 0});
      tweener = engine::Tweens::Scale(scaled, {1, 1, 1}, t);
      // The fade runs beside the scaling for the same time. Only the scale tween, held in tweener,
      // reports completion, so OnOpen runs once.
      alphaTweener_ = alphaTo(1.0f, t);
      break;
    case OpenAnimType::Custom:
      OnOpen();
      engine::Log::Error("未实现");
      break;
  }
  // With a tween, InitBtn and OnOpen wait for its end. Without one, the switch has already called
  // OnOpen and only InitBtn is left.
  if (tweener) {
    tweener->OnComplete([self] {
      if (!self) return;
      self->InitBtn();
      self->OnOpen();
    });
  } else {
    InitBtn();
  }
}

void BaseWindow::PlaceMask() {
  if (!windowInfo()->mask) return;
  if (!mask) {
    engine::GameObject* m = CopyUIPrefab("WindowMask", gameObject(), "Mask");
    if (!m) return;
    m->transform()->SetParent(transform()->parent(), false);
    mask = m;
  }
  // The window may have been moved to another parent since the mask was made, and sibling
  // positions only compare under the same parent.
  if (mask->transform()->parent() != transform()->parent()) mask->transform()->SetParent(transform()->parent(), false);
  // The mask takes the window's place and the window goes one above it. With the window at 2 and a
  // new mask added last, the mask goes to 2 and the window to 3, so the mask lies right beneath
  // it.
  int i = transform()->GetSiblingIndex();
  mask->transform()->SetSiblingIndex(i);
  transform()->SetSiblingIndex(i + 1);
  mask->SetActive(true);
}

void BaseWindow::DoClose(bool needPlay) {
  if (!hasOpen) return;
  if (canvasGroup) {
    // Input goes off before the animation, so a window that is shrinking or fading takes no more
    // clicks.
    canvasGroup->interactable = false;
    canvasGroup->blocksRaycasts = false;
  }
  // Cleared before OnPreClose, so a close requested from inside it returns at once.
  hasOpen = false;
  ClearMsg();
  OnPreClose();
  if (needPlay) PlayCloseAnim(*windowInfo());
  else OnClose();
}

void BaseWindow::PlayCloseAnim(const WindowInfo& info) {
  StopTweens();
  float t = info.animTime;
  engine::Transform* tr = transform();
  engine::Transform* scaled = ScaleTarget(info);
  engine::ObjRef<BaseWindow> self(this);
  auto alphaTo = [this](float to, float dur) { return AlphaTween(to, dur); };
  // The scale and fade cases set no starting value, so a close during the opening goes on from
  // what is shown. The position case first puts the window at its open place.
  switch (info.closeAnimType) {
    case OpenAnimType::None:
      OnClose();
      break;
    case OpenAnimType::Position:
      tr->SetLocalPosition(info.openPos);
      tweener = engine::Tweens::LocalMove(tr, info.defaultPos, t);
      break;
    case OpenAnimType::Scale:
      tweener = engine::Tweens::Scale(scaled, {0, 0, 0}, t);
      break;
    case OpenAnimType::Alpha:
      tweener = alphaTo(0.0f, t);
      break;
    case OpenAnimType::ScaleAndAlpha:
      tweener = engine::Tweens::Scale(scaled, {0, 0, 0}, t);
      alphaTweener_ = alphaTo(0.0f, t);
      break;
    case OpenAnimType::Custom:
      OnClose();
      engine::Log::Error("未实现");
      break;
  }
  // The object must stay active while the tween plays, so OnClose waits for its end. Without a
  // tween the switch has already called it.
  if (tweener) {
    tweener->OnComplete([self] {
      if (self) self->OnClose();
    });
  }
}
