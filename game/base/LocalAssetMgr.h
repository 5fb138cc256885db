#pragma once
// Resolves the game's short asset names to resource paths and loads them synchronously. The only
// place where resource path prefixes are spelled out. A missing asset is logged as an error with
// its full path and gives none; the caller decides what to do.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Instantiate.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "game/base/Singleton.h"

class LocalAssetMgr : public Singleton<LocalAssetMgr> {
 public:
  static constexpr const char* basic_ui = "UI/";
  static constexpr const char* basic_refdata = "refdata/";
  static constexpr const char* basic_music = "Sound/";

  LocalAssetMgr();
  std::string EditorFilePath;

  using TextCallback = std::function<void(std::shared_ptr<const engine::TextAsset>)>;
  void Load_RefData(const std::string& name, const TextCallback& callback);
  std::shared_ptr<const engine::ObjectTemplate> Load_UI(const std::string& name);
  std::shared_ptr<const engine::ObjectTemplate> Load_UIPrefab(const std::string& name);
  std::shared_ptr<const engine::ObjectTemplate> Load_Prefab(const std::string& name);
  std::shared_ptr<engine::Material> Load_Material(const std::string& name);
  std::shared_ptr<engine::Sprite> Load_UISprite(const std::string& pack, const std::string& name);
  std::shared_ptr<engine::Sprite> Load_Avatar(const std::string& name);
  std::shared_ptr<const engine::ObjectTemplate> Load_Anim(const std::string& name);
  // A theme of the run's world ("Themes/" + name).
  std::shared_ptr<const engine::TextAsset> Load_Theme(const std::string& name);
  // The list of car skins ("Skins/skins").
  std::shared_ptr<const engine::TextAsset> Load_Skins();
  // Scene files are loaded by index through the scene manager; this only resolves the text.
  std::shared_ptr<const engine::TextAsset> Load_Scene(const std::string& name);
};
