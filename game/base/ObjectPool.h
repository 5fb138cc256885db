#pragma once
// Objects made from templates named by resource path and recycled first in, first out, plus
// caches of templates, materials and sprites. One pool for the whole process, on an object of
// the first scene; everything it makes is parented under it and so survives scene loads.
// Template paths go through LocalAssetMgr::Load_Prefab ("Obstacle/hammer" is the resource
// "Prefab/Obstacle/hammer"), materials through Load_Material, sprites through Load_UISprite.
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "game/base/SingletonMonoBehavior.h"

class ObjectPool;

// One path's free list.
class ObjectInfo {
 public:
  ObjectInfo(ObjectPool* pool, std::string path) : path(std::move(path)), pool_(pool) {}
  std::string path;
  std::deque<engine::ObjRef<engine::GameObject>> canUseList;
  engine::GameObject* Get();

 private:
  ObjectPool* pool_;
};

class ObjectPool : public SingletonMonoBehavior<ObjectPool> {
 public:
  // What every user reads; set by the first pool object created.
  static inline engine::ObjRef<ObjectPool> Instance;

  std::unordered_map<std::string, std::unique_ptr<ObjectInfo>> objectDic;
  std::unordered_map<std::string, std::shared_ptr<engine::Material>> materialDic;
  std::unordered_map<std::string, std::shared_ptr<engine::Sprite>> spriteDic;
  std::unordered_map<std::string, std::vector<engine::ObjRef<engine::GameObject>>> autoDic;

  void Awake() override;

  engine::GameObject* GetObj(const std::string& objName);
  void Reclaim(engine::GameObject* go);
  engine::GameObject* GetObjAuto(const std::string& path);
  std::shared_ptr<engine::Material> GetMaterial(const std::string& path);
  std::shared_ptr<engine::Sprite> GetSprite(const std::string& pack, const std::string& name);

  // The template for a path, loaded once (a failed load is cached as none).
  std::shared_ptr<const engine::ObjectTemplate> GetTemplate(const std::string& path);
  size_t templateLoads() const { return templateLoads_; }

 private:
  ObjectInfo& InfoFor(const std::string& path);
  std::unordered_map<std::string, std::shared_ptr<const engine::ObjectTemplate>> templateDic_;
  size_t templateLoads_ = 0;
};
