/*
 * Keeps a list of the enabled lights, which OnEnable and OnDisable fill and empty, so that main()
 * can pick the most intense one by a plain scan. On a tie the one enabled first wins, and with
 * none it returns null.
 */
#include "engine/render/Light.h"

#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace engine {

TILTRUN_COMPONENT(Light);

namespace {
std::vector<Light*>& List() {
  static std::vector<Light*> list;
  return list;
}
}  // namespace

Vec3 Light::direction() const { return transform()->forward(); }

Light* Light::main() {
  Light* best = nullptr;
  for (Light* l : List())
    if (!best || l->intensity > best->intensity) best = l;
  return best;
}

void Light::OnEnable() { List().push_back(this); }
void Light::OnDisable() { std::erase(List(), this); }

void Light::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("type", type);
  v("color", color);
  v("intensity", intensity);
}

}  // namespace engine
