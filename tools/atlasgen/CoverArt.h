#pragma once
// The songs' cover art and the skins' cars, drawn into the main atlas: per theme a square cover
// ("cover_<theme>": the theme's little world, a road running into it) and a round record label
// ("label_<theme>"); white motifs each song tints ("glyph_0" .. ); and per car model a body to
// tint with its paint ("car_<model>") and its glass, wheels and lights ("car_<model>_parts").
#include <string>
#include <vector>

#include "tools/atlasgen/AtlasBuilder.h"

namespace atlasgen {

inline constexpr int kGlyphs = 8;

// The names, in the order DrawCoverArt adds them.
const std::vector<std::string>& CoverArtSprites();
void DrawCoverArt(AtlasBuilder& atlas);

}  // namespace atlasgen
