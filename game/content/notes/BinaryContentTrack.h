#pragma once
// One track chunk of a note file, with what the reader learnt about it on the way.
#include <cstdint>
#include <string>
#include <vector>

#include "game/content/notes/BinaryContentEvent.h"
#include "game/content/notes/EventAllocator.h"

using EventList = std::vector<BinaryContentEvent, EventAllocator<BinaryContentEvent>>;

struct BinaryContentTrack {
  // Note-ons with a velocity above 0.
  std::uint32_t notesPlayed = 0;
  // Ticks from the start to the track's last event (its end of track when it has one).
  std::uint64_t totalTime = 0;
  // Program numbers chosen on melodic channels and on the drum channel (channel index 9), each
  // once, in the order they first appear.
  std::vector<std::uint8_t> programs;
  std::vector<std::uint8_t> drumPrograms;
  EventList midiEvents;
  // The first track-name event; every lyric event joined as written; marker texts one per line.
  std::string trackName;
  std::string lyricText;
  std::string markerText;
};
