/*
 * Switches the car body's model and paint to match a skin. Start applies the chosen skin through
 * Wear, which can be called again later with another id; an unknown id or an unset body changes
 * nothing.
 */
#include "game/run/CarSkin.h"

#include <cctype>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/base/LocalAssetMgr.h"
#include "game/data/Skins.h"

TILTRUN_COMPONENT(CarSkin);

void CarSkin::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("body", body);
}

void CarSkin::Start() { Wear(SkinCtrl::Chosen().id); }

void CarSkin::Wear(const std::string& id) {
  const Skin* skin = SkinCtrl::Find(id);
  if (!skin || !body) return;
  auto paint = LocalAssetMgr::Instance().Load_Material(skin->paint);
  for (engine::Transform* child : body->children()) {
    std::string name = child->gameObject()->name;
    // Lower-cased so that "Sedan" matches; skin->model must therefore be lower case.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "sedan" && name != "coupe" && name != "van") continue;
    const bool shown = name == skin->model;
    child->gameObject()->SetActive(shown);
    // Without a paint the model still switches and keeps its materials.
    if (!shown || !paint) continue;
    std::vector<engine::MeshRenderer*> parts;
    child->gameObject()->GetComponentsInChildren(parts, true);
    // Parts already in a skin_ material match too, so a repeated Wear can repaint them.
    for (engine::MeshRenderer* r : parts)
      if (r->material.path == "Materials/car_paint" || r->material.path.starts_with("Materials/skin_"))
        r->SetMaterial(paint);
  }
}
