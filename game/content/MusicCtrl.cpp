/*
 * Once CheckInstance accepts the controller, its object survives scene loads.
 */
#include "game/content/MusicCtrl.h"

#include "engine/core/ComponentRegistry.h"

TILTRUN_COMPONENT(MusicCtrl);

void MusicCtrl::Awake() {
  if (!CheckInstance()) return;
  engine::Object::DontDestroyOnLoad(gameObject());
}
