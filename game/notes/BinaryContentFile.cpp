#include "game/notes/BinaryContentFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "game/notes/MergeRuns.h"
#include "game/notes/TempoMap.h"

namespace {

constexpr std::uint32_t ReadBE32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
constexpr std::uint32_t ReadLE32(const std::uint8_t* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}
constexpr std::uint16_t ReadBE16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
bool IsId(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// A chunk id is four printable ASCII characters; anything else is not the start of a chunk.
bool LooksLikeChunkId(const std::uint8_t* p) {
  for (int i = 0; i < 4; ++i) {
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  }
  return true;
}

std::string Quoted(const std::uint8_t* p) {
  std::string s = "'";
  for (int i = 0; i < 4; ++i) s += (p[i] >= 0x20 && p[i] <= 0x7E) ? static_cast<char>(p[i]) : '?';
  return s + "'";
}

constexpr std::array<MidiMetaEvent, 128> MakeMetaKinds() {
  std::array<MidiMetaEvent, 128> k{};
  for (auto& m : k) m = MidiMetaEvent::Unknown;
  k[0x00] = MidiMetaEvent::Sequence_Number;
  k[0x01] = MidiMetaEvent::Text_Event;
  k[0x02] = MidiMetaEvent::Copyright_Notice;
  k[0x03] = MidiMetaEvent::Sequence_Or_Track_Name;
  k[0x04] = MidiMetaEvent::Instrument_Name;
  k[0x05] = MidiMetaEvent::Lyric_Text;
  k[0x06] = MidiMetaEvent::Marker_Text;
  k[0x07] = MidiMetaEvent::Cue_Point;
  k[0x20] = MidiMetaEvent::Midi_Channel_Prefix_Assignment;
  k[0x2F] = MidiMetaEvent::End_of_Track;
  k[0x51] = MidiMetaEvent::Tempo;
  k[0x54] = MidiMetaEvent::Smpte_Offset;
  k[0x58] = MidiMetaEvent::Time_Signature;
  k[0x59] = MidiMetaEvent::Key_Signature;
  k[0x7F] = MidiMetaEvent::Sequencer_Specific_Event;
  return k;
}
constexpr std::array<MidiMetaEvent, 128> kMetaKinds = MakeMetaKinds();

// Channel events by the high nibble of the status (its low three bits), twice: with a second data
// byte above 0 and with 0 there, which makes a note-on a note-off.
constexpr std::array<MidiChannelEvent, 16> kChannelKinds = {
    MidiChannelEvent::Note_Off,       MidiChannelEvent::Note_Off,           MidiChannelEvent::Note_On,
    MidiChannelEvent::Note_Off,       MidiChannelEvent::Note_Aftertouch,    MidiChannelEvent::Note_Aftertouch,
    MidiChannelEvent::Controller,     MidiChannelEvent::Controller,         MidiChannelEvent::Program_Change,
    MidiChannelEvent::Program_Change, MidiChannelEvent::Channel_Aftertouch, MidiChannelEvent::Channel_Aftertouch,
    MidiChannelEvent::Pitch_Bend,     MidiChannelEvent::Pitch_Bend,         MidiChannelEvent::Unknown,
    MidiChannelEvent::Unknown,
};

// Data bytes that follow each status: channel messages by their high nibble, system messages
// (which do not belong in a file but turn up) by their low nibble.
constexpr std::array<std::uint8_t, 16> kSystemDataBytes = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr std::uint8_t kDrumChannel = 9;

}  // namespace

// Walks the bytes once. Positions in messages are byte offsets from the start of the file as
// given (a RIFF wrapper included), so they match what a hex viewer shows.
class MidiFileReader {
 public:
  MidiFileReader(BinaryContentFile& file, bool keepEvents)
      : file_(file), data_(file.data_), size_(file.size_), keep_(keepEvents) {}

  // The events of one track of a file read before, read again from its bytes: the same events, the
  // same sample times, and nothing else of the file touched.
  static EventList ReadAgain(const BinaryContentFile& file, std::size_t track) {
    // The reader only writes to the file it reads; reading again, it writes nothing (again_).
    MidiFileReader reader(const_cast<BinaryContentFile&>(file), true);
    reader.again_ = true;
    BinaryContentTrack scratch;
    const BinaryContentFile::TrackBytes& where = file.trackBytes_[track];
    reader.ReadTrack(scratch, where.begin, where.end, track + 1);
    FillSampleTimes(scratch.midiEvents, TempoMap::ForTrack(file, track));
    return std::move(scratch.midiEvents);
  }

  void Read() {
    std::size_t begin = 0;
    std::size_t end = size_;
    if (!Unwrap(begin, end)) return;
    if (!ReadHeader(begin, end)) return;
    ReadChunks(end);
    if (!file_.IsValid()) return;
    FinishTiming();
  }

 private:
  void Fail(std::string text) { file_.error_ = std::move(text); }
  std::string At(std::size_t pos) const { return "at byte " + std::to_string(pos); }

  // Finds the SMF inside an RMID wrapper; leaves other inputs as they are.
  bool Unwrap(std::size_t& begin, std::size_t& end) {
    if (size_ < 4) {
      Fail(size_ == 0 ? "not a MIDI file: it is empty" : "not a MIDI file: only " + std::to_string(size_) + " bytes");
      return false;
    }
    if (!IsId(data_, "RIFF")) return true;
    if (size_ < 12 || !IsId(data_ + 8, "RMID")) {
      Fail("not a MIDI file: a RIFF file of type " + (size_ >= 12 ? Quoted(data_ + 8) : "(cut short)"));
      return false;
    }
    std::size_t pos = 12;
    while (pos + 8 <= size_) {
      const std::uint64_t len = ReadLE32(data_ + pos + 4);
      if (IsId(data_ + pos, "data")) {
        begin = pos + 8;
        end = static_cast<std::size_t>(std::min<std::uint64_t>(size_, begin + len));
        if (begin + len > size_) {
          Warn("the RMID data chunk states " + std::to_string(len) + " bytes, the file holds " +
               std::to_string(size_ - begin));
        }
        return true;
      }
      pos += 8 + len + (len & 1);  // RIFF chunks are padded to even sizes
    }
    Fail("not a MIDI file: an RMID file without a data chunk");
    return false;
  }

  bool ReadHeader(std::size_t begin, std::size_t end) {
    // Some files carry a few hundred bytes of another container's header before MThd.
    std::size_t pos = begin;
    const std::size_t searchEnd = std::min(end, begin + 1024);
    while (pos + 4 <= searchEnd && !IsId(data_ + pos, "MThd")) ++pos;
    if (pos + 4 > searchEnd) {
      Fail("not a MIDI file: no 'MThd' header chunk (the file starts with " +
           (end - begin >= 4 ? Quoted(data_ + begin) : std::string("too few bytes")) + ")");
      return false;
    }
    if (pos != begin) Warn("skipped " + std::to_string(pos - begin) + " bytes before the header chunk");
    if (pos + 8 > end) {
      Fail("the header chunk is cut short " + At(pos + 4));
      return false;
    }
    const std::uint32_t len = ReadBE32(data_ + pos + 4);
    if (len < 6) {
      Fail("the header chunk " + At(pos) + " is " + std::to_string(len) + " bytes long, 6 expected");
      return false;
    }
    if (pos + 8 + 6 > end) {
      Fail("the header chunk is cut short " + At(end));
      return false;
    }
    const std::uint8_t* h = data_ + pos + 8;
    BinaryContentHeader& header = file_.MidiHeader;
    const int format = ReadBE16(h);
    if (!header.setMidiFormat(format)) {
      Fail("unknown MIDI format " + std::to_string(format) + " " + At(pos + 8));
      return false;
    }
    header.trackCount = ReadBE16(h + 2);
    const std::uint16_t division = ReadBE16(h + 4);
    if (division & 0x8000) {
      header.TimeFormat = MidiTimeFormat::FamesPerSecond;
      header.framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
      header.deltaTicksPerQuarterNote = division & 0xFF;
      if (header.deltaTicksPerQuarterNote == 0) {
        Fail("the header gives SMPTE timing with 0 ticks per frame " + At(pos + 12));
        return false;
      }
    } else {
      header.TimeFormat = MidiTimeFormat::TicksPerBeat;
      header.deltaTicksPerQuarterNote = division;
      if (division == 0) {
        Fail("the header gives 0 ticks per quarter note " + At(pos + 12));
        return false;
      }
    }
    chunksBegin_ = pos + 8 + std::size_t{len};
    return true;
  }

  void ReadChunks(std::size_t end) {
    const std::size_t announced = static_cast<std::size_t>(file_.MidiHeader.trackCount);
    // A header announcing no track is taken as not knowing: every track chunk found is read.
    const std::size_t wanted = announced > 0 ? announced : std::numeric_limits<std::size_t>::max();
    // Never trust the header for an allocation: a track takes at least 8 bytes of input.
    file_.Tracks.reserve(std::min(announced, (end - std::min(end, chunksBegin_)) / 8 + 1));
    // A note event takes at least three bytes (a delta and two data bytes).
    file_.notes_.reserve((end - std::min(end, chunksBegin_)) / 3 + 1);
    file_.ons_.reserve((end - std::min(end, chunksBegin_)) / 3 + 1);
    std::size_t pos = chunksBegin_;
    while (file_.Tracks.size() < wanted && pos < end) {
      if (pos + 8 > end) break;  // a few trailing bytes
      const std::uint8_t* id = data_ + pos;
      if (!LooksLikeChunkId(id)) {
        // Not a chunk: a wrong length before, or garbage. Look for the next track chunk.
        const std::uint8_t* next = FindTrackId(pos + 1, end);
        if (next == nullptr) {
          Warn("unreadable data " + At(pos) + " where a chunk should start; the rest is ignored");
          break;
        }
        const std::size_t nextPos = static_cast<std::size_t>(next - data_);
        Warn("skipped " + std::to_string(nextPos - pos) + " unreadable bytes " + At(pos));
        pos = nextPos;
        continue;
      }
      const std::uint64_t len = ReadBE32(data_ + pos + 4);
      const std::size_t body = pos + 8;
      if (!IsId(id, "MTrk")) {
        pos = static_cast<std::size_t>(std::min<std::uint64_t>(end, body + len));
        continue;
      }
      const std::size_t index = file_.Tracks.size() + 1;
      std::size_t trackEnd = body + len;
      if (body + len > end) {
        trackEnd = end;
        Warn("track " + std::to_string(index) + " " + At(pos) + " states " + std::to_string(len) +
             " bytes, the file holds " + std::to_string(end - body));
      }
      const std::size_t notesBegin = file_.notes_.size();
      const std::size_t onsBegin = file_.ons_.size();
      BinaryContentTrack& track = file_.Tracks.emplace_back();
      ReadTrack(track, body, trackEnd, index);
      CountNotes(track, {file_.ons_.data() + onsBegin, file_.ons_.size() - onsBegin});
      file_.trackBytes_.push_back({body, trackEnd, notesBegin, file_.notes_.size(), onsBegin, file_.ons_.size()});
      pos = trackEnd;
    }
    if (file_.Tracks.empty()) {
      Fail("the file holds no track chunk (its header announces " + std::to_string(announced) + ")");
      return;
    }
    if (file_.Tracks.size() != announced) {
      Warn("the header announces " + std::to_string(announced) + " tracks, the file holds " +
           std::to_string(file_.Tracks.size()));
    }
  }

  const std::uint8_t* FindTrackId(std::size_t from, std::size_t end) const {
    for (std::size_t p = from; p + 4 <= end; ++p) {
      if (data_[p] == 'M' && IsId(data_ + p, "MTrk")) return data_ + p;
    }
    return nullptr;
  }

  // Reads one variable-length quantity; false when the bytes end inside it. A quantity is at most
  // four bytes; a fifth continuation is taken as the end of the number (malformed but bounded).
  static bool ReadVarLen(const std::uint8_t* data, std::size_t& p, std::size_t end, std::uint32_t& value) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p >= end) return false;
      const std::uint8_t b = data[p++];
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) break;
    }
    value = v;
    return true;
  }

  // Reads the events of one track: kept in track.midiEvents when keep_ (their sample times are set
  // once every tempo change is known), and unless reading again, the note events, names, texts,
  // programs, tempo and time-signature changes and warnings on the way.
  void ReadTrack(BinaryContentTrack& track, std::size_t begin, std::size_t end, std::size_t index) {
    const std::uint32_t trackIndex = static_cast<std::uint32_t>(index - 1);
    // Most events take three bytes or more.
    if (keep_) track.midiEvents.reserve((end - begin) / 3 + 1);
    std::array<std::uint64_t, 2> programSeen{};  // bit sets of 128, melodic and drum
    std::array<std::uint64_t, 2> drumSeen{};
    bool highDataWarned = false;
    bool named = false;
    bool instrumentNamed = false;
    bool sawEnd = false;
    const std::uint8_t* data = data_;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    std::size_t p = begin;
    auto cutShort = [&](std::size_t eventStart) {
      Warn("track " + std::to_string(index) + " is cut short " + At(eventStart));
    };
    auto keep = [&](const BinaryContentEvent& e) {
      if (keep_) track.midiEvents.push_back(e);
    };

    while (p < end) {
      const std::size_t eventStart = p;
      std::uint32_t delta;
      if (!ReadVarLen(data, p, end, delta) || p >= end) {
        cutShort(eventStart);
        break;
      }
      tick += delta;
      // A status byte, or running status: the status of the last channel message.
      std::uint8_t status = data[p];
      if (status & 0x80) {
        ++p;
      } else if (running == 0) {
        Warn("track " + std::to_string(index) + " has a data byte without a status " + At(p) +
             "; the rest of the track is skipped");
        break;
      } else {
        status = running;
      }

      if (status < 0xF0) {
        running = status;
        const std::uint8_t kind = (status >> 4) & 0x07;
        const std::size_t n = (kind == 4 || kind == 5) ? 1 : 2;  // program change, channel pressure
        if (p + n > end) {
          cutShort(eventStart);
          break;
        }
        std::uint8_t d1 = data[p];
        std::uint8_t d2 = n == 2 ? data[p + 1] : 0;
        if ((d1 | d2) & 0x80) {
          if (!highDataWarned) {
            Warn("track " + std::to_string(index) + " has data bytes with the top bit set (first " + At(p) +
                 "); they are read as 7-bit values");
            highDataWarned = true;
          }
          d1 &= 0x7F;
          d2 &= 0x7F;
        }
        p += n;
        const std::uint8_t ch = status & 0x0F;
        // A note-on with velocity 0 is a note-off.
        const MidiChannelEvent k = kChannelKinds[2 * kind + (d2 == 0)];
        if (kind <= 1 && !again_) {
          const bool sounds = k == MidiChannelEvent::Note_On;
          const NoteEvent note{tick, d1, d2, status, sounds, trackIndex};
          file_.notes_.push_back(note);
          if (sounds) file_.ons_.push_back(note);
        }
        keep({0, delta, tick, MidiMetaEvent::None, k, {}, d1, d2, ch, status});
        if (k == MidiChannelEvent::Program_Change && !again_) NewProgram(track, ch, d1, programSeen, drumSeen);
        continue;
      }

      BinaryContentEvent ev;
      ev.deltaTime = delta;
      ev.deltaTimeFromStart = tick;
      ev.status = status;

      if (status == 0xFF) {
        if (p >= end) {
          cutShort(eventStart);
          break;
        }
        const std::uint8_t type = data[p++];
        std::uint32_t len;
        if (!ReadVarLen(data, p, end, len) || len > end - p) {
          cutShort(eventStart);
          break;
        }
        const std::uint8_t* body = data + p;
        p += len;
        const MidiMetaEvent kind = type < 0x80 ? kMetaKinds[type] : MidiMetaEvent::Unknown;
        ev.midiMetaEvent = kind;
        ev.parameter1 = type;
        ev.Parameters = ByteView(body, len);
        keep(ev);
        const std::string_view text(reinterpret_cast<const char*>(body), len);
        switch (kind) {
          case MidiMetaEvent::Sequence_Or_Track_Name:
            if (!named) {
              track.trackName.assign(text);
              named = true;
            }
            break;
          case MidiMetaEvent::Instrument_Name:
            if (!instrumentNamed) {
              track.instrumentName.assign(text);
              instrumentNamed = true;
            }
            break;
          case MidiMetaEvent::Lyric_Text:
            track.lyricText.append(text);
            break;
          case MidiMetaEvent::Marker_Text:
            if (!track.markerText.empty()) track.markerText += '\n';
            track.markerText.append(text);
            break;
          case MidiMetaEvent::Tempo:
            if (len == 3 && !again_) {
              const std::uint32_t tempo = (std::uint32_t{body[0]} << 16) | (std::uint32_t{body[1]} << 8) | body[2];
              if (tempo > 0) {
                file_.tempos_.push_back({tick, tempo, trackIndex});
                // In a format 2 file only the first track's tempo is the song's.
                if (tick == 0 && (file_.MidiHeader.MidiFormat != MidiFormat::MultiSong || trackIndex == 0))
                  file_.MicroSecondsPerQuarterNote = tempo;
              }
            }
            break;
          case MidiMetaEvent::Time_Signature:
            if (len >= 2 && body[0] > 0 && body[1] <= 6 && !again_) {
              file_.timeSignatures_.push_back({tick, body[0], body[1], trackIndex});
            }
            break;
          case MidiMetaEvent::End_of_Track:
            sawEnd = true;
            break;
          default:
            break;
        }
        if (sawEnd) break;  // whatever follows inside the chunk is not part of the track
        continue;
      }

      if (status == 0xF0 || status == 0xF7) {
        std::uint32_t len;
        if (!ReadVarLen(data, p, end, len) || len > end - p) {
          cutShort(eventStart);
          break;
        }
        ev.Parameters = ByteView(data + p, len);
        p += len;
        keep(ev);
        continue;
      }

      // A system common or real-time message: does not belong in a file; skip it by its size.
      const std::size_t n = kSystemDataBytes[status & 0x0F];
      if (p + n > end) {
        cutShort(eventStart);
        break;
      }
      ev.midiChannelEvent = MidiChannelEvent::Unknown;
      ev.parameter1 = n > 0 ? data[p] & 0x7F : 0;
      ev.parameter2 = n > 1 ? data[p + 1] & 0x7F : 0;
      p += n;
      keep(ev);
    }
    // A missing end of track is common and harmless: the track simply ends with its chunk.
    track.totalTime = tick;
  }

  // A program chosen in the track, kept once, in the order programs first appear.
  static void NewProgram(BinaryContentTrack& track, std::uint8_t channel, std::uint8_t program,
                         std::array<std::uint64_t, 2>& programSeen, std::array<std::uint64_t, 2>& drumSeen) {
    const bool drum = channel == kDrumChannel;
    auto& seen = drum ? drumSeen : programSeen;
    std::uint64_t& word = seen[program >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (program & 63);
    if (!(word & bit)) {
      word |= bit;
      (drum ? track.drumPrograms : track.programs).push_back(program);
    }
  }

  // The track's note statistics from its note-ons: how many, and per channel the ticks that start
  // a note and the sum of the highest note starting at each.
  static void CountNotes(BinaryContentTrack& track, std::span<const NoteEvent> ons) {
    std::array<std::uint64_t, 16> last;  // tick of the latest onset per channel
    last.fill(std::numeric_limits<std::uint64_t>::max());
    std::array<std::uint32_t, 16> top{};  // highest note of the latest onset; 0 before the first
    for (const NoteEvent& n : ons) {
      const std::size_t ch = n.channel();
      if (n.tick != last[ch]) {
        track.channelTopPitchSum[ch] += top[ch];
        ++track.channelOnsets[ch];
        last[ch] = n.tick;
        top[ch] = n.note;
      } else {
        top[ch] = std::max<std::uint32_t>(top[ch], n.note);
      }
    }
    for (std::size_t ch = 0; ch < 16; ++ch) track.channelTopPitchSum[ch] += top[ch];
    track.notesPlayed = static_cast<std::uint32_t>(ons.size());
  }

  void Warn(std::string text) {
    if (!again_) file_.AddWarning(std::move(text));
  }

  // Sorts the collected changes, then times every event through its track's tempo map.
  void FinishTiming() {
    auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(file_.tempos_.begin(), file_.tempos_.end(), byTick);
    std::stable_sort(file_.timeSignatures_.begin(), file_.timeSignatures_.end(), byTick);
    if (!keep_) return;
    const bool perTrack = file_.MidiHeader.MidiFormat == MidiFormat::MultiSong;
    const TempoMap shared = TempoMap::ForTrack(file_, 0);
    for (std::size_t i = 0; i < file_.Tracks.size(); ++i)
      FillSampleTimes(file_.Tracks[i].midiEvents, perTrack ? TempoMap::ForTrack(file_, i) : shared);
  }

  static void FillSampleTimes(EventList& events, const TempoMap& map) {
    for (BinaryContentEvent& ev : events)
      ev.sampleTime = map.SamplesAt(ev.deltaTimeFromStart, BinaryContentEvent::kSampleRate);
  }

  BinaryContentFile& file_;
  const std::uint8_t* data_;
  std::size_t size_;
  bool keep_;
  bool again_ = false;  // reading a track of a file read before: learn nothing, warn of nothing
  std::size_t chunksBegin_ = 0;
};

BinaryContentFile::BinaryContentFile(std::span<const std::uint8_t> bytes, EventStorage storage)
    : holdsEvents_(storage == EventStorage::AllTracks) {
  // Too large a file is refused before it is copied.
  if (bytes.size() <= kMaxFileBytes)
    owner_ = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  Read(bytes.size());
}

BinaryContentFile::BinaryContentFile(std::vector<std::uint8_t>&& bytes, EventStorage storage)
    : holdsEvents_(storage == EventStorage::AllTracks) {
  const std::size_t size = bytes.size();
  if (size <= kMaxFileBytes) owner_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  Read(size);
}

BinaryContentFile::BinaryContentFile(Borrowed, std::span<const std::uint8_t> bytes, EventStorage storage)
    : holdsEvents_(storage == EventStorage::AllTracks) {
  if (bytes.size() <= kMaxFileBytes) {
    data_ = bytes.data();
    size_ = bytes.size();
  }
  Read(bytes.size());
}

void BinaryContentFile::Read(std::size_t size) {
  if (size > kMaxFileBytes) {
    error_ = "the file is too large: " + std::to_string(size) + " bytes, a note file may have at most " +
             std::to_string(kMaxFileBytes >> 20) + " MiB";
    owner_.reset();
    data_ = nullptr;
    size_ = 0;
    return;
  }
  if (owner_) {
    data_ = owner_->data();
    size_ = owner_->size();
  }
  MidiFileReader(*this, holdsEvents_).Read();
  if (!IsValid()) {
    Tracks.clear();
    trackBytes_.clear();
    notes_.clear();
    ons_.clear();
    tempos_.clear();
    timeSignatures_.clear();
  }
}

std::span<const std::uint8_t> BinaryContentFile::Bytes() const { return {data_, size_}; }

std::span<const NoteEvent> BinaryContentFile::NoteEvents(std::size_t track) const {
  if (track >= trackBytes_.size()) return {};
  const TrackBytes& t = trackBytes_[track];
  return {notes_.data() + t.notesBegin, t.notesEnd - t.notesBegin};
}

std::span<const NoteEvent> BinaryContentFile::NoteOns(std::size_t track) const {
  if (track >= trackBytes_.size()) return {};
  const TrackBytes& t = trackBytes_[track];
  return {ons_.data() + t.onsBegin, t.onsEnd - t.onsBegin};
}

EventList BinaryContentFile::TrackEvents(std::size_t track) const {
  if (track >= Tracks.size()) return {};
  if (holdsEvents_) return Tracks[track].midiEvents;
  return MidiFileReader::ReadAgain(*this, track);
}

void BinaryContentFile::LoadEvents() {
  if (holdsEvents_) return;
  for (std::size_t i = 0; i < Tracks.size(); ++i) Tracks[i].midiEvents = MidiFileReader::ReadAgain(*this, i);
  holdsEvents_ = true;
}

void BinaryContentFile::AddWarning(std::string text) {
  if (warnings_.size() < kMaxWarnings) {
    warnings_.push_back(std::move(text));
    return;
  }
  ++droppedWarnings_;
  const std::string more = "and " + std::to_string(droppedWarnings_) + " more problems";
  if (droppedWarnings_ == 1) {
    warnings_.push_back(more);
  } else {
    warnings_.back() = more;
  }
}

void BinaryContentFile::CombineTracks() {
  LoadEvents();
  BinaryContentTrack combined;
  std::array<std::uint64_t, 2> programSeen{};
  std::array<std::uint64_t, 2> drumSeen{};
  auto addPrograms = [](const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to,
                        std::array<std::uint64_t, 2>& seen) {
    for (std::uint8_t p : from) {
      const std::uint64_t bit = std::uint64_t{1} << (p & 63);
      if (!(seen[p >> 6] & bit)) {
        seen[p >> 6] |= bit;
        to.push_back(p);
      }
    }
  };
  std::vector<std::size_t> ends;
  for (const BinaryContentTrack& t : Tracks) {
    combined.notesPlayed += t.notesPlayed;
    for (int ch = 0; ch < 16; ++ch) {
      combined.channelOnsets[ch] += t.channelOnsets[ch];
      combined.channelTopPitchSum[ch] += t.channelTopPitchSum[ch];
    }
    if (combined.instrumentName.empty()) combined.instrumentName = t.instrumentName;
    combined.totalTime = std::max(combined.totalTime, t.totalTime);
    addPrograms(t.programs, combined.programs, programSeen);
    addPrograms(t.drumPrograms, combined.drumPrograms, drumSeen);
    if (combined.trackName.empty()) combined.trackName = t.trackName;
    combined.lyricText += t.lyricText;
    if (!t.markerText.empty()) {
      if (!combined.markerText.empty()) combined.markerText += '\n';
      combined.markerText += t.markerText;
    }
    combined.midiEvents.insert(combined.midiEvents.end(), t.midiEvents.begin(), t.midiEvents.end());
    ends.push_back(combined.midiEvents.size());
  }
  // Each track is in time order already: merged by tick, ties in track order.
  MergeRuns(combined.midiEvents, std::move(ends), [](const BinaryContentEvent& a, const BinaryContentEvent& b) {
    return a.deltaTimeFromStart < b.deltaTimeFromStart;
  });
  std::uint64_t previous = 0;
  for (BinaryContentEvent& ev : combined.midiEvents) {
    ev.deltaTime = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(ev.deltaTimeFromStart - previous, std::numeric_limits<std::uint32_t>::max()));
    previous = ev.deltaTimeFromStart;
  }
  CombinedTrack = std::move(combined);
  combined_ = true;
}

std::vector<BinaryContentEvent> BinaryContentFile::getAllMidiEventsofType(MidiChannelEvent eventChannelType,
                                                                          MidiMetaEvent eventMetaType,
                                                                          bool isRequireOriginal) {
  std::vector<BinaryContentEvent> found;
  auto collect = [&](const BinaryContentTrack& t) {
    for (const BinaryContentEvent& ev : t.midiEvents) {
      if (ev.midiChannelEvent == eventChannelType && ev.midiMetaEvent == eventMetaType) found.push_back(ev);
    }
  };
  if (isRequireOriginal) {
    LoadEvents();
    for (const BinaryContentTrack& t : Tracks) collect(t);
  } else {
    if (!combined_) CombineTracks();
    collect(CombinedTrack);
  }
  return found;
}
