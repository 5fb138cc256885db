#pragma once
// What a surface looks like: a colour, an optional texture, and how it is lit.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Material {
  std::string name;
  Color color{1, 1, 1, 1};
  Color emission{0, 0, 0, 0};
  std::shared_ptr<Texture> texture;
  bool unlit = false;
  bool transparent = false;
  // World units per repeat of the texture laid flat from above (x and z of the world position),
  // 0 to use the mesh's own texture coordinates: a ground that has no seams however it is cut.
  float worldTiling = 0.0f;
  // Loads "Materials/<name>" JSON: {"color": [r,g,b,a], "emission": [...], "texture": "path",
  // "unlit": false, "transparent": false, "worldTiling": 0}. Null with `error` set when the file
  // is not valid.
  static std::shared_ptr<Material> FromJson(const std::string& text, const std::string& name, std::string* error);
};

}  // namespace engine
