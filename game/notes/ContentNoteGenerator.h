#pragma once
// Turns a note file into the notes of one difficulty tab.
//
// Which notes make a tab
// ----------------------
// An obstacle stands on every note, so a tab is a list of moments the player can feel in the music:
// the onsets of one line the ear follows, thinned by how strongly each onset sits in the metre.
//
// 1. The line. Notes are grouped into voices: one voice per (track, channel) pair, so that a format
//    0 file with every instrument in one track still splits into instruments. Channel index 9 is the
//    drum kit. The lead voice is chosen among the melodic voices:
//    - when some track's name or instrument name says "melody", "melodie", "lead", "vocal", "voice",
//      "solo", "tune" or "theme" (any letter case), only those tracks' voices are considered;
//    - an onset is a tick at which the voice starts at least one note (a chord is one onset);
//    - voices with fewer than a quarter of the onsets of the busiest voice are dropped (pads,
//      sustained strings, the odd fill), and of the rest the one with the highest mean pitch wins
//      (the tune usually sits above its accompaniment); ties go to more onsets, then to the earlier
//      track and channel.
//    A file with only drum notes takes its busiest drum voice instead.
// 2. The metre level of each onset of that voice, from the quarter note (ticks per quarter note;
//    for SMPTE timing, the ticks that last one quarter at the starting tempo) and the bars of the
//    time signatures (4/4 until the first one). An onset within a 64th note of a grid line is on it:
//      0 on a bar line, 1 on a quarter-note beat, 2 on an eighth, 3 on a sixteenth, 4 elsewhere.
// 3. Tab t holds the onsets of level <= t: SupperEasy the downbeats, Easy the beats (what the game
//    asks for), Medium adds eighths, Hard sixteenths, Expert every onset. Harder tabs hold every note
//    of the easier ones.
//    Played lines. A line with fewer than 90% of its onsets on the sixteenth grid was played, not
//    quantised: its notes land near a grid line only by chance. When the asked tab then keeps
//    fewer than half the notes the line's strongest onsets would give it at the tab's density, it
//    takes those instead: at each level from the bar down, every grid line takes the strongest
//    onset (most velocity, a chord counting each note) within half a grid step of it, unless an
//    easier level already put a note there. So a played Easy holds about one note per beat where
//    the line plays, and harder tabs still hold the easier ones' notes. Quantised files keep the
//    rule above unchanged.
//    Before the lead. When other voices play before the lead's first onset (an intro), their
//    onsets up to it, drums included and every voice merged into one line (a tick at which any of
//    them starts a note is one onset), are placed by the same rules as the lead (2, 3 and the played
//    lines) and come first in the list; from the lead's first onset on, the lead's notes alone.
//    Format 2 files (each track a song of its own) have no intro.
// 4. Fallback: when the asked tab comes out empty, the next harder one is taken, up to Expert, which
//    holds every onset of the voice. So every file with at least one note-on yields notes for every
//    tab; a file with no note at all is reported through the error callback.
//
// Authored charts. A track named "chart" (any letter case, surrounding spaces ignored) is a hand-made
// chart and replaces the rule above: each of its notes marks one moment, GetNoteTab(note number)
// names the easiest tab that moment belongs to, and tab t holds the marks of tabs <= t (same
// fallback to harder tabs). Marks are grouped by octave, middle C (60) starting Medium:
//   below 48: SupperEasy · 48-59: Easy · 60-71: Medium · 72-83: Hard · 84 and above: Expert.
//
// Each note: timeAppear = seconds of the onset through the exact tempo map; nodeID = its highest
// note number; duration = seconds until that note is released (or its track ends); numberNoteID =
// notes starting at that tick; type Multi for a chord, Slash for a single note held at least two
// quarter notes, else Single (isSlash mirrors Slash; Shake is not produced); stringIndex = lane 0..3
// by pitch within the voice's range; noteOrder = index in the list. bpm = 60e6 / the tempo in force
// at the first note of the list.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/notes/NoteData.h"

class BinaryContentFile;

class ContentNoteGenerator {
 public:
  using ProgressCallback = std::function<void(float progress, const NoteList& notes)>;
  using CompleteCallback = std::function<void(std::shared_ptr<NoteList> notes, float bpm)>;
  using MessageCallback = std::function<void(const std::string& message)>;

  // Reads `source` and calls OnProgress(1, notes) and OnComplete(notes, bpm), or OnError(message),
  // before returning. OnWarning receives each problem of a file that could still be read.
  // Any callback may be empty.
  static void GetNotes(std::span<const std::uint8_t> source, NoteTab tab, const ProgressCallback& OnProgress,
                       const CompleteCallback& OnComplete, const MessageCallback& OnError,
                       const MessageCallback& OnWarning = {});

  // The easiest tab a chart mark with this note number belongs to (see above).
  static NoteTab GetNoteTab(std::uint8_t note);

  struct Result {
    std::shared_ptr<NoteList> notes;  // null when error is set
    float bpm = 120.0f;
    std::string error;
  };
  // The same on a file already read (its warnings stay on the file).
  static Result Generate(const BinaryContentFile& file, NoteTab tab);
};
