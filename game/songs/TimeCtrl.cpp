/*
 * Advances the song clock by fixed steps and moves the note index along behind it. The InitScene
 * message runs Init, which takes the current notes, rewinds to zero and lets OnUpdate count.
 * MusicCtrl passes later note lists in through a handler set here.
 */
#include "game/songs/TimeCtrl.h"

#include <algorithm>

#include "engine/audio/AudioClock.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "game/base/GamePhase.h"
#include "game/songs/MusicCtrl.h"

TILTRUN_COMPONENT(TimeCtrl);

// MusicCtrl hands every new note list over.
const bool TimeCtrl::takesNotes_ = [] {
  // Set during static initialisation; the instance is looked up only when notes arrive.
  MusicCtrl::handNotes_ = [](const std::shared_ptr<NoteList>& notes) { TimeCtrl::Instance()->noteDatas = notes; };
  return true;
}();

void TimeCtrl::Awake() {
  if (!CheckInstance()) return;
  engine::Object::DontDestroyOnLoad(gameObject());
  Send::RegisterMsg(SendType::InitScene, {this, &TimeCtrl::Init});
  // Lets OnDestroy unregister only an instance that did register.
  registered_ = true;
}

void TimeCtrl::OnDestroy() {
  if (registered_) Send::UnregisterMsg(SendType::InitScene, {this, &TimeCtrl::Init});
}

void TimeCtrl::Init(const ObjArray&) {
  noteDatas = MusicCtrl::Instance()->noteDatas;
  isStartUpdate = true;
  curTimeMusic = 0.0f;
  indexSong = 0;
}

bool TimeCtrl::OnUpdate() {
  if (CurrentPhase::IsNotInGame() || !isStartUpdate) return false;
  // The song is on its way to the speaker: the timeline starts with its first sound.
  if (engine::AudioClock::SongWaiting()) return false;
  if (curTimeMusic != lastWritten_) ticks_ = engine::Time::SecondsToTicks(curTimeMusic);
  // A step the song's sound began in counts from that moment on.
  const int64_t stepEnd = engine::Time::fixedTicks();
  // For a 20 ms step ending at 1.000 s, a song start at 0.990 s adds 10 ms, and one at or before
  // 0.980 s adds all 20.
  const int64_t from = std::max(stepEnd - engine::Time::fixedDeltaTicks(), engine::AudioClock::songStart().ticks);
  ticks_ += std::max<int64_t>(0, stepEnd - from);
  curTimeMusic = static_cast<float>(engine::Time::TicksToSeconds(ticks_));
  lastWritten_ = curTimeMusic;

  const NoteList& notes = *noteDatas;
  int last = static_cast<int>(notes.size()) - 1;
  // Stops at the last note: with five notes the index ends at 4, and with none it never moves.
  if (indexSong >= 0 && indexSong < last && curTimeMusic >= notes[static_cast<size_t>(indexSong)].timeAppear)
    ++indexSong;
  return true;
}

float TimeCtrl::GetPercent() const { return GetPercent(curTimeMusic); }

float TimeCtrl::GetPercent(float value) const { return value / MusicCtrl::Instance()->GetLength(); }
