/*
 * Finds the first rule a song name breaks and words it for an error message; the yes/no check only
 * asks whether that text is empty, so the two cannot disagree.
 */
#include "tools/songforge/SongName.h"

namespace songforge {

std::string SongNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > 64) return "the name is longer than 64 characters";
  if (name.front() == '-') return "the name starts with '-' (it would read as an option)";
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) {
      if (c == '/' || c == '\\') return "the name holds a path separator";
      if (c == '.') return "the name holds a dot";
      if (c == ' ') return "the name holds a space";
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
      // for control characters.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "the name holds a control character";
      return std::string("the name holds the character '") + c + "' (use letters, digits, '_' and '-')";
    }
  }
  return {};
}

bool IsValidSongName(std::string_view name) { return SongNameProblem(name).empty(); }

}  // namespace songforge
