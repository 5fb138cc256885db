#pragma once
// From onset strength to the notes of a level, as the values arrive (memory stays the same
// whatever the length of the song):
//   onsets   peaks of the strength that stand above its local mean (adaptive threshold) and are
//            the largest within 30 ms either side;
//   tempo    re-estimated every second from the autocorrelation of the 8 s of strength around that
//            moment, weighted towards moderate tempos and towards the tempo just before, so the
//            beat follows a song that speeds up or slows down;
//   beats    dynamic programming over the strength: each beat follows the best earlier beat about
//            one period before it, a period off the local tempo costing more the further off;
//            beats are settled once every later path runs through them (several seconds behind);
//   notes    each beat with an onset within 50 ms gives one note, timed at that onset.
#include <cstddef>
#include <deque>
#include <vector>

#include "game/notes/NoteData.h"

namespace audionotes {

struct TempoSection {
  float start = 0;  // seconds
  float bpm = 0;
};

class BeatNotes {
 public:
  // frameSeconds: the step between strength values.
  explicit BeatNotes(double frameSeconds, bool keepOnsets = false);

  void Push(float strength);
  void Finish();

  // Filled as beats are settled; complete after Finish.
  NoteList notes;
  std::vector<float> beats;         // seconds
  std::vector<float> onsets;        // seconds, only when asked to keep them
  std::vector<TempoSection> tempo;  // a new section when the tempo moves by more than 4 %
  // The tempo that holds most of the song (beats a minute), 0 with no beats.
  float MainBpm() const;

 private:
  void PickPeak(std::size_t frame);
  void EstimateTempo(std::size_t centre);
  void Step(std::size_t frame);
  void Settle(std::size_t upTo, bool all);
  void Gate(double beatSeconds);
  float At(std::size_t frame) const { return odf_[frame - odfBase_]; }
  std::size_t Available() const { return odfBase_ + odf_.size(); }

  double frameSeconds_;
  bool keepOnsets_;
  bool finished_ = false;
  std::deque<float> odf_;
  std::size_t odfBase_ = 0;
  std::size_t nextPeak_ = 0;
  std::size_t nextStep_ = 0;
  std::size_t lastOnsetFrame_ = 0;
  bool anyOnset_ = false;
  struct Onset {
    double seconds;
    float strength;
  };
  std::deque<Onset> recentOnsets_;  // not yet past every beat that could take them
  std::deque<float> gated_;         // strengths of the last beats' onsets
  double period_ = 50;              // frames
  bool havePeriod_ = false;
  double scale_ = 1;  // strength's spread in the tempo window
  std::deque<double> score_;
  std::deque<long> back_;
  std::size_t stateBase_ = 0;
  long lastBeat_ = -1;  // frame of the last settled beat
  double lastNoteSeconds_ = -1;
  std::vector<double> intervals_;  // beat intervals in seconds, for MainBpm (one per beat)
};

}  // namespace audionotes
