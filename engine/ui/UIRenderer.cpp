#include "engine/ui/UIRenderer.h"

namespace engine {

void UIRenderer::Build(DrawList2D&) {}

}  // namespace engine
