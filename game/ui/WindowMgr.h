#pragma once
// Holds every created window by name and the names of the open ones. Windows are opened and
// closed by class (OpenWindow<UIMain>()); a window's name is its class name.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/base/Singleton.h"
#include "game/base/TypeName.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/UIType.h"

class WindowMgr : public Singleton<WindowMgr> {
 public:
  // A name whose template failed maps to no window.
  std::map<std::string, engine::ObjRef<BaseWindow>> allList;
  std::vector<std::string> openList;
  UIType uiType = UIType::Main;

  template <class T>
  void OpenWindow() {
    OpenWindow(TypeNameOf<T>());
  }
  template <class T>
  void CloseWindow() {
    CloseWindow(TypeNameOf<T>());
  }
  // By name: what BaseWindow::CloseWindow uses for its own class.
  void CloseWindow(const std::string& name);
  void CloseGroupWindow(int group);
  BaseWindow* GetWindow(const std::string& name);
  bool IsOpen(const std::string& name) const;

 private:
  void OpenWindow(const std::string& name);
  BaseWindow* InstantiateWin(const std::string& name);
  void WinSetParent(BaseWindow* window);
};
