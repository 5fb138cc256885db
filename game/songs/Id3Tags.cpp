/*
 * Parses ID3 tags through a small read-at-offset function, so one frame walk serves both bytes in
 * memory (ParseId3) and an open file (ReadId3). ParseV2 checks the tag header and gives
 * ParseFrames a reader whose offset 0 is the tag's body. ParseV1 runs after it and fills only the
 * fields still empty, so the order of the two calls decides which tag wins. Text is decoded to
 * checked UTF-8 and then trimmed. For a picture the walk notes only a place in the file;
 * ReadId3Picture later opens the file again, reads that range and lets Id3PictureData cut it down
 * to the image.
 */
#include "game/songs/Id3Tags.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kMaxTagBytes = 256 * 1024;  // of a tag that must be read whole
constexpr std::size_t kMaxText = 200;             // bytes of UTF-8 kept per field
constexpr std::size_t kMaxTextFrame = 4096;       // bytes of a text frame read
// Bounds the walk over a tag packed with empty frames, each of which costs a read of its header.
constexpr int kMaxFrames = 4096;

// Appends one code point as UTF-8, from unchecked input. Zero is dropped; other control characters
// below 0x20, lone surrogates and values above 0x10FFFF become U+FFFD. Example: U+00E9 gives 0xC0
// | 3 and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp == 0) return;
  if (cp < 0x20 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A Latin-1 byte's value is its code point. The first zero ends the text, which also drops the
// zero padding of an ID3v1 field.
std::string Latin1(std::span<const std::uint8_t> s) {
  std::string out;
  for (std::uint8_t c : s) {
    if (c == 0) break;
    AppendUtf8(out, c);
  }
  return out;
}

// Checked UTF-8: a bad sequence becomes U+FFFD, so the label never holds broken text.
std::string Utf8(std::span<const std::uint8_t> s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::uint8_t c = s[i];
    if (c == 0) break;
    // The lead byte's top bits give the length; 0 marks a byte that cannot start a sequence, such
    // as a stray 0x80.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    // A sequence that would run past the end is refused before its later bytes are read.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      AppendUtf8(out, 0xFFFD);
      // Only one byte is skipped, so a good character right after a bad byte survives: C3 41 gives
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    AppendUtf8(out, cp);
    i += len;
  }
  return out;
}

// A byte-order mark overrides `bigEndian` and is skipped. Text ends at the first zero unit, and an
// odd last byte is ignored.
std::string Utf16(std::span<const std::uint8_t> s, bool bigEndian) {
  std::size_t i = 0;
  if (s.size() >= 2 && ((s[0] == 0xFF && s[1] == 0xFE) || (s[0] == 0xFE && s[1] == 0xFF))) {
    bigEndian = s[0] == 0xFE;
    i = 2;
  }
  auto unit = [&](std::size_t at) -> std::uint32_t {
    return bigEndian ? (s[at] << 8) | s[at + 1] : s[at] | (s[at + 1] << 8);
  };
  std::string out;
  for (; i + 1 < s.size(); i += 2) {
    std::uint32_t u = unit(i);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
      std::uint32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // A surrogate pair makes one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. An unpaired surrogate goes to AppendUtf8 below and becomes U+FFFD.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u);
  }
  return out;
}

// Blanks go before the length is limited, so padding does not use up the kMaxText bytes.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t start = s.find_first_not_of(" \t");
  s = start == std::string::npos ? std::string() : s.substr(start);
  if (s.size() > kMaxText) {
    // s[cut] is the first byte dropped. If a three-byte character fills bytes 199 to 201, s[200]
    // is a continuation byte and the cut moves back to 199.
    std::size_t cut = kMaxText;
    while (cut > 0 && (static_cast<std::uint8_t>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    s.resize(cut);
  }
  return s;
}

// The first byte names the encoding. An unknown one gives empty text, which leaves the field open
// to a later frame or to the ID3v1 tag.
std::string TextFrame(std::span<const std::uint8_t> body) {
  if (body.empty()) return {};
  std::span<const std::uint8_t> text = body.subspan(1);
  switch (body[0]) {
    case 0:
      return Trim(Latin1(text));
    case 1:
      return Trim(Utf16(text, false));
    case 2:
      return Trim(Utf16(text, true));
    case 3:
      return Trim(Utf8(text));
    default:
      return {};
  }
}

// Reads four bytes of seven bits each, ignoring their top bits: 00 00 02 01 is 2 * 128 + 1 = 257.
std::uint32_t Syncsafe(const std::uint8_t* p) {
  return (std::uint32_t(p[0] & 0x7F) << 21) | (std::uint32_t(p[1] & 0x7F) << 14) | (std::uint32_t(p[2] & 0x7F) << 7) |
         std::uint32_t(p[3] & 0x7F);
}

// Undoes the unsynchronisation of a whole v2.2/v2.3 tag: every 0xFF 0x00 loses its 0x00.
std::vector<std::uint8_t> Resync(std::span<const std::uint8_t> s) {
  std::vector<std::uint8_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    out.push_back(s[i]);
    // Just one zero is dropped after each 0xFF: FF 00 00 becomes FF 00.
    if (s[i] == 0xFF && i + 1 < s.size() && s[i + 1] == 0) ++i;
  }
  return out;
}

// The reader keeps a view of the bytes, not a copy, so they must outlive it.
std::function<std::vector<std::uint8_t>(std::uint64_t, std::size_t)> ReadFrom(std::span<const std::uint8_t> bytes) {
  return [bytes](std::uint64_t at, std::size_t n) {
    if (at >= bytes.size()) return std::vector<std::uint8_t>();
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    return std::vector<std::uint8_t>(from,
                                     from + static_cast<std::ptrdiff_t>(std::min<std::size_t>(n, bytes.size() - at)));
  };
}

// Reads up to `n` bytes at `at` (fewer where the bytes end).
using ReadAt = std::function<std::vector<std::uint8_t>(std::uint64_t at, std::size_t n)>;

// Reads `n` bytes, highest first: 00 01 02 is 258.
std::size_t Be(const std::uint8_t* p, int n) {
  std::size_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The picture type byte of a picture frame's first bytes (3: the front cover), or -1 when they do
// not hold one.
int PictureType(std::span<const std::uint8_t> f, bool oldFrame) {
  if (oldFrame) return f.size() >= 5 ? f[4] : -1;  // encoding, a three-letter format, the type
  // The search starts after the encoding byte, which may itself be 0 and would then pass for the
  // end of the MIME type.
  const auto end = std::find(f.begin() + std::min<std::size_t>(f.size(), 1), f.end(), 0);  // the MIME type's end
  return end == f.end() || end + 1 == f.end() ? -1 : *(end + 1);
}

// The frames of a tag's body (`bodyInFile`: where the body starts in the file; none when it is
// not the file's bytes, which leaves its pictures unread).
void ParseFrames(int major, std::uint8_t flags, std::size_t bodySize, const ReadAt& read,
                 std::optional<std::uint64_t> bodyInFile, Id3Tags& tags) {
  std::size_t pos = 0;
  if ((flags & 0x40) && major >= 3) {  // extended header: skipped
    std::vector<std::uint8_t> ext = read(0, 4);
    if (ext.size() < 4) return;
    // The v2.4 size counts its own four bytes and the v2.3 size does not, hence the + 4.
    pos = major == 4 ? Syncsafe(ext.data()) : Be(ext.data(), 4) + 4;
  }
  const std::size_t idLen = major == 2 ? 3 : 4;
  const std::size_t headerLen = major == 2 ? 6 : 10;
  bool front = false;  // the picture taken is the front cover
  for (int frames = 0; frames < kMaxFrames && pos + headerLen <= bodySize; ++frames) {
    const std::vector<std::uint8_t> h = read(pos, headerLen);
    if (h.size() < headerLen || h[0] == 0) break;  // the end of the bytes, or padding
    std::string id(reinterpret_cast<const char*>(h.data()), idLen);
    // Only v2.4 stores frame lengths in seven-bit bytes. Read the v2.3 way, 00 00 02 01 would be
    // 513 instead of 257 and the walk would lose its place.
    std::size_t len = major == 2 ? Be(&h[3], 3) : major == 4 ? Syncsafe(&h[4]) : Be(&h[4], 4);
    pos += headerLen;
    // The loop condition keeps pos at or below bodySize here, so the subtraction cannot wrap.
    if (len > bodySize - pos) len = bodySize - pos;  // a frame longer than the tag is cut to it
    std::size_t at = pos;
    // pos moves to the next frame before the checks below, so a `continue` skips just this frame.
    pos += len;
    // Compressed or encrypted frames are not read.
    if (major >= 3 && (h[9] & (major == 4 ? 0x0C : 0xC0))) continue;
    const bool unsynced = major == 4 && (h[9] & 0x02);
    if (major == 4 && (h[9] & 0x01)) {  // data length indicator
      if (len < 4) continue;
      // The indicator is four bytes ahead of the frame's data; left in, its first byte would be
      // taken for the text encoding.
      at += 4;
      len -= 4;
    }
    const bool title = tags.title.empty() && (id == "TIT2" || id == "TT2");
    const bool artist = tags.artist.empty() && (id == "TPE1" || id == "TP1");
    if (title || artist) {
      std::vector<std::uint8_t> frame = read(at, std::min(len, kMaxTextFrame));
      if (unsynced) frame = Resync(frame);
      (title ? tags.title : tags.artist) = TextFrame(frame);
    } else if ((id == "APIC" || id == "PIC") && bodyInFile && !unsynced && !front) {
      // The front cover, or else the first picture; only where it is, not its bytes.
      const int type = PictureType(read(at, std::min<std::size_t>(len, 80)), major == 2);
      // Type -1 means no type byte was found in the bytes read. A front cover replaces a picture
      // noted earlier, and then ends the search: of types 4, 3, 3 the second is kept.
      if (type >= 0 && (tags.pictureBytes == 0 || type == 3)) {
        tags.pictureAt = *bodyInFile + at;
        tags.pictureBytes = static_cast<std::uint32_t>(std::min<std::size_t>(len, UINT32_MAX));
        tags.pictureOldFrame = major == 2;
        front = type == 3;
      }
    }
  }
}

// The size in the ten-byte header does not count the header itself, so the body starts at offset
// 10.
void ParseV2(const ReadAt& read, Id3Tags& tags) {
  const std::vector<std::uint8_t> head = read(0, 10);
  if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3') return;
  const int major = head[3];
  if (major < 2 || major > 4) return;
  const std::uint8_t flags = head[5];
  const std::size_t size = Syncsafe(&head[6]);
  if ((flags & 0x80) && major < 4) {
    // Unsynchronised as a whole: read (its first 256 KiB at most) and undone; its pictures are not read.
    const std::vector<std::uint8_t> body = Resync(read(10, std::min(size, kMaxTagBytes)));
    // Removing bytes shifts everything after them, so a position in this body no longer gives a
    // position in the file; hence std::nullopt.
    ParseFrames(major, flags, body.size(), ReadFrom(body), std::nullopt, tags);
    return;
  }
  ParseFrames(
      major, flags, size, [&read](std::uint64_t at, std::size_t n) { return read(10 + at, n); }, 10, tags);
}

// The layout is fixed: "TAG", 30 bytes of title, then 30 of artist from byte 33.
void ParseV1(std::span<const std::uint8_t> tail, Id3Tags& tags) {
  if (tail.size() < 128) return;
  tail = tail.subspan(tail.size() - 128);
  if (tail[0] != 'T' || tail[1] != 'A' || tail[2] != 'G') return;
  if (tags.title.empty()) tags.title = Trim(Latin1(tail.subspan(3, 30)));
  if (tags.artist.empty()) tags.artist = Trim(Latin1(tail.subspan(33, 30)));
}

}  // namespace

// `head` may be shorter than its tag: the walk stops at the first frame header it cannot read in
// full and keeps what it found.
Id3Tags ParseId3(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
  Id3Tags tags;
  ParseV2(ReadFrom(head), tags);
  ParseV1(tail, tags);
  return tags;
}

namespace {
// The reader refers to the stream, which must outlive it.
ReadAt ReadFile(std::ifstream& in) {
  return [&in](std::uint64_t at, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    // A read that met the end leaves the stream failed, and later reads would fail too unless that
    // is cleared first.
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return out;
  };
}
}  // namespace

Id3Tags ReadId3(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  Id3Tags tags;
  ParseV2(ReadFile(in), tags);
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  // The test also leaves out a failed tellg, which gives -1.
  if (end >= 128) ParseV1(ReadFile(in)(static_cast<std::uint64_t>(end - 128), 128), tags);
  return tags;
}

std::vector<std::uint8_t> Id3PictureData(std::span<const std::uint8_t> frame, bool oldFrame, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return std::vector<std::uint8_t>();
  };
  if (frame.empty()) return fail("the picture frame is empty");
  const std::uint8_t encoding = frame[0];
  std::size_t at = 1;
  if (oldFrame) {
    at += 3;  // "JPG", "PNG"
  } else {
    while (at < frame.size() && frame[at] != 0) ++at;  // the MIME type
    // Steps over the closing zero. Without one, `at` lies past the end and the check after the
    // description fails the frame.
    ++at;
  }
  ++at;  // the picture type
  // The description ends in one zero byte, or two on a two-byte boundary in UTF-16.
  const bool wide = encoding == 1 || encoding == 2;
  while (at < frame.size()) {
    if (!wide && frame[at] == 0) {
      at += 1;
      break;
    }
    if (wide && at + 1 < frame.size() && frame[at] == 0 && frame[at + 1] == 0) {
      at += 2;
      break;
    }
    // Steps of two keep to whole UTF-16 units: in 61 00 00 00 the zeros at 1 and 2 belong to
    // different units, and those at 2 and 3 end the text.
    at += wide ? 2 : 1;
  }
  if (at >= frame.size()) return fail("the picture frame holds no picture");
  const std::span<const std::uint8_t> data = frame.subspan(at);
  static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto starts = [&data](std::span<const std::uint8_t> magic) {
    // A bare signature with nothing after it does not count as an image.
    return data.size() > magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
  };
  if (!starts(kJpeg) && !starts(kPng)) return fail("the picture is neither a JPEG nor a PNG");
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

std::vector<std::uint8_t> ReadId3Picture(const std::string& path, const Id3Tags& tags, std::size_t maxBytes,
                                         std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return std::vector<std::uint8_t>();
  };
  if (tags.pictureBytes == 0) return fail("the file has no picture");
  // Checked before the read, which allocates the full length that the tag claims.
  if (tags.pictureBytes > maxBytes)
    return fail("its picture is " + std::to_string(tags.pictureBytes / 1024) + " KiB, more than the " +
                std::to_string(maxBytes / 1024) + " KiB read for a cover");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("the file cannot be read");
  const std::vector<std::uint8_t> frame = ReadFile(in)(tags.pictureAt, tags.pictureBytes);
  // Parsing cut the length to the tag's stated size, but the file may be shorter than that.
  if (frame.size() < tags.pictureBytes) return fail("the file ends inside its picture");
  return Id3PictureData(frame, tags.pictureOldFrame, error);
}

std::string Id3Display(const Id3Tags& tags) {
  if (tags.title.empty()) return {};
  return tags.artist.empty() ? tags.title : tags.artist + " - " + tags.title;
}
