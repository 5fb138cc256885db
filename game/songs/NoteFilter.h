#pragma once
// Thinning of a note list so that an obstacle never follows another too closely.
#include "game/notes/NoteData.h"

// Walks from the end and removes every note that lies less than `minGap` seconds before the next
// note kept, so each kept note is at least `minGap` before the next kept one and the last note
// always stays. Works in place on the list (it may be shared). Lists of 0 or 1 note are unchanged.
void FilterNotes(NoteList& notes, float minGap);
