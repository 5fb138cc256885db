#pragma once
// One item of a song list (the song list's own, or a recommendation of the result window): the
// song's name, its best stars and score, the disc that spins on the song played last, the
// locked marker and the play button. A song is locked while it has no SongData.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/SongData.h"

// What an item asks of the song list (UIMain) when its song starts. The list builds its items,
// so they reach it through this rather than include it.
class SongList {
 public:
  // UIMain::Instance(): the list window, made on first use; none when its template is missing.
  static SongList* Get();
  virtual void Play(const std::string& linkMp3, const std::string& linkBin, const std::string& songName, int index) = 0;
  // A song of the player's own music folder (MySongs.h), played from its file.
  virtual void PlayMine(int index) = 0;

 protected:
  ~SongList() = default;

 private:
  friend class UIMain;
  static inline SongList* (*finder_)() = nullptr;
};

class SongInfo : public std::enable_shared_from_this<SongInfo> {
 public:
  // The item object showing this song, with its controls; in the song list only while the song
  // is in view (the list hands its few objects from song to song as it scrolls), else null.
  engine::ObjRef<engine::GameObject> go;
  int index = 0;
  std::string name;  // the song's name, its key; the label shows its title (SongCover.h)
  int indexSlib = 0;
  bool isUnlock = false;
  engine::ObjRef<engine::GameObject> hardLvlGo;
  engine::ObjRef<engine::Text> songTxt;
  engine::ObjRef<engine::Button> playBtn;
  engine::ObjRef<engine::Transform> star;
  engine::ObjRef<engine::GameObject> starHide;
  engine::ObjRef<engine::GameObject> unlockPlay;
  engine::ObjRef<engine::Text> score;
  std::optional<SongData> curSongData;
  engine::ObjRef<engine::Image> disk;
  engine::TweenPtr rotateTween;

  // Keeps what the item shows and shows it on `go` (null: on no object yet); call Init right
  // after (the play button needs a shared pointer).
  SongInfo(engine::GameObject* go, int index, const std::string& songName, std::shared_ptr<engine::Sprite> sprite,
           std::optional<SongData> songData);
  // Wires the play button and starts the disc when this is the last song played.
  void Init();
  // Shows this song on `item` from now on, taking it over from whatever it showed; null: on
  // nothing (what it shows is kept for the next object).
  void Bind(engine::GameObject* item);

  void Reset(std::shared_ptr<engine::Sprite> sprite);
  // The text of the name label: the song's title in the current language (a song of the player's
  // own: its title as its tags or file name give it).
  std::string GetSong() const;
  void UpdateInfo(const SongData& d);
  void PlayBtnOnclick();
  void Success();
  void Error();
  void AnimDisc();
  void StopAnimDis();
  // What the item shows, whether or not it is on an object now.
  int shownStars() const { return stars_; }
  const std::string& shownScore() const { return score_; }
  bool showsLocked() const { return !unlockedLook_; }

 private:
  void Show();
  void WireButton();
  void Spin();

  std::shared_ptr<engine::Sprite> sprite_;
  bool unlockedLook_ = false;  // star rows shown, locked marker hidden
  int stars_ = 0;
  std::string score_;
  bool spinning_ = false;
  bool initialised_ = false;
  int clickListener_ = 0;  // on playBtn
  int titleSize_ = 0;      // the label's authored size (a long title of the player's shrinks it)
};
