#include "game/ui/UIMain.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <unordered_map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ListView.h"
#include "game/base/CoDelegator.h"
#include "game/base/Send.h"
#include "game/data/DataMgr.h"
#include "game/songs/FileHelper.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/MySongs.h"
#include "game/songs/SongFileName.h"
#include "game/tables/RefLanguage.h"
#include "game/tables/RefSong.h"
#include "game/tables/SongLook.h"
#include "game/ui/SongCover.h"
#include "game/ui/SongRecommend.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIPopup.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"

class UISetting;  // opened by class only
class UISkin;     // opened by class only

TILTRUN_COMPONENT(UIMain);

// The song items reach this window through SongList.
const bool UIMain::listFound_ = [] {
  SongList::finder_ = []() -> SongList* { return UIMain::Instance(); };
  return true;
}();

void UIMain::Fields(engine::FieldVisitor& v) {
  BaseWindow::Fields(v);
  v("playBtnSprite0", playBtnSprites[0]);
  v("playBtnSprite1", playBtnSprites[1]);
  v("itemHeight", itemHeight);
  v("itemSpacing", itemSpacing);
  v("characterHeight", characterHeight);
}

void UIMain::InitCtrl() {
  engine::GameObject* self = gameObject();
  skinBtn = Util::GetChildControl<engine::Button>(self, "song/skin");
  settingBtn = Util::GetChildControl<engine::Button>(self, "song/setting");
  prefab = Util::GetChildControl<engine::GameObject>(self, "song/lst/view/content/prefab");
  contentTrf = Util::GetChildControl<engine::Transform>(self, "song/lst/view/content");
  songName = Util::GetChildControl<engine::Text>(self, "song/songTxt");
  nowPlaying = Util::GetChildControl<engine::GameObject>(self, "song/now");
  titlesLanguage_ = RefLanguage::CurLang();
  playerPos = Util::GetChildControl<engine::Transform>(self, "song/playerPos");
  if (skinBtn) {
    skinBtn->onClick.AddListener([] {
      WindowMgr::Instance().CloseWindow<UIMain>();
      WindowMgr::Instance().OpenWindow<UISkin>();
    });
  }
  if (settingBtn) {
    settingBtn->onClick.AddListener([] {
      WindowMgr::Instance().CloseWindow<UIMain>();
      WindowMgr::Instance().OpenWindow<UISetting>();
    });
  }
  if (prefab) prefab->SetActive(false);
  if (UIRootTwoD::Instance()) UIRootTwoD::Instance()->SetCharacter(character);
  songInfos.clear();
  InitLst();
}

// One record a song; the list shows them through the few objects it has in view.
void UIMain::InitLst() {
  listOrder.clear();
  if (!prefab || !contentTrf) {
    engine::Log::Error("UIMain: the window template has no song item template");
    return;
  }
  // Every progress row in one read: a row is an unlocked song.
  std::unordered_map<int, SongData> progress = DataMgr::Instance().GetAllSongs();
  for (const auto& [key, row] : RefSong::cacheMap) {
    if (!row) continue;
    std::optional<SongData> data;
    if (auto it = progress.find(row->Index); it != progress.end()) data = it->second;
    auto info = std::make_shared<SongInfo>(nullptr, row->Index, row->Name, playBtnSprites[data ? 0 : 1].ptr, data);
    info->Init();
    songInfos[row->Index] = info;
    listOrder.push_back(info);
  }
  // The player's own songs follow the catalog's, read from their tags; none is analysed before
  // it is played.
  MySongs& mine = MySongs::Instance();
  mine.Scan();
  for (const MySong& song : mine.Songs()) AddMineItem(song);
  if (!mine.lastError.empty()) ShowNotice(mine.lastError);
  // Unlocked catalog songs, locked ones, then the player's own.
  auto rank = [](const std::shared_ptr<SongInfo>& s) {
    return MySongs::IsMine(s->index) ? 2 : s->curSongData.has_value() ? 0 : 1;
  };
  std::stable_sort(
      listOrder.begin(), listOrder.end(),
      [&rank](const std::shared_ptr<SongInfo>& a, const std::shared_ptr<SongInfo>& b) { return rank(a) < rank(b); });
  for (size_t k = 0; k < listOrder.size(); ++k) listOrder[k]->indexSlib = static_cast<int>(k);

  auto* scroll = Util::GetChildControl<engine::ScrollRect>(gameObject(), "song/lst");
  if (!scroll) {
    engine::Log::Error("UIMain: the window template has no scrolling list above the song items");
    return;
  }
  listView = Util::AddMissingComponent<engine::ListView>(scroll->gameObject());
  listView->scroll = scroll;
  listView->itemTemplate = prefab;
  listView->rowHeight = itemHeight;
  listView->spacing = itemSpacing;
  engine::ObjRef<UIMain> self(this);
  listView->bind = [self](int row, engine::GameObject* item) {
    if (!self || row < 0 || static_cast<size_t>(row) >= self->listOrder.size()) return;
    item->name = "song" + std::to_string(self->listOrder[static_cast<size_t>(row)]->index);
    self->listOrder[static_cast<size_t>(row)]->Bind(item);
  };
  listView->unbind = [self](int row, engine::GameObject*) {
    if (self && row >= 0 && static_cast<size_t>(row) < self->listOrder.size())
      self->listOrder[static_cast<size_t>(row)]->Bind(nullptr);
  };
  // Items made once the window stands click like the ones it found when it was made.
  listView->made = [self](engine::GameObject* item) {
    if (!self || !self->listStands_) return;
    std::vector<engine::Button*> found;
    item->GetComponentsInChildren<engine::Button>(found, true);
    for (engine::Button* b : found) b->onClick.AddListener([] { MusicCtrl::Instance()->PlayBtnClickSound(); });
  };
  listView->SetCount(static_cast<int>(listOrder.size()));
  listStands_ = true;
}

void UIMain::OnPreOpen() {
  WindowMgr::Instance().uiType = UIType::Main;
  MusicCtrl::Instance()->InitSong();
  const std::shared_ptr<RefSong>* row = RefSong::cacheMap.Find(MusicCtrl::Instance()->LastSong());
  const std::string last = row && *row ? (*row)->Name : std::string();
  if (songName) songName->text = last.empty() ? std::string() : SongTitle(last);
  ShowSongCover(nowPlaying.get(), MusicCtrl::Instance()->LastSong(), last);
  // Titles follow the language (the settings window may have switched it).
  if (RefLanguage::CurLang() != titlesLanguage_) {
    titlesLanguage_ = RefLanguage::CurLang();
    for (auto& [index, info] : songInfos)
      if (info && info->songTxt && !MySongs::IsMine(index)) info->songTxt->text = SongTitle(info->name);
  }
  PlaceCharacter();
}

void UIMain::OnOpen() {
  BaseWindow::OnOpen();
  // Drawn over every window, the character waits while a notice is up over the list.
  if (character && !WindowMgr::Instance().IsOpen("UIPopup")) {
    PlaceCharacter();
    character->SetActive(true);
    character->PlayAnim();
  }
}

void UIMain::LateUpdate() {
  if (hasOpen && character && character->go && character->go->activeSelf()) PlaceCharacter();
  for (const std::string& path : engine::Input::TakeDroppedFiles()) AddDropped(path);
  // Pictures of the player's songs read since: the items in view show them.
  if (MySongs::Instance().TakeCoverNews())
    for (const auto& info : listOrder)
      if (info->go && MySongs::IsMine(info->index)) info->Bind(info->go.get());
  // The music folder is looked at every two seconds while the list is open: songs added, removed
  // or changed outside the game show without a restart.
  if (hasOpen && engine::Time::realtimeSinceStartup() >= nextFolderLook_) {
    nextFolderLook_ = engine::Time::realtimeSinceStartup() + kFolderLookSeconds;
    if (MySongs::Instance().Changed()) RelistMine();
  }
}

void UIMain::RelistMine() {
  for (auto it = listOrder.begin(); it != listOrder.end();) {
    if (!MySongs::IsMine((*it)->index)) {
      ++it;
      continue;
    }
    songInfos.erase((*it)->index);
    (*it)->StopAnimDis();
    (*it)->Bind(nullptr);
    it = listOrder.erase(it);
  }
  MySongs& mine = MySongs::Instance();
  mine.Scan();
  for (const MySong& song : mine.Songs()) AddMineItem(song);
  if (listView) listView->SetCount(static_cast<int>(listOrder.size()));
  if (!mine.lastError.empty()) ShowNotice(mine.lastError);
  engine::Log::Info("your music changed: " + std::to_string(mine.Songs().size()) + " songs");
}

// A file dropped on the window joins the player's songs at the end of the list; one that cannot
// (not an MP3, already there, the folder not writable) brings a notice saying so.
void UIMain::AddDropped(const std::string& path) {
  std::string error;
  MySong* song = MySongs::Instance().AddCopy(path, error);
  if (!song) {
    engine::Log::Warning("dropped file " + path + ": " + error);
    ShowNotice(error);
    return;
  }
  AddMineItem(*song);
  if (listView) listView->SetCount(static_cast<int>(listOrder.size()));
}

void UIMain::AddMineItem(const MySong& song) {
  auto info = std::make_shared<SongInfo>(nullptr, song.index, song.title, playBtnSprites[0].ptr,
                                         DataMgr::Instance().GetSong(song.index));
  info->Init();
  info->indexSlib = static_cast<int>(listOrder.size());
  songInfos[song.index] = info;
  listOrder.push_back(info);
}

void UIMain::OnPreClose() {
  if (character) character->SetActive(false);
}

// The marker is a UI object, so its world position is in screen pixels, as the menu camera's
// world is; the figure (2 units tall) is scaled to `characterHeight` reference units.
void UIMain::PlaceCharacter() {
  if (!character || !playerPos) return;
  if (auto* rt = playerPos->gameObject()->GetComponent<engine::RectTransform>()) rt->Sync();
  engine::Vec3 p = playerPos->position();
  character->SetPos({p.x, p.y, 0});
  float scale = 1.0f;
  if (auto* canvas = playerPos->gameObject()->GetComponentInParent<engine::Canvas>()) scale = canvas->scaleFactor();
  // Half the height, because the figure is 2 units tall: at 400 reference units and a canvas scale
  // of 1.5, the local scale is 300 and the figure stands 600 pixels high.
  if (character->go) character->go->transform()->SetLocalScale(engine::Vec3(characterHeight * 0.5f * scale));
}

// ---- song start ------------------------------------------------------------------------------

void UIMain::Play(const std::string& linkMp3, const std::string& linkBin, const std::string& name, int index) {
  curSongName = name;
  curIndex = index;
  IsDlSuccess = false;
  IsError = false;
  int id = ++startId_;
  MusicCtrl* m = MusicCtrl::Instance();
  // Both states are reset before either download begins. If the first one finishes at once, it
  // must find the other in progress, not a Success left over from the previous song, which would
  // start loading too early.
  m->songDlState = DlState::Progress;
  m->binDlState = DlState::Progress;
  engine::ObjRef<UIMain> self(this);
  // A callback of an earlier start (a download still running when this one began) is ignored.
  auto guard = [self, id](void (UIMain::*step)()) {
    return [self, id, step] {
      if (self && self->startId_ == id) (self.get()->*step)();
    };
  };
  m->DownLoadSong(linkMp3, name, guard(&UIMain::SongSuccess), guard(&UIMain::SongError));
  m->DownLoadBin(linkBin, name, guard(&UIMain::BinSuccess), guard(&UIMain::BinError));
}

// A song of the player's own: its audio from the music folder, its notes from the MIDI file
// beside it or found in the audio (on a worker, the loading window showing how far), kept beside
// the song so the next play starts at once.
void UIMain::PlayMine(int index) {
  MySong* song = MySongs::Instance().Find(index);
  MusicCtrl* m = MusicCtrl::Instance();
  IsError = false;
  std::error_code ec;
  if (!song || !std::filesystem::is_regular_file(song->path, ec)) {
    const std::string path = song ? song->path : std::string("the song");
    engine::Log::Warning("your song " + path + " is no longer there");
    FailMine("This song is no longer in your music folder.");
    return;
  }
  curSongName = song->title;
  curIndex = index;
  IsDlSuccess = true;
  IsLoadSuccess = false;
  int id = ++startId_;
  m->AbandonMenuMusic();
  DataMgr::Instance().AddSong(index);
  curSongData = DataMgr::Instance().GetSong(index);
  m->songDlState = DlState::Success;
  m->binDlState = DlState::Success;
  m->songLoadState = DlState::Progress;
  m->binLoadState = DlState::Progress;
  m->notesSongName = song->title;
  engine::ObjRef<UIMain> self(this);
  const std::string path = song->path;
  CoDelegator::Coroutine(FileHelper::LoadSongFile(
      path,
      [self, id](std::shared_ptr<engine::AudioClip> clip) {
        if (self && self->startId_ == id) self->OnSongLoaded(std::move(clip));
      },
      [self, id, path] {
        if (self && self->startId_ == id) self->FailMine("This file is not a song the game can play:\n" + path);
      },
      /*needLength=*/true));
  if (!song->midi.empty()) {
    CoDelegator::Coroutine(FileHelper::LoadBinFile(
        song->midi,
        [self, id](const std::vector<std::uint8_t>& bytes) {
          if (self && self->startId_ == id) self->OnBinLoaded(bytes);
        },
        [self, id] {
          if (self && self->startId_ == id) self->FailMine("The MIDI file beside this song could not be read.");
        }));
    return;
  }
  CoDelegator::Coroutine(AnalyseMine(path, id), "UIMain.Analyse");
}

void UIMain::FailMine(const std::string& message) {
  if (IsError) return;
  IsError = true;
  ++startId_;
  CoDelegator::Coroutine(ErrorRoutine(message), "UIMain.Error");
}

void UIMain::ShowNotice(const std::string& message) {
  if (UIPopup* p = UIPopup::Instance()) p->SetMessage(message);
  WindowMgr::Instance().OpenWindow<UIPopup>();
}

namespace {
engine::WaitUntil AnalysisStep(std::shared_ptr<MySongAnalysis> job) {
  return engine::WaitUntil([job = std::move(job), until = engine::Time::realtimeSinceStartup() + 0.1f] {
    return job->done.load(std::memory_order_acquire) || engine::Time::realtimeSinceStartup() >= until;
  });
}
}  // namespace

engine::Routine UIMain::AnalyseMine(std::string path, int id) {
  std::shared_ptr<MySongAnalysis> job = AnalyseMySong(path);
  while (!job->done.load(std::memory_order_acquire)) {
    if (startId_ != id) {
      job->stop.store(true);
      co_return;
    }
    if (UILoading* loading = UILoading::Instance())
      loading->ShowProgress(static_cast<int>(job->share.load() * 100.0f + 0.5f));
    engine::WaitUntil step = AnalysisStep(job);
    co_await step;
  }
  if (startId_ != id) co_return;
  if (!job->ok || job->notes.empty()) {
    // The file's own loading says best what is wrong with a file that is not a song at all: let it
    // finish first (its failure shows its own notice and ends this start).
    engine::WaitUntil loaded(
        [this, id] { return startId_ != id || MusicCtrl::Instance()->songLoadState != DlState::Progress; });
    co_await loaded;
    if (startId_ != id) co_return;
    engine::Log::Warning("your song: " + job->error);
    FailMine("No level could be made from this song:\n" + job->error);
    co_return;
  }
  MusicCtrl* m = MusicCtrl::Instance();
  m->UseNotes(std::move(job->notes), job->bpm);
  if (m->songLoadState == DlState::Success) LoadSuccess();
}

// Marks its own file as done, then checks the other: the first of SongSuccess and BinSuccess to
// run only records its state, and the second goes on to DlSuccess.
void UIMain::SongSuccess() {
  MusicCtrl* m = MusicCtrl::Instance();
  m->songDlState = DlState::Success;
  if (m->binDlState == DlState::Success) DlSuccess();
}

void UIMain::BinSuccess() {
  MusicCtrl* m = MusicCtrl::Instance();
  m->binDlState = DlState::Success;
  if (m->songDlState == DlState::Success) DlSuccess();
}

void UIMain::SongError() {
  MusicCtrl::Instance()->songDlState = DlState::Error;
  Error();
}

void UIMain::BinError() {
  MusicCtrl::Instance()->binDlState = DlState::Error;
  Error();
}

void UIMain::DlSuccess() {
  if (IsDlSuccess) return;
  IsDlSuccess = true;
  DataMgr& db = DataMgr::Instance();
  // A song played for the first time gets its record here, once both files have arrived, so a
  // failed download does not unlock it. The record must exist before GetSong reads it back.
  if (!db.IsExist(curIndex)) db.AddSong(curIndex);
  curSongData = db.GetSong(curIndex);
  auto it = songInfos.find(curIndex);
  // Only an item that was still locked is given the data; others already hold theirs.
  if (it != songInfos.end() && curSongData && !it->second->curSongData) it->second->UpdateInfo(*curSongData);
  MusicCtrl* m = MusicCtrl::Instance();
  // The previous song's disc is stopped before SetLastSong replaces the index that identifies it.
  // The new disc starts afterwards, so replaying the same song leaves its disc turning.
  if (auto old = songInfos.find(m->LastSong()); old != songInfos.end()) old->second->StopAnimDis();
  m->SetLastSong(curIndex);
  if (it != songInfos.end()) {
    it->second->AnimDisc();
    it->second->Reset(playBtnSprites[0].ptr);
  }

  IsLoadSuccess = false;
  // As with the downloads, both load states are reset before the first load begins, since its
  // callback compares them.
  m->songLoadState = DlState::Progress;
  m->binLoadState = DlState::Progress;
  // This is still the number of the Play call that led here. Error raises the counter, so when one
  // load fails, the other's late result is dropped.
  int id = startId_;
  engine::ObjRef<UIMain> self(this);
  m->LoadBin(
      curSongName,
      [self, id](const std::vector<std::uint8_t>& bytes) {
        if (self && self->startId_ == id) self->OnBinLoaded(bytes);
      },
      [self, id] {
        if (self && self->startId_ == id) self->Error();
      });
  m->LoadSong(
      curSongName,
      [self, id](std::shared_ptr<engine::AudioClip> clip) {
        if (self && self->startId_ == id) self->OnSongLoaded(std::move(clip));
      },
      [self, id] {
        if (self && self->startId_ == id) self->Error();
      });
}

void UIMain::OnBinLoaded(const std::vector<std::uint8_t>& bytes) {
  MusicCtrl* m = MusicCtrl::Instance();
  m->OnLoadBinComplete(bytes);
  // A note file that yields no notes (not MIDI, or no notes in it) is a failed load, not a run
  // without obstacles. The cached copy goes, so a later tap fetches it again.
  if (!m->noteDatas || m->noteDatas->empty()) {
    m->binLoadState = DlState::Error;
    if (MySongs::IsMine(curIndex)) {
      FailMine("The MIDI file beside this song gave no notes.");
      return;
    }
    engine::Log::Error("UIMain: the note file of " + curSongName + " gave no notes; it is removed from the cache");
    std::error_code ec;
    std::filesystem::remove(SongCachePath(curSongName, ".bin"), ec);
    Error();
    return;
  }
  if (m->songLoadState == DlState::Success) LoadSuccess();
  else if (m->songLoadState == DlState::Error) Error();
}

void UIMain::OnSongLoaded(std::shared_ptr<engine::AudioClip> clip) {
  MusicCtrl* m = MusicCtrl::Instance();
  m->OnLoadSongComplete(std::move(clip));
  if (m->binLoadState == DlState::Success) LoadSuccess();
  else if (m->binLoadState == DlState::Error) Error();
}

void UIMain::LoadSuccess() {
  if (IsLoadSuccess) return;
  IsLoadSuccess = true;
  // The loading window stays up until the run scene has loaded: its first frame (GameReady)
  // closes it and opens the in-game display over the placed run, so no frame shows the display
  // over an empty screen or "Tap to start" under the loading window.
  Send::SendMsg(SendType::InitScene, Send::EmptyObjs());
  engine::SceneManager::LoadScene(1);
}

void UIMain::Error() {
  if (IsError) return;
  IsError = true;
  // The start is over: its other file's callbacks no longer count.
  ++startId_;
  CoDelegator::Coroutine(ErrorRoutine(UIPopup::kLoadMessage), "UIMain.Error");
}

engine::Routine UIMain::ErrorRoutine(std::string message) {
  co_await engine::WaitForSeconds(1.0f);
  WindowMgr& wm = WindowMgr::Instance();
  wm.CloseWindow<UILoading>();
  wm.OpenWindow<UIMain>();
  ShowNotice(message);
}

// Refreshes the item of the song last passed to Play; an index without an item is ignored.
void UIMain::UpdateData(const SongData& songData) {
  auto it = songInfos.find(curIndex);
  if (it != songInfos.end()) it->second->UpdateInfo(songData);
}

const std::vector<int>& UIMain::GetIdSongRecommend() {
  std::vector<RecommendCandidate> songs;
  songs.reserve(songInfos.size());
  for (const auto& [id, info] : songInfos)
    if (info)
      songs.push_back({info->index, info->curSongData.has_value(), info->curSongData ? info->curSongData->star : 0});
  songRecommend = PickRecommendations(songs, curIndex, [](int n) { return engine::Random::Range(0, n); });
  return songRecommend;
}
