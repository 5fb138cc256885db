// The bot, with a person's hand (40 pixels a frame at 540 wide, 150-250 ms reactions), plays the
// first two songs of the default catalog, composed by songforge and turned into obstacles by the
// game's own note pipeline, to the end without a crash. scripts/bot-catalog.sh plays all ten from
// a built catalog.
#include <gtest/gtest.h>

#include "game/notes/NoteFilter.h"
#include "game/notes/NoteGeneration.h"
#include "game/songs/MusicCtrl.h"
#include "game/ui/WindowMgr.h"
#include "tests/game/RunFixture.h"
#include "tools/songforge/Composer.h"
#include "tools/songforge/DefaultSongs.h"

namespace {

// The song's notes as a run gets them: generated for Easy and thinned.
std::shared_ptr<NoteList> RunNotes(const songforge::Composition& song) {
  std::shared_ptr<NoteList> notes;
  NoteGeneration::GetNotes(
      song.midi, NoteTab::Easy, [&](std::shared_ptr<NoteList> n, float) { notes = std::move(n); },
      [](const std::string& e) { ADD_FAILURE() << e; });
  if (notes) FilterNotes(*notes, MusicCtrl::kMinNoteGap);
  return notes;
}

class BotCatalogTest : public testsupport::RunTest, public ::testing::WithParamInterface<int> {};

TEST_P(BotCatalogTest, TheHumanLimitedBotFinishesTheSongWithoutACrash) {
  const songforge::SongPlan& plan = songforge::DefaultSongs().at(static_cast<size_t>(GetParam()));
  songforge::Composition song = songforge::Compose(plan);
  SCOPED_TRACE(song.name);
  std::shared_ptr<NoteList> notes = RunNotes(song);
  ASSERT_TRUE(notes);
  ASSERT_GT(notes->size(), 50u);
  // The rendered audio rings on a little past the last note.
  float length = static_cast<float>(song.seconds) + 1.5f;
  Start(length, notes);
  RunBot bot(host.pointer(), BotMode::pass);
  host.EveryFrame([&bot] { bot.Step(); });
  ASSERT_TRUE(
      host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIWin"); }, static_cast<int64_t>((length + 10) * 60)));
  EXPECT_EQ(player->countLose, 0);
  EXPECT_TRUE(player->isFinish);
  EXPECT_GT(bot.met, static_cast<int>(notes->size()) / 2);
  EXPECT_GT(bot.lifts, 0);  // it lets go where the song leaves room
  EXPECT_LE(bot.longestMove, bot.maxDragPerFrame540 + 1e-3f);
  EXPECT_GE(bot.shortestReaction, bot.reactionMin);
}

INSTANTIATE_TEST_SUITE_P(FirstTwoSongs, BotCatalogTest, ::testing::Values(0, 1));

// Every song of the catalog puts its first obstacle on the road within 3 s of the tap (and not in
// the first 1.5 s, the player's moment to get ready), whenever its tune comes in.
TEST(CatalogTimingTest, EverySongsFirstObstacleComesWithinThreeSecondsOfTheTap) {
  for (const songforge::SongPlan& plan : songforge::DefaultSongs()) {
    songforge::Composition song = songforge::Compose(plan);
    SCOPED_TRACE(song.name);
    std::shared_ptr<NoteList> notes = RunNotes(song);
    ASSERT_TRUE(notes);
    const ObstacleSpan span = ObstacleNotes(*notes);
    ASSERT_LT(span.first, span.end);
    const float first = (*notes)[span.first].timeAppear;
    EXPECT_GE(first, kObstacleLeadIn);
    EXPECT_LE(first, 3.0f);
  }
}

}  // namespace
