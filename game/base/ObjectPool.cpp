/*
 * Hands out objects by path in two separate ways. GetObj takes from a free list that Reclaim
 * fills, with the object's name as the key between them. GetObjAuto keeps its objects listed while
 * they are in use and treats a switched-off one as free, so no Reclaim is needed. Both make new
 * objects from the shared template cache.
 */
#include "game/base/ObjectPool.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/base/LocalAssetMgr.h"

TILTRUN_COMPONENT(ObjectPool);

void ObjectPool::Awake() {
  if (Instance && Instance.get() != this) {
    // A pool of a later scene: the first pool and its contents stay.
    engine::Object::Destroy(gameObject());
    return;
  }
  Instance = this;
  engine::Object::DontDestroyOnLoad(gameObject());
}

ObjectInfo& ObjectPool::InfoFor(const std::string& path) {
  auto it = objectDic.find(path);
  if (it == objectDic.end()) it = objectDic.emplace(path, std::make_unique<ObjectInfo>(this, path)).first;
  return *it->second;
}

std::shared_ptr<const engine::ObjectTemplate> ObjectPool::GetTemplate(const std::string& path) {
  auto it = templateDic_.find(path);
  if (it != templateDic_.end()) return it->second;
  // Counts attempts, failed ones too. A null template is stored as well, so a bad path is tried
  // and logged just once.
  ++templateLoads_;
  auto t = LocalAssetMgr::Instance().Load_Prefab(path);
  templateDic_.emplace(path, t);
  return t;
}

engine::GameObject* ObjectInfo::Get() {
  engine::GameObject* go = nullptr;
  // Skips references whose object has been destroyed until a live one turns up or the list is
  // empty.
  while (!canUseList.empty() && !go) {
    go = canUseList.front().get();  // an object destroyed by its user is simply gone
    canUseList.pop_front();
  }
  if (!go) {
    auto t = pool_->GetTemplate(path);
    if (!t) return nullptr;
    go = engine::Instantiate(*t, pool_->transform());
    if (!go) return nullptr;
  }
  // Reclaim finds the free list by this name, so a user must not rename the object before giving
  // it back.
  go->name = path;
  return go;
}

engine::GameObject* ObjectPool::GetObj(const std::string& objName) { return InfoFor(objName).Get(); }

void ObjectPool::Reclaim(engine::GameObject* go) {
  if (!go) return;
  ObjectInfo& info = InfoFor(go->name);
  go->transform()->SetParent(transform(), false);
  go->SetActive(false);
  // It goes to the back still switched off, and Get does not switch it on again.
  info.canUseList.push_back(go);
}

engine::GameObject* ObjectPool::GetObjAuto(const std::string& path) {
  auto& list = autoDic[path];
  // Drops destroyed objects first, so the loop below can use each reference unchecked.
  std::erase_if(list, [](auto& r) { return !r; });
  for (auto& r : list) {
    if (r->activeSelf()) continue;
    // A reused object starts at rest, whatever it was doing when it was switched off.
    if (auto* body = r->GetComponent<engine::Rigidbody>()) body->velocity = engine::Vec3(0);
    return r.get();
  }
  auto t = GetTemplate(path);
  if (!t) return nullptr;
  engine::GameObject* go = engine::Instantiate(*t, transform());
  if (!go) return nullptr;
  go->name = path;
  // New objects come switched off like reused ones. The caller must switch it on before asking
  // again, or the next call returns the same object.
  go->SetActive(false);
  list.push_back(go);
  return go;
}

std::shared_ptr<engine::Material> ObjectPool::GetMaterial(const std::string& path) {
  auto it = materialDic.find(path);
  if (it != materialDic.end()) return it->second;
  auto m = LocalAssetMgr::Instance().Load_Material(path);
  // A failed load is cached as null too.
  materialDic.emplace(path, m);
  return m;
}

std::shared_ptr<engine::Sprite> ObjectPool::GetSprite(const std::string& pack, const std::string& name) {
  std::string key = pack + "/" + name;
  auto it = spriteDic.find(key);
  if (it != spriteDic.end()) return it->second;
  auto s = LocalAssetMgr::Instance().Load_UISprite(pack, name);
  spriteDic.emplace(key, s);
  return s;
}
