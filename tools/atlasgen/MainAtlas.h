#pragma once
// The game's UI atlas "Atlas/main": icons, stars, the disc, the tutorial hand, progress bar
// parts, buttons, switch icons and the revive countdown ring. Parts meant to be tinted or
// filled by the UI (bar fill, ring, white) are drawn white.
#include <string>
#include <vector>

#include "tools/atlasgen/AtlasBuilder.h"

namespace atlasgen {

// Names of every sprite DrawMainAtlas adds, in drawing order.
const std::vector<std::string>& MainAtlasSprites();
void DrawMainAtlas(AtlasBuilder& atlas);

}  // namespace atlasgen
