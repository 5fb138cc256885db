#pragma once
// The title and artist a player's MP3 carries in its tags: an ID3v2 tag at the start (versions
// 2.2 to 2.4, text frames in Latin-1, UTF-16 with or without a byte-order mark, or UTF-8) or an
// ID3v1 tag in the last 128 bytes. Reads at most the tag's first 256 KiB; a tag that lies about
// its sizes, breaks off or holds bad text gives what could be read (possibly nothing), never more.
#include <cstdint>
#include <span>
#include <string>

struct Id3Tags {
  std::string title;  // UTF-8, trimmed; empty when the file has none
  std::string artist;
};

// From the bytes at the start of a file (an ID3v2 tag) and its last 128 bytes (an ID3v1 tag;
// empty when unknown). The v2 tag wins field by field.
Id3Tags ParseId3(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail);
// Reads the two ends of the file; a file that cannot be read has no tags.
Id3Tags ReadId3(const std::string& path);
// "Artist - Title", the title alone, or empty when the tags hold no title.
std::string Id3Display(const Id3Tags& tags);
