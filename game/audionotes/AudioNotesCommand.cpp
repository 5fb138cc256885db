/*
 * Two command-line entry points over `NotesForMp3`, one for a single file and one for a folder.
 * Each checks its arguments, lets that call fill an `AudioNotes`, then prints: results go to
 * stdout, while usage, errors, warnings and the progress bar go to stderr, so stdout can be piped.
 * The folder run first gathers and sorts its paths, then handles them one at a time and goes on
 * past a failure.
 */
#include "game/audionotes/AudioNotesCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/audionotes/AudioNotes.h"

namespace fs = std::filesystem;

bool IsMp3Path(const char* path) {
  const std::size_t n = std::strlen(path);
  // The length test comes first so that the pointer never lands before the string's start: "mp3"
  // has n = 3 and is refused there.
  return n >= 4 && strcasecmp(path + n - 4, ".mp3") == 0;
}

int RunAudioNotesCommand(int argc, char** argv) {
  const char* path = nullptr;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) json = true;
    else if (argv[i][0] == '-' || path) {
      std::fprintf(stderr, "notes: unexpected '%s'\nusage: tiltrun notes FILE.mp3 [--json]\n", argv[i]);
      return 2;
    } else path = argv[i];
  }
  if (!path) {
    std::fputs("usage: tiltrun notes FILE.mp3 [--json]\n", stderr);
    return 2;
  }
  audionotes::AudioNotes r;
  std::string error;
  bool cached = false;
  if (!audionotes::NotesForMp3(path, r, error, &cached)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!r.warning.empty()) std::fprintf(stderr, "warning: %s\n", r.warning.c_str());
  if (!json) {
    for (const NoteData& n : r.notes) std::printf("%.6f\n", static_cast<double>(n.timeAppear));
    std::fprintf(stderr, "%zu notes in %.1f s, %.1f bpm%s\n", r.notes.size(), r.seconds, static_cast<double>(r.bpm),
                 cached ? " (kept result)" : "");
    for (const audionotes::TempoSection& t : r.tempo)
      std::fprintf(stderr, "  from %.1f s: %.1f bpm\n", static_cast<double>(t.start), static_cast<double>(t.bpm));
    return 0;
  }
  // The object holds just numbers and booleans, so no string escaping is needed; a warning has
  // already gone to stderr.
  std::printf("{\"seconds\":%.3f,\"bpm\":%.3f,\"cached\":%s,\"tempo\":[", r.seconds, static_cast<double>(r.bpm),
              cached ? "true" : "false");
  for (std::size_t i = 0; i < r.tempo.size(); ++i)
    std::printf("%s{\"start\":%.3f,\"bpm\":%.3f}", i ? "," : "", static_cast<double>(r.tempo[i].start),
                static_cast<double>(r.tempo[i].bpm));
  // The beats are known only right after an analysis (the kept result holds the notes).
  std::printf("],\"beats\":[");
  for (std::size_t i = 0; i < r.beats.size(); ++i) std::printf("%s%.3f", i ? "," : "", static_cast<double>(r.beats[i]));
  std::printf("],\"notes\":[");
  for (std::size_t i = 0; i < r.notes.size(); ++i)
    std::printf("%s%.6f", i ? "," : "", static_cast<double>(r.notes[i].timeAppear));
  std::printf("]}\n");
  return 0;
}

int RunAnalyseCommand(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs("usage: tiltrun analyse DIR\n", stderr);
    return 2;
  }
  const fs::path dir(argv[1]);
  std::error_code ec;
  std::vector<fs::path> songs;
  // `ec` is tested before the iterator is used, and again after the loop, because a failed listing
  // also ends it. `fileEc` is separate so that one unreadable entry is skipped without ending the
  // listing.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (it->is_regular_file(fileEc) && IsMp3Path(it->path().c_str())) songs.push_back(it->path());
  }
  if (ec) {
    std::fprintf(stderr, "analyse: %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  // Directory order is unspecified; sorting makes runs repeatable.
  std::sort(songs.begin(), songs.end());
  const bool bar = isatty(STDERR_FILENO) != 0;
  int failed = 0, analysed = 0, current = 0, withMidi = 0;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const fs::path& mp3 = songs[i];
    fs::path mid = mp3;
    mid.replace_extension(".mid");
    // If this check itself fails it returns false, and the song is analysed as if it had no MIDI
    // file.
    if (fs::exists(mid, ec)) {
      ++withMidi;
      continue;
    }
    audionotes::AnalyseOptions options;
    const std::string name = mp3.filename().string();
    if (bar) {
      options.progress = [&](float share) {
        // At share 0.5, `filled` is 15: 15 marks, 15 spaces and 50%. The width must match the
        // length of the literal below.
        const int width = 30, filled = static_cast<int>(share * width);
        std::fprintf(stderr, "\r[%3zu/%zu] [%.*s%*s] %3d%% %.40s", i + 1, songs.size(), filled,
                     "##############################", width - filled, "", static_cast<int>(share * 100), name.c_str());
        return true;
      };
    }
    audionotes::AudioNotes r;
    std::string error;
    bool cached = false;
    const bool ok = audionotes::NotesForMp3(mp3.string(), r, error, &cached, options);
    // Wipes the bar so that the next message starts on an empty line.
    if (bar) std::fprintf(stderr, "\r\033[K");
    if (!ok) {
      ++failed;
      std::fprintf(stderr, "analyse: %s\n", error.c_str());
      continue;
    }
    if (!r.warning.empty()) std::fprintf(stderr, "analyse: warning: %s\n", r.warning.c_str());
    ++(cached ? current : analysed);
    std::printf("%s: %zu notes, %.1f bpm%s\n", name.c_str(), r.notes.size(), static_cast<double>(r.bpm),
                cached ? " (kept result)" : "");
  }
  std::printf("analyse: %d analysed, %d already current, %d with a MIDI file, %d failed\n", analysed, current, withMidi,
              failed);
  return failed ? 1 : 0;
}
