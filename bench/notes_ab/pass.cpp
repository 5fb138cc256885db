// One reader's two jobs as notes_bench times them, built into a shared library of its own (with the
// notes sources of one revision) so that two revisions can be timed pass by pass in one process.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The benchmark's own file reading, from this tree whatever revision the reader comes from.
#include "../WholeFile.h"
#include "engine/core/Log.h"
#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/NoteGeneration.h"

namespace {

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Every event of every track plus every note-on's time, file after file; returns the seconds.
extern "C" __attribute__((visibility("default"))) double AllEventsPass(const char* const* paths, int n,
                                                                       std::size_t* notes) {
  engine::Log::SetEcho(false);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    const BinaryContentFile file(ReadWholeFile(paths[i]));
    *notes += AllNoteOns(file).size();
  }
  return Since(t0);
}

// The game's own path: the Easy notes of each file, as the song pipeline asks for them.
extern "C" __attribute__((visibility("default"))) double GamePass(const char* const* paths, int n, std::size_t* notes) {
  engine::Log::SetEcho(false);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    NoteGeneration::GetNotes(
        ReadWholeFile(paths[i]), NoteTab::Easy, [&](std::shared_ptr<NoteList> list, float) { *notes += list->size(); },
        [](const std::string&) {});
  }
  return Since(t0);
}
