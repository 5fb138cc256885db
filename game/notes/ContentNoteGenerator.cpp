#include "game/notes/ContentNoteGenerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <string_view>

#include "game/notes/BinaryContentFile.h"
#include "game/notes/TempoMap.h"

namespace {

constexpr std::uint8_t kDrumChannel = 9;
constexpr std::uint64_t kOpen = std::numeric_limits<std::uint64_t>::max();
constexpr int kLevels = 5;  // bar, beat, eighth, sixteenth, anywhere: one per tab

struct Onset {
  std::uint64_t tick;
  std::uint64_t endTick;  // release of the highest note
  std::uint8_t pitch;     // highest note starting at this tick
  std::uint8_t lowest;    // lowest note starting at this tick (chart marks)
  std::uint32_t count;
  std::uint32_t strength;  // velocities of the notes starting here, summed: a loud chord is strong
};

struct Voice {
  std::size_t track = 0;
  int channel = -1;  // -1: every channel (a chart)
};

// Letter case folded for the ASCII letters only, the way the words below are spelt (no locale).
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool NamesLead(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kWords = {"melody", "melodie", "lead", "vocal",
                                                             "voice",  "solo",    "tune", "theme"};
  std::string text(name);
  for (char& c : text) c = LowerAscii(c);
  for (std::string_view w : kWords) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

bool IsChart(const BinaryContentTrack& t) {
  if (t.notesPlayed == 0) return false;
  constexpr std::string_view kChart = "chart";
  const std::string_view name = Trim(t.trackName);
  if (name.size() != kChart.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (LowerAscii(name[i]) != kChart[i]) return false;
  }
  return true;
}

// Picks the lead voice as documented in the header; false when the file has no note at all.
bool ChooseVoice(const BinaryContentFile& file, Voice& chosen) {
  const std::size_t n = file.Tracks.size();
  std::vector<bool> lead(n, false);
  for (std::size_t t = 0; t < n; ++t) {
    lead[t] = NamesLead(file.Tracks[t].trackName) || NamesLead(file.Tracks[t].instrumentName);
  }
  auto pick = [&](bool drums, bool leadOnly) {
    std::uint32_t busiest = 0;
    for (std::size_t t = 0; t < n; ++t) {
      if (leadOnly && !lead[t]) continue;
      for (int c = 0; c < 16; ++c) {
        if ((c == kDrumChannel) != drums) continue;
        busiest = std::max(busiest, file.Tracks[t].channelOnsets[static_cast<std::size_t>(c)]);
      }
    }
    if (busiest == 0) return false;
    bool found = false;
    std::uint64_t bestSum = 0;
    std::uint32_t bestOnsets = 0;
    for (std::size_t t = 0; t < n; ++t) {
      if (leadOnly && !lead[t]) continue;
      for (int c = 0; c < 16; ++c) {
        if ((c == kDrumChannel) != drums) continue;
        const std::uint32_t onsets = file.Tracks[t].channelOnsets[static_cast<std::size_t>(c)];
        const std::uint64_t pitchSum = file.Tracks[t].channelTopPitchSum[static_cast<std::size_t>(c)];
        if (onsets == 0 || std::uint64_t{onsets} * 4 < busiest) continue;
        bool better = !found;
        if (found) {
          // Compare mean pitches exactly: sum_a / n_a > sum_b / n_b.
          const std::uint64_t a = pitchSum * bestOnsets;
          const std::uint64_t b = bestSum * onsets;
          better = drums ? onsets > bestOnsets : (a > b || (a == b && onsets > bestOnsets));
        }
        if (better) {
          found = true;
          bestSum = pitchSum;
          bestOnsets = onsets;
          chosen = {t, c};
        }
      }
    }
    return found;
  };
  return pick(false, true) || pick(false, false) || pick(true, false);
}

std::vector<Onset> CollectOnsets(const BinaryContentTrack& track, std::span<const NoteEvent> events, int channel) {
  std::vector<Onset> onsets;
  onsets.reserve(track.notesPlayed);
  std::array<std::int64_t, 128> open;
  open.fill(-1);
  for (const NoteEvent& ev : events) {
    if (channel >= 0 && ev.channel() != channel) continue;
    const std::uint8_t note = ev.note;
    const std::uint64_t tick = ev.tick;
    if (open[note] >= 0) {  // a release, or the same key struck again
      Onset& o = onsets[static_cast<std::size_t>(open[note])];
      if (o.pitch == note && o.endTick == kOpen) o.endTick = tick;
      open[note] = -1;
    }
    if (!ev.on) continue;
    if (onsets.empty() || onsets.back().tick != tick) {
      onsets.push_back({tick, kOpen, note, note, 1, ev.velocity});
    } else {
      Onset& o = onsets.back();
      ++o.count;
      o.strength += ev.velocity;
      if (note > o.pitch) {
        o.pitch = note;
        o.endTick = kOpen;
      }
      o.lowest = std::min(o.lowest, note);
    }
    open[note] = static_cast<std::int64_t>(onsets.size() - 1);
  }
  for (Onset& o : onsets) {
    if (o.endTick == kOpen) o.endTick = std::max(o.tick, track.totalTime);
  }
  return onsets;
}

// Ticks of one quarter note: the division itself, or for SMPTE timing the ticks that last one
// quarter at the starting tempo.
std::uint64_t QuarterTicks(const BinaryContentFile& file) {
  const BinaryContentHeader& h = file.MidiHeader;
  const std::uint64_t division = static_cast<std::uint64_t>(std::max(1, h.deltaTicksPerQuarterNote));
  if (h.TimeFormat == MidiTimeFormat::TicksPerBeat) return division;
  const std::uint64_t fps = static_cast<std::uint64_t>(std::max(1, h.framesPerSecond));
  const std::uint64_t tempo =
      file.MicroSecondsPerQuarterNote > 0 ? file.MicroSecondsPerQuarterNote : BinaryContentFile::kDefaultTempo;
  // ticks per second = fps * division (29.97 for 29), times seconds per quarter, rounded.
  const std::uint64_t num = (fps == 29 ? 30000 : fps * 1000) * division * tempo;
  const std::uint64_t den = (fps == 29 ? 1001 : 1000) * std::uint64_t{1000000};
  return std::max<std::uint64_t>(1, (num + den / 2) / den);
}

// A grid of lines `step` ticks apart (a step of 0 counts as 1).
class Grid {
 public:
  explicit Grid(std::uint64_t step) : step_(std::max<std::uint64_t>(1, step)) {}
  // Whether `offset` lies within `tolerance` of a grid line.
  bool On(std::uint64_t offset, std::uint64_t tolerance) const {
    if (step_ == 1) return true;
    const std::uint64_t r = offset % step_;
    return std::min(r, step_ - r) <= tolerance;
  }
  std::uint64_t Quotient(std::uint64_t n) const { return n / step_; }
  std::uint64_t Step() const { return step_; }

 private:
  std::uint64_t step_;
};

// Where each onset sits in the bars of the time signatures (4/4 until the first one).
struct BarPlace {
  std::size_t bar;
  std::uint64_t offset;  // ticks since the bar line
  std::uint64_t length;  // ticks of that bar
  std::uint64_t since;   // ticks since the time signature in force
};

std::vector<BarPlace> PlaceInBars(const BinaryContentFile& file, std::size_t track, const std::vector<Onset>& onsets,
                                  std::uint64_t q) {
  struct Bar {
    std::uint64_t tick;
    std::uint64_t length;
  };
  std::vector<Bar> bars{{0, 4 * q}};
  const bool perTrack = file.MidiHeader.MidiFormat == MidiFormat::MultiSong;
  for (const TimeSignatureChange& ts : file.TimeSignatures()) {
    if (perTrack && ts.track != track) continue;
    const std::uint64_t length =
        std::max<std::uint64_t>(1, (std::uint64_t{ts.numerator} * 4 * q) >> ts.denominatorPower);
    if (ts.tick == bars.back().tick) {
      bars.back().length = length;
    } else {
      bars.push_back({ts.tick, length});
    }
  }
  std::vector<BarPlace> places;
  places.reserve(onsets.size());
  std::size_t b = 0;
  // Bars repeat at their length from the time signature that starts them; count them as we go.
  std::size_t barsBefore = 0;
  Grid bar(bars[0].length);
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    const std::uint64_t tick = onsets[i].tick;
    if (b + 1 < bars.size() && bars[b + 1].tick <= tick) {
      while (b + 1 < bars.size() && bars[b + 1].tick <= tick) {
        barsBefore += static_cast<std::size_t>((bars[b + 1].tick - bars[b].tick + bars[b].length - 1) / bars[b].length);
        ++b;
      }
      bar = Grid(bars[b].length);
    }
    const std::uint64_t since = tick - bars[b].tick;
    const std::uint64_t length = bars[b].length;
    const std::uint64_t whole = bar.Quotient(since);
    places.push_back({barsBefore + static_cast<std::size_t>(whole), since - whole * length, length, since});
  }
  return places;
}

// Metre level of every onset (see the header): 0 bar, 1 beat, 2 eighth, 3 sixteenth, 4 elsewhere.
std::vector<std::uint8_t> MetreLevels(const std::vector<BarPlace>& places, std::uint64_t q) {
  const std::uint64_t tolerance = q / 16;  // a 64th note: finer than half the sixteenth grid
  const Grid beat(q);
  const Grid eighth(q / 2);
  const Grid sixteenth(q / 4);
  std::vector<std::uint8_t> levels(places.size());
  auto onBar = [tolerance](const BarPlace& p) {
    // On the bar grid: the offset into the bar is the remainder by the bar's length.
    return p.length <= 1 || std::min(p.offset, p.length - p.offset) <= tolerance;
  };
  for (std::size_t i = 0; i < places.size(); ++i) {
    const BarPlace& p = places[i];
    const std::uint64_t offset = p.since;
    std::uint8_t level = 4;
    if (onBar(p)) {
      level = 0;
    } else if (beat.On(offset, tolerance)) {
      level = 1;
    } else if (eighth.On(offset, tolerance)) {
      level = 2;
    } else if (sixteenth.On(offset, tolerance)) {
      level = 3;
    }
    levels[i] = level;
  }
  return levels;
}

// The tab levels of a played line: at each level (bar, beat, eighth, sixteenth) every grid line
// takes the strongest onset within half a step of it, unless an easier level already took one
// there. So a tab holds about one note per grid step of its level where the line plays, the
// accented ones, and harder tabs hold the easier tabs' notes. A level once given is never changed,
// so only the levels up to `upTo` are worked out; the rest stay at the last.
std::vector<std::uint8_t> StrongestLevels(const std::vector<Onset>& onsets, const std::vector<BarPlace>& places,
                                          std::uint64_t q, int upTo) {
  std::vector<std::uint8_t> levels(onsets.size(), kLevels - 1);
  for (std::uint8_t level = 0; level <= upTo && level + 1 < kLevels; ++level) {
    // The grid line nearest each onset, as (bar, line within the bar); late in a bar is the next bar
    // line. Below the bar the step is the same all through; at the bar, as the offset is less than
    // the bar's length, the nearest line is this bar's or the next.
    const Grid grid(level == 0 ? 1 : std::max<std::uint64_t>(1, q >> (level - 1)));
    auto line = [&](std::size_t i) {
      const BarPlace& p = places[i];
      const std::uint64_t step = level == 0 ? p.length : grid.Step();
      const std::uint64_t k =
          level == 0 ? std::uint64_t{p.offset + step / 2 >= step} : grid.Quotient(p.offset + step / 2);
      return k * step >= p.length ? std::pair<std::size_t, std::uint64_t>{p.bar + 1, 0} : std::pair{p.bar, k};
    };
    // One pass over the onsets, a group being the onsets nearest the same grid line.
    if (onsets.empty()) continue;
    auto at = line(0);
    bool taken = levels[0] < level;
    std::size_t best = 0;
    for (std::size_t i = 1; i < onsets.size(); ++i) {
      const auto here = line(i);
      if (here != at) {
        if (!taken) levels[best] = level;
        at = here;
        taken = false;
        best = i;
      }
      taken |= levels[i] < level;
      if (onsets[i].strength > onsets[best].strength) best = i;
    }
    if (!taken) levels[best] = level;
  }
  return levels;
}

// A line is quantised when nearly all its onsets sit on the sixteenth grid. A played one lands
// there only by chance (about half of its onsets, with a 64th of slack either side).
constexpr double kQuantisedShare = 0.9;

// The tab level of each onset of a melodic line: its place in the metre, or for a played
// (unquantised) line whose tab would keep too few of its notes (fewer than half of one per grid
// step where the line plays), the strongest onsets at the tab's density.
std::vector<std::uint8_t> LineLevels(const BinaryContentFile& file, std::size_t track, const std::vector<Onset>& onsets,
                                     std::uint64_t q, NoteTab tab) {
  const std::vector<BarPlace> places = PlaceInBars(file, track, onsets, q);
  std::vector<std::uint8_t> levels = MetreLevels(places, q);
  const auto onGrid = static_cast<std::size_t>(
      std::count_if(levels.begin(), levels.end(), [](std::uint8_t l) { return l < kLevels - 1; }));
  if (static_cast<double>(onGrid) < kQuantisedShare * static_cast<double>(onsets.size())) {
    const int t = std::clamp(static_cast<int>(tab), 0, kLevels - 1);
    // Taken, the tab holds every onset of level <= t and at least the strongest of the first bar
    // (so it never falls back to a harder tab): the levels above t need not be known.
    std::vector<std::uint8_t> strongest = StrongestLevels(onsets, places, q, t);
    auto kept = [t](const std::vector<std::uint8_t>& by) {
      return std::count_if(by.begin(), by.end(), [t](std::uint8_t l) { return l <= t; });
    };
    if (2 * kept(levels) < kept(strongest)) levels = std::move(strongest);
  }
  return levels;
}

// The onsets of every voice but the lead (drums included) before the lead's first onset, merged
// into one line: a tick at which any of them starts a note is one onset of it.
std::vector<Onset> IntroOnsets(const BinaryContentFile& file, const Voice& lead, std::uint64_t leadStart) {
  std::vector<Onset> all;
  for (std::size_t t = 0; t < file.Tracks.size(); ++t) {
    const std::span<const NoteEvent> events = file.NoteEvents(t);
    // A track's note events are in time order: only those before the lead enters are read.
    const auto end = std::partition_point(events.begin(), events.end(),
                                          [leadStart](const NoteEvent& ev) { return ev.tick < leadStart; });
    const std::span<const NoteEvent> before(events.begin(), end);
    if (before.empty()) continue;
    for (int c = 0; c < 16; ++c) {
      if ((t == lead.track && c == lead.channel) || file.Tracks[t].channelOnsets[static_cast<std::size_t>(c)] == 0)
        continue;
      const std::vector<Onset> voice = CollectOnsets(file.Tracks[t], before, c);
      all.insert(all.end(), voice.begin(), voice.end());
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const Onset& a, const Onset& b) { return a.tick < b.tick; });
  std::vector<Onset> merged;
  for (const Onset& o : all) {
    if (merged.empty() || merged.back().tick != o.tick) {
      merged.push_back(o);
      continue;
    }
    Onset& m = merged.back();
    m.count += o.count;
    m.strength += o.strength;
    if (o.pitch > m.pitch) {
      m.pitch = o.pitch;
      m.endTick = o.endTick;
    }
    m.lowest = std::min(m.lowest, o.lowest);
  }
  return merged;
}

}  // namespace

NoteTab ContentNoteGenerator::GetNoteTab(std::uint8_t note) {
  if (note < 48) return NoteTab::SupperEasy;
  if (note < 60) return NoteTab::Easy;
  if (note < 72) return NoteTab::Medium;
  if (note < 84) return NoteTab::Hard;
  return NoteTab::Expert;
}

ContentNoteGenerator::Result ContentNoteGenerator::Generate(const BinaryContentFile& file, NoteTab tab) {
  Result result;
  if (!file.IsValid()) {
    result.error = file.Error();
    return result;
  }
  Voice voice;
  bool found = false;
  for (std::size_t t = 0; t < file.Tracks.size() && !found; ++t) {
    if (IsChart(file.Tracks[t])) {
      voice = {t, -1};
      found = true;
    }
  }
  if (!found && !ChooseVoice(file, voice)) {
    result.error = "the file has no notes";
    if (!file.Warnings().empty()) result.error += " (" + file.Warnings().front() + ")";
    return result;
  }

  const BinaryContentTrack& track = file.Tracks[voice.track];
  // The compact note events, which either kind of read keeps: the track's events are not needed.
  const std::vector<Onset> onsets = CollectOnsets(track, file.NoteEvents(voice.track), voice.channel);
  std::vector<std::uint8_t> levels;
  // Until the lead enters, the onsets of the song's other voices (see the header).
  std::vector<Onset> intro;
  std::vector<std::uint8_t> introLevels;
  if (voice.channel < 0) {
    levels.resize(onsets.size());
    for (std::size_t i = 0; i < onsets.size(); ++i) levels[i] = static_cast<std::uint8_t>(GetNoteTab(onsets[i].lowest));
  } else {
    const std::uint64_t q = QuarterTicks(file);
    levels = LineLevels(file, voice.track, onsets, q, tab);
    if (!onsets.empty() && file.MidiHeader.MidiFormat != MidiFormat::MultiSong) {
      intro = IntroOnsets(file, voice, onsets.front().tick);
      introLevels = LineLevels(file, voice.track, intro, q, tab);
    }
  }

  // The asked tab, or the next harder one that has notes.
  std::array<std::size_t, kLevels> perLevel{};
  for (std::uint8_t l : levels) ++perLevel[l];
  int wanted = std::clamp(static_cast<int>(tab), 0, kLevels - 1);
  std::size_t count = 0;
  for (int l = 0; l <= wanted; ++l) count += perLevel[static_cast<std::size_t>(l)];
  while (count == 0 && wanted + 1 < kLevels) count += perLevel[static_cast<std::size_t>(++wanted)];

  std::uint8_t lowPitch = 127;
  std::uint8_t highPitch = 0;
  for (const Onset& o : onsets) {
    lowPitch = std::min(lowPitch, o.pitch);
    highPitch = std::max(highPitch, o.pitch);
  }
  const int range = highPitch - lowPitch + 1;
  const std::uint64_t slashTicks = 2 * QuarterTicks(file);

  const TempoMap map = TempoMap::ForTrack(file, voice.track);
  auto notes = std::make_shared<NoteList>();
  std::size_t introCount = 0;
  for (std::uint8_t l : introLevels) introCount += l <= wanted;
  notes->reserve(count + introCount);
  std::uint64_t firstTick = 0;
  // Appends the onsets of a line that the tab keeps. The intro comes first: it ends where the lead
  // begins, so the list stays in time order.
  auto emit = [&](const std::vector<Onset>& line, const std::vector<std::uint8_t>& lineLevels, bool lead) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (lineLevels[i] > wanted) continue;
      const Onset& o = line[i];
      if (notes->empty()) firstTick = o.tick;
      const std::uint64_t start = map.UnitsAt(o.tick);
      const std::uint64_t end = std::max(start, map.UnitsAt(o.endTick));
      NoteData& n = notes->emplace_back();
      n.timeAppear = static_cast<float>(map.UnitsToSeconds(start));
      n.nodeID = o.pitch;
      n.duration = static_cast<float>(map.UnitsToSeconds(end - start));
      // Other voices' pitches may lie outside the lead's range: they take its nearest lane.
      const std::uint8_t pitch = lead ? o.pitch : std::clamp(o.pitch, lowPitch, highPitch);
      n.stringIndex = (pitch - lowPitch) * 4 / range;
      n.noteOrder = static_cast<std::int32_t>(notes->size() - 1);
      n.numberNoteID = static_cast<std::int32_t>(o.count);
      if (o.count > 1) {
        n.type = NoteDataType::Multi;
      } else if (lead && voice.channel >= 0 && o.endTick - o.tick >= slashTicks) {
        n.type = NoteDataType::Slash;
      }
      n.isSlash = n.type == NoteDataType::Slash;
    }
  };
  emit(intro, introLevels, false);
  emit(onsets, levels, true);
  const std::uint32_t tempo = notes->empty() ? file.MicroSecondsPerQuarterNote : map.TempoAt(firstTick);
  result.bpm = tempo > 0 ? static_cast<float>(60000000.0 / tempo) : 120.0f;
  result.notes = std::move(notes);
  return result;
}

void ContentNoteGenerator::GetNotes(std::span<const std::uint8_t> source, NoteTab tab,
                                    const ProgressCallback& OnProgress, const CompleteCallback& OnComplete,
                                    const MessageCallback& OnError, const MessageCallback& OnWarning) {
  // No event is kept (the notes come from the file's compact note events), and `source` outlives
  // the file, so its bytes need no copy.
  const BinaryContentFile file(BinaryContentFile::Borrowed{}, source, BinaryContentFile::EventStorage::OnRequest);
  if (OnWarning) {
    for (const std::string& w : file.Warnings()) OnWarning(w);
  }
  Result r = Generate(file, tab);
  if (!r.error.empty()) {
    if (OnError) OnError(r.error);
    return;
  }
  if (OnProgress) OnProgress(1.0f, *r.notes);
  if (OnComplete) OnComplete(std::move(r.notes), r.bpm);
}
