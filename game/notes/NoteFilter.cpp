#include "game/notes/NoteFilter.h"

#include <vector>

void FilterNotes(NoteList& notes, float minGap) {
  if (notes.size() < 2) return;
  // Mark from the end, comparing with the next survivor, then compact once: the same result as
  // removing notes one by one, without the quadratic shifting on long songs.
  std::vector<bool> keep(notes.size(), true);
  float next = notes.back().timeAppear;
  for (std::size_t i = notes.size() - 1; i-- > 0;) {
    if (next - notes[i].timeAppear < minGap) {
      keep[i] = false;
    } else {
      next = notes[i].timeAppear;
    }
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < notes.size(); ++i)
    if (keep[i]) notes[out++] = notes[i];
  notes.resize(out);
}

ObstacleSpan ObstacleNotes(const NoteList& notes) {
  if (notes.size() < 3) return {};
  ObstacleSpan span{1, notes.size() - 1};
  while (span.first < span.end && notes[span.first].timeAppear < kObstacleLeadIn) ++span.first;
  return span;
}
