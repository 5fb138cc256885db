/*
 * Fills two places in turn: ranks the untaken songs, draws one from the lowest rank present and
 * marks its position as taken.
 */
#include "game/ui/SongRecommend.h"

#include <algorithm>

namespace {
// The played song is tested first, so it ranks last even when locked or short of three stars.
int Group(const RecommendCandidate& s, int played) {
  if (s.id == played) return 3;
  if (!s.unlocked) return 1;
  return s.stars >= 3 ? 2 : 0;
}
}  // namespace

std::vector<int> PickRecommendations(const std::vector<RecommendCandidate>& songs, int played,
                                     const std::function<int(int)>& draw) {
  std::vector<int> picks;
  if (songs.empty()) return picks;
  std::vector<bool> taken(songs.size(), false);
  while (picks.size() < 2) {
    int best = 4;
    for (size_t i = 0; i < songs.size(); ++i)
      if (!taken[i]) best = std::min(best, Group(songs[i], played));
    if (best == 4) {  // every song taken: a table of one song gives it twice
      picks.push_back(picks.back());
      continue;
    }
    std::vector<size_t> group;
    for (size_t i = 0; i < songs.size(); ++i)
      if (!taken[i] && Group(songs[i], played) == best) group.push_back(i);
    // The group holds at least one song here, and the clamp keeps an out-of-range draw inside it.
    const size_t pick = group[static_cast<size_t>(
        std::clamp(draw(static_cast<int>(group.size())), 0, static_cast<int>(group.size()) - 1))];
    taken[pick] = true;
    picks.push_back(songs[pick].id);
  }
  return picks;
}
