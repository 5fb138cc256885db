#pragma once
// The two songs the result window offers to play next. Each comes from the best group that still
// has a song not yet taken, drawn at random within it:
//   1. unlocked songs not yet finished with three stars (the player has more to win there);
//   2. locked songs (new music, unlocked with a video);
//   3. unlocked songs already at three stars;
//   4. the song just played.
// So the two are different songs and neither is the one just played whenever the table has two
// others; a table of two gives the other song and the one played; a table of one gives that song
// twice.
#include <functional>
#include <vector>

struct RecommendCandidate {
  int id = 0;
  bool unlocked = false;
  int stars = 0;
};

// `draw(n)`: a uniform whole number in [0, n).
std::vector<int> PickRecommendations(const std::vector<RecommendCandidate>& songs, int played,
                                     const std::function<int(int)>& draw);
