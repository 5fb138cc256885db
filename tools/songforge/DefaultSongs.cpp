/*
 * Holds the ten built-in song plans as data for the composer. Each plan is filled in its own block
 * from a fresh SongPlan, so a field that a block does not set keeps its default and nothing
 * carries over from the song before. The list is built on first use and then shared read-only. Its
 * order is the catalog order, so moving a block moves the song.
 */
#include "tools/songforge/DefaultSongs.h"

namespace songforge {
namespace {

using K = SectionKind;

// Stores the chord texts by section kind, so the parameters must stay in the same order as the
// SectionKind values. A null pointer marks a kind with no text of its own and is stored as an
// empty string, because a string cannot be assigned from null.
void Progressions(SongPlan& p, const char* intro, const char* verse, const char* pre, const char* chorus,
                  const char* bridge, const char* breakdown, const char* outro) {
  const char* texts[kSectionKinds] = {intro, verse, pre, chorus, bridge, breakdown, outro};
  for (int i = 0; i < kSectionKinds; ++i) p.progressions[i] = texts[i] ? texts[i] : "";
}

std::vector<SongPlan> Build() {
  std::vector<SongPlan> songs;

  {  // Night-drive synth pop in A minor; the arpeggio runs from the first bar.
    // Tonics are semitones above C, so 9 is A. The seed goes to the melody, bass, chord and drum
    // writers alike; changing it can alter all of those parts at once.
    SongPlan p;
    p.name = "NeonDrift";
    p.seed = 0x4E656F6E01;
    p.key = {9, Mode::Aeolian};
    p.bpm = 124;
    // Instruments are General MIDI programs counted from 0, so 56 is a trumpet. The names must
    // stay in the order the struct declares its fields, or the initializer does not compile.
    p.band = {.lead = 80, .bass = 38, .comp = 89, .arp = 81, .drumKit = 24, .leadCenter = 72};
    // Sent as MIDI channel volume (controller 7), so values must stay within 0 to 127.
    p.mix = {.lead = 59, .bass = 85, .comp = 74, .arp = 57, .drums = 102};
    p.groove = Groove::FourOnFloor;
    p.bass = BassStyle::Octaves;
    p.comp = CompStyle::Pad;
    p.arp = ArpStyle::Sixteenths;
    // Zero lets the arpeggio play in the energy-0 intro and breakdown as well. The outro is still
    // without it, since the arpeggio skips that kind whatever its energy.
    p.arpMinEnergy = 0;
    p.melodyDensity = 0.55;
    Progressions(p, nullptr, "1 6 3 7", "4 6 7 7", "6 7 3 1", "4 1 6 5", "6 7 3 1", nullptr);
    // Each entry is kind, bars, energy and an optional transposition in semitones. Energy also
    // picks the playing pattern in some comping styles, so it changes more than loudness.
    p.form = {{K::Intro, 8, 0},     {K::Verse, 16, 1},    {K::PreChorus, 4, 2}, {K::Chorus, 8, 3},
              {K::Verse, 8, 1},     {K::PreChorus, 4, 2}, {K::Chorus, 8, 3},    {K::Bridge, 8, 2},
              {K::Breakdown, 4, 0}, {K::Chorus, 8, 3},    {K::Chorus, 8, 3},    {K::Outro, 4, 1}};
    songs.push_back(p);
  }
  {  // Sunny pop-rock in D major; the last chorus lifts a whole tone.
    SongPlan p;
    p.name = "SunlitAvenue";
    p.seed = 0x53756E6C02;
    p.key = {2, Mode::Ionian};
    p.bpm = 104;
    p.band = {.lead = 73, .bass = 33, .comp = 4, .arp = -1, .drumKit = 0, .leadCenter = 77};
    p.mix = {.lead = 94, .bass = 97, .comp = 70, .arp = 62, .drums = 120};
    p.groove = Groove::Rock;
    p.bass = BassStyle::Pulse;
    p.comp = CompStyle::Stabs;
    p.melodyDensity = 0.5;
    Progressions(p, nullptr, "1 5 6 4", "2 4 5s:2 5:2 5", "4 1 5 6", "6 4 1 5", nullptr, "4 1 5 1");
    // The trailing 2 raises the last chorus from D to E. The outro needs it too, or the song would
    // fall back to D for its last four bars.
    p.form = {{K::Intro, 4, 1},     {K::Verse, 8, 1},  {K::PreChorus, 4, 2}, {K::Chorus, 8, 3},    {K::Verse, 8, 1},
              {K::PreChorus, 4, 2}, {K::Chorus, 8, 3}, {K::Bridge, 8, 2},    {K::Chorus, 8, 3, 2}, {K::Outro, 4, 1, 2}};
    songs.push_back(p);
  }
  {  // Driving guitar rock in E dorian over a broken beat.
    SongPlan p;
    p.name = "MidnightCircuit";
    p.seed = 0x4D69646E03;
    p.key = {4, Mode::Dorian};
    p.bpm = 140;
    p.band = {.lead = 29, .bass = 34, .comp = 30, .arp = -1, .drumKit = 16, .leadCenter = 67};
    p.mix = {.lead = 120, .bass = 109, .comp = 73, .arp = 62, .drums = 89};
    p.groove = Groove::Breakbeat;
    p.bass = BassStyle::Pulse;
    // With power chords the energies in the form choose the rhythm: verses at 1 strike quarters,
    // pre-choruses and the bridge at 2 play short eighths, choruses at 3 play full eighths, and
    // the breakdown holds its chords.
    p.comp = CompStyle::PowerChords;
    p.melodyDensity = 0.4;
    Progressions(p, "1 4 1 4", "1 4 1 4", "3 7 4 4", "1 7 3 4", "5 3 7 4", "1 1 7 7", nullptr);
    p.form = {{K::Intro, 4, 2},  {K::Verse, 16, 1}, {K::PreChorus, 8, 2}, {K::Chorus, 8, 3},  {K::Verse, 8, 1},
              {K::Chorus, 8, 3}, {K::Bridge, 8, 2}, {K::Breakdown, 4, 0}, {K::Chorus, 16, 3}, {K::Outro, 4, 2}};
    songs.push_back(p);
  }
  {  // A slow piano ballad in F major that slows down into its last chord.
    SongPlan p;
    p.name = "HarborLights";
    p.seed = 0x48617262404;
    p.key = {5, Mode::Ionian};
    p.bpm = 84;
    // Bar, target tempo, ramp length in bars. The form adds up to 60 bars, so a ramp from bar 57
    // covers the last three; if the form changes length, this number must move with it.
    p.tempoChanges = {{57, 68, 3}};
    p.band = {.lead = 71, .bass = 32, .comp = 0, .arp = -1, .drumKit = 0, .leadCenter = 70};
    p.mix = {.lead = 85, .bass = 94, .comp = 120, .arp = 62, .drums = 97};
    p.groove = Groove::Ballad;
    p.bass = BassStyle::RootFifth;
    // Broken chords keep moving even in the energy-0 intro and outro, where other styles would
    // hold; just the final bar is held.
    p.comp = CompStyle::Broken;
    p.melodyDensity = 0.6;
    Progressions(p, "1 3 4 1", "1 3 4 1", "2 5 4 5", "6 4 1 5", "4 1 2 5", nullptr, "4 5 1 1");
    p.form = {{K::Intro, 4, 0},     {K::Verse, 8, 1},  {K::PreChorus, 4, 2}, {K::Chorus, 8, 3}, {K::Verse, 8, 1},
              {K::PreChorus, 4, 2}, {K::Chorus, 8, 3}, {K::Bridge, 4, 2},    {K::Chorus, 8, 3}, {K::Outro, 4, 0}};
    songs.push_back(p);
  }
  {  // Saxophone and organ in G mixolydian; the bridge drops to a slower tempo and the end slows down.
    SongPlan p;
    p.name = "ClockworkHeart";
    p.seed = 0x436C6F6305;
    p.key = {7, Mode::Mixolydian};
    p.bpm = 112;
    // Tied to the form by bar number: 44 bars come before the bridge, which lasts 8, so the tempo
    // drops at 44 and returns at 52. The outro starts at bar 60, and its 4-bar ramp takes 16 steps
    // of 1.75 bpm from 112 down to 84.
    p.tempoChanges = {{44, 88}, {52, 112}, {60, 84, 4}};
    p.band = {.lead = 65, .bass = 33, .comp = 16, .arp = -1, .drumKit = 0, .leadCenter = 70};
    p.mix = {.lead = 102, .bass = 100, .comp = 84, .arp = 62, .drums = 120};
    p.groove = Groove::Rock;
    p.bass = BassStyle::Walking;
    p.comp = CompStyle::Stabs;
    p.melodyDensity = 0.5;
    Progressions(p, "1 7 4 1", "1 7 4 1", "5 4 7 7", "4 1 7 1", "6 2 4 5", nullptr, "4 7 1 1");
    p.form = {{K::Intro, 4, 1},     {K::Verse, 8, 1},  {K::PreChorus, 4, 2}, {K::Chorus, 8, 3}, {K::Verse, 8, 1},
              {K::PreChorus, 4, 2}, {K::Chorus, 8, 3}, {K::Bridge, 8, 2},    {K::Chorus, 8, 3}, {K::Outro, 4, 1}};
    songs.push_back(p);
  }
  {  // A swung hip-hop groove in C dorian with vibraphone and seventh chords.
    SongPlan p;
    p.name = "CopperSky";
    p.seed = 0x436F707006;
    p.key = {0, Mode::Dorian};
    p.bpm = 96;
    // Shifts note times through the arrangement's Swing, which the chord part applies to both ends
    // of a note, so lengths change along with onsets.
    p.swing = 0.25;
    p.band = {.lead = 11, .bass = 32, .comp = 4, .arp = -1, .drumKit = 8, .leadCenter = 72};
    p.mix = {.lead = 120, .bass = 67, .comp = 52, .arp = 62, .drums = 74};
    p.groove = Groove::BoomBap;
    p.bass = BassStyle::Syncopated;
    // A pad plays one held voicing per chord. When the number of tones differs between two chords,
    // the voicing search still compares them by reusing the last note of the shorter one.
    p.comp = CompStyle::Pad;
    p.melodyDensity = 0.5;
    Progressions(p, "17 47", "17 47", "27 57 47 47", "37 47 57 17", "77 37 27 57", nullptr, "37 47 17 17");
    p.form = {{K::Intro, 4, 0},  {K::Verse, 16, 1}, {K::Chorus, 8, 3}, {K::Verse, 16, 1},
              {K::Chorus, 8, 3}, {K::Bridge, 8, 2}, {K::Chorus, 8, 3}, {K::Outro, 4, 1}};
    songs.push_back(p);
  }
  {  // Bright trance in B-flat lydian with a celesta arpeggio.
    SongPlan p;
    p.name = "GlassHorizon";
    p.seed = 0x476C617307;
    p.key = {10, Mode::Lydian};
    p.bpm = 132;
    p.band = {.lead = 81, .bass = 39, .comp = 88, .arp = 8, .drumKit = 24, .leadCenter = 74};
    p.mix = {.lead = 55, .bass = 67, .comp = 53, .arp = 93, .drums = 101};
    p.groove = Groove::FourOnFloor;
    p.bass = BassStyle::Pulse;
    p.comp = CompStyle::Pad;
    p.arp = ArpStyle::Sixteenths;
    // Keeps the arpeggio out of the energy-0 intro and breakdown, so it first enters with the
    // verse; lowering this to 0 would bring it into both.
    p.arpMinEnergy = 1;
    p.melodyDensity = 0.45;
    Progressions(p, "1 2 1 2", "1 2 1 2", "6 7 2 2", "6 5 1 2", "3 7 6 2", "6 5 1 2", nullptr);
    p.form = {{K::Intro, 8, 0},     {K::Verse, 8, 1},  {K::PreChorus, 4, 2}, {K::Chorus, 8, 3},
              {K::Breakdown, 8, 0}, {K::Verse, 8, 1},  {K::PreChorus, 4, 2}, {K::Chorus, 8, 3},
              {K::Bridge, 8, 2},    {K::Chorus, 8, 3}, {K::Chorus, 8, 3},    {K::Outro, 8, 1}};
    songs.push_back(p);
  }
  {  // Fast, short punk rock in D minor.
    SongPlan p;
    p.name = "EmberRun";
    p.seed = 0x456D626508;
    p.key = {2, Mode::Aeolian};
    p.bpm = 150;
    p.band = {.lead = 30, .bass = 34, .comp = 29, .arp = -1, .drumKit = 16, .leadCenter = 67};
    p.mix = {.lead = 104, .bass = 104, .comp = 79, .arp = 62, .drums = 87};
    p.groove = Groove::Punk;
    p.bass = BassStyle::Pulse;
    p.comp = CompStyle::PowerChords;
    p.melodyDensity = 0.35;
    Progressions(p, "1 7 6 7", "1 7 6 7", "4 5 6 7", "3 7 1 6", "4 1 6 5", nullptr, "3 7 1 1");
    // Starting at energy 2 gives the intro eighth-note power chords from the first bar, and the
    // verse at 1 then drops to quarters. The last bar of the outro is held whatever its energy.
    p.form = {{K::Intro, 4, 2},  {K::Verse, 8, 1},  {K::Chorus, 8, 3}, {K::Verse, 8, 1},  {K::PreChorus, 4, 2},
              {K::Chorus, 8, 3}, {K::Bridge, 8, 2}, {K::Chorus, 8, 3}, {K::Chorus, 8, 3}, {K::Outro, 4, 2}};
    songs.push_back(p);
  }
  {  // A waltz in E-flat major: accordion, nylon guitar, brushes.
    SongPlan p;
    p.name = "TidalEcho";
    p.seed = 0x5469646109;
    p.key = {3, Mode::Ionian};
    // Has to agree with the waltz styles below: the waltz comping counts beats in threes from the
    // start of each chord, and the tempo map and section positions use this bar length.
    p.beatsPerBar = 3;
    p.bpm = 90;
    p.band = {.lead = 21, .bass = 32, .comp = 24, .arp = -1, .drumKit = 40, .leadCenter = 72};
    p.mix = {.lead = 120, .bass = 95, .comp = 89, .arp = 62, .drums = 87};
    p.groove = Groove::Waltz;
    p.bass = BassStyle::WaltzRoot;
    p.comp = CompStyle::WaltzChords;
    p.melodyDensity = 0.55;
    Progressions(p, "1 4 5 1", "1 4 5 1", "2 5 2 5", "4 5 1 6", "6 3 4 5", nullptr, "4 5 1 1");
    // The intro is at energy 0, so the guitar holds its chords there and the beat-two and
    // beat-three strums start with the verse.
    p.form = {{K::Intro, 4, 0},   {K::Verse, 16, 1}, {K::Chorus, 16, 3}, {K::Verse, 16, 1},
              {K::Chorus, 16, 3}, {K::Bridge, 8, 2}, {K::Chorus, 16, 3}, {K::Outro, 4, 1}};
    songs.push_back(p);
  }
  {  // Upbeat ska in A major: trumpet, off-beat organ, walking bass.
    SongPlan p;
    p.name = "StarlingFlight";
    p.seed = 0x537461720A;
    p.key = {9, Mode::Ionian};
    p.bpm = 160;
    p.band = {.lead = 56, .bass = 33, .comp = 17, .arp = -1, .drumKit = 0, .leadCenter = 72};
    p.mix = {.lead = 120, .bass = 92, .comp = 87, .arp = 62, .drums = 104};
    p.groove = Groove::Offbeat;
    p.bass = BassStyle::Walking;
    // Strikes halfway through each beat, at steps 2, 6, 10 and 14 of a one-bar chord. The
    // breakdown and the final bar hold their chords instead.
    p.comp = CompStyle::Offbeat;
    p.melodyDensity = 0.35;
    Progressions(p, "1 6 2 5", "1 6 2 5", "2 5 2 5", "1 4 5 4", "6 3 4 5", "1 4 5 4", nullptr);
    // The longest form here, at 136 bars.
    p.form = {{K::Intro, 8, 1},     {K::Verse, 16, 1},    {K::PreChorus, 4, 2}, {K::Chorus, 16, 3},
              {K::Verse, 16, 1},    {K::PreChorus, 4, 2}, {K::Chorus, 16, 3},   {K::Bridge, 8, 2},
              {K::Breakdown, 8, 0}, {K::Chorus, 16, 3},   {K::Chorus, 16, 3},   {K::Outro, 8, 2}};
    songs.push_back(p);
  }
  return songs;
}

}  // namespace

// The static is built once, on the first call, even if several threads arrive together. The
// reference stays valid until the program exits; a caller that wants to change a plan must copy
// it.
const std::vector<SongPlan>& DefaultSongs() {
  static const std::vector<SongPlan> songs = Build();
  return songs;
}

}  // namespace songforge
