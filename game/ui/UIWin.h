#pragma once
// The result window at the end of every run: the song's name, this run's stars (from how far
// into the song it got), its score, the share of the song reached and the song's best score (or
// "New best!" when this run beat it), two recommended songs to play next, the menu character,
// home and replay. A run that beats the song's stored stars or score stores the better one (each
// on its own, never lowering the other) and refreshes the song list's item.
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/base/Send.h"
#include "game/ui/BaseWindow.h"

class UICharacterProxy;
class SongInfo;

class UIWin : public BaseWindowWrapper<UIWin> {
 public:
  engine::ObjRef<engine::Button> homeBtn, replayBtn;
  std::shared_ptr<UICharacterProxy> character;
  engine::ObjRef<engine::Transform> playerPos;
  engine::ObjRef<engine::Text> score;
  engine::ObjRef<engine::Text> percentTxt;     // "win/score/percent"
  engine::ObjRef<engine::Text> bestTxt;        // "win/score/best"
  engine::ObjRef<engine::GameObject> newBest;  // "win/score/newBest"
  // "win/saveNotice": shown while this run's grade waits to be stored (a full disk, a read-only
  // folder), gone once it is.
  engine::ObjRef<engine::GameObject> saveNotice;
  engine::ObjRef<engine::Text> song;
  engine::ObjRef<engine::Transform> star;
  std::vector<std::shared_ptr<SongInfo>> songInfos;
  engine::ObjRef<engine::GameObject> itemTemplate;
  engine::ObjRef<engine::Transform> contentTrf;
  int curStar = 0;
  // This run's score, the share of the song it reached (whole percent), the song's best score
  // after it, and whether this run set it.
  int runScore = 0;
  int percent = 0;
  int bestScore = 0;
  bool isNewBest = false;
  // Gap between the recommended items, reference units.
  float itemSpacing = 28;
  // The character's height on screen, reference units (it stands on `playerPos`).
  float characterHeight = 190;

  unsigned UpdatePhases() const override { return kUsesUpdate; }
  void Update() override;
  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override;
  void OnPreClose() override;
  void OnDestroy() override;
  void ShowSongRecommend();

 private:
  void OnHome();
  void OnReplay();
  void ShowScore();
  void ShowScoreTexts();
  void OnLangChange(const ObjArray&);
  engine::TweenPtr newBestTween_;
  bool langRegistered_ = false;
  int gradeSong_ = -1;  // the song whose grade the notice is about
};
