#pragma once
// The result window at the end of every run: the song's name, this run's stars (from how far
// into the song it got), two recommended songs to play next, the menu character, home and
// replay. A run that beats the song's stored stars stores the new grade and refreshes the song
// list's item.
#include <memory>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ui/BaseWindow.h"

class UICharacterProxy;
class SongInfo;

// Stars of a run that reached `time` seconds into a song of `length` seconds.
int StarsFor(float time, float length);

class UIWin : public BaseWindowWrapper<UIWin> {
 public:
  engine::ObjRef<engine::Button> homeBtn, replayBtn;
  std::shared_ptr<UICharacterProxy> character;
  engine::ObjRef<engine::Transform> playerPos;
  engine::ObjRef<engine::Text> score;
  engine::ObjRef<engine::Text> song;
  engine::ObjRef<engine::Transform> star;
  std::vector<std::shared_ptr<SongInfo>> songInfos;
  engine::ObjRef<engine::GameObject> itemTemplate;
  engine::ObjRef<engine::Transform> contentTrf;
  int curStar = 0;
  // Gap between the recommended items, reference units.
  float itemSpacing = 28;
  // The character's height on screen, reference units (it stands on `playerPos`).
  float characterHeight = 330;

  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override;
  void OnPreClose() override;
  void ShowSongRecommend();

 private:
  void OnHome();
  void OnReplay();
};
