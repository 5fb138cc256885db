#include "game/ui/UIWin.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/base/RunControl.h"
#include "game/data/DataMgr.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/tables/RefSong.h"
#include "game/ui/AdCtrl.h"
#include "game/ui/SongInfo.h"
#include "game/ui/UICharacterProxy.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIWin);

namespace {
engine::Transform* FindPath(engine::Transform* root, const char* path) {
  engine::Transform* t = root->Find(path);
  if (!t) engine::Log::Error(std::string("UIWin: no ") + path + " in the window template");
  return t;
}
template <class T>
engine::ObjRef<T> FindControl(engine::Transform* root, const char* path) {
  engine::Transform* t = FindPath(root, path);
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
}  // namespace

int StarsFor(float time, float length) {
  float f = length > 0 ? time / length : 0.0f;
  if (f < 0.3f) return 0;
  if (f < 0.6f) return 1;
  if (f < 0.9f) return 2;
  return 3;
}

void UIWin::InitCtrl() {
  homeBtn = FindControl<engine::Button>(transform(), "win/home");
  replayBtn = FindControl<engine::Button>(transform(), "win/replay");
  playerPos = FindPath(transform(), "win/playerPos");
  score = FindControl<engine::Text>(transform(), "win/score/value");
  song = FindControl<engine::Text>(transform(), "win/songTxt");
  star = FindPath(transform(), "win/star");
  contentTrf = FindPath(transform(), "win/lst/view/content");
  if (engine::Transform* t = FindPath(transform(), "win/lst/view/content/prefab")) {
    itemTemplate = t->gameObject();
    t->gameObject()->SetActive(false);
  }
  if (homeBtn) homeBtn->onClick.AddListener([this] { OnHome(); });
  if (replayBtn) replayBtn->onClick.AddListener([this] { OnReplay(); });
  AdCtrl::Instance()->LoadInterstitial();
  if (UIRootTwoD::Instance()) UIRootTwoD::Instance()->SetCharacter(character);
}

void UIWin::OnPreOpen() {
  BaseWindowWrapper::OnPreOpen();
  if (character && playerPos) {
    if (auto* rt = playerPos->gameObject()->GetComponent<engine::RectTransform>()) rt->Sync();
    engine::Vec3 p = playerPos->position();
    character->SetPos({p.x, p.y, -200.0f});
    float scale = 1.0f;
    if (auto* canvas = playerPos->gameObject()->GetComponentInParent<engine::Canvas>()) scale = canvas->scaleFactor();
    if (character->go) character->go->transform()->SetLocalScale(engine::Vec3(characterHeight * 0.5f * scale));
  }
  WindowMgr::Instance().uiType = UIType::Win;
  UIMain* list = UIMain::Instance();
  curStar = StarsFor(TimeCtrl::Instance()->curTimeMusic, MusicCtrl::Instance()->GetLength());
  // The song's progress row exists from its start (the start creates it); without one there is
  // nothing to raise.
  bool improved = false;
  if (list && list->curSongData && curStar > list->curSongData->star) {
    list->curSongData->star = curStar;
    improved = true;
  }
  if (star) {
    int i = 0;
    for (engine::Transform* c : star->children()) c->gameObject()->SetActive(curStar >= ++i);
  }
  if (song && list) {
    auto it = list->songInfos.find(list->curIndex);
    song->text = it != list->songInfos.end() && it->second ? it->second->GetSong() : std::string();
  }
  ShowSongRecommend();
  if (improved) {
    DataMgr::Instance().UpdateSong(*list->curSongData);
    list->UpdateData(*list->curSongData);
  }
}

void UIWin::OnOpen() {
  BaseWindowWrapper::OnOpen();
  if (!character) return;
  character->SetActive(true);
  // A run without a star gets the sad pose; any star gets a dance.
  if (curStar == 0) character->SadAnim();
  else character->PlayAnim();
}

void UIWin::OnPreClose() {
  BaseWindowWrapper::OnPreClose();
  if (character) character->SetActive(false);
}

void UIWin::ShowSongRecommend() {
  for (auto& info : songInfos)
    if (info && info->go) engine::Object::Destroy(info->go.get());
  songInfos.clear();
  UIMain* list = UIMain::Instance();
  if (!itemTemplate || !contentTrf || !list) return;
  auto* tmplRect = itemTemplate->GetComponent<engine::RectTransform>();
  engine::Vec2 first = tmplRect ? tmplRect->anchoredPosition() : engine::Vec2{0, 0};
  float step = (tmplRect ? tmplRect->sizeDelta.y : 250.0f) + itemSpacing;
  for (int id : list->GetIdSongRecommend()) {
    engine::GameObject* go = engine::Instantiate(itemTemplate.get(), contentTrf.get(), false);
    if (!go) continue;
    go->name = "song" + std::to_string(id);
    go->SetActive(true);
    go->transform()->SetAsLastSibling();
    // Stacked down from where the template stands.
    if (auto* rt = go->GetComponent<engine::RectTransform>())
      rt->SetAnchoredPosition({first.x, first.y - step * static_cast<float>(songInfos.size())});
    std::optional<SongData> data;
    bool unlocked = MusicCtrl::Instance()->IsActive(id);
    if (unlocked) data = DataMgr::Instance().GetSong(id);
    const auto* row = RefSong::cacheMap.Find(id);
    std::string name = row && *row ? (*row)->Name : std::string();
    auto info = std::make_shared<SongInfo>(go, id, name, list->playBtnSprites[unlocked ? 0 : 1].ptr, data);
    info->Init();
    songInfos.push_back(std::move(info));
  }
}

void UIWin::OnHome() {
  RunControl::Get().ResetGame();
  CloseWindow();
  WindowMgr::Instance().OpenWindow<UIMain>();
  engine::SceneManager::LoadScene(0);
}

void UIWin::OnReplay() {
  RunControl::Get().ResetGame();
  RunControl::Get().GameReady();
}
