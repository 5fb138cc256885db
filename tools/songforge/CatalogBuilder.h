#pragma once
// `songforge build`: turns MIDI files into a song catalog folder. For each file Name.mid:
// Name.mp3 (rendered, tail trimmed, LAME-encoded), Name.bin (the MIDI bytes unchanged); then the
// song table song.txt (Index, Name, Link) and catalog.json for the whole set.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/songforge/Mp3Encoder.h"
#include "tools/songforge/Renderer.h"

namespace songforge {

struct BuildOptions {
  std::vector<std::filesystem::path> midiFiles;  // in song-table order
  std::filesystem::path outDir;
  std::string baseUrl;
  RenderOptions render;  // an empty soundfont means: look in the usual places
  Mp3Options mp3;
  int jobs = 0;  // songs rendered at once; 0 = one per core
};

struct CatalogEntry {
  int index = 0;
  std::string name;
  std::string link;
  double seconds = 0;  // of the MP3 as decoded: frames / sample rate
  size_t frames = 0;
  int sampleRate = 0;
  double bpm = 0;       // starting tempo of the MIDI file
  double notesEnd = 0;  // where the last note of the MIDI file ends, seconds
  double lufs = 0;      // integrated loudness of the MP3 as decoded
  double truePeak = 0;  // its true peak, dBTP
};

// Checks a base URL and returns it ending in '/'. Refused: empty, no "scheme://", white space or
// control characters (they would break the table), and ".mp3" (the game finds the note file by
// replacing ".mp3" in the link with ".bin", which must only touch the file name).
bool NormalizeBaseUrl(const std::string& url, std::string& out, std::string& error);

// The song table: a description line, the field line, one row per song; tab-separated.
std::string SongTableText(const std::vector<CatalogEntry>& entries);
std::string CatalogJson(const std::vector<CatalogEntry>& entries, const std::string& baseUrl);

// Everything is checked (names, MIDI files, base URL, soundfont) before anything is written; a
// bad input gives an error naming the file and leaves the folder as it was. The table and
// catalog.json are only written when every song was built.
bool BuildCatalog(const BuildOptions& options, std::vector<CatalogEntry>& entries, std::string& error);

}  // namespace songforge
