#pragma once
// One track chunk of a note file, with what the reader learnt about it on the way.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/notes/BinaryContentEvent.h"

using EventList = std::vector<BinaryContentEvent>;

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
  // Per channel: how many ticks start a note (a chord counts once), and the sum over those ticks
  // of the highest note starting there (the combined track sums the tracks').
  std::array<std::uint32_t, 16> channelOnsets{};
  std::array<std::uint64_t, 16> channelTopPitchSum{};
  // The first track-name and instrument-name events; every lyric event joined as written; marker
  // texts one per line.
  std::string trackName;
  std::string instrumentName;
  std::string lyricText;
  std::string markerText;
};
