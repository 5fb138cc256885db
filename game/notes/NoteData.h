#pragma once
// One generated note, the difficulty tabs and the note kinds.
#include <cstdint>
#include <memory>
#include <vector>

enum class NoteDataType : std::int32_t { Single = 0, Multi = 1, Slash = 2, Shake = 3 };

enum class NoteTab : std::int32_t { SupperEasy = 0, Easy = 1, Medium = 2, Hard = 3, Expert = 4 };

// The game reads only timeAppear; the other fields describe the note for tools and later modes.
struct NoteData {
  // Seconds from the start of the song audio.
  float timeAppear = 0.0f;
  // The MIDI note number (the highest one of a chord).
  std::int32_t nodeID = 0;
  // Seconds until that note is released (or its track ends, for a note never released).
  float duration = 0.0f;
  // Lane 0..3: where the note lies within the pitch range of the line it was taken from.
  std::int32_t stringIndex = 0;
  // Position in the list, from 0.
  std::int32_t noteOrder = 0;
  NoteDataType type = NoteDataType::Single;
  bool isSlash = false;
  bool isShake = false;
  // How many notes start together at this time (1 for a single note, more for a chord).
  std::int32_t numberNoteID = 0;
};

// Note lists are ascending by timeAppear. The list a generator delivers becomes its receiver's,
// shared (not copied) with whoever else needs it.
using NoteList = std::vector<NoteData>;

const char* NoteTabName(NoteTab tab);
const char* NoteDataTypeName(NoteDataType type);
// Accepts the tab names above in any letter case; false for anything else.
bool ParseNoteTab(const char* name, NoteTab& tab);
