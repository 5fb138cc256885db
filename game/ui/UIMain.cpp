#include "game/ui/UIMain.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ListView.h"
#include "game/base/CoDelegator.h"
#include "game/base/Send.h"
#include "game/data/DataMgr.h"
#include "game/songs/MusicCtrl.h"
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
  std::stable_sort(listOrder.begin(), listOrder.end(),
                   [](const std::shared_ptr<SongInfo>& a, const std::shared_ptr<SongInfo>& b) {
                     return a->curSongData.has_value() && !b->curSongData.has_value();
                   });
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
      if (info && info->songTxt) info->songTxt->text = SongTitle(info->name);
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
  if (!db.IsExist(curIndex)) db.AddSong(curIndex);
  curSongData = db.GetSong(curIndex);
  auto it = songInfos.find(curIndex);
  if (it != songInfos.end() && curSongData && !it->second->curSongData) it->second->UpdateInfo(*curSongData);
  MusicCtrl* m = MusicCtrl::Instance();
  if (auto old = songInfos.find(m->LastSong()); old != songInfos.end()) old->second->StopAnimDis();
  m->SetLastSong(curIndex);
  if (it != songInfos.end()) {
    it->second->AnimDisc();
    it->second->Reset(playBtnSprites[0].ptr);
  }

  IsLoadSuccess = false;
  m->songLoadState = DlState::Progress;
  m->binLoadState = DlState::Progress;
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
  CoDelegator::Coroutine(ErrorRoutine(), "UIMain.Error");
}

engine::Routine UIMain::ErrorRoutine() {
  co_await engine::WaitForSeconds(1.0f);
  WindowMgr& wm = WindowMgr::Instance();
  wm.CloseWindow<UILoading>();
  wm.OpenWindow<UIMain>();
  if (UIPopup* p = UIPopup::Instance()) p->SetMessage(UIPopup::kLoadMessage);
  wm.OpenWindow<UIPopup>();
}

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
