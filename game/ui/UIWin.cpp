#include "game/ui/UIWin.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/base/RunControl.h"
#include "game/data/DataMgr.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/tables/RefLanguage.h"
#include "game/tables/RefSong.h"
#include "game/tables/SongLook.h"
#include "game/ui/AdCtrl.h"
#include "game/ui/SongInfo.h"
#include "game/ui/Stars.h"
#include "game/ui/UICharacterProxy.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIWin);

namespace {
// A missing path is logged and returned as null, which leaves the matching reference empty; the
// code using it tests for that.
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

void UIWin::InitCtrl() {
  homeBtn = FindControl<engine::Button>(transform(), "win/home");
  replayBtn = FindControl<engine::Button>(transform(), "win/replay");
  playerPos = FindPath(transform(), "win/playerPos");
  score = FindControl<engine::Text>(transform(), "win/score/value");
  percentTxt = FindControl<engine::Text>(transform(), "win/score/percent");
  bestTxt = FindControl<engine::Text>(transform(), "win/score/best");
  if (engine::Transform* t = FindPath(transform(), "win/score/newBest")) newBest = t->gameObject();
  if (engine::Transform* t = FindPath(transform(), "win/saveNotice")) saveNotice = t->gameObject();
  song = FindControl<engine::Text>(transform(), "win/songTxt");
  star = FindPath(transform(), "win/star");
  contentTrf = FindPath(transform(), "win/lst/view/content");
  if (engine::Transform* t = FindPath(transform(), "win/lst/view/content/prefab")) {
    itemTemplate = t->gameObject();
    t->gameObject()->SetActive(false);
  }
  Send::RegisterMsg(SendType::LangChange, {this, &UIWin::OnLangChange});
  langRegistered_ = true;
  if (homeBtn) homeBtn->onClick.AddListener([this] { OnHome(); });
  if (replayBtn) replayBtn->onClick.AddListener([this] { OnReplay(); });
  AdCtrl::Instance()->LoadInterstitial("UIWin");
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
  const float reached = TimeCtrl::Instance()->curTimeMusic, length = MusicCtrl::Instance()->GetLength();
  curStar = StarsFor(reached, length);
  const RunControl* run = RunControl::Find();
  const RunControl::Standing standing = run ? run->RunStanding() : RunControl::Standing{};
  runScore = standing.score;
  // Whole percent, rounded down like the grade's thresholds; a run that reached the finish is 100.
  const double share = length > 0 ? static_cast<double>(reached) * 100.0 / length : 0.0;
  percent = standing.finished ? 100 : std::clamp(static_cast<int>(std::floor(share)), 0, 100);
  // The song's progress row is made at its start; when that failed (a full disk) the grade is
  // stored with a new row. Stars and score are each kept at their best on their own.
  bool improved = false;
  isNewBest = false;
  bestScore = runScore;
  if (list && !list->curSongData && list->curIndex > 0) list->curSongData = SongData(list->curIndex, 0, 0, true, false);
  if (list && list->curSongData) {
    SongData& d = *list->curSongData;
    if (curStar > d.star) {
      d.star = curStar;
      improved = true;
    }
    if (runScore > d.score) {
      d.score = runScore;
      isNewBest = true;
      improved = true;
    }
    bestScore = d.score;
  }
  ShowScore();
  if (star) {
    int i = 0;
    for (engine::Transform* c : star->children()) c->gameObject()->SetActive(curStar >= ++i);
  }
  if (song && list) {
    auto it = list->songInfos.find(list->curIndex);
    // The song's title in the language shown now (the list's label may be in the one before).
    song->text = it != list->songInfos.end() && it->second ? it->second->GetSong() : std::string();
  }
  ShowSongRecommend();
  // A grade that cannot be stored now is kept and stored later; the notice says so meanwhile, and
  // nothing says it is stored before it is.
  gradeSong_ = list && list->curSongData ? list->curSongData->id : -1;
  bool stored = !improved || DataMgr::Instance().StoreGrade(*list->curSongData);
  if (improved && stored) {
    // What is stored now (another game on the same data folder may have stored better).
    if (std::optional<SongData> kept = DataMgr::Instance().GetSong(list->curSongData->id)) {
      list->curSongData = kept;
      bestScore = kept->score;
    }
  }
  if (improved && stored) list->UpdateData(*list->curSongData);
  if (saveNotice) saveNotice->SetActive(gradeSong_ > 0 && DataMgr::Instance().IsPending(gradeSong_));
  AdCtrl::LogSongResult(
      {list ? list->curIndex : 0, list ? list->curSongName : std::string(), percent, runScore,
       static_cast<int>(reached),
       static_cast<int>(MusicCtrl::Instance()->noteDatas ? MusicCtrl::Instance()->noteDatas->size() : 0),
       static_cast<int>(length)});
}

// Formatted labels: the window puts them in the current language itself, at every change too.
void UIWin::ShowScoreTexts() {
  if (percentTxt) percentTxt->text = RefLanguage::GetValueParam("{0}% of the song", {std::to_string(percent)});
  if (bestTxt) {
    bestTxt->gameObject()->SetActive(!isNewBest);
    bestTxt->text = RefLanguage::GetValueParam("Best: {0}", {std::to_string(bestScore)});
  }
}

void UIWin::OnLangChange(const ObjArray&) { ShowScoreTexts(); }

void UIWin::OnDestroy() {
  if (langRegistered_) Send::UnregisterMsg(SendType::LangChange, {this, &UIWin::OnLangChange});
  langRegistered_ = false;
  BaseWindowWrapper::OnDestroy();
}

void UIWin::ShowScore() {
  if (score) score->text = std::to_string(runScore);
  ShowScoreTexts();
  if (newBestTween_) newBestTween_->Kill();
  if (!newBest) return;
  newBest->SetActive(isNewBest);
  if (!isNewBest) return;
  // The moment: the badge pops in and keeps pulsing while the result shows.
  engine::Transform* t = newBest->transform();
  Util::SetScale(t, 0.2f);
  engine::ObjRef<UIWin> self(this);
  newBestTween_ =
      engine::Tweens::Scale(t, {1.15f, 1.15f, 1.15f}, 0.45f)->SetEase(engine::Ease::OutBack)->OnComplete([self] {
        if (!self || !self->newBest) return;
        self->newBestTween_ = engine::Tweens::Scale(self->newBest->transform(), {1.0f, 1.0f, 1.0f}, 0.6f)
                                  ->SetEase(engine::Ease::InOutSine)
                                  ->SetLoops(-1, engine::LoopType::Yoyo);
      });
}

void UIWin::Update() {
  if (!saveNotice || !saveNotice->activeSelf() || DataMgr::Instance().IsPending(gradeSong_)) return;
  // Stored at last: the notice goes and the song list shows what is stored.
  saveNotice->SetActive(false);
  UIMain* list = UIMain::Instance();
  if (!list) return;
  if (std::optional<SongData> kept = DataMgr::Instance().GetSong(gradeSong_)) {
    if (list->curIndex != gradeSong_) return;  // the list item refreshes for the song it is on
    list->curSongData = kept;
    list->UpdateData(*kept);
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
  if (newBestTween_) newBestTween_->Kill();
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
    // A song of the player's own is named as the list names it.
    const auto* row = RefSong::cacheMap.Find(id);
    auto listed = list->songInfos.find(id);
    std::string name = row && *row                                         ? (*row)->Name
                       : listed != list->songInfos.end() && listed->second ? listed->second->name
                                                                           : std::string();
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
