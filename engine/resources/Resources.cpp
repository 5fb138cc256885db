/*
 * Loads assets by path and hands out shared objects. A request goes through its type's cache, and
 * on a miss the path is resolved to a file under the resources folder, read and parsed. The result
 * is kept, failure included, until ClearCache. Sprites and materials fetch their images through
 * the texture cache, so users of one image path share one texture. Textures learn only their size
 * here, and their pixels are decoded later through the refill callback.
 */
#include "engine/resources/Resources.h"

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/Application.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Instantiate.h"
#include "engine/io/FileUtil.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"

namespace engine {

namespace {

// The string beside each pointer is the load's error text, kept so that later requests for a
// failed path report the same reason.
template <class T>
struct Cache {
  // A failed load is cached as null too: the file is not read again.
  std::unordered_map<std::string, std::pair<std::shared_ptr<T>, std::string>> items;
};

// One map per asset type, so a material and a texture may use the same path without clashing.
struct Caches {
  Cache<const TextAsset> text;
  Cache<const ObjectTemplate> templates;
  Cache<Material> materials;
  Cache<Sprite> sprites;
  Cache<Texture> textures;
  Cache<Mesh> meshes;
};

Caches& C() {
  // Built on the first call, so a load made while other statics are being initialised still finds
  // it.
  static Caches c;
  return c;
}

// Returns the cached asset for `path`, or runs `load` once and remembers the outcome. The key is
// the path exactly as given, so two spellings of one file make two entries.
template <class T, class Fn>
std::shared_ptr<T> Cached(Cache<T>& cache, std::string_view path, std::string* error, Fn load) {
  std::string key(path);
  auto it = cache.items.find(key);
  if (it == cache.items.end()) {
    std::string err;
    // The loader always gets a real string to write to, even when the caller passed no `error`.
    // That is why the loaders below set *err without checking it.
    std::shared_ptr<T> v = load(key, &err);
    it = cache.items.emplace(key, std::make_pair(std::move(v), std::move(err))).first;
  }
  // Written only on failure; after a success the caller's string is left as it was.
  if (!it->second.first && error) *error = it->second.second;
  return it->second.first;
}

// Refuses an empty path, one starting with '/', and one with a ".." component. Whole components
// are compared, so "a/../b" is refused while "a..b" passes.
bool SafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

// A view, not a copy: the string must outlive the span and stay unchanged.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// An image file's texture: its size read from the header now, its pixels decoded when first
// wanted (drawn, or read) and again after the renderer let them go.
std::shared_ptr<Texture> ImageFile(const std::string& file, const std::string& path, std::string* error) {
  std::string bytes, why;
  if (!ReadFile(file, &bytes, error)) return nullptr;
  auto t = std::make_shared<Texture>();
  if (!ImageSize(Bytes(bytes), &t->width, &t->height, &why)) {
    *error = file + " is " + why;
    return nullptr;
  }
  t->path = path;
  // Captures the file's path, not the bytes just read, so a texture waiting to be drawn holds no
  // image data.
  t->refill = [file](Texture& self, std::string* err) {
    std::string again, reason;
    if (!ReadFile(file, &again, err)) return false;
    auto decoded = DecodeImage(Bytes(again), 0, &reason);
    // The size was given out at load time and sprite rectangles may rest on it, so a file that has
    // changed size since is refused and `rgba` is left alone.
    if (decoded && (decoded->width != self.width || decoded->height != self.height))
      reason = "not the size it was (" + std::to_string(self.width) + "x" + std::to_string(self.height) + ")";
    else if (decoded) {
      self.rgba = std::move(decoded->rgba);
      return true;
    }
    if (err) *err = file + " is " + reason;
    return false;
  };
  return t;
}

}  // namespace

std::string Resources::Resolve(std::string_view path, std::initializer_list<const char*> extensions) {
  if (!SafeRelative(path)) return {};
  for (const char* ext : extensions) {
    std::string f = PathCombine(Application::resourcesPath(), std::string(path) + ext);
    if (FileExists(f)) return f;
  }
  return {};
}

std::shared_ptr<const TextAsset> Resources::LoadText(std::string_view path, std::string* error) {
  return Cached(C().text, path, error, [](const std::string& p, std::string* err) -> std::shared_ptr<const TextAsset> {
    // The empty extension comes last, so a path that already names its whole file, such as
    // "levels/one.csv", works too.
    std::string file = Resolve(p, {".txt", ".json", ".bytes", ".csv", ""});
    if (file.empty()) {
      *err = "no resource " + p;
      return nullptr;
    }
    auto t = std::make_shared<TextAsset>();
    t->name = std::filesystem::path(p).filename().string();
    if (!ReadFile(file, &t->text, err)) return nullptr;
    return t;
  });
}

std::shared_ptr<const ObjectTemplate> Resources::LoadTemplate(std::string_view path, std::string* error) {
  return Cached(C().templates, path, error,
                [](const std::string& p, std::string* err) -> std::shared_ptr<const ObjectTemplate> {
                  // Only .json is tried, so the path must come without its extension.
                  std::string file = Resolve(p, {".json"});
                  if (file.empty()) {
                    *err = "no template " + p;
                    return nullptr;
                  }
                  std::string text;
                  if (!ReadFile(file, &text, err)) return nullptr;
                  return ObjectTemplate::FromJson(text, err, p);
                });
}

std::shared_ptr<Texture> Resources::LoadTexture(std::string_view path, std::string* error) {
  return Cached(C().textures, path, error, [](const std::string& p, std::string* err) -> std::shared_ptr<Texture> {
    std::string file = Resolve(p, {".png", ".jpg", ""});
    if (file.empty()) {
      *err = "no image " + p;
      return nullptr;
    }
    // Succeeds once the header is readable; damaged pixel data shows up only when the refill runs.
    return ImageFile(file, p, err);
  });
}

std::shared_ptr<Material> Resources::LoadMaterial(std::string_view path, std::string* error) {
  return Cached(C().materials, path, error, [](const std::string& p, std::string* err) -> std::shared_ptr<Material> {
    std::string file = Resolve(p, {".json"});
    if (file.empty()) {
      *err = "no material " + p;
      return nullptr;
    }
    std::string text;
    if (!ReadFile(file, &text, err)) return nullptr;
    // This also loads the material's texture, so a missing image fails the whole material, and
    // that failure is cached.
    return Material::FromJson(text, p, err);
  });
}

std::shared_ptr<Sprite> Resources::LoadSprite(std::string_view path, std::string* error) {
  return Cached(C().sprites, path, error, [](const std::string& p, std::string* err) -> std::shared_ptr<Sprite> {
    // A sprite of its own...
    if (!Resolve(p, {".png"}).empty()) {
      // LoadTexture tries .png first too, so it picks the file just found.
      auto tex = LoadTexture(p, err);
      if (!tex) return nullptr;
      auto s = std::make_shared<Sprite>();
      s->name = std::filesystem::path(p).filename().string();
      s->texture = tex;
      // The whole image; its size is known from the header, so nothing is decoded here.
      s->rect = {0, 0, tex->width, tex->height};
      return s;
    }
    // ...or an entry of its folder's atlas.
    auto slash = p.rfind('/');
    if (slash == std::string::npos) {
      *err = "no sprite " + p;
      return nullptr;
    }
    // "ui/icons/coin" splits into pack "ui/icons" and name "coin", read from ui/icons.json and the
    // image ui/icons.
    std::string pack = p.substr(0, slash), name = p.substr(slash + 1);
    std::string sheetFile = Resolve(pack, {".json"});
    if (sheetFile.empty()) {
      *err = "no sprite " + p;
      return nullptr;
    }
    std::string text;
    if (!ReadFile(sheetFile, &text, err)) return nullptr;
    // The last argument turns exceptions off: bad JSON gives a discarded value, tested next.
    nlohmann::json sheet = nlohmann::json::parse(text, nullptr, false);
    if (sheet.is_discarded() || !sheet.is_object() || !sheet.contains("sprites") || !sheet["sprites"].is_object()) {
      *err = sheetFile + " is not an atlas description";
      return nullptr;
    }
    auto entry = sheet["sprites"].find(name);
    if (entry == sheet["sprites"].end() || !entry->is_object()) {
      *err = "atlas " + pack + " has no sprite " + name;
      return nullptr;
    }
    // Asked for by the pack's path, so all sprites of an atlas share one texture.
    auto tex = LoadTexture(pack, err);
    if (!tex) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->texture = tex;
    auto rect = entry->value("rect", std::vector<float>{});
    if (rect.size() != 4) {
      *err = "atlas " + pack + ": sprite " + name + " needs a rect [x, y, w, h]";
      return nullptr;
    }
    s->rect = {rect[0], rect[1], rect[2], rect[3]};
    auto border = entry->value("border", std::vector<float>{});
    // Border and pivot are optional: a list of another length is ignored and the Sprite defaults
    // stay, no border and a centred pivot.
    if (border.size() == 4) s->border = {border[0], border[1], border[2], border[3]};
    auto pivot = entry->value("pivot", std::vector<float>{});
    if (pivot.size() == 2) s->pivot = {pivot[0], pivot[1]};
    return s;
  });
}

std::shared_ptr<Mesh> Resources::LoadMesh(std::string_view path, std::string* error) {
  // Built-in names win over files and bypass the cache.
  if (auto builtin = Mesh::Builtin(std::string(path))) return builtin;
  return Cached(C().meshes, path, error, [](const std::string& p, std::string* err) -> std::shared_ptr<Mesh> {
    std::string file = Resolve(p, {".json"});
    std::string text;
    if (file.empty()) {
      *err = "no mesh " + p;
      return nullptr;
    }
    if (!ReadFile(file, &text, err)) return nullptr;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("positions") || !j.contains("triangles") ||
        !j["positions"].is_array() || !j["triangles"].is_array()) {
      *err = "mesh " + p + " needs \"positions\" and \"triangles\" lists";
      return nullptr;
    }
    std::vector<float> pos;
    std::vector<long long> tri;
    for (const auto& v : j["positions"]) {
      if (!v.is_number()) {
        *err = "mesh " + p + ": a position that is not a number";
        return nullptr;
      }
      pos.push_back(v.get<float>());
    }
    for (const auto& v : j["triangles"]) {
      // A number written as 1.0 is refused as well, since it parses as floating point.
      if (!v.is_number_integer()) {
        *err = "mesh " + p + ": a triangle index that is not a whole number";
        return nullptr;
      }
      tri.push_back(v.get<long long>());
    }
    // Twelve numbers make 4 positions, so valid corners are 0 to 3. A leftover number is caught by
    // the next check.
    const long long count = static_cast<long long>(pos.size() / 3);
    if (pos.size() % 3 != 0 || tri.size() % 3 != 0 || tri.empty()) {
      *err = "mesh " + p + ": positions come in threes, and so do triangle corners";
      return nullptr;
    }
    auto m = std::make_shared<Mesh>();
    m->name = p;
    m->vertices.reserve(tri.size());
    m->indices.reserve(tri.size());
    // Each triangle gets three vertices of its own, so its face normal is not shared with
    // neighbours and edges look hard. A quad of 4 positions and 6 corners becomes 6 vertices.
    for (size_t t = 0; t < tri.size(); t += 3) {
      Vec3 c[3];
      for (int k = 0; k < 3; ++k) {
        const long long i = tri[t + static_cast<size_t>(k)];
        // Checked while still a signed 64-bit value, before the casts below could turn a negative
        // index into a huge one.
        if (i < 0 || i >= count) {
          *err = "mesh " + p + ": triangle corner " + std::to_string(i) + " is not one of its " +
                 std::to_string(count) + " positions";
          return nullptr;
        }
        c[k] = {pos[static_cast<size_t>(i) * 3], pos[static_cast<size_t>(i) * 3 + 1],
                pos[static_cast<size_t>(i) * 3 + 2]};
      }
      // Corner order sets the side the normal points to: (0,0,0), (0,0,1), (1,0,0) gives (0,1,0),
      // straight up.
      Vec3 n = glm::cross(c[1] - c[0], c[2] - c[0]);
      const float len = glm::length(n);
      // A triangle with no area has a zero cross product; dividing by its length would give NaN,
      // so it gets an upward normal.
      n = len > 0 ? n / len : Vec3(0, 1, 0);
      for (const Vec3& v : c) {
        // Taken before the push, so the size is the index of the vertex about to be added.
        m->indices.push_back(static_cast<uint32_t>(m->vertices.size()));
        m->vertices.push_back({v, n, {v.x, v.z}});
      }
    }
    m->RecalculateBounds();
    return m;
  });
}

// Drops the remembered failures too, so missing files are looked for again. Assets still held
// elsewhere live on, but the next load of their path makes a new object.
void Resources::ClearCache() { C() = Caches{}; }

std::shared_ptr<Material> Material::FromJson(const std::string& text, const std::string& name, std::string* error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "material " + name + " is not a JSON object";
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  m->name = name;
  // Three numbers give an opaque colour, four include alpha; a missing key or another length keeps
  // the material's default.
  auto color = [&](const char* key, Color& out) {
    auto v = j.value(key, std::vector<float>{});
    if (v.size() == 3) out = {v[0], v[1], v[2], 1.0f};
    else if (v.size() == 4) out = {v[0], v[1], v[2], v[3]};
  };
  color("color", m->color);
  color("emission", m->emission);
  m->unlit = j.value("unlit", false);
  m->transparent = j.value("transparent", false);
  if (j.contains("worldTiling") && j["worldTiling"].is_number()) m->worldTiling = j["worldTiling"].get<float>();
  if (j.contains("texture") && j["texture"].is_string()) {
    // A local string, because the caller's `error` may be null and the reason gets the material's
    // name in front.
    std::string err;
    m->texture = Resources::LoadTexture(j["texture"].get<std::string>(), &err);
    if (!m->texture) {
      if (error) *error = "material " + name + ": " + err;
      return nullptr;
    }
    // A tiled surface reads past the image's edges, so it must repeat. The flags are set on the
    // cached texture and so hold for all its users.
    if (m->worldTiling > 0) m->texture->repeat = m->texture->mipmaps = true;
  }
  return m;
}

// These loaders pass no error string, so a failure reaches their callers only as null.
std::shared_ptr<Material> AssetLoader<Material>::Load(const std::string& p) { return Resources::LoadMaterial(p); }
std::shared_ptr<Sprite> AssetLoader<Sprite>::Load(const std::string& p) { return Resources::LoadSprite(p); }
std::shared_ptr<Texture> AssetLoader<Texture>::Load(const std::string& p) { return Resources::LoadTexture(p); }
std::shared_ptr<Mesh> AssetLoader<Mesh>::Load(const std::string& p) { return Resources::LoadMesh(p); }
std::shared_ptr<const TextAsset> AssetLoader<const TextAsset>::Load(const std::string& p) {
  return Resources::LoadText(p);
}
std::shared_ptr<const ObjectTemplate> AssetLoader<const ObjectTemplate>::Load(const std::string& p) {
  return Resources::LoadTemplate(p);
}

}  // namespace engine
