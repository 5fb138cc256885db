/*
 * Converts tabs and note kinds to names, and tab names back to tabs, through tables indexed by
 * enum value, so the order of each table must match its enum.
 */
#include "game/notes/NoteData.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {
constexpr std::array<const char*, 5> kTabNames = {"SupperEasy", "Easy", "Medium", "Hard", "Expert"};
constexpr std::array<const char*, 4> kTypeNames = {"Single", "Multi", "Slash", "Shake"};

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  // At least one string has ended; they match only if both have, so "Hard" differs from "Harder".
  return *a == *b;
}
}  // namespace

const char* NoteTabName(NoteTab tab) {
  // A negative value turns into a huge index, so one comparison covers both ends.
  const auto i = static_cast<std::size_t>(tab);
  return i < kTabNames.size() ? kTabNames[i] : "Unknown";
}

const char* NoteDataTypeName(NoteDataType type) {
  const auto i = static_cast<std::size_t>(type);
  return i < kTypeNames.size() ? kTypeNames[i] : "Unknown";
}

// On failure tab keeps its old value.
bool ParseNoteTab(const char* name, NoteTab& tab) {
  for (std::size_t i = 0; i < kTabNames.size(); ++i) {
    if (EqualNoCase(name, kTabNames[i])) {
      tab = static_cast<NoteTab>(i);
      return true;
    }
  }
  return false;
}
