#pragma once
// The root of the 2D interface, alive for the whole process: four canvases by layer (Normal,
// Modal, Tips, System, drawn in that order), the splash shown until the song list first opens,
// and the shared menu character.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "game/ui/UICharacterProxy.h"
#include "game/ui/UIType.h"

class UIRootTwoD : public engine::Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  static UIRootTwoD* Instance() { return instance_.get(); }

  engine::ObjRef<engine::GameObject> firstUI;
  engine::ObjRef<engine::Transform> normalCanvas;
  engine::ObjRef<engine::Transform> modalCanvas;
  engine::ObjRef<engine::Transform> tipCanvas;
  engine::ObjRef<engine::Transform> systemCanvas;
  // Made on the first SetCharacter.
  std::shared_ptr<UICharacterProxy> character;

  void Awake() override;
  void OnDestroy() override;
  void Fields(engine::FieldVisitor& v) override;
  // Moves a window under the canvas of its layer, keeping its local coordinates; any other
  // layer leaves it where it is.
  void SortWindow(engine::Transform* winTransform, WindowType winType);
  // Drops the splash: it holds over the song list while the list fades in, fades out, and goes.
  void DestroyFirstUI();
  static constexpr float kSplashHold = 0.3f, kSplashFade = 0.3f;
  // The shared character, taken from the object pool ("Player/UICharacter1") on first request,
  // standing at the origin, hidden. Null when the pool has no such template (logged there).
  void SetCharacter(std::shared_ptr<UICharacterProxy>& cha);

 private:
  static inline engine::ObjRef<UIRootTwoD> instance_;
};
