#pragma once
// The title, artist and cover picture a player's MP3 carries in its tags: an ID3v2 tag at the
// start (versions 2.2 to 2.4, text frames in Latin-1, UTF-16 with or without a byte-order mark, or
// UTF-8; pictures in APIC or PIC frames) or an ID3v1 tag in the last 128 bytes. Listing reads the
// frame headers and the first 4 KiB of the two text frames only, stepping over pictures and the
// rest, so a tag of several megabytes costs a few small reads; a tag unsynchronised as a whole is
// read whole, its first 256 KiB at most. A tag that lies about its sizes, breaks off or holds bad
// text gives what could be read (possibly nothing), never more.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Id3Tags {
  std::string title;  // UTF-8, trimmed; empty when the file has none
  std::string artist;
  // The picture frame for the song's cover, the front cover or else the first picture: where its
  // body starts in the file and its length (0: none). Pictures in an unsynchronised, compressed
  // or encrypted tag or frame are not taken.
  std::uint64_t pictureAt = 0;
  std::uint32_t pictureBytes = 0;
  bool pictureOldFrame = false;  // v2.2's PIC: a three-letter format where v2.3 has a MIME type
};

// From the bytes at the start of a file (an ID3v2 tag) and its last 128 bytes (an ID3v1 tag;
// empty when unknown). The v2 tag wins field by field.
Id3Tags ParseId3(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail);
// Reads the two ends of the file; a file that cannot be read has no tags.
Id3Tags ReadId3(const std::string& path);
// The image of the picture frame `tags` found in the file, read only when the frame is at most
// `maxBytes`: a JPEG's or PNG's bytes (known by their first bytes, whatever the frame's type
// says). Empty, with `error` saying why, when there is none, it is too large, cut or not an image.
std::vector<std::uint8_t> ReadId3Picture(const std::string& path, const Id3Tags& tags, std::size_t maxBytes,
                                         std::string* error = nullptr);
// The image inside a picture frame's body (after its encoding, format, type and description).
std::vector<std::uint8_t> Id3PictureData(std::span<const std::uint8_t> frame, bool oldFrame, std::string* error);
// "Artist - Title", the title alone, or empty when the tags hold no title.
std::string Id3Display(const Id3Tags& tags);
