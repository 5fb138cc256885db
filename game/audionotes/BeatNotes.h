#pragma once
// From onset strength to the notes of a level, as the values arrive (memory grows with the song
// only by a few numbers a beat):
//   onsets   peaks of the strength that stand above its local mean (adaptive threshold) and are
//            the largest within 30 ms either side;
//   tempo    re-estimated every second from the autocorrelation of the 8 s of strength around that
//            moment, weighted towards moderate tempos and towards the tempo just before, so the
//            beat follows a song that speeds up or slows down; where a figure of three eighths
//            repeats as strongly as the two eighths inside it and the eighth stands out, the
//            beat is the two eighths;
//   beats    dynamic programming over the strength: each beat follows the best earlier beat about
//            one period before it, a period off the local tempo costing more the further off;
//            beats are settled once every later path runs through them (several seconds behind);
//   notes    a beat with an onset within 50 ms (not much weaker than the recent beats') may give a
//            note timed at that onset. How likely the tune plays a note there comes from how far
//            the onset's strength, and above all its pitched strength, stand above the recent
//            beats'. At the end of the song the notes are chosen by dynamic programming: at least
//            0.8 s apart, as the run thins them, so that the run keeps every one; those likely to
//            survive the thinning of the notes the tune really plays (a note stays when none is
//            kept in the 0.8 s after it, so a rest of the tune decides which beats stay before
//            it) are taken, and a long stretch with none costs more the longer it is.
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

  // strength: onset strength of the frame; pitched: its pitched part (a new note, not a drum).
  void Push(float strength, float pitched = 0);
  void Finish();

  // beats: filled as they are settled; notes: after Finish.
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
  void Choose();
  float At(std::size_t frame) const { return odf_[frame - odfBase_]; }
  std::size_t Available() const { return odfBase_ + odf_.size(); }

  double frameSeconds_;
  bool keepOnsets_;
  bool finished_ = false;
  std::deque<float> odf_;
  std::deque<float> pitched_;  // beside odf_, frame for frame
  std::size_t odfBase_ = 0;
  std::size_t nextPeak_ = 0;
  std::size_t nextStep_ = 0;
  std::size_t lastOnsetFrame_ = 0;
  bool anyOnset_ = false;
  struct Onset {
    double seconds;
    float strength;
    float pitched;  // the largest pitched strength within 30 ms
  };
  std::deque<Onset> recentOnsets_;  // not yet past every beat that could take them
  std::deque<float> gated_;         // strengths of the last beats' onsets
  std::deque<float> gatedPitched_;  // and their pitched strengths
  double period_ = 50;              // frames
  bool havePeriod_ = false;
  double scale_ = 1;  // strength's spread in the tempo window
  std::deque<double> score_;
  std::deque<long> back_;
  std::size_t stateBase_ = 0;
  long lastBeat_ = -1;  // frame of the last settled beat
  double lastOnsetTaken_ = -1;
  struct Candidate {
    double beat;       // seconds
    double onset;      // seconds of its onset, -1 for a beat without one
    float likely = 0;  // how likely the tune plays a note on it
    float period = 0;  // seconds of a beat there
  };
  std::vector<Candidate> candidates_;  // every beat, in order
  std::vector<double> intervals_;      // beat intervals in seconds, for MainBpm (one per beat)
};

}  // namespace audionotes
