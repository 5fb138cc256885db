// libFuzzer entry for the note-file reader and the note generator. Built by scripts/fuzz-notes.sh.
// Besides the sanitizers' checks it holds the generator to its contract: a list for every tab,
// ascending, with finite times, or an error message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/content/notes/AllNoteOns.h"
#include "game/content/notes/BinaryContentFile.h"
#include "game/content/notes/ContentNoteGenerator.h"
#include "game/content/notes/TempoMap.h"

namespace {
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BinaryContentFile file(std::span<const std::uint8_t>(data, size));
  if (!file.IsValid()) {
    Check(!file.Error().empty());
    return 0;
  }
  Check(file.Warnings().size() <= BinaryContentFile::kMaxWarnings + 1);
  for (int tab = 0; tab <= 4; tab += 2) {
    const ContentNoteGenerator::Result r = ContentNoteGenerator::Generate(file, static_cast<NoteTab>(tab));
    if (!r.error.empty()) continue;
    Check(r.notes && !r.notes->empty());
    Check(std::isfinite(r.bpm) && r.bpm > 0);
    float previous = 0.0f;
    for (const NoteData& n : *r.notes) {
      Check(std::isfinite(n.timeAppear) && n.timeAppear >= previous);
      Check(std::isfinite(n.duration) && n.duration >= 0);
      Check(n.stringIndex >= 0 && n.stringIndex < 4);
      previous = n.timeAppear;
    }
  }
  const std::vector<TimedNoteOn> ons = AllNoteOns(file);
  for (std::size_t i = 1; i < ons.size(); ++i) Check(ons[i - 1].units <= ons[i].units);
  file.CombineTracks();
  std::size_t total = 0;
  for (const BinaryContentTrack& t : file.Tracks) total += t.midiEvents.size();
  Check(file.CombinedTrack.midiEvents.size() == total);
  const auto tempos = file.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::Tempo, false);
  Check(tempos.size() <= total);
  return 0;
}
