#pragma once
// Recognising MPEG audio before handing bytes to the decoder. The decoder itself is forgiving: it
// resynchronises through anything and will happily turn a WAV file or a text file into a few
// seconds of noise. A song must instead be refused with a clear reason, so a stream is accepted
// only when it starts (after any ID3v2 tags) with consecutive, mutually consistent MPEG frames.
#include <cstdint>
#include <string>

namespace engine {

class ByteSource;

// One parsed 4-byte MPEG audio frame header.
struct MpegFrameHeader {
  int version = 0;     // 10 = MPEG-1, 20 = MPEG-2, 25 = MPEG-2.5
  int layer = 0;       // 1, 2 or 3
  int bitrate = 0;     // bits per second
  int sampleRate = 0;  // Hz
  int channels = 0;    // 1 or 2
  bool crc = false;    // a 16-bit CRC follows the header
  int frameBytes = 0;  // whole frame including the header; 0 for free format (not in the header)
  int samplesPerFrame = 0;
  bool freeFormat = false;  // bitrate index 0: the frame size is the distance to the next frame
  int padding = 0;          // bytes of the padding slot the frame carries (0, 1, or 4 in layer I)
};

// Parses the four bytes at `p`. False for anything that is not a usable frame header
// (no sync, reserved fields, the forbidden bitrate index).
bool ParseMpegFrameHeader(const unsigned char* p, MpegFrameHeader* out);

// What FindMpegStream learnt about the start of a stream.
struct MpegStreamStart {
  int64_t firstFrame = 0;  // offset of the first audio frame (after ID3v2 tags and padding)
  MpegFrameHeader header;  // the first frame's header
  // The encoder's Xing/Info frame, when present. Its frame count makes the length exact without
  // reading the whole file; its byte count tells a truncated file from a whole one.
  bool hasInfoFrame = false;
  int64_t infoFrames = -1;
  int64_t infoBytes = -1;
};

// Checks that `source` holds MPEG audio. On failure returns false and sets `why` to a short
// reason ("empty file", "a RIFF/WAVE file, not MPEG audio", ...).
bool FindMpegStream(ByteSource& source, MpegStreamStart* out, std::string* why);

// Checks the whole stream that FindMpegStream found the start of, frame header by frame header:
// the frames must follow each other up to the end of the file (or a closing ID3v1 or APE tag),
// and with an Info frame they must be the frames and bytes it announces. Refuses (false, `why`) a
// stream cut short, one with anything else after its audio or inside it, and one longer or
// shorter than its Info frame says. Reads only the headers: a few milliseconds an hour of audio.
bool CheckWholeMpegStream(ByteSource& source, const MpegStreamStart& start, std::string* why);

}  // namespace engine
