#pragma once
// The base of every window: created once from its template, kept for the whole process, then
// opened and closed by class through WindowMgr.
//
// Creation (the window object's Awake, while the template copy is made): the close-on-empty
// area when WindowInfo asks for one, InitCtrl, the canvas group, the click sound on every active
// button found then.
// Opening: OnPreOpen, InitMsg, activation, then OnOpen and InitBtn - at once without an opening
// tween (OnOpen first), or when the tween completes (InitBtn first).
// Closing: ClearMsg, OnPreClose, then OnClose - at once, or when the closing tween completes.
// The base OnClose hides the mask and deactivates the window, so a closing window stays visible,
// deaf to input, until its animation ends. Reopening during a closing animation stops it without
// completing it: that closing's OnClose never runs.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "game/base/TypeName.h"
#include "game/ui/WindowInfo.h"

class BaseWindow : public engine::Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }

  // The close-on-empty area, made once at creation when WindowInfo.closeOnEmpty is set.
  engine::ObjRef<engine::GameObject> emptyClose;
  // The dimming mask, made at the first opening when WindowInfo.mask is set.
  engine::ObjRef<engine::GameObject> mask;
  // From the start of opening to the start of closing.
  bool hasOpen = false;
  // The last opening or closing tween that was kept.
  engine::TweenPtr tweener;
  engine::ObjRef<engine::CanvasGroup> canvasGroup;
  std::vector<engine::ObjRef<engine::Button>> buttons;

  virtual void InitCtrl() {}
  virtual void OnPreOpen() {}
  // Base: the window takes input again.
  virtual void OnOpen();
  virtual void OnPreClose() {}
  // Base: hides the mask, deactivates the window.
  virtual void OnClose();
  virtual void InitMsg() {}
  virtual void ClearMsg() {}
  virtual void InitBtn() {}
  // Asks WindowMgr to close the window named after this class.
  virtual void CloseWindow();
  // The window's class name ("UIMain").
  virtual std::string WindowName() const = 0;

  void DoOpen();
  void DoClose(bool needPlay);
  // The WindowInfo on the window object, looked up on first use; a window without one gets
  // the defaults.
  WindowInfo* windowInfo();

  void Awake() override;

 private:
  void PlayOpenAnim(const WindowInfo& info);
  void PlayCloseAnim(const WindowInfo& info);
  // The transform the Scale animations act on (WindowInfo::animTarget).
  engine::Transform* ScaleTarget(const WindowInfo& info);
  void PlaceMask();
  void StopTweens();
  void SetAlpha(float a);
  float Alpha() const;
  // A tween of the window's group opacity, which dies with the window.
  engine::TweenPtr AlphaTween(float to, float duration);

  engine::ObjRef<WindowInfo> m_windowInfo;
  // The opacity half of a scale-and-alpha animation. It is stopped together with `tweener`, so
  // an opacity fade of a closing that was interrupted cannot fade a reopened window out.
  engine::TweenPtr alphaTweener_;
  bool created_ = false;
};

// WindowMgr::Instance().GetWindow(name), without the window manager's header.
BaseWindow* GetWindowByName(const std::string& name);

// Gives each window class a lazily created single instance: reading Instance() creates the
// window (hidden) without opening it.
template <class T>
class BaseWindowWrapper : public BaseWindow {
 public:
  static T* Instance();
  std::string WindowName() const override { return TypeNameOf<T>(); }
  // Once, on the first frame after the window first became active.
  virtual void InitStart() {}
  void Start() override { InitStart(); }

 private:
  static inline engine::ObjRef<T> instance_;
};

template <class T>
T* BaseWindowWrapper<T>::Instance() {
  if (!instance_) instance_ = dynamic_cast<T*>(GetWindowByName(TypeNameOf<T>()));
  return instance_.get();
}
