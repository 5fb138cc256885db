// Building objects: from JSON (templates and scene files) and by copying (Instantiate).
//
// Node format:
//   { "name": "Car", "active": true, "tag": "Player", "layer": 0,
//     "template": "Player/car",            optional: start from another template's copy
//     "position": [x,y,z], "euler": [x,y,z], "rotation": [w,x,y,z], "scale": [x,y,z],
//     "components": [ { "type": "PathFollower", "enabled": true, "_speed": 25, "_body": "Body" } ],
//     "children": [ ...nodes ] }
// A reference field holds a path of names from the top of the file: "" is the template's root,
// "Body/PivotL" a descendant; in a scene file the first name picks a root object.
// Resource fields (materials, sprites, templates) hold a resource path.
// A scene file is { "objects": [ ...nodes ] }.
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"

namespace engine {

using nlohmann::json;

// Defined here, where GameObject is a complete type, because the template owns its objects and
// destroying it destroys them.
ObjectTemplate::ObjectTemplate() = default;
ObjectTemplate::~ObjectTemplate() = default;

namespace {

// Records the visited fields of one component, in order.
class Recorder : public FieldVisitor {
 public:
  // The refs point into the source component rather than holding values, so that component must
  // stay alive and in place until a Player has read them.
  std::vector<FieldRef> fields;
  void Field(const char*, const FieldRef& f) override { fields.push_back(f); }
};

// Replays recorded fields onto a component of the same type, remapping references.
class Player : public FieldVisitor {
 public:
  Player(const std::vector<FieldRef>& src, const std::unordered_map<const Object*, Object*>& map)
      : src_(src), map_(map) {}

  void Field(const char*, const FieldRef& dst) override {
    // Fields are paired by position, not by name, so a type's Fields must visit the same fields in
    // the same order on source and copy. When the recording runs out, the remaining destination
    // fields keep what they had.
    if (i_ >= src_.size()) return;
    const FieldRef& s = src_[i_++];
    // The index has already moved on, so a pair of differing kinds is skipped without shifting the
    // pairs after it.
    if (s.kind != dst.kind) return;
    switch (dst.kind) {
      case FieldKind::Bool:
        Copy<bool>(s, dst);
        break;
      case FieldKind::Int:
        Copy<int>(s, dst);
        break;
      case FieldKind::Float:
        Copy<float>(s, dst);
        break;
      case FieldKind::String:
        Copy<std::string>(s, dst);
        break;
      case FieldKind::Vec2:
        Copy<Vec2>(s, dst);
        break;
      case FieldKind::Vec3:
        Copy<Vec3>(s, dst);
        break;
      case FieldKind::Vec4:
        Copy<Vec4>(s, dst);
        break;
      case FieldKind::Quat:
        Copy<Quat>(s, dst);
        break;
      case FieldKind::IntList:
        Copy<std::vector<int>>(s, dst);
        break;
      case FieldKind::FloatList:
        Copy<std::vector<float>>(s, dst);
        break;
      case FieldKind::StringList:
        Copy<std::vector<std::string>>(s, dst);
        break;
      case FieldKind::Vec3List:
        Copy<std::vector<Vec3>>(s, dst);
        break;
      case FieldKind::Ref:
        // A plain pointer copy would leave the new component referring to objects of the original
        // tree, so the pointer goes through Remap.
        static_cast<ObjRefBase*>(dst.ptr)->setRaw(Remap(static_cast<const ObjRefBase*>(s.ptr)->raw()));
        break;
      case FieldKind::RefList: {
        size_t n = s.list->size(s.ptr);
        // Slots must exist before at() can address them, so the copy takes the source's length
        // first. Null entries keep their slots.
        dst.list->resize(dst.ptr, n);
        for (size_t k = 0; k < n; ++k)
          dst.list->at(dst.ptr, k)->setRaw(Remap(s.list->at(const_cast<void*>(s.ptr), k)->raw()));
        break;
      }
      case FieldKind::Asset:
        dst.asset->copy(dst.ptr, s.ptr);
        break;
      case FieldKind::AssetList:
        break;
    }
  }

 private:
  template <class T>
  static void Copy(const FieldRef& s, const FieldRef& d) {
    if (s.ptr != d.ptr) *static_cast<T*>(d.ptr) = *static_cast<const T*>(s.ptr);
  }
  // Objects inside the copied subtree are keys of the map and turn into their copies; anything
  // else, null included, comes back unchanged. If A refers to its child B and to an outside object
  // X, the copy of A refers to the copy of B and to the same X.
  Object* Remap(Object* o) const {
    auto it = map_.find(o);
    return it == map_.end() ? o : it->second;
  }
  const std::vector<FieldRef>& src_;
  const std::unordered_map<const Object*, Object*>& map_;
  size_t i_ = 0;
};

// Succeeds only for an array of exactly n numbers. On failure, out may already hold the leading
// elements: [1, 2, "x"] with n = 3 writes 1 and 2 and then returns false, so callers use out only
// after true.
bool ReadFloats(const json& j, float* out, size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

}  // namespace

// Friend of the object classes: builds detached trees.
class ObjectBuilder {
 public:
  using Tree = std::vector<std::unique_ptr<GameObject>>;

  // The new object is owned by out, while parent and child transforms are linked by raw pointers.
  // A parent is created before its children, so a root comes ahead of all its descendants; tree[0]
  // in InstObject and the splitting in LoadScene rely on this order.
  static GameObject* NewObject(Tree& out, std::string name, GameObject* parent) {
    out.push_back(std::unique_ptr<GameObject>(new GameObject()));
    GameObject* go = out.back().get();
    go->name = std::move(name);
    // Stays set while the tree is detached. Live and LoadScene clear it just before adoption;
    // objects held by an ObjectTemplate keep it.
    go->isTemplate_ = true;
    if (parent) {
      go->transform_->parent_ = parent->transform_;
      parent->transform_->children_.push_back(go->transform_);
    }
    return go;
  }

  // Copies `src` and its subtree into `out`; fills `map` from originals to copies.
  static GameObject* CloneInto(const GameObject* src, GameObject* parent, Tree& out,
                               std::unordered_map<const Object*, Object*>& map) {
    GameObject* go = NewObject(out, src->name, parent);
    go->tag = src->tag;
    go->layer = src->layer;
    go->activeSelf_ = src->activeSelf_;
    map[src] = go;
    map[src->transform_] = go->transform_;
    // Starts at 1 because slot 0 is the transform, which the new object already has and which was
    // mapped above.
    for (size_t i = 1; i < src->components_.size(); ++i) {
      Component* c = src->components_[i].get();
      if (c->IsDestroying()) continue;
      auto copy = ComponentRegistry::Create(c->TypeName());
      // An unregistered type costs the copy only this component; the rest of the subtree is still
      // cloned.
      if (!copy) {
        Log::Error(std::string("Instantiate: component type ") + c->TypeName() + " is not registered");
        continue;
      }
      copy->gameObject_ = go;
      // Only the pairing is stored here. Values wait for CopyFields, because a field may refer to
      // an object this recursion has not reached yet.
      map[c] = copy.get();
      go->components_.push_back(std::move(copy));
    }
    for (Transform* child : src->transform_->children_) CloneInto(child->gameObject(), go, out, map);
    return go;
  }

  // Second pass of a clone: records the fields of each original component and replays them onto
  // its copy. The map must be complete by then, or references would stay on the originals.
  // Transforms are in the map too, which is how local position, rotation and scale get across. The
  // map's iteration order does not matter, since each pair writes only to its own copy.
  static void CopyFields(const std::unordered_map<const Object*, Object*>& map) {
    for (auto& [from, to] : map) {
      auto* src = dynamic_cast<Component*>(const_cast<Object*>(from));
      // The map also pairs GameObjects, which have no fields to replay; CloneInto has already
      // copied their name, tag, layer and active flag.
      if (!src) continue;
      Recorder rec;
      src->Fields(rec);
      Player play(rec.fields, map);
      // The static cast holds because CloneInto pairs a component only with a component.
      static_cast<Component*>(to)->Fields(play);
    }
  }

  // Builds the whole structure first and fills in fields second. The result is detached, with the
  // root's copy at index 0, and belongs to the caller.
  static Tree Clone(const GameObject* src) {
    Tree out;
    std::unordered_map<const Object*, Object*> map;
    CloneInto(src, nullptr, out, map);
    CopyFields(map);
    return out;
  }

  // Takes the tree by value and passes ownership on to the world. Raw pointers into the tree taken
  // beforehand still point at the same objects, since moving a unique_ptr does not move what it
  // owns.
  static GameObject* Live(Tree tree, Transform* parent) {
    for (auto& go : tree) go->isTemplate_ = false;
    return World::Get().Adopt(std::move(tree), SceneManager::GetActiveScene(), parent);
  }

  // ---- JSON ----

  struct PendingFields {
    Component* component;
    // Points into the parsed document, so FromJson and LoadScene must keep their json alive until
    // LoadFields has finished.
    const json* fields;
  };

  struct Context {
    std::string source;
    Tree out;
    std::vector<PendingFields> pending;
    // Filled by BuildNode for nodes without a parent, in file order. Resolve starts its search
    // from these.
    std::vector<GameObject*> roots;  // top objects of the file
    bool sceneFile = false;
    // Counts what goes through Error. Loading continues after an error, and LoadScene turns the
    // count into its result.
    int errors = 0;
    void Error(const std::string& what) {
      ++errors;
      Log::Error(source + ": " + what);
    }
  };

  // A missing key leaves the current value, so a template's pose survives wherever the node does
  // not override it. A malformed value is logged and leaves the pose alone as well.
  static void ApplyTransform(const json& node, GameObject* go, Context& ctx) {
    float v[4];
    Transform* t = go->transform_;
    if (auto it = node.find("position"); it != node.end()) {
      if (ReadFloats(*it, v, 3)) t->localPosition_ = {v[0], v[1], v[2]};
      else ctx.Error("object " + go->name + ": position must be [x, y, z]");
    }
    if (auto it = node.find("euler"); it != node.end()) {
      if (ReadFloats(*it, v, 3)) t->localRotation_ = EulerToQuat({v[0], v[1], v[2]});
      else ctx.Error("object " + go->name + ": euler must be [x, y, z]");
    }
    // Read after euler, so rotation wins when a node gives both. Normalizing lets a file hold
    // unscaled values: [2, 0, 0, 0] becomes [1, 0, 0, 0].
    if (auto it = node.find("rotation"); it != node.end()) {
      if (ReadFloats(*it, v, 4)) t->localRotation_ = glm::normalize(Quat(v[0], v[1], v[2], v[3]));
      else ctx.Error("object " + go->name + ": rotation must be [w, x, y, z]");
    }
    if (auto it = node.find("scale"); it != node.end()) {
      if (ReadFloats(*it, v, 3)) t->localScale_ = {v[0], v[1], v[2]};
      else ctx.Error("object " + go->name + ": scale must be [x, y, z]");
    }
    // The local values were written directly instead of through the setters, so the cached matrix
    // has to be flagged here.
    t->dirty_ = true;
  }

  // Builds a node and its descendants into ctx.out, but only queues the component fields for
  // LoadFields. A node that is not a JSON object adds nothing and returns null.
  static GameObject* BuildNode(const json& node, GameObject* parent, Context& ctx) {
    if (!node.is_object()) {
      ctx.Error("an object node must be a JSON object");
      return nullptr;
    }
    std::string name = node.value("name", std::string("GameObject"));
    GameObject* go = nullptr;
    if (auto it = node.find("template"); it != node.end() && it->is_string()) {
      auto tmpl = Resources::LoadTemplate(it->get<std::string>());
      if (!tmpl || !tmpl->root()) {
        ctx.Error("object " + name + ": template " + it->get<std::string>() + " could not be loaded");
        // A plain object stands in for the failed template, so the node's own components and
        // children are still built and paths through its name still resolve.
        go = NewObject(ctx.out, name, parent);
      } else {
        std::unordered_map<const Object*, Object*> map;
        go = CloneInto(tmpl->root(), parent, ctx.out, map);
        // References inside the template are remapped here, within the copy. The template's own
        // field values arrive this way too, so only components listed in this node are queued
        // below.
        CopyFields(map);
        // Without a "name" key the copy keeps the template root's name instead of the "GameObject"
        // default.
        if (node.contains("name")) go->name = name;
      }
    } else {
      go = NewObject(ctx.out, name, parent);
    }
    if (!parent) ctx.roots.push_back(go);
    // The fallbacks are the object's current values, so keys absent from the node leave the
    // template's settings in place.
    go->activeSelf_ = node.value("active", go->activeSelf_);
    go->tag = node.value("tag", go->tag);
    go->layer = node.value("layer", go->layer);
    ApplyTransform(node, go, ctx);
    if (auto it = node.find("components"); it != node.end()) {
      if (!it->is_array()) ctx.Error("object " + name + ": components must be a list");
      else
        for (const json& cj : *it) {
          std::string type = cj.is_object() ? cj.value("type", std::string()) : std::string();
          if (type.empty()) {
            ctx.Error("object " + name + ": a component without a type");
            continue;
          }
          Component* c = nullptr;
          // The object already has its transform, so this entry addresses the existing one. Other
          // types are appended as new components, even if the template's copy already has one of
          // that type.
          if (type == "Transform") {
            c = go->transform_;
          } else {
            auto made = ComponentRegistry::Create(type);
            if (!made) {
              ctx.Error("object " + name + ": unknown component type " + type);
              continue;
            }
            made->gameObject_ = go;
            c = made.get();
            go->components_.push_back(std::move(made));
          }
          // Fields are read only after the whole file is built, because a reference may name an
          // object that appears further down.
          ctx.pending.push_back({c, &cj});
        }
    }
    // These children are added after those that came with the template, so the template's children
    // keep the lower sibling indices.
    if (auto it = node.find("children"); it != node.end()) {
      if (!it->is_array()) ctx.Error("object " + name + ": children must be a list");
      else
        for (const json& child : *it) BuildNode(child, go, ctx);
    }
    return go;
  }

  // Turns a path into whatever the field can hold. It returns null in two different cases: found
  // is false when no object is at the path, and stays true when the object exists but has nothing
  // of the field's type.
  static Object* Resolve(Context& ctx, const std::string& path, const RefTraits* traits, bool& found) {
    found = true;
    if (ctx.roots.empty()) return nullptr;
    GameObject* go = nullptr;
    if (ctx.sceneFile) {
      // For "Car/Body/PivotL" the slash is at 3, so "Car" selects the root and "Body/PivotL" is
      // searched below it. Without a slash the whole path is the root's name and the root itself
      // is the result.
      size_t slash = path.find('/');
      std::string first = path.substr(0, slash);
      for (GameObject* r : ctx.roots)
        if (r->name == first) {
          go = r;
          break;
        }
      if (go && slash != std::string::npos) {
        Transform* t = go->transform_->Find(std::string_view(path).substr(slash + 1));
        go = t ? t->gameObject() : nullptr;
      }
    } else {
      Transform* t = ctx.roots[0]->transform_->Find(path);
      go = t ? t->gameObject() : nullptr;
    }
    if (!go) {
      found = false;
      return nullptr;
    }
    return traits->pickFrom(go);
  }

  class Loader : public FieldVisitor {
   public:
    Loader(Context& ctx, const json& fields, Component* c) : ctx_(ctx), fields_(fields), c_(c) {}
    std::vector<std::string> seen;

    void Field(const char* name, const FieldRef& f) override {
      // Noted before the early return, so fields absent from the JSON are known as well;
      // LoadFields compares the JSON's keys against this list.
      seen.emplace_back(name);
      auto it = fields_.find(name);
      // An absent key is no error; the component keeps its default.
      if (it == fields_.end()) return;
      // "type" names the component itself; a field of that name (Light.type, Image.type) keeps
      // its default rather than reading the component's name as its value.
      if (std::string_view(name) == "type" && it->is_string()) return;
      const json& j = *it;
      std::string where = std::string(c_->TypeName()) + "." + name + " on " + c_->gameObject()->name;
      float v[4];
      auto bad = [&](const char* expect) { ctx_.Error(where + " must be " + expect); };
      switch (f.kind) {
        case FieldKind::Bool:
          if (j.is_boolean()) *static_cast<bool*>(f.ptr) = j.get<bool>();
          else if (j.is_number_integer()) *static_cast<bool*>(f.ptr) = j.get<int>() != 0;
          else bad("true or false");
          break;
        case FieldKind::Int:
          // A number written with a fraction, such as 2.0, is rejected here, whereas a Float field
          // accepts both 2 and 2.0.
          if (j.is_number_integer()) *static_cast<int*>(f.ptr) = j.get<int>();
          else bad("an integer");
          break;
        case FieldKind::Float:
          if (j.is_number()) *static_cast<float*>(f.ptr) = j.get<float>();
          else bad("a number");
          break;
        case FieldKind::String:
          if (j.is_string()) *static_cast<std::string*>(f.ptr) = j.get<std::string>();
          else bad("a text");
          break;
        case FieldKind::Vec2:
          if (ReadFloats(j, v, 2)) *static_cast<Vec2*>(f.ptr) = {v[0], v[1]};
          else bad("[x, y]");
          break;
        case FieldKind::Vec3:
          if (ReadFloats(j, v, 3)) *static_cast<Vec3*>(f.ptr) = {v[0], v[1], v[2]};
          else bad("[x, y, z]");
          break;
        case FieldKind::Vec4:
          // Three elements are taken as a color without alpha, which becomes 1: [1, 0, 0] is
          // stored as (1, 0, 0, 1).
          if (ReadFloats(j, v, 4)) *static_cast<Vec4*>(f.ptr) = {v[0], v[1], v[2], v[3]};
          else if (ReadFloats(j, v, 3)) *static_cast<Vec4*>(f.ptr) = {v[0], v[1], v[2], 1.0f};
          else bad("[r, g, b, a]");
          break;
        case FieldKind::Quat:
          // The element count decides the meaning: four are a quaternion with w first, three are
          // Euler angles.
          if (ReadFloats(j, v, 4)) *static_cast<Quat*>(f.ptr) = glm::normalize(Quat(v[0], v[1], v[2], v[3]));
          else if (ReadFloats(j, v, 3)) *static_cast<Quat*>(f.ptr) = EulerToQuat({v[0], v[1], v[2]});
          else bad("[w, x, y, z] or Euler [x, y, z]");
          break;
        case FieldKind::IntList:
          ReadList<int>(j, f, where, [](const json& e) { return e.is_number_integer(); });
          break;
        case FieldKind::FloatList:
          ReadList<float>(j, f, where, [](const json& e) { return e.is_number(); });
          break;
        case FieldKind::StringList:
          ReadList<std::string>(j, f, where, [](const json& e) { return e.is_string(); });
          break;
        case FieldKind::Vec3List: {
          if (!j.is_array()) {
            bad("a list of [x, y, z]");
            break;
          }
          auto& out = *static_cast<std::vector<Vec3>*>(f.ptr);
          // The list replaces the default entries instead of adding to them.
          out.clear();
          for (const json& e : j) {
            if (!ReadFloats(e, v, 3)) {
              bad("a list of [x, y, z]");
              // Leaves only the loop over elements; those read before the bad one stay in the
              // list.
              break;
            }
            out.emplace_back(v[0], v[1], v[2]);
          }
          break;
        }
        case FieldKind::Ref: {
          auto* ref = static_cast<ObjRefBase*>(f.ptr);
          // An explicit null clears the reference, unlike a missing key, which keeps the default.
          if (j.is_null()) ref->setRaw(nullptr);
          else if (j.is_string()) ref->setRaw(Pick(j.get<std::string>(), f.ref, where));
          else bad("a path of object names");
          break;
        }
        case FieldKind::RefList: {
          if (!j.is_array()) {
            bad("a list of paths");
            break;
          }
          // One slot per JSON element keeps the indices aligned with the file. An element that is
          // not a string, or whose path does not resolve, leaves null in its slot.
          f.list->resize(f.ptr, j.size());
          for (size_t k = 0; k < j.size(); ++k)
            f.list->at(f.ptr, k)->setRaw(j[k].is_string() ? Pick(j[k].get<std::string>(), f.ref, where) : nullptr);
          break;
        }
        case FieldKind::Asset:
          if (!j.is_string()) bad("a resource path");
          else if (!f.asset->load(f.ptr, j.get<std::string>()))
            ctx_.Error(where + ": resource " + j.get<std::string>() + " could not be loaded");
          break;
        case FieldKind::AssetList:
          break;
      }
    }

   private:
    // Resolves a path and logs a different error for a missing object than for one without a
    // fitting component. The caller stores the result either way, so a failed path overwrites the
    // default with null.
    Object* Pick(const std::string& path, const RefTraits* traits, const std::string& where) {
      bool found = false;
      Object* o = Resolve(ctx_, path, traits, found);
      if (!found) ctx_.Error(where + ": no object at " + path);
      else if (!o) ctx_.Error(where + ": the object at " + path + " has no component of the field's type");
      return o;
    }
    // Replaces the list with the JSON's elements and stops at the first one that ok rejects. As
    // integers, [1, 2, "x", 4] leaves 1 and 2 and logs one error. A value that is not an array
    // leaves the old list untouched.
    template <class T, class Pred>
    void ReadList(const json& j, const FieldRef& f, const std::string& where, Pred ok) {
      if (!j.is_array()) {
        ctx_.Error(where + " must be a list");
        return;
      }
      auto& out = *static_cast<std::vector<T>*>(f.ptr);
      out.clear();
      for (const json& e : j) {
        if (!ok(e)) {
          ctx_.Error(where + " has an element of the wrong kind");
          return;
        }
        out.push_back(e.get<T>());
      }
    }
    Context& ctx_;
    const json& fields_;
    Component* c_;
  };

  static GameObject* InstTemplate(const ObjectTemplate& original, Transform* parent);
  static GameObject* InstObject(const GameObject* original, Transform* parent, bool worldPositionStays);
  static GameObject* InstPlaced(const GameObject* original, const Vec3& position, const Quat& rotation,
                                Transform* parent);
  static bool LoadScene(std::string_view text, Scene* scene, std::string_view sourceName);

  // Runs once all nodes exist and have their final names, since paths are matched by name. Each
  // component visits its own fields through a Loader, which pulls the matching JSON values.
  static void LoadFields(Context& ctx) {
    for (auto& p : ctx.pending) {
      Loader loader(ctx, *p.fields, p.component);
      p.component->Fields(loader);
      // A key no field asked for is usually a misspelling. It gives a warning only, so it does not
      // make LoadScene return false.
      for (auto& [key, value] : p.fields->items()) {
        if (key == "type") continue;
        if (std::find(loader.seen.begin(), loader.seen.end(), key) == loader.seen.end())
          Log::Warning(ctx.source + ": " + p.component->TypeName() + " on " + p.component->gameObject()->name +
                       " has no field " + key);
      }
    }
  }
};

std::shared_ptr<ObjectTemplate> ObjectTemplate::FromJson(std::string_view text, std::string* error,
                                                         std::string_view sourceName) {
  // With exceptions turned off, bad text yields a discarded value, which is tested below instead
  // of caught.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  auto fail = [&](const std::string& e) {
    if (error) *error = std::string(sourceName) + ": " + e;
    return nullptr;
  };
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("a template must be one JSON object");
  ObjectBuilder::Context ctx;
  ctx.source = std::string(sourceName);
  // From here on, errors are logged through the context and a template is still returned; null
  // comes only from the checks above.
  ObjectBuilder::BuildNode(doc, nullptr, ctx);
  ObjectBuilder::LoadFields(ctx);
  auto t = std::make_shared<ObjectTemplate>();
  t->path = std::string(sourceName);
  // The objects stay detached and are never handed to the world; instances are made from clones of
  // them.
  t->objects_ = std::move(ctx.out);
  return t;
}

GameObject* ObjectBuilder::InstTemplate(const ObjectTemplate& original, Transform* parent) {
  if (!original.root()) return nullptr;
  return Live(Clone(original.root()), parent);
}

GameObject* ObjectBuilder::InstObject(const GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!original) return nullptr;
  auto tree = Clone(original);
  // Only copies of live objects get the suffix. A copy of a template's object keeps the plain
  // name.
  if (original->live_) tree[0]->name = original->name + "(Clone)";
  // The world pose is kept only for a live original; otherwise the copy keeps its local pose,
  // relative to the new parent.
  if (worldPositionStays && original->live_) {
    Transform* t = tree[0]->transform_;
    Vec3 p = original->transform()->position();
    Quat r = original->transform()->rotation();
    GameObject* go = Live(std::move(tree), parent);
    // SetPosition and SetRotation convert through the transform's parent, so they follow the
    // handover to the world, which receives that parent.
    t->SetPosition(p);
    t->SetRotation(r);
    return go;
  }
  return Live(std::move(tree), parent);
}

GameObject* ObjectBuilder::InstPlaced(const GameObject* original, const Vec3& position, const Quat& rotation,
                                      Transform* parent) {
  if (!original) return nullptr;
  auto tree = Clone(original);
  if (original->live_) tree[0]->name = original->name + "(Clone)";
  // Place before Awake so behaviours see their starting pose.
  GameObject* root = tree[0].get();
  Transform* t = root->transform_;
  if (parent) {
    // The tree is not attached yet, so the setters could not convert to the parent's space and it
    // is done by hand. With a parent at (10, 0, 0), unrotated and scaled by 2, a world position of
    // (12, 0, 0) becomes the local (1, 0, 0).
    Mat4 inv = glm::inverse(parent->localToWorldMatrix());
    t->localPosition_ = Vec3(inv * Vec4(position, 1.0f));
    t->localRotation_ = glm::normalize(glm::inverse(parent->rotation()) * rotation);
  } else {
    t->localPosition_ = position;
    t->localRotation_ = rotation;
  }
  t->dirty_ = true;
  return Live(std::move(tree), parent);
}

bool ObjectBuilder::LoadScene(std::string_view text, Scene* scene, std::string_view sourceName) {
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    Log::Error(std::string(sourceName) + ": a scene file must be {\"objects\": [...]} in valid JSON");
    return false;
  }
  Context ctx;
  ctx.source = std::string(sourceName);
  ctx.sceneFile = true;
  for (const json& node : doc["objects"]) BuildNode(node, nullptr, ctx);
  LoadFields(ctx);
  // Each root tree goes live in file order; Awake runs per tree as it does for Instantiate.
  std::vector<Tree> trees;
  for (auto& go : ctx.out) {
    // An object without a parent starts a new tree and the ones after it are its descendants.
    // Objects Car, Body, PivotL and Lamp, with Car and Lamp as roots, give {Car, Body, PivotL} and
    // {Lamp}.
    if (!go->transform_->parent_) trees.emplace_back();
    trees.back().push_back(std::move(go));
  }
  for (auto& tree : trees) {
    for (auto& go : tree) go->isTemplate_ = false;
    World::Get().Adopt(std::move(tree), scene, nullptr);
  }
  // False means that something was logged as an error, not that nothing was loaded: the objects
  // that could be built are already in the scene.
  return ctx.errors == 0;
}

GameObject* Instantiate(const ObjectTemplate& original, Transform* parent) {
  return ObjectBuilder::InstTemplate(original, parent);
}
GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  return ObjectBuilder::InstObject(original, parent, worldPositionStays);
}
GameObject* Instantiate(const GameObject* original, const Vec3& position, const Quat& rotation, Transform* parent) {
  return ObjectBuilder::InstPlaced(original, position, rotation, parent);
}
bool LoadSceneObjects(std::string_view text, Scene* scene, std::string_view sourceName) {
  return ObjectBuilder::LoadScene(text, scene, sourceName);
}

}  // namespace engine
