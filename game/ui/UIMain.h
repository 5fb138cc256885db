#pragma once
// The song list, the first window the player sees: one item per song of the song table,
// unlocked songs first, each group in table order. Starting a song downloads its two files when
// they are not cached, loads both, and when both are loaded closes the loading window, opens the
// in-game display, broadcasts InitScene and loads the run scene. A failure anywhere comes back,
// a second later, to this list with the popup. Holds the state of the song being played, which
// the result window reads.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/render/Sprite.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/data/SongData.h"
#include "game/songs/MySongs.h"
#include "game/tables/RefLanguage.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/SongInfo.h"
#include "game/ui/UICharacterProxy.h"

class UIMain : public BaseWindowWrapper<UIMain>, public SongList {
 public:
  // [0] the play icon of an unlocked song, [1] the icon of a locked one (authored).
  engine::AssetRef<engine::Sprite> playBtnSprites[2];
  engine::ObjRef<engine::Button> skinBtn;
  engine::ObjRef<engine::Button> settingBtn;
  engine::ObjRef<engine::GameObject> prefab;
  engine::ObjRef<engine::Transform> contentTrf;
  engine::ObjRef<engine::Text> songName;
  engine::ObjRef<engine::GameObject> nowPlaying;  // the header under the character: its disc shows the last song
  std::shared_ptr<UICharacterProxy> character;
  engine::ObjRef<engine::Transform> playerPos;
  std::map<int, std::shared_ptr<SongInfo>> songInfos;
  std::optional<SongData> curSongData;
  std::string curSongName;
  int curIndex = 0;
  bool IsDlSuccess = false;
  bool IsLoadSuccess = false;
  bool IsError = false;
  float posZ = -200;
  std::vector<int> songRecommend;
  // Items in list order (top first), as sorted at creation.
  std::vector<std::shared_ptr<SongInfo>> listOrder;
  // Shows listOrder through the few item objects in view.
  engine::ObjRef<engine::ListView> listView;

  // Layout of the list, reference units: item height and gap.
  float itemHeight = 250;
  float itemSpacing = 28;
  // The character's height on screen, reference units.
  float characterHeight = 400;

  // The character follows its marker when the screen changes size.
  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  void LateUpdate() override;
  void Fields(engine::FieldVisitor& v) override;
  void InitCtrl() override;
  void OnPreOpen() override;
  void OnOpen() override;
  void OnPreClose() override;

  void Play(const std::string& linkMp3, const std::string& linkBin, const std::string& songName, int index) override;
  // Plays a song of the player's own music folder (MySongs.h).
  void PlayMine(int index) override;
  void UpdateData(const SongData& songData);
  // Two songs to play next after the one of `curIndex` (SongRecommend.h).
  const std::vector<int>& GetIdSongRecommend();
  void DlSuccess();
  void LoadSuccess();
  void Error();

 private:
  void InitLst();
  void PlaceCharacter();
  void SongSuccess();
  void BinSuccess();
  void SongError();
  void BinError();
  void OnBinLoaded(const std::vector<std::uint8_t>& bytes);
  void OnSongLoaded(std::shared_ptr<engine::AudioClip> clip);
  // A second later, back to the list with the notice (a language key or a message of its own).
  engine::Routine ErrorRoutine(std::string message);
  engine::Routine AnalyseMine(std::string path, int id);
  // The start of a song of the player's own is over: the list and a notice saying what went wrong.
  void FailMine(const std::string& message);
  void ShowNotice(const std::string& message);
  void AddDropped(const std::string& path);
  void AddMineItem(const MySong& song);
  // The player's songs listed again from the folder as it is now.
  void RelistMine();
  static constexpr float kFolderLookSeconds = 2.0f;
  float nextFolderLook_ = 0;
  // Counts Play calls, so the callbacks of an abandoned start do nothing.
  int startId_ = 0;
  bool listStands_ = false;  // the first items are made (the window's creation clicks those)
  // The language the items' titles are in.
  SystemLanguage titlesLanguage_ = SystemLanguage::English;
  static const bool listFound_;
};
