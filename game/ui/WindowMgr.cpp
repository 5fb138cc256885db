#include "game/ui/WindowMgr.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "game/core/LocalAssetMgr.h"
#include "game/ui/UIRootTwoD.h"

TILTRUN_COMPONENT(WindowInfo);

void WindowInfo::Fields(engine::FieldVisitor& v) {
  v("windowType", windowType);
  v("animType", animType);
  v("closeAnimType", closeAnimType);
  v("animTime", animTime);
  v("closeOnEmpty", closeOnEmpty);
  v("mask", mask);
  v("defaultPos", defaultPos);
  v("openPos", openPos);
  v("group", group);
}

BaseWindow* GetWindowByName(const std::string& name) { return WindowMgr::Instance().GetWindow(name); }

void BaseWindow::OnClose() { gameObject()->SetActive(false); }

void BaseWindow::CloseWindow() { WindowMgr::Instance().CloseWindow(WindowName()); }

WindowInfo* BaseWindow::windowInfo() {
  if (!m_windowInfo) m_windowInfo = gameObject()->GetComponent<WindowInfo>();
  return m_windowInfo.get();
}

void BaseWindow::DoOpen() {
  hasOpen = true;
  gameObject()->SetActive(true);
  OnPreOpen();
  OnOpen();
}

void BaseWindow::DoClose(bool) {
  hasOpen = false;
  OnPreClose();
  OnClose();
}

bool WindowMgr::IsOpen(const std::string& name) const {
  return std::find(openList.begin(), openList.end(), name) != openList.end();
}

void WindowMgr::OpenWindow(const std::string& name) {
  BaseWindow* window = GetWindow(name);
  if (!window) {
    engine::Log::Error("open window fail window is null " + name);
    return;
  }
  if (window->hasOpen) return;
  if (WindowInfo* info = window->windowInfo(); info && info->group != 0) CloseGroupWindow(info->group);
  openList.push_back(name);
  window->transform()->SetAsLastSibling();
  window->DoOpen();
}

void WindowMgr::CloseWindow(const std::string& name) {
  BaseWindow* window = GetWindow(name);
  if (!window) {
    engine::Log::Error("open window fail window is null " + name);
    return;
  }
  if (!window->hasOpen) return;
  if (auto it = std::find(openList.begin(), openList.end(), name); it != openList.end()) openList.erase(it);
  window->DoClose(true);
}

void WindowMgr::CloseGroupWindow(int group) {
  std::vector<std::string> copy = openList;
  for (auto& name : copy) {
    auto it = allList.find(name);
    if (it == allList.end() || !it->second) continue;
    WindowInfo* info = it->second->windowInfo();
    if (info && info->group == group) it->second->CloseWindow();
  }
}

BaseWindow* WindowMgr::GetWindow(const std::string& name) {
  auto it = allList.find(name);
  if (it != allList.end()) return it->second.get();  // windows are never destroyed
  BaseWindow* w = InstantiateWin(name);
  allList[name] = w;
  return w;
}

BaseWindow* WindowMgr::InstantiateWin(const std::string& name) {
  auto tmpl = LocalAssetMgr::Instance().Load_UI(name);
  if (!tmpl) return nullptr;
  engine::GameObject* go = engine::Instantiate(*tmpl);
  if (!go) return nullptr;
  go->name = "Win_" + name;
  auto* window = go->GetComponent<BaseWindow>();
  if (!window) {
    engine::Log::Error("window template UI/UI_" + name + " has no window component");
    engine::Object::Destroy(go);
    return nullptr;
  }
  WinSetParent(window);
  go->SetActive(false);
  window->InitCtrl();
  return window;
}

void WindowMgr::WinSetParent(BaseWindow* window) {
  WindowInfo* info = window->windowInfo();
  if (UIRootTwoD::Instance()) {
    UIRootTwoD::Instance()->SortWindow(window->transform(), info ? info->windowType : WindowType::Normal);
  } else {
    engine::Object::DontDestroyOnLoad(window->gameObject());
  }
}
