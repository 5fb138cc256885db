#pragma once
// Thinning of a note list so that an obstacle never follows another too closely, and which of the
// notes left get an obstacle.
#include <cstddef>

#include "game/notes/NoteData.h"

// Walks from the end and removes every note that lies less than `minGap` seconds before the next
// note kept, so each kept note is at least `minGap` before the next kept one and the last note
// always stays. Works in place on the list (it may be shared). Lists of 0 or 1 note are unchanged.
void FilterNotes(NoteList& notes, float minGap);
// The gap the song pipeline thins every song's notes to, in seconds.
inline constexpr float kObstacleGap = 0.8f;

// No obstacle stands on the first note, on the last, or on a note in the first kObstacleLeadIn
// seconds after the tap, the player's moment to get ready: the notes [first, end) get one each.
inline constexpr float kObstacleLeadIn = 1.5f;
struct ObstacleSpan {
  std::size_t first = 0, end = 0;
};
ObstacleSpan ObstacleNotes(const NoteList& notes);
