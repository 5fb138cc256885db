/*
 * Creates windows on first request, keeps them for reuse, and opens and closes them by name.
 * `allList` maps a name to its single instance, and `openList` holds the names now open, in
 * opening order. OpenWindow and CloseWindow both get the instance from GetWindow and keep
 * `openList` in step before handing over to the window's own DoOpen or DoClose.
 */
#include "game/ui/WindowMgr.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "game/base/LocalAssetMgr.h"
#include "game/tables/RefLanguage.h"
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
  v("animTarget", animTarget);
}

BaseWindow* GetWindowByName(const std::string& name) { return WindowMgr::Instance().GetWindow(name); }

// Goes by way of the manager, not straight to DoClose, so that the name also leaves `openList`.
void BaseWindow::CloseWindow() { WindowMgr::Instance().CloseWindow(WindowName()); }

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
  // Group 0 means no group. Other windows of the same group close before this name joins
  // `openList`, so the sweep meets only windows opened earlier.
  if (int group = window->windowInfo()->group; group != 0) CloseGroupWindow(group);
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
  // The name goes first, so IsOpen is already false while DoClose runs.
  if (auto it = std::find(openList.begin(), openList.end(), name); it != openList.end()) openList.erase(it);
  window->DoClose(true);
}

void WindowMgr::CloseGroupWindow(int group) {
  // Each close erases from `openList`, which would invalidate a loop running over the list itself.
  std::vector<std::string> copy = openList;
  for (auto& name : copy) {
    auto it = allList.find(name);
    if (it == allList.end() || !it->second) continue;
    if (it->second->windowInfo()->group == group) it->second->CloseWindow();
  }
}

BaseWindow* WindowMgr::GetWindow(const std::string& name) {
  auto it = allList.find(name);
  if (it != allList.end()) return it->second.get();  // windows are never destroyed
  BaseWindow* w = InstantiateWin(name);
  // A failed creation is stored as null as well, so later requests return null without loading
  // again.
  allList[name] = w;
  return w;
}

BaseWindow* WindowMgr::InstantiateWin(const std::string& name) {
  auto tmpl = LocalAssetMgr::Instance().Load_UI(name);
  if (!tmpl) {
    engine::Log::Error(FormatPlaceholders("无法获得窗口{0}资源！", {name}));
    return nullptr;
  }
  // The window's creation steps run in its Awake, while the copy is made.
  engine::GameObject* go = engine::Instantiate(*tmpl);
  if (!go) return nullptr;
  go->name = "Win_" + name;
  // A new window stays hidden until it is opened; GetWindow alone shows nothing.
  go->SetActive(false);
  auto* window = go->GetComponent<BaseWindow>();
  if (!window) {
    engine::Log::Error("预制上没有挂对应的脚本:" + name);
    // Without a BaseWindow the copy could not be managed, so it is removed before reporting
    // failure.
    engine::Object::Destroy(go);
    return nullptr;
  }
  WinSetParent(window);
  return window;
}

void WindowMgr::WinSetParent(BaseWindow* window) {
  if (UIRootTwoD::Instance()) {
    UIRootTwoD::Instance()->SortWindow(window->transform(), window->windowInfo()->windowType);
  } else {
    // No root (a tool or a test without the menu scene): the window still outlives scene loads.
    engine::Object::DontDestroyOnLoad(window->gameObject());
  }
}
