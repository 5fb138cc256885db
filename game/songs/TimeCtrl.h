#pragma once
// The song timeline: a clock of its own, advanced once per fixed step while in game, that walks
// the note list one note per step. In a window it starts with the song's first heard sound (it
// stands still while the song is on its way to the speaker, engine/audio/AudioClock.h), and the
// frame clock keeps the game clock on the music from there. The flow layer moves the in-game
// progress bar after each step.
#include <cstdint>
#include <memory>

#include "game/base/Send.h"
#include "game/base/SingletonMonoBehavior.h"
#include "game/notes/NoteData.h"

class TimeCtrl : public SingletonMonoBehavior<TimeCtrl> {
 public:
  // Shared with MusicCtrl, not copied.
  std::shared_ptr<NoteList> noteDatas = std::make_shared<NoteList>();
  float curTimeMusic = 0.0f;
  int indexSong = 0;
  bool isStartUpdate = false;

  void Awake() override;
  void OnDestroy() override;

  void Init(const ObjArray& objs);
  // One fixed step; false when the timeline stands (not in game, or no run yet).
  bool OnUpdate();
  float GetPercent() const;
  float GetPercent(float value) const;

 private:
  // The timeline counts engine ticks so that a run of any length ends exactly on a fixed step;
  // curTimeMusic is derived from it (and a value written from outside restarts the count there).
  int64_t ticks_ = 0;
  float lastWritten_ = 0.0f;
  bool registered_ = false;
  static const bool takesNotes_;
};
