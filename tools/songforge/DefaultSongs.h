#pragma once
// The project's own compositions: the default song catalog, in song-list order.
#include <vector>

#include "tools/songforge/SongPlan.h"

namespace songforge {

const std::vector<SongPlan>& DefaultSongs();

}  // namespace songforge
