// The title and artist read from a player's MP3: each tag version and text encoding, and tags that
// lie about their sizes or hold bad text, which give what could be read and never read past the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "game/songs/Id3Tags.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes Syncsafe(std::uint32_t n) {
  return {std::uint8_t((n >> 21) & 0x7F), std::uint8_t((n >> 14) & 0x7F), std::uint8_t((n >> 7) & 0x7F),
          std::uint8_t(n & 0x7F)};
}

// A frame of a v2.3 (plain size) or v2.4 (syncsafe size) tag; v2.2 has three-letter ids and sizes.
Bytes Frame(int major, const std::string& id, const Bytes& body, std::uint32_t declared = 0) {
  std::uint32_t n = declared ? declared : static_cast<std::uint32_t>(body.size());
  Bytes f = Str(id);
  if (major == 2) {
    Append(f, {std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
  } else {
    Append(f, major == 4 ? Syncsafe(n)
                         : Bytes{std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    Append(f, {0, 0});
  }
  Append(f, body);
  return f;
}

Bytes Tag(int major, const Bytes& frames, std::uint32_t declared = 0) {
  Bytes t = Str("ID3");
  Append(t, {std::uint8_t(major), 0, 0});
  Append(t, Syncsafe(declared ? declared : static_cast<std::uint32_t>(frames.size())));
  Append(t, frames);
  return t;
}

Bytes V1(const std::string& title, const std::string& artist) {
  Bytes t = Str("TAG");
  Bytes field(30, 0);
  std::copy(title.begin(), title.end(), field.begin());
  Append(t, field);
  std::fill(field.begin(), field.end(), 0);
  std::copy(artist.begin(), artist.end(), field.begin());
  Append(t, field);
  t.resize(128, 0);
  return t;
}

Bytes Text(std::uint8_t encoding, const Bytes& text) {
  Bytes b(text.size() + 1);
  b[0] = encoding;
  std::copy(text.begin(), text.end(), b.begin() + 1);
  return b;
}

// "Café" in UTF-16 little endian with its byte-order mark.
const Bytes kCafeUtf16 = {0xFF, 0xFE, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0, 0, 0};

}  // namespace

TEST(Id3Tags, EachVersionAndEncodingGivesTitleAndArtist) {
  struct Case {
    const char* what;
    Bytes head, tail;
    std::string title, artist;
  };
  const std::string cafe = "Caf\xC3\xA9";
  const Case cases[] = {
      {"v2.3 UTF-16 with BOM, Latin-1",
       Tag(3,
           [&] {
             Bytes f = Frame(3, "TIT2", Text(1, kCafeUtf16));
             Append(f, Frame(3, "TPE1", Text(0, Str("B\xE9la"))));
             return f;
           }()),
       {},
       cafe,
       "B\xC3\xA9la"},
      {"v2.4 UTF-8 and UTF-16BE",
       Tag(4,
           [&] {
             Bytes f = Frame(4, "TPE1", Text(2, {0, 'Z', 0, 'o', 0, 'e'}));
             Append(f, Frame(4, "TIT2", Text(3, Str("  Night Drive \xE2\x98\x85 "))));
             return f;
           }()),
       {},
       "Night Drive \xE2\x98\x85",
       "Zoe"},
      {"v2.2 three-letter frames", Tag(2, Frame(2, "TT2", Text(0, Str("Old Tag")))), {}, "Old Tag", ""},
      {"v1 only", {}, V1("Tape Song", "The Band"), "Tape Song", "The Band"},
      {"v2 title wins, v1 fills the artist", Tag(3, Frame(3, "TIT2", Text(3, Str("New")))), V1("Old", "Artist"), "New",
       "Artist"},
      {"no tags", Str("\xFF\xFB\x90\x00 audio"), Str("not a tag"), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Id3Tags t = ParseId3(c.head, c.tail);
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.artist, c.artist);
  }
  EXPECT_EQ(Id3Display({"Title", "Artist"}), "Artist - Title");
  EXPECT_EQ(Id3Display({"Title", ""}), "Title");
  EXPECT_EQ(Id3Display({"", "Artist"}), "");
}

// Run under the sanitizers, a read past the bytes would fail here; the test checks what is kept.
TEST(Id3Tags, LyingOrBrokenTagsGiveWhatCouldBeReadAndNoMore) {
  // A frame declaring 1 GB inside a tag of a few bytes: cut to the tag.
  Bytes huge = Tag(3, Frame(3, "TIT2", Text(3, Str("Cut")), 1u << 30));
  EXPECT_EQ(ParseId3(huge, {}).title, "Cut");
  // A tag declaring more than the bytes there are, cut in a frame header.
  Bytes cut = Tag(3, Frame(3, "TIT2", Text(3, Str("Whole"))), 5000);
  Append(cut, Str("TPE"));
  EXPECT_EQ(ParseId3(cut, {}).title, "Whole");
  // Just the header, and less.
  EXPECT_EQ(ParseId3(Str("ID3\x03\x00\x00"), {}).title, "");
  EXPECT_EQ(ParseId3(Tag(3, {}), {}).title, "");
  // Bad UTF-8 and an odd UTF-16 length become replacement characters or are dropped, never broken text.
  EXPECT_EQ(ParseId3(Tag(4, Frame(4, "TIT2", Text(3, {'A', 0xC3, 'B', 0xFF}))), {}).title,
            "A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD");
  EXPECT_EQ(ParseId3(Tag(3, Frame(3, "TIT2", Text(1, {0xFF, 0xFE, 'X', 0, 'Y'}))), {}).title, "X");
  // An unknown encoding byte and an empty frame give nothing; the next frame still counts.
  Bytes odd = Frame(3, "TIT2", Text(9, Str("?")));
  Append(odd, Frame(3, "TPE1", {}));
  Append(odd, Frame(3, "TPE1", Text(0, Str("Still"))));
  Id3Tags t = ParseId3(Tag(3, odd), {});
  EXPECT_EQ(t.title, "");
  EXPECT_EQ(t.artist, "Still");
  // A very long title is kept to a label's worth, on a character boundary.
  std::string longTitle;
  for (int i = 0; i < 300; ++i) longTitle += "\xC3\xA9";
  std::string kept = ParseId3(Tag(4, Frame(4, "TIT2", Text(3, Str(longTitle)))), {}).title;
  EXPECT_LE(kept.size(), 200u);
  EXPECT_EQ(kept.size() % 2, 0u);
}

namespace {

// Stand-ins for a JPEG's and a PNG's bytes: their signatures, then filler (the reader does not decode).
Bytes FakeImage(bool png, std::size_t size) {
  Bytes b = png ? Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A} : Bytes{0xFF, 0xD8, 0xFF, 0xE0};
  for (std::size_t i = 0; b.size() < size; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  return b;
}

// An APIC body (v2.3/2.4): encoding, MIME type, picture type, description, image.
Bytes Apic(std::uint8_t type, const Bytes& image, std::uint8_t encoding = 0, const Bytes& description = Str("d")) {
  Bytes b{encoding};
  Append(b, Str("image/jpeg"));
  Append(b, {0, type});
  Append(b, description);
  Append(b, encoding == 1 || encoding == 2 ? Bytes{0, 0} : Bytes{0});
  Append(b, image);
  return b;
}

std::string TempFile(const std::string& name, const Bytes& bytes) {
  const std::string path = ::testing::TempDir() + "/id3_" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

// The picture for the cover: the front cover where the tag has several, found in each version and
// description encoding, and read from the file only when asked, within its limit.
TEST(Id3Tags, ThePictureIsFoundWithoutReadingItAndReadWhenAsked) {
  const Bytes jpeg = FakeImage(false, 300), png = FakeImage(true, 200);
  struct Case {
    const char* what;
    Bytes tag;
    Bytes image;  // the picture taken; empty: none
  };
  Bytes v24dli = {0, 0, 1, 0x10};  // a data length indicator before the body
  Append(v24dli, Apic(3, png, 3));
  const Case cases[] = {
      {"v2.3: the front cover, after another picture",
       Tag(3,
           [&] {
             Bytes f = Frame(3, "APIC", Apic(0, png));
             Append(f, Frame(3, "TIT2", Text(0, Str("T"))));
             Append(f, Frame(3, "APIC", Apic(3, jpeg, 1, {0xFF, 0xFE, 'x', 0})));
             Append(f, Frame(3, "APIC", Apic(3, png)));  // a second front cover: the first stays
             return f;
           }()),
       jpeg},
      {"v2.3: the only picture, of another type", Tag(3, Frame(3, "APIC", Apic(4, png))), png},
      {"v2.2 PIC",
       Tag(2,
           [&] {
             Bytes body{0};
             Append(body, Str("PNG"));
             Append(body, {3, 'c', 0});
             Append(body, png);
             return Frame(2, "PIC", body);
           }()),
       png},
      {"v2.4 with a data length indicator",
       Tag(4,
           [&] {
             Bytes f = Frame(4, "APIC", v24dli);
             f[9] = 0x01;
             return f;
           }()),
       png},
      {"v2.4 frame unsynchronised: not taken",
       Tag(4,
           [&] {
             Bytes f = Frame(4, "APIC", Apic(3, png));
             f[9] = 0x02;
             return f;
           }()),
       {}},
      {"a tag unsynchronised as a whole: not taken",
       [&] {
         Bytes t = Tag(3, Frame(3, "APIC", Apic(3, png)));
         t[5] = 0x80;
         return t;
       }(),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Id3Tags t = ParseId3(c.tag, {});
    if (c.image.empty()) {
      EXPECT_EQ(t.pictureBytes, 0u);
      continue;
    }
    ASSERT_GT(t.pictureBytes, 0u);
    ASSERT_LE(t.pictureAt + t.pictureBytes, c.tag.size());
    std::string error;
    EXPECT_EQ(Id3PictureData(std::span(c.tag).subspan(t.pictureAt, t.pictureBytes), t.pictureOldFrame, &error), c.image)
        << error;
  }

  // From a file: a picture of 600 KiB before the title costs no read of it, and is read on asking.
  const Bytes big = FakeImage(false, 600 * 1024);
  Bytes tag = Frame(3, "APIC", Apic(3, big));
  Append(tag, Frame(3, "TIT2", Text(0, Str("After The Picture"))));
  Bytes file = Tag(3, tag);
  Append(file, Str("\xFF\xFB\x90\x00 audio"));
  const std::string path = TempFile("big.mp3", file);
  const Id3Tags t = ReadId3(path);
  EXPECT_EQ(t.title, "After The Picture");
  std::string error;
  EXPECT_EQ(ReadId3Picture(path, t, 1 << 20, &error), big) << error;
  // Over the limit, a file cut inside it, a picture that is no image, none at all: nothing, and why.
  struct Bad {
    std::string path;
    std::size_t limit;
    const char* says;
  };
  Bytes cut(file.begin(), file.begin() + 100 * 1024);
  Bytes notImage = Tag(3, Frame(3, "APIC", Apic(3, Str("GIF89a and more"))));
  for (const Bad& b :
       {Bad{path, 512 * 1024, "more than the 512 KiB"}, Bad{TempFile("cut.mp3", cut), 1 << 20, "ends inside"},
        Bad{TempFile("gif.mp3", notImage), 1 << 20, "neither a JPEG nor a PNG"},
        Bad{TempFile("none.mp3", Tag(3, Frame(3, "TIT2", Text(0, Str("x"))))), 1 << 20, "no picture"}}) {
    SCOPED_TRACE(b.says);
    error.clear();
    EXPECT_TRUE(ReadId3Picture(b.path, ReadId3(b.path), b.limit, &error).empty());
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}
