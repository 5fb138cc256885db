#include "game/songs/Id3Tags.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

constexpr std::size_t kMaxTagBytes = 256 * 1024;
constexpr std::size_t kMaxText = 200;  // bytes of UTF-8 kept per field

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
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      AppendUtf8(out, 0xFFFD);
      ++i;
      continue;
    }
    AppendUtf8(out, cp);
    i += len;
  }
  return out;
}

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
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t start = s.find_first_not_of(" \t");
  s = start == std::string::npos ? std::string() : s.substr(start);
  if (s.size() > kMaxText) {
    std::size_t cut = kMaxText;
    while (cut > 0 && (static_cast<std::uint8_t>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    s.resize(cut);
  }
  return s;
}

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
    if (s[i] == 0xFF && i + 1 < s.size() && s[i + 1] == 0) ++i;
  }
  return out;
}

void ParseV2(std::span<const std::uint8_t> head, Id3Tags& tags) {
  if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3') return;
  const int major = head[3];
  if (major < 2 || major > 4) return;
  const std::uint8_t flags = head[5];
  std::size_t size = Syncsafe(&head[6]);
  std::span<const std::uint8_t> body = head.subspan(10, std::min<std::size_t>(size, head.size() - 10));
  std::vector<std::uint8_t> resynced;
  if ((flags & 0x80) && major < 4) {
    resynced = Resync(body);
    body = resynced;
  }
  std::size_t pos = 0;
  if ((flags & 0x40) && major >= 3 && body.size() >= 4) {  // extended header: skipped
    std::size_t ext = major == 4 ? Syncsafe(&body[0])
                                 : ((std::size_t(body[0]) << 24) | (body[1] << 16) | (body[2] << 8) | body[3]) + 4;
    pos = ext;
  }
  const std::size_t idLen = major == 2 ? 3 : 4;
  const std::size_t headerLen = major == 2 ? 6 : 10;
  while (pos + headerLen <= body.size()) {
    const std::uint8_t* h = &body[pos];
    if (h[0] == 0) break;  // padding
    std::string id(reinterpret_cast<const char*>(h), idLen);
    std::size_t len = major == 2   ? (std::size_t(h[3]) << 16) | (h[4] << 8) | h[5]
                      : major == 4 ? Syncsafe(h + 4)
                                   : (std::size_t(h[4]) << 24) | (h[5] << 16) | (h[6] << 8) | h[7];
    pos += headerLen;
    if (len > body.size() - pos) len = body.size() - pos;  // a frame longer than the tag is cut to it
    std::span<const std::uint8_t> frame = body.subspan(pos, len);
    pos += len;
    // Compressed or encrypted frames are not read.
    if (major >= 3 && (h[9] & (major == 4 ? 0x0C : 0xC0))) continue;
    std::vector<std::uint8_t> frameResynced;
    if (major == 4 && (h[9] & 0x02)) {
      frameResynced = Resync(frame);
      frame = frameResynced;
    }
    if (major == 4 && (h[9] & 0x01) && frame.size() >= 4) frame = frame.subspan(4);  // data length indicator
    if (tags.title.empty() && (id == "TIT2" || id == "TT2")) tags.title = TextFrame(frame);
    else if (tags.artist.empty() && (id == "TPE1" || id == "TP1")) tags.artist = TextFrame(frame);
  }
}

void ParseV1(std::span<const std::uint8_t> tail, Id3Tags& tags) {
  if (tail.size() < 128) return;
  tail = tail.subspan(tail.size() - 128);
  if (tail[0] != 'T' || tail[1] != 'A' || tail[2] != 'G') return;
  if (tags.title.empty()) tags.title = Trim(Latin1(tail.subspan(3, 30)));
  if (tags.artist.empty()) tags.artist = Trim(Latin1(tail.subspan(33, 30)));
}

}  // namespace

Id3Tags ParseId3(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
  Id3Tags tags;
  ParseV2(head, tags);
  ParseV1(tail, tags);
  return tags;
}

Id3Tags ReadId3(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<std::uint8_t> head(10);
  in.read(reinterpret_cast<char*>(head.data()), 10);
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head.size() == 10 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
    std::size_t want = std::min<std::size_t>(Syncsafe(&head[6]), kMaxTagBytes);
    head.resize(10 + want);
    in.read(reinterpret_cast<char*>(head.data() + 10), static_cast<std::streamsize>(want));
    head.resize(10 + static_cast<std::size_t>(in.gcount()));
  }
  in.clear();
  std::vector<std::uint8_t> tail(128);
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end >= 128) {
    in.seekg(end - 128);
    in.read(reinterpret_cast<char*>(tail.data()), 128);
    tail.resize(static_cast<std::size_t>(in.gcount()));
  } else {
    tail.clear();
  }
  return ParseId3(head, tail);
}

std::string Id3Display(const Id3Tags& tags) {
  if (tags.title.empty()) return {};
  return tags.artist.empty() ? tags.title : tags.artist + " - " + tags.title;
}
