#pragma once
// A Standard MIDI File read from its bytes: header, tracks and events, plus the tempo and
// time-signature changes collected on the way so that timing needs no second look at every event.
//
// The reader takes files as they come: formats 0, 1 and 2; running status, also across meta and
// sysex events; sysex F0 and F7 escapes; any meta event (unknown types and odd lengths are skipped by
// their length); chunks other than MThd/MTrk; a RIFF (RMID) wrapper; SMPTE timing. Damage inside a
// track (a track cut short by the end of the file, a missing end of track, data bytes with the top
// bit set) costs only the damaged part and is reported in Warnings(); a file it cannot read at all
// is not IsValid() and says why in Error(). No input makes it read out of bounds, and what it holds
// is bounded by a small multiple of the input's size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/notes/BinaryContentEvent.h"
#include "game/notes/BinaryContentHeader.h"
#include "game/notes/BinaryContentTrack.h"

// A tempo meta event (3 data bytes, not 0) in force from `tick` of track `track`.
struct TempoChange {
  std::uint64_t tick = 0;
  std::uint32_t microsecondsPerQuarter = 500000;
  std::uint32_t track = 0;
};

// A time-signature meta event: numerator / 2^denominatorPower.
struct TimeSignatureChange {
  std::uint64_t tick = 0;
  std::uint8_t numerator = 4;
  std::uint8_t denominatorPower = 2;
  std::uint32_t track = 0;
};

class BinaryContentFile {
 public:
  // Larger inputs are refused: no note file comes close.
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
  static constexpr std::uint32_t kDefaultTempo = 500000;  // 120 bpm until the first tempo event

  // What a read keeps of the events. AllTracks fills every track's midiEvents. OnRequest learns all
  // the rest exactly as AllTracks does (header, track statistics, names and texts, tempo and
  // time-signature changes, warnings, errors) but leaves midiEvents empty: the note generator reads
  // the events of the one track it plays with TrackEvents() and never pays for the others.
  enum class EventStorage { AllTracks, OnRequest };

  // Reads the file; the bytes are copied, so `bytes` may go away afterwards.
  explicit BinaryContentFile(std::span<const std::uint8_t> bytes, EventStorage storage = EventStorage::AllTracks);
  // The same, keeping `bytes` instead of a copy (a file just read from disk).
  explicit BinaryContentFile(std::vector<std::uint8_t>&& bytes, EventStorage storage = EventStorage::AllTracks);
  // The same, neither copying nor keeping `bytes`: they must outlive the file and every copy of it
  // (a file read and dropped within one call, as the note generator does).
  struct Borrowed {};
  BinaryContentFile(Borrowed, std::span<const std::uint8_t> bytes, EventStorage storage = EventStorage::AllTracks);

  // Whether Tracks[i].midiEvents hold the events (false after an OnRequest read, until LoadEvents()).
  bool HoldsEvents() const { return holdsEvents_; }
  // The events of track `track`, the same as a full read gives (empty for a track that does not
  // exist). Read again from the bytes when the file does not hold them.
  EventList TrackEvents(std::size_t track) const;
  // Fills every track's midiEvents after an OnRequest read; does nothing when they are held.
  void LoadEvents();
  // The note-ons and note-offs of track `track` in file order, compact, from either kind of read
  // (empty for a track that does not exist). What timing notes needs, without the events.
  std::span<const NoteEvent> NoteEvents(std::size_t track) const;
  // Only the sounding note-ons of track `track` (velocity above 0), in file order.
  std::span<const NoteEvent> NoteOns(std::size_t track) const;

  bool IsValid() const { return error_.empty(); }
  // Why the file could not be read ("not a MIDI file: ...", "the header chunk is cut short ...").
  const std::string& Error() const { return error_; }
  // What was damaged and skipped, in reading order (at most kMaxWarnings lines, then a count).
  const std::vector<std::string>& Warnings() const { return warnings_; }
  static constexpr std::size_t kMaxWarnings = 16;

  BinaryContentHeader MidiHeader;
  std::vector<BinaryContentTrack> Tracks;
  // Every event of every track in time order, once CombineTracks() ran.
  BinaryContentTrack CombinedTrack;
  // The tempo at the start of the song (µs per quarter note). Timing made from this file afterwards
  // (tempo maps, generated notes) uses it until the first tempo event; sampleTime values already
  // read are left as they are.
  std::uint32_t MicroSecondsPerQuarterNote = kDefaultTempo;

  // Merges all tracks into CombinedTrack (loading the events first when needed): ordered by tick, ties kept in track
  // order, deltaTime counted from the previous event of the merged track. Totals, programs and texts are merged too.
  void CombineTracks();

  // Events whose kinds are exactly (eventChannelType, eventMetaType), e.g. (Note_On, None) or
  // (None, Tempo): from the original tracks, track after track, when isRequireOriginal; else from
  // the combined track (combined first if needed), in time order. Loads the events when needed.
  std::vector<BinaryContentEvent> getAllMidiEventsofType(MidiChannelEvent eventChannelType, MidiMetaEvent eventMetaType,
                                                         bool isRequireOriginal);

  // All valid tempo and time-signature changes, ordered by tick (ties in track order).
  const std::vector<TempoChange>& TempoChanges() const { return tempos_; }
  const std::vector<TimeSignatureChange>& TimeSignatures() const { return timeSignatures_; }

  // The song file's bytes (the RMID wrapper included), which event Parameters point into.
  std::span<const std::uint8_t> Bytes() const;

 private:
  friend class MidiFileReader;
  void AddWarning(std::string text);
  void Read(std::size_t size);

  // The song's bytes, and what keeps them alive (nothing when borrowed).
  std::shared_ptr<const std::vector<std::uint8_t>> owner_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::string error_;
  std::vector<std::string> warnings_;
  std::size_t droppedWarnings_ = 0;
  std::vector<TempoChange> tempos_;
  std::vector<TimeSignatureChange> timeSignatures_;
  // Where each track's events lie in the bytes, to read them again on request, its note events in
  // notes_ and its note-ons in ons_.
  struct TrackBytes {
    std::size_t begin;
    std::size_t end;
    std::size_t notesBegin;
    std::size_t notesEnd;
    std::size_t onsBegin;
    std::size_t onsEnd;
  };
  std::vector<TrackBytes> trackBytes_;
  std::vector<NoteEvent> notes_;
  std::vector<NoteEvent> ons_;
  bool combined_ = false;
  bool holdsEvents_ = true;
};
