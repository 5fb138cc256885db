#pragma once
// The single owner of song audio and of the current note list: the menu music, the download and
// load of a chosen song's two files (the song list drives the sequence and joins the steps), the
// notes handed to the timeline, playback during a run, the button click and the music and sound
// switches.
//
// The two outputs and the click are scene data on the MusicCtrl object: "musicSoure" and
// "soundSoure" name AudioSource components, "btnClick" a clip resource ("Sound/click").
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldVisitor.h"
#include "engine/routine/Routine.h"
#include "game/base/SingletonMonoBehavior.h"
#include "game/notes/NoteData.h"
#include "game/notes/NoteFilter.h"
#include "game/songs/DlState.h"

class MusicCtrl : public SingletonMonoBehavior<MusicCtrl> {
 public:
  using Action = std::function<void()>;
  using ClipAction = std::function<void(std::shared_ptr<engine::AudioClip> clip)>;
  using BytesAction = std::function<void(const std::vector<std::uint8_t>& bytes)>;

  static constexpr const char* musicOnKey = "MUSIC";
  static constexpr const char* soundOnKey = "SOUND";
  static constexpr const char* lastSongKey = "LASTSONG";
  // Kept notes are at least this far apart, in seconds.
  static constexpr float kMinNoteGap = kObstacleGap;

  // The song loaded last (menu music or the chosen song); its length is the song length.
  std::shared_ptr<engine::AudioClip> songClip;
  // The current notes, shared (not copied) with TimeCtrl.
  std::shared_ptr<NoteList> noteDatas = std::make_shared<NoteList>();
  // The song whose notes were loaded last (the run's song; menu music loads no notes) and the
  // tempo its note file starts with (beats a minute; 0 when unknown). The run's world takes its
  // theme from the one and pulses on the beats of the other.
  std::string notesSongName;
  float bpm = 0.0f;
  DlState songDlState = DlState::Progress;
  DlState binDlState = DlState::Progress;
  DlState songLoadState = DlState::Progress;
  DlState binLoadState = DlState::Progress;
  engine::ObjRef<engine::AudioSource> musicSoure;
  engine::ObjRef<engine::AudioSource> soundSoure;
  engine::AssetRef<engine::AudioClip> btnClick;

  // Stored "MUSIC" (default 1) equals 1; setting stores 1 or 0 and sets the music volume to 1 or 0.
  bool IsMusicOn() const;
  void SetIsMusicOn(bool on);
  bool IsSoundOn() const;
  void SetIsSoundOn(bool on);
  // Index of the song table row last started (stored "LASTSONG", default 1).
  int LastSong() const;
  void SetLastSong(int index);

  void Fields(engine::FieldVisitor& v) override;
  void Awake() override;

  // Volumes of both outputs from the stored switches.
  void InitConfig();
  // Menu music: the last song, downloaded first when it is not cached, looping from the start.
  // A failure leaves the menu silent (and is logged).
  void InitSong();
  void SuccessSong(const std::string& songName);
  void PlayBtnClickSound();

  // Make sure the song's audio (notes) file is cached. A cached file completes inside the call:
  // onComplete runs, then the state becomes Success. Otherwise the download starts and the
  // caller's callbacks decide the state. A name that cannot be a file name is refused: logged,
  // onError, and nothing touches the disk. A catalog URL, when set, takes the place of the
  // link's host (CatalogUrl.h).
  void DownLoadSong(const std::string& link, const std::string& songName, Action onComplete, Action onError);
  void DownLoadBin(const std::string& link, const std::string& songName, Action onComplete, Action onError);
  void LoadSong(const std::string& songName, ClipAction onLoadsongComplete, Action onError);
  void OnLoadSongComplete(std::shared_ptr<engine::AudioClip> audioClip);
  void LoadBin(const std::string& songName, BytesAction onLoadingComplete, Action onError);
  // Generates the Easy notes, marks the note load done, thins the notes and hands them to TimeCtrl.
  void OnLoadBinComplete(std::span<const std::uint8_t> data);
  void FilterNote();
  // The same for notes already in hand (found in a song's audio).
  void UseNotes(NoteList notes, float tempo);

  // songClip's length in seconds (0 with no clip).
  float GetLength() const;
  void PlaySong();
  void Stop();
  void PlayContinueSong(float time);
  void GetDataSongPlayReady();
  void Reset();
  float GetPercent(float value) const;
  // The last note's time over the song length; 0 with no notes.
  float LastNotePercent() const;
  // True at or past the last note's time; false with no notes.
  bool IsLastNote(float time) const;
  bool IsActive(int indexSong) const;

  // A chosen song takes over from menu music still on its way, which would otherwise replace
  // the song's clip when it arrives. Every way into a run calls it.
  void AbandonMenuMusic();

 private:
  // Makes an output the scene forgot, so a broken scene is logged but still plays.
  engine::AudioSource* EnsureOutput(engine::ObjRef<engine::AudioSource>& output, const char* name);
  engine::Coroutine menuRoutine_;
  // The file the menu music is downloading (empty when it is not downloading), and whether that
  // download still plays when it arrives: a chosen song that is the same file takes the download
  // over instead of fetching the file a second time.
  std::string menuDownloadPath_;
  std::shared_ptr<bool> menuPlaysDownload_;
  // Hands newly loaded notes to the song timeline. TimeCtrl, which reads this controller, sets
  // it at start, so this controller need not include it.
  friend class TimeCtrl;
  static inline void (*handNotes_)(const std::shared_ptr<NoteList>& notes) = nullptr;
};
