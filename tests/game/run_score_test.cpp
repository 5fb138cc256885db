// The run's score: obstacles passed and coins, times a streak's multiplier that a crash or a
// revive starts again; the display pops it and lights the bar's stars at the grades. (The result
// window and the stored best: ui_win_test.cpp.)
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "game/run/RunScore.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UIWin.h"
#include "game/ui/WindowMgr.h"
#include "tests/game/RunFixture.h"

namespace {

// Events of a run, one letter each: P an obstacle passed, C a coin, X a crash, R a revive.
int Play(RunScore& s, const std::string& events) {
  int added = 0;
  for (char e : events) {
    if (e == 'P') added += s.PassObstacle();
    if (e == 'C') added += s.Coin();
    if (e == 'X' || e == 'R') s.Break();
  }
  return added;
}

std::string Times(int n, char e) { return std::string(static_cast<size_t>(n), e); }

TEST(RunScoreTest, PassesAndCoinsScoreTimesTheStreakWhichACrashOrARevivesStartsAgain) {
  struct Case {
    std::string events;
    int total, streak, multiplier;
  };
  const Case cases[] = {
      {"", 0, 0, 1},
      {"P", 10, 1, 1},
      {"C", 5, 0, 1},
      {Times(10, 'P'), 100, 10, 2},                      // the 10th pass in a row raises the multiplier
      {Times(11, 'P'), 120, 11, 2},                      // so the 11th scores 20
      {Times(10, 'P') + "C", 110, 10, 2},                // and so does a coin (5 x 2)
      {Times(10, 'P') + "XP", 110, 1, 1},                // a crash starts the streak again
      {Times(10, 'P') + "XRP", 110, 1, 1},               // the revive goes on from a fresh one
      {Times(5, 'P') + "R" + Times(5, 'P'), 100, 5, 1},  // a revive breaks it too
      {Times(40, 'P'), 1000, 40, 4},                     // 100 + 200 + 300 + 400
      {Times(60, 'P'), 1800, 60, 4},                     // the multiplier stops at 4
      {"CCC", 15, 0, 1},                                 // coins keep the streak as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    RunScore s;
    EXPECT_EQ(Play(s, c.events), c.total);
    EXPECT_EQ(s.total(), c.total);
    EXPECT_EQ(s.streak(), c.streak);
    EXPECT_EQ(s.multiplier(), c.multiplier);
  }
  RunScore s;
  Play(s, "PPCX");
  s.Reset();
  EXPECT_EQ(s.total(), 0);
  EXPECT_EQ(s.passed(), 0);
  EXPECT_EQ(s.coins(), 0);
}

TEST(RunScoreTest, AFourHourSongScoresInFullAndTheTotalNeverOverflows) {
  // Four hours of obstacles 0.8 s apart, never a crash: 18,000 passes.
  RunScore s;
  for (int i = 0; i < 18000; ++i) s.PassObstacle();
  EXPECT_EQ(s.total(), 100 + 200 + 300 + 40 * (18000 - 30));
  // Far beyond any song: the total stops at the column's largest value.
  while (s.total() < INT_MAX - 1000) s.PassObstacle();
  for (int i = 0; i < 100; ++i) {
    s.PassObstacle();
    s.Coin();
  }
  EXPECT_EQ(s.total(), INT_MAX);
  EXPECT_EQ(s.PassObstacle(), 0);
}

class RunScoreRunTest : public testsupport::RunTest {
 protected:
  UIIngame* ui() { return UIIngame::Instance(); }
  int ShownStars() {
    int n = 0;
    for (engine::Transform* c : ui()->star->children()) n += c->gameObject()->activeSelf() ? 1 : 0;
    return n;
  }
};

// A whole run with the bot: every obstacle it passes scores as it goes by, the label shows the
// run's total, the stars light as the bar passes 30, 60 and 90 % of the song.
TEST_F(RunScoreRunTest, TheBotsPassesScoreAsTheyHappenAndTheBarLightsTheStars) {
  Start(40, testsupport::EvenNotes(2.0f, 38.0f, 1.0f));
  const size_t placed = player->_listObs.size();
  ASSERT_GT(placed, 30u);
  RunBot bot(host.pointer(), BotMode::pass);
  host.EveryFrame([&] { bot.Step(); });
  Tap();
  struct Moment {
    float share;
    int stars;
  };
  for (Moment m : {Moment{0.29f, 0}, Moment{0.31f, 1}, Moment{0.59f, 1}, Moment{0.61f, 2}, Moment{0.91f, 3}}) {
    ASSERT_TRUE(host.RunUntil([&] { return TimeCtrl::Instance()->curTimeMusic >= 40 * m.share; }, 60 * 45));
    SCOPED_TRACE(m.share);
    EXPECT_EQ(ShownStars(), m.stars);
    EXPECT_EQ(ui()->curStar, m.stars);
    // Every obstacle the body has left behind is scored, none ahead of it.
    int behind = 0;
    for (const Obs& o : player->_listObs) behind += o._dst + PathFollower::kPassClearance <= player->distanceTravelled;
    EXPECT_EQ(player->runScore.passed(), behind);
    EXPECT_EQ(ui()->score->text, std::to_string(player->runScore.total()));
  }
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIWin"); }, 60 * 10));
  EXPECT_EQ(player->countLose, 0);
  EXPECT_EQ(player->runScore.passed(), static_cast<int>(placed));
  EXPECT_GT(player->runScore.coins(), 0);
  // With no crash the streak went past 30: the total is more than 10 points a pass and 5 a coin.
  EXPECT_GT(player->runScore.total(), 10 * player->runScore.passed() + 5 * player->runScore.coins());
  EXPECT_EQ(UIWin::Instance()->runScore, player->runScore.total());
}

// A crash scores nothing for the obstacle hit, breaks the streak (the x2 beside the score goes)
// and the run after the revive scores on from the same total.
TEST_F(RunScoreRunTest, ACrashScoresNothingForTheObstacleHitAndBreaksTheStreak) {
  Start(60, testsupport::EvenNotes(2.0f, 58.0f, 1.0f));
  RunBot bot(host.pointer(), BotMode::pass);
  host.EveryFrame([&] { bot.Step(); });
  Tap();
  ASSERT_TRUE(host.RunUntil([this] { return player->runScore.streak() >= 12; }, 60 * 30));
  EXPECT_TRUE(ui()->streak->gameObject()->activeSelf());
  EXPECT_EQ(ui()->streak->text, "x2");
  const int before = player->runScore.total();
  const int passed = player->runScore.passed();
  const int coins = player->runScore.coins();
  player->Dead();  // as a hit obstacle does
  EXPECT_EQ(player->runScore.total(), before);
  EXPECT_EQ(player->runScore.passed(), passed);
  EXPECT_EQ(player->runScore.streak(), 0);
  EXPECT_FALSE(ui()->streak->gameObject()->activeSelf());
  ASSERT_EQ(phase(), GamePhase::Revive);
  GameManager::Instance()->Continue();
  // The obstacles around the crash were cleared: the next one is a few seconds ahead.
  ASSERT_TRUE(host.RunUntil([&] { return player->runScore.passed() > passed; }, 60 * 10));
  // The streak starts again: passes and coins after the revive count single.
  EXPECT_EQ(player->runScore.total(),
            before + 10 * (player->runScore.passed() - passed) + 5 * (player->runScore.coins() - coins));
  EXPECT_EQ(ui()->score->text, std::to_string(player->runScore.total()));
}

// Songs that are hard on a run, each played to its end by the bot: notes only in the last
// seconds, a single note, silence for the first 30 s, twenty minutes. Each finishes, scores (the
// obstacles it passed and the coins it took) and grades by the share of the song reached: three
// stars and 100 % at the finish.
TEST_F(RunScoreRunTest, AwkwardSongsPlayToTheEndScoreAndGradeSensibly) {
  struct Case {
    const char* what;
    float length;
    std::shared_ptr<NoteList> notes;
  };
  const Case cases[] = {
      {"notes only in the last seconds", 60, testsupport::NotesAt({54, 55, 56, 57, 58, 59})},
      {"one note", 30, testsupport::NotesAt({10})},
      {"silent for its first 30 s", 90, testsupport::EvenNotes(30, 88, 1.2f)},
      {"twenty minutes", 1200, testsupport::EvenNotes(2, 1198, 1.3f)},
  };
  RunBot* bot = nullptr;
  host.EveryFrame([&] {
    if (bot) bot->Step();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t notes = c.notes->size();
    Start(c.length, c.notes);
    EXPECT_EQ(player->_listObs.size(), notes >= 3 ? notes - 2 : 0);  // none on the first and last notes
    const int placed = static_cast<int>(player->_listObs.size());
    RunBot run(host.pointer(), BotMode::pass);
    bot = &run;
    Tap();
    ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIWin"); },
                              static_cast<int64_t>((c.length + 10) * 60)));
    bot = nullptr;
    if (host.pointer().pressed()) host.pointer().Release();
    EXPECT_EQ(player->countLose, 0);
    EXPECT_TRUE(player->isFinish);
    EXPECT_EQ(player->runScore.passed(), placed);
    EXPECT_GT(player->runScore.total(), 0);  // coins count when nothing stands in the way
    UIWin* win = UIWin::Instance();
    EXPECT_EQ(win->runScore, player->runScore.total());
    EXPECT_EQ(win->curStar, 3);
    EXPECT_EQ(win->percent, 100);
    EXPECT_EQ(win->score->text, std::to_string(player->runScore.total()));
  }
}

}  // namespace
