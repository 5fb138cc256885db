/*
 * Turns a note file into text on the command line. RunNotesCommand settles the arguments first,
 * then loads the bytes, parses them and picks one of two outputs: the raw note-ons, or the notes
 * generated for one tab, thinned on request. Data goes to stdout, while warnings, errors and the
 * plain-text density summary go to stderr. Nothing reaches stdout until parsing, and generation
 * where it is needed, have succeeded, so a non-zero exit leaves stdout empty.
 */
#include "game/notes/NotesCommand.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/ContentNoteGenerator.h"
#include "game/notes/NoteFilter.h"

namespace {

constexpr const char* kUsage = "usage: tiltrun notes FILE [--tab NAME] [--all-notes] [--thinned] [--json]\n";

// On failure the error text starts with the path, and bytes may already have been resized, so its
// content counts only after a true return.
bool ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = std::string(path) + ": " + ec.message();
    return false;
  }
  // Checked before the resize, so an oversized file is refused without allocating its size.
  if (size > BinaryContentFile::kMaxFileBytes) {
    error = std::string(path) + ": the file is too large: " + std::to_string(size) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.resize(static_cast<std::size_t>(size));
  // A read that ends short of the measured size fails the stream, so a file that shrank after
  // file_size is an error and not a buffer with a tail of zeros.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = std::string(path) + ": cannot be read";
    return false;
  }
  return true;
}

// Only the JSON form carries the track. The comma goes before each object but the first, so an
// empty list still closes as a valid array.
void PrintAllNotes(const BinaryContentFile& file, bool json) {
  const std::vector<TimedNoteOn> notes = AllNoteOns(file);
  if (json) std::printf("{\"notes\":[");
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const TimedNoteOn& n = notes[i];
    if (json) {
      std::printf("%s\n{\"seconds\":%.6f,\"track\":%u,\"channel\":%u,\"note\":%u,\"velocity\":%u}", i ? "," : "",
                  n.seconds, n.track, unsigned{n.channel}, unsigned{n.note}, unsigned{n.velocity});
    } else {
      std::printf("%.6f %u %u %u\n", n.seconds, unsigned{n.channel}, unsigned{n.note}, unsigned{n.velocity});
    }
  }
  if (json) std::printf("\n]}\n");
}

// How dense each tab is: notes, and notes per second over the time the lead line plays (its first
// to its last note, as Expert holds them).
struct TabDensity {
  NoteTab tab;
  std::size_t notes = 0;
  double perSecond = 0;
};

// Each tab's count is divided by the same Expert span, which keeps the figures comparable: 60
// notes over 40 seconds give 1.5 per second. With fewer than two Expert notes the span stays 0 and
// perSecond is the plain count, which avoids dividing by zero.
std::vector<TabDensity> Densities(const BinaryContentFile& file) {
  const ContentNoteGenerator::Result all = ContentNoteGenerator::Generate(file, NoteTab::Expert);
  double span = 0;
  if (all.notes && all.notes->size() > 1) span = all.notes->back().timeAppear - all.notes->front().timeAppear;
  std::vector<TabDensity> out;
  for (NoteTab t : {NoteTab::SupperEasy, NoteTab::Easy, NoteTab::Medium, NoteTab::Hard, NoteTab::Expert}) {
    const ContentNoteGenerator::Result r = ContentNoteGenerator::Generate(file, t);
    TabDensity d{t};
    d.notes = r.notes ? r.notes->size() : 0;
    d.perSecond = span > 0 ? static_cast<double>(d.notes) / span : static_cast<double>(d.notes);
    out.push_back(d);
  }
  return out;
}

// The tabs hold the generator's counts before thinning, so with --thinned the list can be shorter
// than the count shown for its tab.
void PrintNotes(const NoteList& notes, NoteTab tab, float bpm, bool json, const std::vector<TabDensity>& tabs) {
  if (!json) {
    for (const NoteData& n : notes) std::printf("%.6f\n", static_cast<double>(n.timeAppear));
    // The times stay alone on stdout, one a line; the summary goes beside them.
    for (const TabDensity& d : tabs)
      std::fprintf(stderr, "%s: %zu notes, %.2f per second\n", NoteTabName(d.tab), d.notes, d.perSecond);
    return;
  }
  std::printf("{\"tab\":\"%s\",\"bpm\":%.6f,\"notes\":[", NoteTabName(tab), static_cast<double>(bpm));
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const NoteData& n = notes[i];
    std::printf(
        "%s\n{\"timeAppear\":%.6f,\"nodeID\":%d,\"duration\":%.6f,\"stringIndex\":%d,\"noteOrder\":%d,"
        "\"type\":\"%s\",\"isSlash\":%s,\"isShake\":%s,\"numberNoteID\":%d}",
        i ? "," : "", static_cast<double>(n.timeAppear), n.nodeID, static_cast<double>(n.duration), n.stringIndex,
        n.noteOrder, NoteDataTypeName(n.type), n.isSlash ? "true" : "false", n.isShake ? "true" : "false",
        n.numberNoteID);
  }
  std::printf("\n],\"tabs\":[");
  for (std::size_t i = 0; i < tabs.size(); ++i)
    std::printf("%s{\"tab\":\"%s\",\"notes\":%zu,\"perSecond\":%.4f}", i ? "," : "", NoteTabName(tabs[i].tab),
                tabs[i].notes, tabs[i].perSecond);
  std::printf("]}\n");
}

}  // namespace

int RunNotesCommand(int argc, char** argv) {
  const char* path = nullptr;
  NoteTab tab = NoteTab::Easy;
  bool allNotes = false;
  bool thinned = false;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--all-notes") == 0) {
      allNotes = true;
    } else if (std::strcmp(a, "--thinned") == 0) {
      thinned = true;
    } else if (std::strcmp(a, "--json") == 0) {
      json = true;
    } else if (std::strcmp(a, "--tab") == 0 || std::strncmp(a, "--tab=", 6) == 0) {
      // In "--tab=Hard" a[5] is '=' and the name starts at a + 6. In "--tab Hard" a[5] is the
      // terminating zero, and ++i consumes the name so that it is not taken for the file. A
      // trailing "--tab" leaves name null.
      const char* name = a[5] == '=' ? a + 6 : (i + 1 < argc ? argv[++i] : nullptr);
      if (name == nullptr || !ParseNoteTab(name, tab)) {
        std::fprintf(stderr, "notes: unknown tab '%s' (SupperEasy, Easy, Medium, Hard, Expert)\n", name ? name : "");
        return 2;
      }
    } else if (a[0] == '-' && a[1] != '\0') {
      std::fprintf(stderr, "notes: unknown option '%s'\n%s", a, kUsage);
      return 2;
    } else if (path == nullptr) {
      // A lone "-" also lands here and is used as a file name.
      path = a;
    } else {
      std::fprintf(stderr, "notes: one file at a time\n%s", kUsage);
      return 2;
    }
  }
  if (path == nullptr) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const BinaryContentFile file(bytes);
  // Printed before the validity check, so a refused file still shows its warnings.
  for (const std::string& w : file.Warnings()) std::fprintf(stderr, "warning: %s: %s\n", path, w.c_str());
  if (!file.IsValid()) {
    std::fprintf(stderr, "%s: %s\n", path, file.Error().c_str());
    return 1;
  }
  // Takes precedence over --tab and --thinned, and does not depend on the generator finding notes.
  if (allNotes) {
    PrintAllNotes(file, json);
    return 0;
  }
  const ContentNoteGenerator::Result r = ContentNoteGenerator::Generate(file, tab);
  if (!r.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", path, r.error.c_str());
    return 1;
  }
  if (thinned) {
    // What a run places: the notes thinned as the song pipeline thins them, and of those the ones
    // that get an obstacle.
    NoteList notes = *r.notes;
    // This works on a copy, as FilterNotes changes its list in place. Survivors keep their
    // noteOrder from the full list, so the printed numbers can have gaps.
    FilterNotes(notes, kObstacleGap);
    const ObstacleSpan span = ObstacleNotes(notes);
    // The span indexes the thinned list, so it must be taken after FilterNotes. With fewer than
    // three notes left it is empty, and so is the output.
    notes = NoteList(notes.begin() + static_cast<std::ptrdiff_t>(span.first),
                     notes.begin() + static_cast<std::ptrdiff_t>(std::max(span.first, span.end)));
    PrintNotes(notes, tab, r.bpm, json, Densities(file));
    return 0;
  }
  PrintNotes(*r.notes, tab, r.bpm, json, Densities(file));
  return 0;
}
