/*
 * Registers both components and exposes the group's switches by name; the effect on the subtree is
 * worked out by EventSystem's walk.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"

namespace engine {

TILTRUN_COMPONENT(CanvasGroup);
TILTRUN_COMPONENT(RectMask2D);

void CanvasGroup::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("alpha", alpha);
  v("interactable", interactable);
  v("blocksRaycasts", blocksRaycasts);
  v("ignoreParentGroups", ignoreParentGroups);
}

}  // namespace engine
