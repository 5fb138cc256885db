#include "engine/audio/MpegStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/audio/ByteSource.h"

namespace engine {
namespace {

// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index]; index 0 (free format) and 15 are unusable.
constexpr int kBitrates[2][3][16] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
                                      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
                                      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
                                     {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
                                      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

constexpr int kSampleRates[3] = {44100, 48000, 32000};

// How far past the tags the first frame may start, and how many frames must follow each other.
constexpr int64_t kSearchWindow = 64 * 1024;
constexpr int kFramesToConfirm = 3;

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool SameStream(const MpegFrameHeader& a, const MpegFrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate && a.channels == b.channels &&
         a.freeFormat == b.freeFormat;
}

// The largest free-format frame: 640 kbit/s (the most a decoder must take) at the lowest rate of
// its version.
constexpr int kMaxFreeFrameBytes = 144 * 640000 / 8000 + 1;

// A free-format frame says nothing of its size: it is the distance to the next header of the same
// stream. Returns the frame's size without its padding slot, 0 when no such header follows.
int FreeFormatBaseSize(ByteSource& source, int64_t at, const MpegFrameHeader& first) {
  std::vector<unsigned char> span(static_cast<size_t>(kMaxFreeFrameBytes) + 4);
  const int64_t got = source.ReadAt(at, span.data(), span.size());
  for (int64_t d = 5; d + 4 <= got; ++d) {
    MpegFrameHeader next;
    if (span[size_t(d)] != 0xFF || !ParseMpegFrameHeader(span.data() + d, &next) || !SameStream(first, next)) continue;
    return static_cast<int>(d) - first.padding;
  }
  return 0;
}

// Size of an ID3v2 tag starting at `p` (10 bytes available), 0 when there is none.
int64_t Id3v2Size(const unsigned char* p) {
  if (p[0] != 'I' || p[1] != 'D' || p[2] != '3') return 0;
  if (p[3] == 0xFF || p[4] == 0xFF) return 0;
  if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;  // sizes are 7 bits per byte
  const int64_t body = (int64_t(p[6]) << 21) | (int64_t(p[7]) << 14) | (int64_t(p[8]) << 7) | p[9];
  const bool footer = (p[5] & 0x10) != 0;
  return 10 + body + (footer ? 10 : 0);
}

bool LooksLikeText(const unsigned char* p, size_t n) {
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
    if (control || c == 0x7F || c == 0xFF) return false;
  }
  return true;
}

// Reads the Xing/Info frame fields when the first frame is one.
void ReadInfoFrame(ByteSource& source, MpegStreamStart* s) {
  const MpegFrameHeader& h = s->header;
  if (h.layer != 3) return;
  std::vector<unsigned char> frame(static_cast<size_t>(h.frameBytes));
  if (source.ReadAt(s->firstFrame, frame.data(), frame.size()) != static_cast<int64_t>(frame.size())) return;
  const int sideInfo = h.version == 10 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
  const size_t at = 4 + (h.crc ? 2 : 0) + static_cast<size_t>(sideInfo);
  if (at + 16 > frame.size()) return;
  const unsigned char* tag = frame.data() + at;
  if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return;
  s->hasInfoFrame = true;
  const uint32_t flags = BigEndian32(tag + 4);
  size_t field = 8;
  if (flags & 1) {
    s->infoFrames = BigEndian32(tag + field);
    field += 4;
  }
  if ((flags & 2) && at + field + 4 <= frame.size()) s->infoBytes = BigEndian32(tag + field);
}

}  // namespace

bool ParseMpegFrameHeader(const unsigned char* p, MpegFrameHeader* out) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int versionBits = (p[1] >> 3) & 3;
  const int layerBits = (p[1] >> 1) & 3;
  const int bitrateIndex = (p[2] >> 4) & 15;
  const int rateIndex = (p[2] >> 2) & 3;
  const int emphasis = p[3] & 3;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3 || emphasis == 2) return false;

  MpegFrameHeader h;
  h.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
  h.layer = 4 - layerBits;
  h.crc = (p[1] & 1) == 0;
  const bool mpeg1 = h.version == 10;
  h.bitrate = kBitrates[mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex] * 1000;
  h.sampleRate = kSampleRates[rateIndex] / (mpeg1 ? 1 : h.version == 20 ? 2 : 4);
  h.channels = ((p[3] >> 6) & 3) == 3 ? 1 : 2;
  const int padding = (p[2] >> 1) & 1;
  h.padding = padding * (h.layer == 1 ? 4 : 1);  // layer I pads by a 4-byte slot
  h.freeFormat = bitrateIndex == 0;
  if (h.freeFormat) {
    h.samplesPerFrame = h.layer == 1 ? 384 : (h.layer == 2 || mpeg1) ? 1152 : 576;
    *out = h;
    return true;
  }
  if (h.layer == 1) {
    h.frameBytes = (12 * h.bitrate / h.sampleRate + padding) * 4;
    h.samplesPerFrame = 384;
  } else if (h.layer == 2 || mpeg1) {
    h.frameBytes = 144 * h.bitrate / h.sampleRate + padding;
    h.samplesPerFrame = 1152;
  } else {
    h.frameBytes = 72 * h.bitrate / h.sampleRate + padding;
    h.samplesPerFrame = 576;
  }
  if (h.frameBytes < 5) return false;
  *out = h;
  return true;
}

bool FindMpegStream(ByteSource& source, MpegStreamStart* out, std::string* why) {
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  const int64_t size = source.size();
  if (size <= 0) return fail("empty file");

  unsigned char head[512] = {};
  const int64_t headBytes = source.ReadAt(0, head, sizeof head);
  if (headBytes < 0) return fail("read error");
  if (headBytes >= 12 && std::memcmp(head, "RIFF", 4) == 0)
    return fail(std::memcmp(head + 8, "WAVE", 4) == 0 ? "a RIFF/WAVE file, not MPEG audio"
                                                      : "a RIFF file, not MPEG audio");

  // Skip ID3v2 tags (a writer may have stacked several).
  int64_t start = 0;
  for (int tags = 0; tags < 8; ++tags) {
    unsigned char tag[10];
    if (source.ReadAt(start, tag, sizeof tag) != 10) break;
    const int64_t tagSize = Id3v2Size(tag);
    if (tagSize == 0) break;
    start += tagSize;
  }
  if (start >= size) return fail("only an ID3 tag, no MPEG audio");

  // Look for the first frame that starts a chain of consistent frames.
  const int64_t windowEnd = std::min(size, start + kSearchWindow + 4);
  std::vector<unsigned char> window(static_cast<size_t>(windowEnd - start));
  const int64_t got = source.ReadAt(start, window.data(), window.size());
  if (got < 4) {
    if (LooksLikeText(head, static_cast<size_t>(std::max<int64_t>(headBytes, 0)))) return fail("text, not MPEG audio");
    return fail("no MPEG audio frames");
  }
  for (int64_t i = 0; i + 4 <= got; ++i) {
    MpegFrameHeader first;
    if (!ParseMpegFrameHeader(window.data() + i, &first)) continue;
    int freeBase = 0;
    if (first.freeFormat) {
      freeBase = FreeFormatBaseSize(source, start + i, first);
      if (freeBase == 0) continue;
      first.frameBytes = freeBase + first.padding;
    }
    int64_t at = start + i + first.frameBytes;
    int chained = 1;
    bool broken = false;
    while (chained < kFramesToConfirm && at < size) {
      unsigned char next[4];
      MpegFrameHeader h;
      if (source.ReadAt(at, next, 4) == 4 && ParseMpegFrameHeader(next, &h) && SameStream(first, h)) {
        ++chained;
        at += h.freeFormat ? freeBase + h.padding : h.frameBytes;
        continue;
      }
      // A tag at the very end (ID3v1 "TAG", APE) may follow the last frame of a short file.
      broken =
          !(source.ReadAt(at, next, 3) == 3 && (std::memcmp(next, "TAG", 3) == 0 || std::memcmp(next, "APE", 3) == 0));
      break;
    }
    if (broken) continue;
    if (chained < kFramesToConfirm) {
      // The data (or its closing tag) began before the chain was complete: a very short stream.
      // Its last frame must not run past the end, and a lone frame must end exactly there.
      if (at > size) continue;
      if (chained == 1 && at != size) continue;
    }
    out->firstFrame = start + i;
    out->header = first;
    out->hasInfoFrame = false;
    out->infoFrames = -1;
    out->infoBytes = -1;
    ReadInfoFrame(source, out);
    return true;
  }
  if (LooksLikeText(head, static_cast<size_t>(headBytes))) return fail("text, not MPEG audio");
  return fail("no MPEG audio frames");
}

namespace {

// Where the audio of a stream ends: before a closing ID3v1 tag and an APEv2 tag, if any.
int64_t AudioEnd(ByteSource& source, int64_t start) {
  int64_t end = source.size();
  unsigned char tag[32];
  if (end - start >= 128 && source.ReadAt(end - 128, tag, 3) == 3 && std::memcmp(tag, "TAG", 3) == 0) end -= 128;
  if (end - start >= 32 && source.ReadAt(end - 32, tag, 32) == 32 && std::memcmp(tag, "APETAGEX", 8) == 0) {
    const int64_t body = int64_t(tag[12]) | int64_t(tag[13]) << 8 | int64_t(tag[14]) << 16 | int64_t(tag[15]) << 24;
    const bool header = (tag[23] & 0x80) != 0;
    const int64_t whole = body + (header ? 32 : 0);
    if (whole >= 32 && end - start >= whole) end -= whole;
  }
  return end;
}

}  // namespace

bool CheckWholeMpegStream(ByteSource& source, const MpegStreamStart& start, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  const MpegFrameHeader& first = start.header;
  const int64_t end = AudioEnd(source, start.firstFrame);
  const int freeBase = first.freeFormat ? first.frameBytes - first.padding : 0;
  // Headers are read through a window of the file, not four bytes at a time.
  std::vector<unsigned char> window(256 * 1024);
  int64_t windowAt = 0, windowLen = 0;
  int64_t at = start.firstFrame, frames = 0;
  while (at < end) {
    if (at + 4 > windowAt + windowLen) {
      windowAt = at;
      windowLen = source.ReadAt(at, window.data(), window.size());
      if (windowLen < 0) return fail("read error at byte " + std::to_string(at));
    }
    MpegFrameHeader h;
    if (at + 4 > end || !ParseMpegFrameHeader(window.data() + (at - windowAt), &h) || !SameStream(first, h)) {
      const int64_t audio = at - start.firstFrame;
      return fail(std::to_string(end - at) + " bytes that are not MPEG audio after " + std::to_string(audio) +
                  " bytes of audio (frame " + std::to_string(frames) + ")");
    }
    at += h.freeFormat ? freeBase + h.padding : h.frameBytes;
    ++frames;
  }
  const int64_t audioBytes = at - start.firstFrame;
  if (at > end) return fail("cut short: its last frame lacks " + std::to_string(at - end) + " of its bytes");
  if (start.infoBytes > 0 && audioBytes != start.infoBytes)
    return fail(std::string(audioBytes < start.infoBytes ? "cut short: " : "longer than it says: ") +
                std::to_string(audioBytes) + " bytes of audio where its Info frame announces " +
                std::to_string(start.infoBytes));
  // The Info frame counts the frames after itself.
  if (start.hasInfoFrame && start.infoFrames > 0 && frames - 1 != start.infoFrames)
    return fail(std::string(frames - 1 < start.infoFrames ? "cut short: " : "longer than it says: ") +
                std::to_string(frames - 1) + " frames where its Info frame announces " +
                std::to_string(start.infoFrames));
  return true;
}

}  // namespace engine
