#pragma once
// The resource loader: assets by path without extension, relative to the resources root
// (Application::resourcesPath()). Every asset is loaded once and cached by path.
//   text assets   "refdata/song"     -> refdata/song.txt (or .json, .bytes)
//   templates     "Obstacle/hammer"  -> Obstacle/hammer.json
//   materials     "Materials/road"   -> Materials/road.json
//   sprites       "Atlas/main/play"  -> Atlas/main/play.png, or the "play" entry of the atlas
//                                       Atlas/main.png described by Atlas/main.json
//   meshes        "Meshes/pine"      -> Meshes/pine.json: {"positions": [x, y, z, ...],
//                                       "triangles": [a, b, c, ...]}, flat shaded (each
//                                       triangle its own face normal, cross(b - a, c - a)),
//                                       or a built-in mesh by name ("Cube", see Mesh.h)
// A missing or broken asset gives null (the reason in `error`); callers log what they need.
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ObjectTemplate;
struct Material;
struct Mesh;
struct Sprite;
struct Texture;

struct TextAsset {
  std::string name;
  std::string text;  // the file's bytes
  const std::string& bytes() const { return text; }
};

class Resources {
 public:
  static std::shared_ptr<const TextAsset> LoadText(std::string_view path, std::string* error = nullptr);
  static std::shared_ptr<const ObjectTemplate> LoadTemplate(std::string_view path, std::string* error = nullptr);
  static std::shared_ptr<Material> LoadMaterial(std::string_view path, std::string* error = nullptr);
  static std::shared_ptr<Sprite> LoadSprite(std::string_view path, std::string* error = nullptr);
  static std::shared_ptr<Texture> LoadTexture(std::string_view path, std::string* error = nullptr);
  static std::shared_ptr<Mesh> LoadMesh(std::string_view path, std::string* error = nullptr);

  // Full file path of `path` + one of the extensions, or empty when there is none or the path
  // would leave the resources root.
  static std::string Resolve(std::string_view path, std::initializer_list<const char*> extensions);
  static void ClearCache();
};

}  // namespace engine
