/*
 * Fills a song item's title and cover from the song's name. The theme picks the art and the
 * record's label, while a hash of the name picks one motif and one tint, used on both cover and
 * record. The initials come from the name, not from the translated title.
 */
#include "game/ui/SongCover.h"

#include <cctype>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/base/LocalAssetMgr.h"
#include "game/tables/RefSong.h"
#include "game/tables/SongLook.h"
#include "game/ui/Util.h"

namespace {

constexpr int kGlyphs = 8;  // glyph_0 .. glyph_7 of the atlas
// Bright tints for the motif, apart from each other.
const engine::Color kTints[] = {{1.0f, 0.86f, 0.30f, 1}, {0.45f, 0.95f, 0.60f, 1}, {1.0f, 0.55f, 0.75f, 1},
                                {0.70f, 0.60f, 1.0f, 1}, {0.40f, 0.90f, 0.95f, 1}, {1.0f, 1.0f, 1.0f, 1},
                                {0.95f, 0.50f, 0.45f, 1}};

// When no sprite loads, the image keeps the one it has, but the tint is still set; a null tint
// leaves the colour alone.
void SetSprite(engine::GameObject* item, const char* path, const std::string& sprite, const engine::Color* tint) {
  auto* img = Util::GetChildControl<engine::Image>(item, path);
  if (!img) return;
  if (auto s = LocalAssetMgr::Instance().Load_UISprite("main", sprite)) img->SetSprite(std::move(s));
  if (tint) img->color = *tint;
}

}  // namespace

std::string SongInitials(const std::string& title) {
  std::string out;
  bool start = true;
  for (char c : title) {
    if (c == ' ') {
      start = true;
      continue;
    }
    // Only the first character of a word can count: "neon drift two" gives "ND", while "(Neon)
    // Drift" gives "D", as the bracket uses up the first word's start.
    if (start && std::isalnum(static_cast<unsigned char>(c)) && out.size() < 2)
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    start = false;
  }
  return out;
}

void ShowSongCover(engine::GameObject* item, int index, const std::string& songName) {
  if (!item) return;
  if (auto* txt = Util::GetChildControl<engine::Text>(item, "songTxt")) txt->text = SongTitle(songName);
  const std::shared_ptr<RefSong>* row = RefSong::cacheMap.Find(index);
  const std::string theme = row && *row && (*row)->Name == songName ? ThemeOfSong(**row) : ThemeOfSong(songName);
  const unsigned h = SongHash(songName);
  // Different bits choose motif and tint, so the two vary separately: a hash of 1000 gives 125 % 8
  // = 5, glyph_5, and 7 % 7 = 0, the first tint.
  const std::string glyph = "glyph_" + std::to_string((h >> 3) % kGlyphs);
  const engine::Color& tint = kTints[(h >> 7) % std::size(kTints)];
  SetSprite(item, "cover/art", "cover_" + theme, nullptr);
  SetSprite(item, "cover/glyph", glyph, &tint);
  SetSprite(item, "diskImg/label", "label_" + theme, nullptr);
  SetSprite(item, "diskImg/label/glyph", glyph, &tint);
  if (auto* initials = Util::GetChildControl<engine::Text>(item, "cover/initials"))
    initials->text = SongInitials(SpacedTitle(songName));
}
