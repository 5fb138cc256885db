/*
 * Turns code points into metrics and atlas glyphs with stb_truetype. Load maps at most one primary
 * and one fallback face; GetGlyph measures a glyph, reserves its place in the atlas and queues it,
 * and atlas() later draws the queue into the texture. Callers therefore request their glyphs first
 * and take the atlas afterwards. When the atlas is full, GetGlyph empties it and raises
 * generation_, and uv rectangles handed out earlier no longer hold.
 */
#include "engine/ui/Font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/io/FileUtil.h"

namespace engine {

namespace {
// Side in pixels. Shelf limits, uvs and the RGBA buffer (1024 * 1024 * 4 bytes, 4 MiB) all follow
// from it.
constexpr int kAtlasSize = 1024;
}

struct Font::Face {
  std::string file;
  // stbtt_fontinfo points into these bytes, so the mapping must live as long as info.
  std::unique_ptr<MappedFile> bytes;  // a CJK face is 5 MB or more, of which a few pages are read
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
  // px is the em size: with 2048 units per em, 32 px gives a scale of 1/64.
  float ScaleFor(int px) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px)); }
};

// A bad or cut-off sequence yields U+FFFD and skips one byte, so decoding always moves on and
// finds the next good character. E4 BD A0 becomes 4, then 0x13D, then 0x4F60; E4 BD alone at the
// end gives two U+FFFD.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) cp = c, len = 1;
    else if ((c >> 5) == 6) cp = c & 0x1F, len = 2;
    else if ((c >> 4) == 14) cp = c & 0x0F, len = 3;
    else if ((c >> 3) == 30) cp = c & 0x07, len = 4;
    else cp = 0, len = 0;
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

Font& Font::Default() {
  static Font f;
  return f;
}

std::vector<std::string> Font::PrimaryFiles() { return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}; }

std::vector<std::string> Font::FallbackFiles() {
#ifdef __EMSCRIPTEN__
  // The page carries a cut of the first face below holding only the characters the game's texts
  // use (made by web/make-cjk-font.py when the page is built), in its data file.
  return {"/fonts/tiltrun-cjk.ttf"};
#else
  return {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
          "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
#endif
}

// Sets only the size; the pixels are allocated by the first atlas() call.
Font::Font() {
  atlas_ = std::make_shared<Texture>();
  atlas_->path = "font-atlas";
  atlas_->width = atlas_->height = kAtlasSize;
}

std::shared_ptr<Texture> Font::atlas() {
  std::vector<uint8_t>& rgba = atlas_->rgba;
  if (rgba.empty()) {
    // White everywhere; coverage goes into alpha, so text takes the vertex colour.
    rgba.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 255);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    ++atlas_->version;
  }
  // Nothing queued leaves the version unchanged.
  if (pending_.empty()) return atlas_;
  std::vector<unsigned char> bmp;
  for (const Pending& p : pending_) {
    bmp.assign(static_cast<size_t>(p.w) * p.h, 0);
    stbtt_MakeGlyphBitmap(&p.face->info, bmp.data(), p.w, p.h, p.w, p.scale, p.scale, p.glyph);
    // Only the alpha byte is written: the first pixel of a glyph at (1, 1) goes to byte (1 * 1024
    // + 1) * 4 + 3 = 4103.
    for (int yy = 0; yy < p.h; ++yy)
      for (int xx = 0; xx < p.w; ++xx)
        rgba[(static_cast<size_t>(p.y + yy) * kAtlasSize + (p.x + xx)) * 4 + 3] =
            bmp[static_cast<size_t>(yy) * p.w + xx];
  }
  pending_.clear();
  ++atlas_->version;
  return atlas_;
}

// Defined here, where Face is a complete type and can be destroyed.
Font::~Font() = default;

// Runs once; a failure is remembered and not tried again. The primary face comes first in faces_,
// but if it is missing the fallback face takes the front and supplies the line metrics.
bool Font::Load() {
  if (tried_) return !faces_.empty();
  tried_ = true;
  using ListFn = std::vector<std::string> (*)();
  for (ListFn list : {ListFn(&Font::PrimaryFiles), ListFn(&Font::FallbackFiles)}) {
    bool found = false;
    for (const std::string& file : (*list)()) {
      auto face = std::make_unique<Face>();
      std::string err;
      face->bytes = MappedFile::Open(file, &err);
      if (!face->bytes) continue;
      const unsigned char* data = face->bytes->data();
      // stb_truetype reads the headers without bounds: too short a file is refused first.
      const int offset = face->bytes->size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
      if (offset < 0 || !stbtt_InitFont(&face->info, data, offset)) {
        Log::Warning("font file is not readable: " + file);
        continue;
      }
      stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
      face->file = file;
      faces_.push_back(std::move(face));
      found = true;
      // The first usable file of each list is enough.
      break;
    }
    if (!found)
      Log::Error(std::string("no ") + (list == ListFn(&Font::PrimaryFiles) ? "UI font" : "CJK fallback font") +
                 " found (tried " + (*list)().front() + ")");
  }
  return !faces_.empty();
}

// Asking loads the fonts if that has not been tried yet.
bool Font::loaded() const { return const_cast<Font*>(this)->Load(); }

// A code point that no face has maps to face 0, whose glyph 0 is the missing-character shape. The
// choice is cached per code point.
Font::Face* Font::FaceFor(uint32_t cp) const {
  if (faces_.empty()) return nullptr;
  auto it = faceOf_.find(cp);
  if (it == faceOf_.end()) {
    int found = 0;
    for (size_t i = 0; i < faces_.size(); ++i)
      if (stbtt_FindGlyphIndex(&faces_[i]->info, static_cast<int>(cp)) != 0) {
        found = static_cast<int>(i);
        break;
      }
    it = faceOf_.emplace(cp, found).first;
  }
  return faces_[static_cast<size_t>(it->second)].get();
}

// Searches the faces itself, because FaceFor also returns a face for missing characters.
bool Font::HasGlyph(uint32_t cp) const {
  if (!const_cast<Font*>(this)->Load()) return false;
  for (auto& f : faces_)
    if (stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp)) != 0) return true;
  return false;
}

// Taken from the first face even for text drawn with the fallback, so lines keep one baseline.
// Without a font, fixed shares of px stand in, here and in the next two methods.
float Font::Ascent(int px) const {
  if (!const_cast<Font*>(this)->Load()) return static_cast<float>(px) * 0.8f;
  const Face& f = *faces_.front();
  return f.ascent * f.ScaleFor(px);
}

// The font's descent is negative below the baseline; the result is positive. -500 units at 2000
// per em and 20 px give 5.
float Font::Descent(int px) const {
  if (!const_cast<Font*>(this)->Load()) return static_cast<float>(px) * 0.2f;
  const Face& f = *faces_.front();
  return -f.descent * f.ScaleFor(px);
}

float Font::LineHeight(int px) const {
  if (!const_cast<Font*>(this)->Load()) return static_cast<float>(px) * 1.2f;
  const Face& f = *faces_.front();
  return (f.ascent - f.descent + f.lineGap) * f.ScaleFor(px);
}

// Does not load fonts: the result is 0 until a face is present, and for pairs from different
// faces. The cache holds unscaled font units, so one entry serves every size.
float Font::Kerning(uint32_t a, uint32_t b, int px) {
  if (faces_.empty()) return 0;
  Face* fa = FaceFor(a);
  if (fa != FaceFor(b) || !fa) return 0;
  uint64_t key = (static_cast<uint64_t>(a) << 32) | b;
  auto it = kerning_.find(key);
  if (it == kerning_.end())
    it =
        kerning_.emplace(key, stbtt_GetCodepointKernAdvance(&fa->info, static_cast<int>(a), static_cast<int>(b))).first;
  return static_cast<float>(it->second) * fa->ScaleFor(px);
}

// Packs glyphs left to right in rows, one pixel apart so that neighbours do not touch: from
// shelfX_ 1, a glyph 20 wide puts the next at 22. A new row starts below the tallest glyph of the
// last. False means no height is left.
bool Font::Place(int w, int h, int* x, int* y) {
  if (shelfX_ + w + 1 > kAtlasSize) {
    shelfX_ = 1;
    shelfY_ += shelfH_ + 1;
    shelfH_ = 0;
  }
  if (shelfY_ + h + 1 > kAtlasSize) return false;
  *x = shelfX_;
  *y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

// The reference points into glyphs_ and dies when a full atlas clears it, so copy the glyph before
// asking for another. Blank characters such as a space are valid and cached with an advance but no
// size or atlas place.
const Glyph& Font::GetGlyph(uint32_t cp, int px) {
  static const Glyph kNone;
  // Clamped before the key is built, so px fits the low 16 bits: code point 0x41 at 32 px gives
  // 0x410020.
  px = std::clamp(px, 1, 512);
  uint64_t key = (static_cast<uint64_t>(cp) << 16) | static_cast<uint64_t>(px);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  if (!Load()) return kNone;
  Face* face = FaceFor(cp);
  Glyph g;
  float scale = face->ScaleFor(px);
  int glyph = stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp));
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&face->info, glyph, &adv, &lsb);
  g.advance = adv * scale;
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&face->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  g.valid = true;
  if (w > 0 && h > 0) {
    int ax = 0, ay = 0;
    if (!Place(w, h, &ax, &ay)) {
      // Full: start the atlas again (labels already built re-request their glyphs next frame).
      glyphs_.clear();
      ++generation_;
      shelfX_ = shelfY_ = 1;
      shelfH_ = 0;
      // Queued glyphs lose their places too; drawing them later would overwrite new ones.
      pending_.clear();
      for (size_t i = 3; i < atlas_->rgba.size(); i += 4) atlas_->rgba[i] = 0;
      ++atlas_->version;
      if (!Place(w, h, &ax, &ay)) return kNone;
    }
    pending_.push_back({face, glyph, scale, ax, ay, w, h});
    // stb's y runs downwards from the baseline, so the sign is turned: y0 = -12 becomes a top edge
    // 12 above it.
    g.offset = {static_cast<float>(x0), static_cast<float>(-y0)};
    g.size = {static_cast<float>(w), static_cast<float>(h)};
    float S = static_cast<float>(kAtlasSize);
    g.uv = {ax / S, ay / S, (ax + w) / S, (ay + h) / S};
  }
  return glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
