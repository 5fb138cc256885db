#pragma once
// The base of every window: created once from its template, then opened and closed by class
// through WindowMgr. Hooks in order: InitCtrl once at creation; OnPreOpen, OnOpen when opening;
// OnPreClose, OnClose when closing.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/core/TypeName.h"
#include "game/ui/WindowInfo.h"

class BaseWindow : public engine::Behaviour {
 public:
  bool hasOpen = false;

  virtual void InitCtrl() {}
  virtual void DestroyUI() {}
  virtual void OnPreOpen() {}
  virtual void OnOpen() {}
  virtual void OnPreClose() {}
  virtual void OnClose();
  virtual void InitMsg() {}
  virtual void ClearMsg() {}
  virtual void InitBtn() {}
  virtual void CloseWindow();
  // The window's class name ("UIMain").
  virtual std::string WindowName() const = 0;

  void DoOpen();
  void DoClose(bool needPlay);
  WindowInfo* windowInfo();

 private:
  engine::ObjRef<WindowInfo> m_windowInfo;
};

// WindowMgr::Instance().GetWindow(name), without the window manager's header.
BaseWindow* GetWindowByName(const std::string& name);

// Gives each window class a lazily created instance.
template <class T>
class BaseWindowWrapper : public BaseWindow {
 public:
  static T* Instance();
  std::string WindowName() const override { return TypeNameOf<T>(); }

 private:
  static inline engine::ObjRef<T> instance_;
};

template <class T>
T* BaseWindowWrapper<T>::Instance() {
  if (!instance_) instance_ = dynamic_cast<T*>(GetWindowByName(TypeNameOf<T>()));
  return instance_.get();
}
