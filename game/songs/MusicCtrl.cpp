/*
 * Runs the game's audio outputs: menu music, click sound, and the song and notes of a run. The
 * download calls use a cached file at once, or start a FileHelper routine on CoDelegator that
 * reports through callbacks. Menu music has one routine at a time, held in menuRoutine_; a run's
 * song calls stop it or take over its download. LoadSong and LoadBin only pass results to the
 * caller's callbacks, while OnLoadSongComplete and OnLoadBinComplete store them in songClip and
 * noteDatas, which the playback calls and time queries then read.
 */
#include "game/songs/MusicCtrl.h"

#ifdef TILTRUN_AUDIO_NOTES
#include "game/audionotes/AudioNotes.h"
#endif

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/net/StagedFile.h"
#include "game/base/CoDelegator.h"
#include "game/data/DataMgr.h"
#include "game/data/LocalSave.h"
#include "game/notes/NoteFilter.h"
#include "game/notes/NoteGeneration.h"
#include "game/songs/CatalogUrl.h"
#include "game/songs/FileHelper.h"
#include "game/songs/SongFileName.h"
#include "game/tables/RefSong.h"

TILTRUN_COMPONENT(MusicCtrl);

namespace {
// Whether a song file is cached. Paths come from the song table: never throws.
bool Cached(const std::string& path) {
  // The error_code form answers false where the other form would throw. A directory of that name
  // does not count as cached either.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Waits for a download already under way and reports its outcome as a download of its own would.
engine::Routine JoinDownload(engine::Coroutine download, std::string localPath, MusicCtrl::Action onComplete,
                             MusicCtrl::Action onError) {
  co_await download;
  // The awaited routine gives no result here, so the file itself is the answer: a download is
  // renamed into place only when complete.
  if (Cached(localPath)) {
    if (onComplete) onComplete();
  } else if (onError) {
    onError();
  }
}
}  // namespace

void MusicCtrl::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("musicSoure", musicSoure);
  v("soundSoure", soundSoure);
  v("btnClick", btnClick);
}

void MusicCtrl::Awake() {
  // An object that CheckInstance refuses does none of the setup below.
  if (!CheckInstance()) return;
  engine::Object::DontDestroyOnLoad(gameObject());
  EnsureOutput(musicSoure, "musicSoure");
  EnsureOutput(soundSoure, "soundSoure");
  if (!btnClick) engine::Log::Error("MusicCtrl: no click sound (btnClick) on the scene object; buttons stay silent");
  // Comes after EnsureOutput, because it sets volumes only on outputs that exist.
  InitConfig();
  // Downloads cut short when the game last ended left their temporary files in the cache.
  if (int n = engine::StagedFile::RemoveLeftovers(engine::Application::persistentDataPath()))
    engine::Log::Info("removed " + std::to_string(n) + " unfinished downloads from the song cache");
}

// Takes the field by reference, so an output made here is stored in it and later calls find it.
// The new output sits on a child of this object.
engine::AudioSource* MusicCtrl::EnsureOutput(engine::ObjRef<engine::AudioSource>& output, const char* name) {
  if (output) return output.get();
  engine::Log::Error(std::string("MusicCtrl: the scene gives no ") + name + "; using a new audio output");
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetParent(transform(), false);
  output = go->AddComponent<engine::AudioSource>();
  return output.get();
}

// ---- switches -----------------------------------------------------------------------------------

bool MusicCtrl::IsMusicOn() const { return LocalSave::GetInt(musicOnKey, 1) == 1; }

void MusicCtrl::SetIsMusicOn(bool on) {
  LocalSave::SetInt(musicOnKey, on ? 1 : 0);
  // Off means volume 0; playback is not stopped here.
  if (musicSoure) musicSoure->SetVolume(on ? 1.0f : 0.0f);
}

bool MusicCtrl::IsSoundOn() const { return LocalSave::GetInt(soundOnKey, 1) == 1; }

void MusicCtrl::SetIsSoundOn(bool on) {
  LocalSave::SetInt(soundOnKey, on ? 1 : 0);
  if (soundSoure) soundSoure->SetVolume(on ? 1.0f : 0.0f);
}

int MusicCtrl::LastSong() const { return LocalSave::GetInt(lastSongKey, 1); }
void MusicCtrl::SetLastSong(int index) { LocalSave::SetInt(lastSongKey, index); }

namespace {
// A stored switch as a volume. Only 0 and 1 are switch values; anything else (a negative number,
// a 7 that would play seven times too loud) is refused with a warning and reads as off, as the
// switch's property reads it.
float SwitchVolume(const char* key) {
  const int stored = LocalSave::GetInt(key, 1);
  if (stored != 0 && stored != 1)
    engine::Log::Warning(std::string("setting \"") + key + "\" holds " + std::to_string(stored) +
                         ", not 0 or 1; taken as off");
  return stored == 1 ? 1.0f : 0.0f;
}
}  // namespace

void MusicCtrl::InitConfig() {
  if (soundSoure) soundSoure->SetVolume(SwitchVolume(soundOnKey));
  if (musicSoure) musicSoure->SetVolume(SwitchVolume(musicOnKey));
}

// ---- menu music -----------------------------------------------------------------------------------

void MusicCtrl::InitSong() {
  AbandonMenuMusic();
  const int index = LastSong();
  const std::shared_ptr<RefSong>* row = RefSong::cacheMap.Find(index);
  // Find gives a pointer to a stored shared pointer that may itself be null, so both are tested.
  if (!row || !*row) {
    engine::Log::Warning("InitSong: no song " + std::to_string(index) + " in the song table; no menu music");
    return;
  }
  const std::string name = (*row)->Name;
  // The name becomes part of a cache path, so it is checked before one is built.
  if (!CheckSongName(name, "InitSong")) return;
  const std::string localPath = SongCachePath(name, ".mp3");
  if (Cached(localPath)) {
    SuccessSong(name);
    return;
  }
  // The callback may run after this component is gone, so it holds a reference it can test instead
  // of `this`.
  engine::ObjRef<MusicCtrl> self(this);
  // Shared with menuPlaysDownload_, through which DownLoadSong can let the download finish without
  // playing it. Each download has its own flag, so a later InitSong does not change this one.
  auto plays = std::make_shared<bool>(true);
  menuDownloadPath_ = localPath;
  menuPlaysDownload_ = plays;
  menuRoutine_ = CoDelegator::Coroutine(FileHelper::GetSong(
                                            CatalogLink((*row)->Link), localPath,
                                            [self, name, plays] {
                                              if (!self || !*plays) return;
                                              // From here menuRoutine_ holds a load, not a
                                              // download, so the path that marks a download others
                                              // can join is cleared first.
                                              self->menuDownloadPath_.clear();
                                              self->SuccessSong(name);
                                            },
                                            nullptr),
                                        "MenuMusic");
}

void MusicCtrl::SuccessSong(const std::string& songName) {
  engine::ObjRef<MusicCtrl> self(this);
  // needLength stays false: looping menu music does not need the exact length and can start once
  // the clip is playable.
  menuRoutine_ = CoDelegator::Coroutine(FileHelper::LoadSong(
                                            songName,
                                            [self](std::shared_ptr<engine::AudioClip> clip) {
                                              if (!self) return;
                                              // Kept even when there is no output, so GetLength
                                              // then answers for the menu song.
                                              self->songClip = clip;
                                              engine::AudioSource* out = self->musicSoure.get();
                                              if (!out) return;
                                              out->SetClip(clip);
                                              out->SetTime(0);
                                              out->SetLoop(true);
                                              out->Play();
                                            },
                                            nullptr),
                                        "MenuMusic");
}

void MusicCtrl::AbandonMenuMusic() {
  // Ends only the routine. A clip already playing on the output goes on.
  if (menuRoutine_.valid() && !menuRoutine_.IsDone()) CoDelegator::StopCoroutineEx(menuRoutine_);
  menuRoutine_ = {};
  menuDownloadPath_.clear();
}

void MusicCtrl::PlayBtnClickSound() {
  if (!soundSoure || !btnClick) return;
  soundSoure->SetClip(btnClick.ptr);
  soundSoure->Play();
}

// ---- downloads and loads ----------------------------------------------------------------------------

void MusicCtrl::DownLoadSong(const std::string& link, const std::string& songName, Action onComplete, Action onError) {
  songDlState = DlState::Progress;
  if (!CheckSongName(songName, "DownLoadSong")) {
    AbandonMenuMusic();
    if (onError) onError();
    return;
  }
  const std::string localPath = SongCachePath(songName, ".mp3");
  // Both the routine and the path are tested: a failed menu download leaves menuDownloadPath_ set,
  // so the path alone does not show that one is still running.
  if (!Cached(localPath) && menuRoutine_.valid() && !menuRoutine_.IsDone() && menuDownloadPath_ == localPath) {
    // The menu music is fetching this very file: the song waits for that download, which no
    // longer plays as menu music when it arrives.
    if (menuPlaysDownload_) *menuPlaysDownload_ = false;
    engine::Coroutine download = menuRoutine_;
    // The handle is given up so that AbandonMenuMusic, which LoadSong also calls, cannot stop the
    // download that JoinDownload is waiting for.
    menuRoutine_ = {};
    menuDownloadPath_.clear();
    CoDelegator::Coroutine(JoinDownload(download, localPath, std::move(onComplete), std::move(onError)));
    return;
  }
  // The menu routine is for another file, or is only loading, so nothing here needs it.
  AbandonMenuMusic();
  if (!Cached(localPath)) {
    CoDelegator::Coroutine(
        FileHelper::GetSong(CatalogLink(link), localPath, std::move(onComplete), std::move(onError)));
    return;
  }
  // With a cached file the callback runs inside this call, so the caller must be ready for it
  // before calling.
  if (onComplete) onComplete();
  songDlState = DlState::Success;
}

// Works like DownLoadSong for the note file, but leaves the menu routine alone, since that one
// fetches only .mp3 files.
void MusicCtrl::DownLoadBin(const std::string& link, const std::string& songName, Action onComplete, Action onError) {
  binDlState = DlState::Progress;
  if (!CheckSongName(songName, "DownLoadBin")) {
    if (onError) onError();
    return;
  }
  const std::string localPath = SongCachePath(songName, ".bin");
  if (!Cached(localPath)) {
    CoDelegator::Coroutine(FileHelper::GetBin(CatalogLink(link), localPath, std::move(onComplete), std::move(onError)));
    return;
  }
  if (onComplete) onComplete();
  binDlState = DlState::Success;
}

void MusicCtrl::LoadSong(const std::string& songName, ClipAction onLoadsongComplete, Action onError) {
  songLoadState = DlState::Progress;
  // A menu load that finished later would put its looping clip on the same output and replace
  // songClip.
  AbandonMenuMusic();
  // A run is placed on the song's exact length, so the clip comes once that is known.
  CoDelegator::Coroutine(
      FileHelper::LoadSong(songName, std::move(onLoadsongComplete), std::move(onError), /*needLength=*/true));
}

void MusicCtrl::OnLoadSongComplete(std::shared_ptr<engine::AudioClip> audioClip) {
  // Copied before the clip is moved to the output below; PlayContinueSong and GetDataSongPlayReady
  // set it again from here.
  songClip = audioClip;
  songLoadState = DlState::Success;
  if (!musicSoure) return;
  musicSoure->SetClip(std::move(audioClip));
  musicSoure->SetTime(0);
  // The clip is ready at its start but not playing; PlaySong starts it.
  musicSoure->SetLoop(false);
}

void MusicCtrl::LoadBin(const std::string& songName, BytesAction onLoadingComplete, Action onError) {
  binLoadState = DlState::Progress;
  // Set when the load starts, so until OnLoadBinComplete runs noteDatas may still hold the notes
  // of an earlier song.
  notesSongName = songName;
  CoDelegator::Coroutine(FileHelper::LoadBin(songName, std::move(onLoadingComplete), std::move(onError)));
}

void MusicCtrl::OnLoadBinComplete(std::span<const std::uint8_t> data) {
  // Cleared first, so the tempo of an earlier song does not stay when these bytes give none.
  bpm = 0.0f;
#ifdef TILTRUN_AUDIO_NOTES
  // Notes found in the audio of a song that has no note file.
  if (audionotes::IsCacheBytes(data.data(), data.size())) {
    audionotes::AudioNotes found;
    std::string error;
    if (audionotes::ParseCache(data.data(), data.size(), nullptr, found, error)) {
      noteDatas = std::make_shared<NoteList>(std::move(found.notes));
      bpm = found.bpm;
    } else {
      engine::Log::Error("notes: " + error);
    }
    binLoadState = DlState::Success;
    FilterNote();
    if (handNotes_) handNotes_(noteDatas);
    // Returns so that GetNotes does not parse the same bytes again as a note file.
    return;
  }
#endif
  // The code after this call uses noteDatas at once, so it relies on the callbacks having run
  // before GetNotes returns.
  NoteGeneration::GetNotes(
      data, NoteTab::Easy,
      [this](std::shared_ptr<NoteList> notes, float tempo) {
        // A null list becomes an empty one, because FilterNote, LastNotePercent and IsLastNote use
        // noteDatas without a null test.
        noteDatas = notes ? std::move(notes) : std::make_shared<NoteList>();
        bpm = tempo;
      },
      [](const std::string& message) { engine::Log::Error(message); });
  binLoadState = DlState::Success;
  // Filtering comes before the hand-over, so handNotes_ receives the same filtered list that the
  // queries below read.
  FilterNote();
  if (handNotes_) handNotes_(noteDatas);
}

// Takes notes that did not come through LoadBin and ends with the same steps as OnLoadBinComplete.
// It does not set notesSongName.
void MusicCtrl::UseNotes(NoteList notes, float tempo) {
  noteDatas = std::make_shared<NoteList>(std::move(notes));
  bpm = tempo;
  binLoadState = DlState::Success;
  FilterNote();
  if (handNotes_) handNotes_(noteDatas);
}

void MusicCtrl::FilterNote() { FilterNotes(*noteDatas, kMinNoteGap); }

// ---- playback ---------------------------------------------------------------------------------------

float MusicCtrl::GetLength() const { return songClip ? songClip->length() : 0.0f; }

void MusicCtrl::PlaySong() {
  if (musicSoure) musicSoure->Play();
}

void MusicCtrl::Stop() {
  if (musicSoure) musicSoure->Stop();
}

// Sets clip, position and looping afresh, so it does not depend on what the output held before.
void MusicCtrl::PlayContinueSong(float time) {
  if (!musicSoure) return;
  musicSoure->SetClip(songClip);
  musicSoure->SetTime(time);
  musicSoure->SetLoop(false);
  musicSoure->Play();
}

// Puts the clip already loaded back to its start without playing it, so a song can begin again
// without another LoadSong.
void MusicCtrl::GetDataSongPlayReady() {
  if (!musicSoure) return;
  musicSoure->SetClip(songClip);
  musicSoure->SetTime(0);
  musicSoure->SetLoop(false);
}

// Only playback stops; songClip, noteDatas and bpm stay for another run.
void MusicCtrl::Reset() { Stop(); }

// Gives a fraction, not a number out of a hundred: 30 in a song of length 120 is 0.25. It needs a
// loaded clip, as GetLength is 0 without one.
float MusicCtrl::GetPercent(float value) const { return value / GetLength(); }

float MusicCtrl::LastNotePercent() const {
  if (noteDatas->empty()) return 0.0f;
  // Takes the list's last element as the last note, so the notes must be in time order.
  return noteDatas->back().timeAppear / GetLength();
}

// Stays true from the last note's time onward. With no notes it is false at any time.
bool MusicCtrl::IsLastNote(float time) const {
  if (noteDatas->empty()) return false;
  return time >= noteDatas->back().timeAppear;
}

// Asks only whether DataMgr has the song; the clip and the cache play no part.
bool MusicCtrl::IsActive(int indexSong) const { return DataMgr::Instance().IsExist(indexSong); }
