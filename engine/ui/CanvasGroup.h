#pragma once
// One opacity and two input switches over an object and everything below it:
//   alpha           multiplies the opacity of every graphic in the subtree
//   interactable    false: buttons, toggles, sliders below do not react (and show disabled)
//   blocksRaycasts  false: the subtree is invisible to the pointer; touches go to what is below
// Groups nest: opacities multiply and a switch that is off below an outer group stays off,
// unless ignoreParentGroups.
#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void Fields(FieldVisitor& v) override;
};

// Clips what is drawn below it to its own rectangle (scroll list viewports); what is clipped
// away cannot be touched either.
class RectMask2D : public Behaviour {};

}  // namespace engine
