// The loading window, the in-game display, the settings window and the language labels, with the
// game's own templates; buttons are tapped at their places on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/host/HeadlessHost.h"
#include "engine/io/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "game/bot/RunBot.h"
#include "game/data/DataMgr.h"
#include "game/data/LocalSave.h"
#include "game/data/Skins.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/run/PathFollower.h"
#include "game/songs/MusicCtrl.h"
#include "game/tables/RefLanguage.h"
#include "game/ui/LangProxy.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIMain.h"
#include "game/ui/UISetting.h"
#include "game/ui/UISkin.h"
#include "game/ui/UiTapper.h"
#include "game/ui/Util.h"
#include "game/ui/WindowMgr.h"
#include "tests/support/GameFixture.h"

using namespace engine;

namespace {

// Drives the real windows in a headless host and checks what they show, store and send. Setup
// joins a scripted pointer to the host's frames and leaves the song list open. Tests then open a
// window, by a tap or through the window manager, run enough frames for it to fade in, and read
// its labels, sprites and stored preferences. Animation checks count frames, 60 to a second,
// instead of waiting on a clock. The language is shared by every label, so a test that changes it
// affects what follows until teardown puts English back.
class WindowsTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    tapper = std::make_unique<UiTapper>(
        PointerPort{[this](Vec2 p) { host.pointer().Press(p); }, [this](Vec2 p) { host.pointer().MoveTo(p); },
                    [this] { host.pointer().Release(); }, [this] { return host.pointer().pressed(); },
                    [this] { return host.pointer().position(); }});
    // The tapper is stepped by the host's frames, so a tap needs frames run after it before its
    // effect is checked.
    host.EveryFrame([this] { tapper->Step(); });
    host.RunFrames(30);  // start-up, the song list open
  }
  void TearDown() override {
    // The language is set through static calls and could outlive this test, while others here
    // expect English texts from the start. It is put back before the base teardown.
    if (RefLanguage::CurLang() != SystemLanguage::English) RefLanguage::SetCurLang(SystemLanguage::English);
    GameTest::TearDown();
  }
  // Gives false when the tapper cannot tap the control, so callers assert on it and stop there.
  // The six frames let the press, the release and the button's handler run before the caller looks
  // at the result. The window must not be null.
  bool Tap(BaseWindow* w, const char* path) {
    GameObject* go = FindActive(w->gameObject(), path);
    if (!tapper->Tap(go)) return false;
    host.RunFrames(6);
    return true;
  }
  // Looks the label up by path without needing its window to be open: the language test reads the
  // song list's labels while the settings stand in its place. A path that does not exist gives
  // null.
  static Text* Label(BaseWindow* w, const char* path) {
    Transform* t = w->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<Text>() : nullptr;
  }
  HeadlessHost host;
  std::unique_ptr<UiTapper> tapper;
};

TEST_F(WindowsTest, LoadingDotsGrowEveryFifthOfASecondAndStartAgain) {
  WindowMgr::Instance().OpenWindow<UILoading>();
  UILoading* w = UILoading::Instance();
  // Frame 0 of the table below is the moment the dot tween exists, not the moment the window was
  // asked for.
  ASSERT_TRUE(host.RunUntil([w] { return w->loadTweener != nullptr; }, 60));  // opened fully
  // One step takes 12 frames and four steps make a cycle of 48, so frame 48 is empty and frame 60
  // shows one dot again, as frame 12 did.
  const std::pair<int, const char*> expect[] = {{12, "."}, {24, ".."}, {36, "..."}, {48, ""}, {60, "."}, {72, ".."}};
  int at = 0;
  for (auto [frame, text] : expect) {
    // The table holds frames since the start, so only the difference is run: for the second row 24
    // - 12 = 12.
    host.RunFrames(frame - at);
    at = frame;
    EXPECT_EQ(w->dotTxt->text, text) << "after " << frame << " frames";
  }
  WindowMgr::Instance().CloseWindow<UILoading>();
  host.RunFrames(30);
  EXPECT_FALSE(w->loadTweener);
  // Whatever dots were left must stay: another 30 frames would cover two steps if the tween were
  // still running.
  std::string left = w->dotTxt->text;
  host.RunFrames(30);
  EXPECT_EQ(w->dotTxt->text, left);
}

TEST_F(WindowsTest, TheInGameBarTheHandAndTheFirstTap) {
  WindowMgr::Instance().OpenWindow<UIIngame>();
  UIIngame* hud = UIIngame::Instance();
  host.RunFrames(1);
  struct Case {
    float percent, head, fill;
  };
  // The head starts at 67 and travels 533 units, so half way is 67 + 0.5 * 533 = 333.5. Past the
  // end it stops at 600, while the fill amount keeps the raw 1.4.
  for (Case c : {Case{0, 67, 0}, Case{0.5f, 333.5f, 0.5f}, Case{1, 600, 1}, Case{1.4f, 600, 1.4f}}) {
    hud->MoveBar(c.percent);
    EXPECT_FLOAT_EQ(hud->progressBar->anchoredPosition().x, c.head) << c.percent;
    EXPECT_FLOAT_EQ(hud->fill->fillAmount, c.fill) << c.percent;
  }
  // Hidden controls, the sensitivity read back with two decimals.
  EXPECT_FALSE(hud->slider->gameObject()->activeSelf());
  EXPECT_FALSE(hud->cheat->gameObject()->activeSelf());
  EXPECT_EQ(hud->valueSlider->text, "1.00");
  // The hand sweeps from -300 to +300 and back, a second each way.
  hud->ActiveTut();
  // Read before any frame runs: ActiveTut itself puts the hand at the left end.
  EXPECT_FLOAT_EQ(hud->hand->anchoredPosition().x, -300);
  host.RunFrames(30);
  // The sweep covers 600 units in 60 frames, about 10 a frame, so a tolerance of 1 shows a slip of
  // a single frame at the middle.
  EXPECT_NEAR(hud->hand->anchoredPosition().x, 0, 1);
  host.RunFrames(30);
  EXPECT_NEAR(hud->hand->anchoredPosition().x, 300, 1);
  host.RunFrames(60);
  EXPECT_NEAR(hud->hand->anchoredPosition().x, -300, 1);
  // A second HideTut of the same run does nothing.
  struct Counter {
    int n = 0;
    void On(const ObjArray&) { ++n; }
  } phase1;
  Send::RegisterMsg(SendType::Phase1, {&phase1, &Counter::On});
  hud->HideTut();
  hud->HideTut();
  EXPECT_EQ(phase1.n, 1);
  EXPECT_FALSE(hud->tut->activeSelf());
  // The counter lives on this test's stack and is registered by address, so it must be off the
  // table before the test returns. The checks above are EXPECTs, which let a failing test still
  // get here.
  Send::UnregisterMsg(SendType::Phase1, {&phase1, &Counter::On});
  // Two stars light children 0 and 1 and leave child 2 dark.
  hud->ShowStar(2);
  Transform* stars = hud->star.get();
  EXPECT_TRUE(stars->GetChild(0)->gameObject()->activeSelf());
  EXPECT_TRUE(stars->GetChild(1)->gameObject()->activeSelf());
  EXPECT_FALSE(stars->GetChild(2)->gameObject()->activeSelf());
}

TEST_F(WindowsTest, SettingsSwitchesThroughTaps) {
  UIMain* list = UIMain::Instance();
  ASSERT_TRUE(Tap(list, "song/setting"));
  host.RunFrames(20);
  UISetting* s = UISetting::Instance();
  ASSERT_TRUE(s->hasOpen);
  EXPECT_FALSE(list->hasOpen);
  const Color green{0, 244 / 255.0f, 7 / 255.0f, 1}, red{1, 24 / 255.0f, 0, 1};
  for (Text* t : {s->soundTxt.get(), s->musicTxt.get(), s->vibrateTxt.get()}) {
    EXPECT_EQ(t->text, "ON");
    EXPECT_EQ(t->color, green);
  }
  // Sprites are compared by address: entry 0 is the picture for on, entry 1 the one for off.
  EXPECT_EQ(s->soundImg->sprite.get(), s->soundSprites[0].get());
  // Vibration twice: back on, stored 1.
  ASSERT_TRUE(Tap(s, "setting/layout/vibrate"));
  EXPECT_EQ(s->vibrateTxt->text, "OFF");
  EXPECT_EQ(s->vibrateTxt->color, red);
  // The default of -1 tells a switch that was never stored from one stored as 0.
  EXPECT_EQ(Prefs::GetInt("VIBRATE", -1), 0);
  ASSERT_TRUE(Tap(s, "setting/layout/vibrate"));
  EXPECT_EQ(s->vibrateTxt->text, "ON");
  EXPECT_EQ(Prefs::GetInt("VIBRATE", -1), 1);
  // Music off silences the music output and is stored.
  ASSERT_TRUE(Tap(s, "setting/layout/music"));
  EXPECT_EQ(s->musicTxt->text, "OFF");
  EXPECT_EQ(s->musicImg->sprite.get(), s->musicSprites[1].get());
  EXPECT_EQ(Prefs::GetInt("MUSIC", -1), 0);
  EXPECT_FLOAT_EQ(MusicCtrl::Instance()->musicSoure->volume(), 0.0f);
  ASSERT_TRUE(Tap(s, "setting/close"));
  host.RunFrames(20);
  EXPECT_FALSE(s->hasOpen);
  EXPECT_TRUE(list->hasOpen);
}

// The language row: every label on screen, and in windows not open, changes at once.
TEST_F(WindowsTest, TheLanguageSwitchChangesEveryLabelAndIsStored) {
  UIMain* list = UIMain::Instance();
  // Fetched once and kept: the same label is read again after the list has closed, which shows
  // that a hidden window is translated too.
  Text* title = Label(list, "song/title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Songs");
  ASSERT_TRUE(Tap(list, "song/setting"));
  host.RunFrames(20);
  UISetting* s = UISetting::Instance();
  Text* sound = Label(s, "setting/layout/sound/label");
  EXPECT_EQ(sound->text, "Sound");
  EXPECT_EQ(s->langTxt->text, "English");
  ASSERT_TRUE(Tap(s, "setting/layout/lang"));
  EXPECT_EQ(sound->text, "音效");
  EXPECT_EQ(s->soundTxt->text, "开");  // "ON", set from code, follows too
  EXPECT_EQ(title->text, "歌曲");
  EXPECT_EQ(Label(list, "song/skin/txt")->text, "皮肤");
  EXPECT_EQ(s->langTxt->text, "中文");
  EXPECT_EQ(Prefs::GetInt(LangProxy::langKeyPref, -1), static_cast<int>(SystemLanguage::ChineseSimplified));
  ASSERT_TRUE(Tap(s, "setting/layout/lang"));
  EXPECT_EQ(sound->text, "Sound");
  EXPECT_EQ(title->text, "Songs");
  EXPECT_EQ(Prefs::GetInt(LangProxy::langKeyPref, -1), static_cast<int>(SystemLanguage::English));
}

TEST_F(WindowsTest, LangProxyKeysFormatsAndDestroyedLabels) {
  // The text is set before the proxy is added, because with no key of its own the proxy takes the
  // label's text as the key. No frame runs before the checks, so the translation is in place as
  // soon as the helper returns.
  auto make = [](const std::string& authored, const std::string& key) {
    GameObject* go = GameObject::Create("label");
    auto* t = go->AddComponent<Text>();
    t->text = authored;
    auto* p = go->AddComponent<LangProxy>();
    if (!key.empty()) {  // a key set on the component: applied like a template's field would be
      p->key = key;
      p->OnLangChange({});
    }
    return t;
  };
  // Switched before the labels are made, so this covers labels born in a language other than the
  // one they were written in.
  RefLanguage::SetCurLang(SystemLanguage::ChineseSimplified);
  Text* known = make("Play", "");
  // A key the table does not have shows as itself, and an empty one stays empty.
  Text* unknown = make("Not in the table", "");
  Text* empty = make("", "");
  Text* keyed = make("whatever", "Home");
  EXPECT_EQ(known->text, "开始");
  EXPECT_EQ(unknown->text, "Not in the table");
  EXPECT_EQ(empty->text, "");
  EXPECT_EQ(keyed->text, "主页");
  // The format is looked up as a key first and the value is put into the translated text.
  Util::SetText(known, "Best: {0}", {"42"});
  EXPECT_EQ(known->text, "最佳：42");
  RefLanguage::SetCurLang(SystemLanguage::English);
  EXPECT_EQ(known->text, "Best: {0}");  // the key again, without its values
  // A destroyed label is no longer told.
  Object::Destroy(unknown->gameObject());
  // Destroy takes effect at the end of the frame, so one must pass before the switch below can
  // prove that the dead label is left out.
  host.RunFrames(1);
  RefLanguage::SetCurLang(SystemLanguage::ChineseSimplified);
  EXPECT_EQ(keyed->text, "主页");
}

TEST_F(WindowsTest, UtilHelpers) {
  GameObject* root = GameObject::Create("root");
  {
    LogCapture logs;
    EXPECT_EQ(Util::GetChildControl<Text>(root, "no/such/child"), nullptr);
    EXPECT_TRUE(logs.Lines().empty());
  }
  // A shuffle of one item draws no random number.
  Random::InitState(7);
  float expected = Random::value();
  Random::InitState(7);
  std::vector<int> one = {5};
  Util::Shuffle(one);
  EXPECT_EQ(one, std::vector<int>{5});
  EXPECT_EQ(Random::value(), expected);
  std::vector<int> many = {1, 2, 3, 4, 5, 6, 7, 8};
  Util::Shuffle(many);
  std::vector<int> sorted = many;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Two listeners of one type both hear a press; removing one leaves the other, and the other type
  // hears nothing.
  auto* trigger = root->AddComponent<EventTrigger>();
  std::vector<std::string> heard;
  int a = Util::AddListener(trigger, EventTriggerType::PointerDown, [&](PointerEventData&) { heard.push_back("a"); });
  Util::AddListener(trigger, EventTriggerType::PointerDown, [&](PointerEventData&) { heard.push_back("b"); });
  PointerEventData press;
  trigger->OnPointerDown(press);
  trigger->OnPointerUp(press);
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
  Util::RemoveListener(trigger, EventTriggerType::PointerDown, a);
  heard.clear();
  trigger->OnPointerDown(press);
  EXPECT_EQ(heard, std::vector<std::string>{"b"});
  auto* t = root->AddComponent<Text>();
  Util::SetText(t, UtilDate{2021, 3, 5});
  EXPECT_EQ(t->text, "2021-3-5");
  Util::SetText(t, 1.5f);
  EXPECT_EQ(t->text, "1.5");
  Util::SetText(static_cast<Text*>(nullptr), "Play");  // no label: nothing
  Color c;
  EXPECT_TRUE(Util::ParseHtmlColor("00F407FF", &c));
  EXPECT_EQ(c, (Color{0, 244 / 255.0f, 7 / 255.0f, 1}));
  EXPECT_FALSE(Util::ParseHtmlColor("00F4G7FF", &c));
}

// Items refreshed after a result: better stars and scores show, worse ones do not.
TEST_F(WindowsTest, AnItemShowsItsStarsAndKeepsItsBest) {
  UIMain* m = UIMain::Instance();
  auto item = m->songInfos.at(1);
  auto stars = [&] {
    int n = 0;
    for (int i = 0; i < item->star->childCount(); ++i) n += item->star->GetChild(i)->gameObject()->activeSelf();
    return n;
  };
  item->UpdateInfo(SongData(1, 1200, 2, true, false));
  EXPECT_EQ(stars(), 2);
  EXPECT_TRUE(item->star->GetChild(1)->gameObject()->activeSelf());
  EXPECT_FALSE(item->star->GetChild(2)->gameObject()->activeSelf());
  EXPECT_EQ(item->score->text, "1200");
  // The item now holds 1200 points and two stars as its song data, so the result of 300 points and
  // one star that follows is worse on both counts and must change neither.
  item->curSongData = SongData(1, 1200, 2, true, false);
  item->UpdateInfo(SongData(1, 300, 1, true, false));
  EXPECT_EQ(stars(), 2);
  EXPECT_EQ(item->score->text, "1200");
  EXPECT_FALSE(item->unlockPlay->activeSelf());
  // Two recommendations, each a song of the list.
  const std::vector<int>& rec = m->GetIdSongRecommend();
  ASSERT_EQ(rec.size(), 2u);
  for (int i : rec) EXPECT_TRUE(m->songInfos.count(i)) << i;
  // Both calls hand out the same vector, so a caller who needs the picks to stay as they are has
  // to copy them.
  EXPECT_EQ(&m->GetIdSongRecommend(), &rec);
}

}  // namespace

namespace {

// The skin window: the free skins open and the others locked with the stars they need; a tap
// on a locked card does nothing, on an open one chooses it (stored, and the run's car wears it);
// stars earned open more; a stored skin that is not open (yet, or any more) is not worn.
TEST_F(WindowsTest, SkinsUnlockByStarsAndTheChosenOneIsDrivenInTheRun) {
  // One tap after the other, as a finger does.
  auto tap = [this](BaseWindow* win, const std::string& path) {
    host.RunUntil([this] { return !tapper->busy(); }, 30);
    return Tap(win, path.c_str());
  };
  ASSERT_TRUE(tap(UIMain::Instance(), "song/skin"));
  host.RunFrames(20);
  UISkin* w = UISkin::Instance();
  ASSERT_TRUE(w && w->hasOpen);
  ASSERT_EQ(w->cards.size(), Skins().size());
  ASSERT_GE(Skins().size(), 4u);
  auto card = [&](const std::string& id) { return std::string("skin/panel/grid/card_") + id; };
  auto locked = [&](const std::string& id) { return FindActive(w->gameObject(), card(id) + "/lock") != nullptr; };
  auto chosen = [&](const std::string& id) { return FindActive(w->gameObject(), card(id) + "/chosen") != nullptr; };
  EXPECT_EQ(Label(w, "skin/stars/total")->text, "0");
  for (const Skin& s : Skins()) EXPECT_EQ(locked(s.id), s.stars > 0) << s.id;
  EXPECT_TRUE(chosen(Skins()[0].id));
  const Skin& free = Skins()[1];
  const Skin* dear = nullptr;
  for (const Skin& s : Skins())
    if (s.stars > 0 && (!dear || s.stars < dear->stars)) dear = &s;
  ASSERT_TRUE(free.stars == 0 && dear);
  EXPECT_EQ(Label(w, (card(dear->id) + "/lock/need").c_str())->text, std::to_string(dear->stars));

  ASSERT_TRUE(tap(w, card(dear->id)));
  EXPECT_EQ(SkinCtrl::Chosen().id, Skins()[0].id);
  EXPECT_FALSE(LocalSave::HasKey(SkinCtrl::skinKey));
  ASSERT_TRUE(tap(w, card(free.id)));
  EXPECT_EQ(LocalSave::GetString(SkinCtrl::skinKey, ""), free.id);
  EXPECT_TRUE(chosen(free.id));
  EXPECT_FALSE(chosen(Skins()[0].id));

  // Stars over the songs open the next skin.
  int songs = 0;
  for (int id = 1; songs * 3 < dear->stars; ++id, ++songs) {
    if (!DataMgr::Instance().IsExist(id)) {
      ASSERT_TRUE(DataMgr::Instance().AddSong(id));
    }
    ASSERT_TRUE(DataMgr::Instance().RaiseBest(SongData(id, 100, 3, true, true)));
  }
  ASSERT_TRUE(tap(w, "skin/home"));
  host.RunFrames(20);  // the song list fades in
  ASSERT_TRUE(tap(UIMain::Instance(), "song/skin"));
  host.RunFrames(20);
  EXPECT_EQ(Label(w, "skin/stars/total")->text, std::to_string(songs * 3));
  EXPECT_FALSE(locked(dear->id));
  ASSERT_TRUE(tap(w, card(dear->id)));
  EXPECT_EQ(SkinCtrl::Chosen().id, dear->id);

  // The run's car wears it: its model shows, painted in its paint.
  StartRun(30, std::make_shared<NoteList>());
  ASSERT_TRUE(host.RunUntil([] { return GameManager::HasInstance() && GameManager::Instance()->_player; }, 60));
  host.RunFrames(2);
  Transform* body = GameManager::Instance()->_player->_rotateRight->Find("Body");
  ASSERT_NE(body, nullptr);
  int shown = 0;
  for (Transform* model : body->children()) {
    const std::string n = model->gameObject()->name;
    if (n != "Sedan" && n != "Coupe" && n != "Van") continue;
    std::string lower = n;
    lower[0] = static_cast<char>(std::tolower(lower[0]));
    EXPECT_EQ(model->gameObject()->activeSelf(), lower == dear->model) << n;
    if (lower != dear->model) continue;
    ++shown;
    auto* chassis = model->Find("Chassis")->gameObject()->GetComponent<MeshRenderer>();
    EXPECT_EQ(chassis->material.path, "Materials/" + dear->paint);
  }
  EXPECT_EQ(shown, 1);

  // A stored skin that is not open is not worn: the first one is.
  LocalSave::SetString(SkinCtrl::skinKey, Skins().back().id);
  EXPECT_EQ(SkinCtrl::Chosen().id, Skins()[0].id);
}

}  // namespace
