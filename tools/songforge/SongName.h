#pragma once
// Song names become file names in the catalog and in the player's cache and are shown in the song
// list, so only plain names pass: ASCII letters, digits, '_' and '-' (not first), at most 64
// characters.
// That leaves out path separators, "..", spaces, tabs (which would break the song table), NUL
// and control characters.
#include <string>
#include <string_view>

namespace songforge {

bool IsValidSongName(std::string_view name);
// A readable reason why `name` is refused, for error messages.
std::string SongNameProblem(std::string_view name);

}  // namespace songforge
