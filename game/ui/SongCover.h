#pragma once
// Dresses a song's list item (or any panel with the same children) in the song's own look: its
// title in the current language on "songTxt", and its cover: the theme's art on "cover/art"
// with the song's motif and initials ("cover/glyph", "cover/initials"), the same world on the
// record's label ("diskImg/label", its motif "diskImg/label/glyph"). The motif and its tint are
// drawn from the name, so every song has a cover of its own and keeps it. Missing children are
// skipped.
#include <string>

#include "engine/core/GameObject.h"

// "Neon Drift" -> "ND"; one letter for one word; the first two of a title without capitals.
std::string SongInitials(const std::string& title);
// The song of the song table's row `index` (a name the table does not hold is drawn from the
// name alone).
void ShowSongCover(engine::GameObject* item, int index, const std::string& songName);
