#include "game/ui/SongInfo.h"

#include <algorithm>

#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "game/services/ads/AdsContext.h"
#include "game/songs/CatalogUrl.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/MySongs.h"
#include "game/tables/RefSong.h"
#include "game/tables/SongLook.h"
#include "game/ui/AdCtrl.h"
#include "game/ui/SongCover.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIPopup.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"

class UIMain;  // opened by class only
class UIWin;   // opened by class only

namespace {
// A title of the player's own can be any length: it keeps to one line of its label, smaller down to
// two thirds of its size, then cut short with "...".
void FitOneLine(engine::Text& label) {
  auto* rt = label.gameObject()->GetComponent<engine::RectTransform>();
  if (!rt) return;
  const float width = rt->sizeDelta.x;
  const int smallest = label.fontSize * 2 / 3;
  while (label.fontSize > smallest && label.preferredSize().x > width) label.fontSize -= 2;
  if (label.preferredSize().x <= width) return;
  std::string cut = label.text;
  while (!cut.empty() && label.preferredSize().x > width) {
    // One whole character off the end: its continuation bytes, then its first.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
    if (!cut.empty()) cut.pop_back();
    label.text = cut + "...";
  }
}
}  // namespace

SongInfo::SongInfo(engine::GameObject* object, int index_, const std::string& songName,
                   std::shared_ptr<engine::Sprite> sprite, std::optional<SongData> songData)
    : index(index_), name(songName), sprite_(std::move(sprite)) {
  unlockedLook_ = songData.has_value();
  stars_ = songData ? songData->star : 0;
  score_ = std::to_string(songData ? songData->score : 0);
  curSongData = songData;
  isUnlock = songData.has_value();
  Bind(object);
}

void SongInfo::Init() {
  initialised_ = true;
  WireButton();
  if (index == MusicCtrl::Instance()->LastSong()) AnimDisc();
}

void SongInfo::Bind(engine::GameObject* item) {
  if (go.get() == item && item) {
    Show();
    return;
  }
  // The object goes on to show another song: its disc rests and its button is that song's.
  if (rotateTween) rotateTween->Kill();
  rotateTween.reset();
  if (disk) disk->transform()->SetLocalEulerAngles({0, 0, 0});
  if (playBtn && clickListener_) playBtn->onClick.RemoveListener(clickListener_);
  clickListener_ = 0;
  go = item;
  playBtn = Util::GetChildControl<engine::Button>(item, "playBtn");
  star = Util::GetChildControl<engine::Transform>(item, "star");
  starHide = Util::GetChildControl<engine::GameObject>(item, "starHide");
  unlockPlay = Util::GetChildControl<engine::GameObject>(item, "unlockToPlay");
  score = Util::GetChildControl<engine::Text>(item, "score/value");
  disk = Util::GetChildControl<engine::Image>(item, "diskImg");
  songTxt = Util::GetChildControl<engine::Text>(item, "songTxt");
  if (!item) return;
  Show();
  if (initialised_) WireButton();
}

void SongInfo::WireButton() {
  if (!playBtn || clickListener_) return;
  std::weak_ptr<SongInfo> weak = shared_from_this();
  clickListener_ = playBtn->onClick.AddListener([weak] {
    if (auto self = weak.lock()) self->PlayBtnOnclick();
  });
}

void SongInfo::Show() {
  if (playBtn)
    if (auto* img = playBtn->gameObject()->GetComponent<engine::Image>()) img->SetSprite(sprite_);
  ShowSongCover(go.get(), index, name);  // the title in the language on, and the cover
  // A song of the player's own shows its title as its tags give it, under a mark of its own.
  const bool mine = MySongs::IsMine(index);
  if (auto* mark = go ? Util::GetChildControl<engine::GameObject>(go.get(), "mine") : nullptr) mark->SetActive(mine);
  if (songTxt) songTxt->fontSize = titleSize_ ? titleSize_ : (titleSize_ = songTxt->fontSize);
  if (mine && songTxt) {
    songTxt->text = name;
    FitOneLine(*songTxt);
  }
  // Its own picture over the drawn cover, once read.
  if (auto* picture = go ? Util::GetChildControl<engine::Image>(go.get(), "cover/picture") : nullptr) {
    std::shared_ptr<engine::Sprite> cover = mine ? MySongs::Instance().Cover(index) : nullptr;
    if (cover) picture->SetSprite(cover);
    picture->gameObject()->SetActive(cover != nullptr);
  }
  if (unlockPlay) unlockPlay->SetActive(!unlockedLook_);
  if (star) star->gameObject()->SetActive(unlockedLook_);
  if (starHide) starHide->SetActive(unlockedLook_);
  if (star)
    for (int i = 0; i < star->childCount(); ++i) star->GetChild(i)->gameObject()->SetActive(stars_ >= i + 1);
  if (score) score->text = score_;
  if (spinning_) Spin();
}

void SongInfo::Reset(std::shared_ptr<engine::Sprite> sprite) {
  sprite_ = std::move(sprite);
  if (!playBtn) return;
  if (auto* img = playBtn->gameObject()->GetComponent<engine::Image>()) img->SetSprite(sprite_);
}

std::string SongInfo::GetSong() const { return MySongs::IsMine(index) ? name : SongTitle(name); }

void SongInfo::UpdateInfo(const SongData& d) {
  unlockedLook_ = true;
  if (!curSongData) curSongData = d;
  isUnlock = true;
  if (d.star >= curSongData->star) stars_ = d.star;
  if (d.score >= curSongData->score) score_ = std::to_string(d.score);
  curSongData->star = std::max(curSongData->star, d.star);
  curSongData->score = std::max(curSongData->score, d.score);
  if (go) Show();
}

void SongInfo::PlayBtnOnclick() {
  WindowMgr& wm = WindowMgr::Instance();
  const std::string screen = wm.uiType == UIType::Win ? "UIWin" : "UIMain";
  wm.OpenWindow<UILoading>();
  if (wm.uiType == UIType::Main) wm.CloseWindow<UIMain>();
  else if (wm.uiType == UIType::Win) wm.CloseWindow<UIWin>();
  if (curSongData) {
    Success();
    return;
  }
  std::weak_ptr<SongInfo> weak = shared_from_this();
  auto success = [weak] {
    if (auto self = weak.lock()) self->Success();
  };
  auto fail = [weak] {
    if (auto self = weak.lock()) self->Error();
  };
  // Analytics name the song by its key, whatever language the list is in.
  AdCtrl::SetAdsContext(AdsContext::ADS_TYPE_UNLOCKSONG, screen, index, name);
  AdCtrl::Instance()->ShowVideoAds(success, fail);
}

// UIMain sets the finder before main runs.
SongList* SongList::Get() { return finder_(); }

void SongInfo::Success() {
  MusicCtrl::Instance()->Stop();
  SongList* main = SongList::Get();
  if (MySongs::IsMine(index) && main) {
    main->PlayMine(index);
    return;
  }
  const std::shared_ptr<RefSong>* row = RefSong::cacheMap.Find(index);
  if (!row || !*row || !main) {
    Error();
    return;
  }
  const std::string& linkMp3 = (*row)->Link;
  main->Play(linkMp3, NotesLink(linkMp3), (*row)->Name, index);
}

void SongInfo::Error() {
  WindowMgr& wm = WindowMgr::Instance();
  wm.CloseWindow<UILoading>();
  wm.OpenWindow<UIMain>();
  // Instance() creates the popup hidden, so the message is in place before the window opens.
  if (UIPopup* p = UIPopup::Instance()) p->SetMessage(UIPopup::kVideoMessage);
  wm.OpenWindow<UIPopup>();
}

void SongInfo::AnimDisc() {
  spinning_ = true;
  Spin();
}

void SongInfo::Spin() {
  if (rotateTween) rotateTween->Kill();
  if (!disk) return;
  engine::Transform* t = disk->transform();
  // 20 degrees every 0.2 s, each loop going on from where the last ended.
  rotateTween = engine::Tweens::LocalRotateBy(t, {0, 0, 20}, 0.2f)
                    ->SetEase(engine::Ease::Linear)
                    ->SetLoops(-1, engine::LoopType::Incremental);
}

void SongInfo::StopAnimDis() {
  spinning_ = false;
  if (rotateTween) rotateTween->Kill();
  rotateTween.reset();
  if (disk) disk->transform()->SetLocalEulerAngles({0, 0, 0});
}
