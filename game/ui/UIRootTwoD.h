#pragma once
// The root of the 2D interface: four canvases by layer and the splash shown at start.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "game/ui/UIType.h"

class UIRootTwoD : public engine::Behaviour {
 public:
  static UIRootTwoD* Instance() { return instance_.get(); }

  engine::ObjRef<engine::GameObject> firstUI;
  engine::ObjRef<engine::Transform> normalCanvas;
  engine::ObjRef<engine::Transform> modalCanvas;
  engine::ObjRef<engine::Transform> tipCanvas;
  engine::ObjRef<engine::Transform> systemCanvas;

  void Awake() override;
  void Fields(engine::FieldVisitor& v) override;
  // Moves a window under the canvas of its layer, keeping its local coordinates.
  void SortWindow(engine::Transform* winTransform, WindowType winType);
  void DestroyFirstUI();

 private:
  static inline engine::ObjRef<UIRootTwoD> instance_;
};
