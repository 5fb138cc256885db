#include "game/tables/SongLook.h"

#include <cctype>

#include "engine/core/Log.h"
#include "game/tables/RefLanguage.h"
#include "game/tables/RefSong.h"

const std::vector<std::string>& SongThemes() {
  static const std::vector<std::string> themes = {"dusk", "neon", "meadow", "desert", "snow"};
  return themes;
}

unsigned SongHash(std::string_view name) {
  // FNV-1a: stable across runs and machines, unlike std::hash.
  unsigned h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

std::string DerivedTheme(std::string_view name) {
  const auto& t = SongThemes();
  return t[SongHash(name) % t.size()];
}

std::string ThemeOfSong(const RefSong& row) {
  if (row.Theme.empty()) return DerivedTheme(row.Name);
  for (const std::string& t : SongThemes())
    if (t == row.Theme) return t;
  engine::Log::Warning("song " + row.Name + ": no theme \"" + row.Theme + "\"; drawn in " + DerivedTheme(row.Name));
  return DerivedTheme(row.Name);
}

std::string ThemeOfSong(const std::string& name) {
  for (const auto& [index, row] : RefSong::cacheMap)
    if (row && row->Name == name) return ThemeOfSong(*row);
  return DerivedTheme(name);
}

std::string SpacedTitle(std::string_view name) {
  std::string out;
  auto isUpper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  auto isLower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '_' || c == '-' || c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if (!out.empty() && out.back() != ' ') {
      const char p = name[i - 1];
      const bool next = i + 1 < name.size() && isLower(name[i + 1]);
      // A word starts at a capital after a small letter or a digit, at the last capital of a run
      // of capitals followed by a small letter, and at a digit after a letter.
      if ((isUpper(c) && (isLower(p) || isDigit(p) || (isUpper(p) && next))) || (isDigit(c) && !isDigit(p))) out += ' ';
    }
    // The first letter of each word is a capital.
    if ((out.empty() || out.back() == ' ') && isLower(c))
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? std::string(name) : out;
}

std::string SongTitle(const std::string& name) { return RefLanguage::GetValue(SpacedTitle(name)); }
