/*
 * The loaders build a resource path from a fixed folder and a name, ask engine::Resources for it
 * and pass the result on; nothing is cached here. A null result is still handed to the caller
 * after the error is logged, so callers must test for it. Load_RefData gives its result to a
 * callback, the others return it.
 */
#include "game/base/LocalAssetMgr.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"

using engine::Log;
using engine::Resources;

// The path is worked out once, when the object is built.
LocalAssetMgr::LocalAssetMgr() : EditorFilePath(engine::Application::streamingAssetsPath() + "/Editor") {}

// The callback runs before this returns, and also after a failed load, with a null text. An empty
// callback is skipped, since calling one would throw.
void LocalAssetMgr::Load_RefData(const std::string& name, const TextCallback& callback) {
  std::string path = std::string(basic_refdata) + name;
  auto text = Resources::LoadText(path);
  if (!text) Log::Error("Failed Load_RefData from " + path);
  if (callback) callback(text);
}

// The name gets a UI_ prefix besides the folder: "Main" becomes "UI/UI_Main".
std::shared_ptr<const engine::ObjectTemplate> LocalAssetMgr::Load_UI(const std::string& name) {
  std::string path = std::string(basic_ui) + "UI_" + name;
  auto t = Resources::LoadTemplate(path);
  if (!t) Log::Error("Failed UIPrb_Local from " + path);
  return t;
}

// No UI_ prefix here: "Main" becomes "UI/Prefab/Main".
std::shared_ptr<const engine::ObjectTemplate> LocalAssetMgr::Load_UIPrefab(const std::string& name) {
  std::string path = std::string(basic_ui) + "Prefab/" + name;
  auto t = Resources::LoadTemplate(path);
  if (!t) Log::Error("Failed Load_UIPrefab from " + path);
  return t;
}

std::shared_ptr<const engine::ObjectTemplate> LocalAssetMgr::Load_Prefab(const std::string& name) {
  std::string path = "Prefab/" + name;
  auto t = Resources::LoadTemplate(path);
  // The same text as the window parts' loader: the game's own log has always said so.
  if (!t) Log::Error("Failed Load_UIPrefab from " + path);
  return t;
}

std::shared_ptr<engine::Material> LocalAssetMgr::Load_Material(const std::string& name) {
  std::string path = "Materials/" + name;
  auto m = Resources::LoadMaterial(path);
  if (!m) Log::Error("Failed Load_Material from " + path);
  return m;
}

// The pack is a folder under Atlas: pack "Common" and name "star" give "Atlas/Common/star".
std::shared_ptr<engine::Sprite> LocalAssetMgr::Load_UISprite(const std::string& pack, const std::string& name) {
  std::string path = "Atlas/" + pack + "/" + name;
  auto s = Resources::LoadSprite(path);
  if (!s) Log::Error("Load_UISprite: sprite = " + path + ", failed!");
  return s;
}

std::shared_ptr<engine::Sprite> LocalAssetMgr::Load_Avatar(const std::string& name) {
  std::string path = "Atlas/Avatar/" + name;
  auto s = Resources::LoadSprite(path);
  if (!s) Log::Error("Load_Avatar: sprite = " + path + ", failed!");
  return s;
}

std::shared_ptr<const engine::ObjectTemplate> LocalAssetMgr::Load_Anim(const std::string& name) {
  std::string path = "Atlas/Anim/" + name;
  auto t = Resources::LoadTemplate(path);
  if (!t) Log::Error("Failed Load_Anim from " + path);
  return t;
}

std::shared_ptr<const engine::TextAsset> LocalAssetMgr::Load_Theme(const std::string& name) {
  std::string path = "Themes/" + name;
  auto t = Resources::LoadText(path);
  if (!t) Log::Error("Failed Load_Theme from " + path);
  return t;
}

std::shared_ptr<const engine::TextAsset> LocalAssetMgr::Load_Skins() {
  auto t = Resources::LoadText("Skins/skins");
  if (!t) Log::Error("Failed Load_Skins from Skins/skins");
  return t;
}

// The warning is written on every call, before the load; a missing scene text comes back as null
// with no error logged here.
std::shared_ptr<const engine::TextAsset> LocalAssetMgr::Load_Scene(const std::string& name) {
  Log::Warning("Load_Scene : " + name);
  return Resources::LoadText("Scenes/" + name);
}
