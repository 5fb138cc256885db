#pragma once
// Owner of the song audio and of the current note list. (Downloads, loads and playback arrive
// with the audio pipeline; what is here is what start-up and the timeline already use.)
#include <memory>

#include "game/content/notes/NoteData.h"
#include "game/core/SingletonMonoBehavior.h"

class MusicCtrl : public SingletonMonoBehavior<MusicCtrl> {
 public:
  std::shared_ptr<NoteList> noteDatas = std::make_shared<NoteList>();
  // Song length in seconds; the audio clip's length once clips are loaded.
  float songLength = 0.0f;
  bool playing = false;

  void Awake() override;
  float GetLength() const { return songLength; }
  // Where the song source stands, seconds.
  float time = 0.0f;
  void PlaySong() { playing = true; }
  void Stop() { playing = false; }
  void SetTime(float seconds) { time = seconds; }
  // Plays on from `seconds` (after a revive).
  void PlayContinueSong(float seconds) {
    time = seconds;
    playing = true;
  }
};
