#pragma once
// How a song looks: the theme its run is drawn in (sky, ground, props; it also colours the song's
// cover) and the title the windows show. The song's name stays its key in the tables, the cache
// and the analytics; only what the player reads changes.
#include <string>
#include <string_view>
#include <vector>

// The themes, in a fixed order (a derived theme is picked from it by the name's hash).
const std::vector<std::string>& SongThemes();
// The theme of the song table's row named `name`: its Theme column when that names a theme, else
// derived from the name; a song the table does not hold gets the derived one too.
std::string ThemeOfSong(const std::string& name);
// The same for a row in hand (no search of the table).
class RefSong;
std::string ThemeOfSong(const RefSong& row);
// Derived from the name alone: the same name always gets the same theme.
std::string DerivedTheme(std::string_view name);
// The title in the current language: the language table's text for the spaced title, so a
// title can be translated, else the spaced title itself. "NeonDrift" -> "Neon Drift",
// "my_song-2" -> "My Song 2", "HTTPServer" -> "HTTP Server".
std::string SongTitle(const std::string& name);
std::string SpacedTitle(std::string_view name);
// A small number drawn from the name (covers pick their motif and tint with it).
unsigned SongHash(std::string_view name);
