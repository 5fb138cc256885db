#pragma once
// Glyphs for UI text, rasterised with stb_truetype into one shared atlas texture. The main face
// is DejaVu Sans; characters it lacks (Chinese labels) come from a CJK fallback face. Both are
// mapped from the system's font folders at first use (the web build's page carries both, the CJK
// face cut down to the game's own characters); a missing face is logged once and its
// characters are skipped. A glyph's place and measures are known when it is looked up; its
// pixels are drawn into the atlas when the atlas is next asked for, to draw with, so laying text
// out where nothing is drawn (headless) needs neither the atlas's memory nor the rasterising.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Glyph {
  bool valid = false;
  float advance = 0;    // pixels
  Vec2 offset{0, 0};    // bitmap's top left from the pen on the baseline, pixels, y up
  Vec2 size{0, 0};      // bitmap size, pixels
  Vec4 uv{0, 0, 0, 0};  // u0, v0 (top), u1, v1 (bottom)
};

class Font {
 public:
  // The shared UI font (DejaVu Sans with the CJK fallback).
  static Font& Default();
  // Font files tried in order; the first readable of each list is used.
  static std::vector<std::string> PrimaryFiles();
  static std::vector<std::string> FallbackFiles();

  const Glyph& GetGlyph(uint32_t codepoint, int pixelSize);
  float Ascent(int pixelSize) const;   // above the baseline
  float Descent(int pixelSize) const;  // below the baseline (positive)
  float LineHeight(int pixelSize) const;
  // Extra advance between two neighbours (0 unless both come from the same face).
  float Kerning(uint32_t a, uint32_t b, int pixelSize);
  bool HasGlyph(uint32_t codepoint) const;

  // The atlas with every glyph looked up so far drawn into it.
  std::shared_ptr<Texture> atlas();
  // Counts the times the atlas filled up and started again: glyphs looked up before then point
  // at places since taken by others.
  uint64_t generation() const { return generation_; }
  bool loaded() const;

  Font();
  ~Font();

 private:
  struct Face;
  bool Load();
  Face* FaceFor(uint32_t codepoint) const;
  bool Place(int w, int h, int* x, int* y);

  // A glyph placed in the atlas and not drawn into it yet.
  struct Pending {
    const Face* face;
    int glyph;
    float scale;
    int x, y, w, h;
  };

  std::vector<std::unique_ptr<Face>> faces_;
  std::vector<Pending> pending_;
  bool tried_ = false;
  std::shared_ptr<Texture> atlas_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  uint64_t generation_ = 0;
  // Per character, its face (position in faces_); per pair of characters, their kerning in the
  // face's units. Finding a character in a face is a search of its tables, done once.
  mutable std::unordered_map<uint32_t, int> faceOf_;
  std::unordered_map<uint64_t, int> kerning_;
};

// Decodes UTF-8; invalid bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(const std::string& s);

}  // namespace engine
