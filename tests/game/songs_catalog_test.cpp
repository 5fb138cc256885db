// The catalog URL that serves the shipped song table's songs from elsewhere, and menu music that
// must never take over a run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "game/songs/CatalogUrl.h"
#include "game/songs/MusicCtrl.h"
#include "tests/game/RunFixture.h"
#include "tests/game/songs_fixtures.h"

namespace {

// Only the file's extension changes: a folder or a query that holds ".mp3" keeps it.
TEST(CatalogUrl, TheNoteLinkChangesOnlyTheFilesExtension) {
  struct Case {
    const char *audio, *notes;
  };
  for (const Case& c : {Case{"http://h/NeonDrift.mp3", "http://h/NeonDrift.bin"},
                        Case{"http://h/songs.mp3/mp3.mp3s/A.mp3", "http://h/songs.mp3/mp3.mp3s/A.bin"},
                        Case{"https://cdn/a.mp3?sig=x.mp3#t.mp3", "https://cdn/a.bin?sig=x.mp3#t.mp3"},
                        Case{"file:///srv/c.mp3/B.mp3", "file:///srv/c.mp3/B.bin"},
                        Case{"http://h/no-extension", "http://h/no-extension"}, Case{"a.mp3", "a.bin"}}) {
    EXPECT_EQ(NotesLink(c.audio), c.notes);
  }
}

TEST(CatalogUrl, ALinkKeepsItsPathAndTakesTheCatalogInPlaceOfItsHost) {
  struct Case {
    std::string catalog, link, want;
  };
  const Case cases[] = {
      {"", "http://127.0.0.1:8765/NeonDrift.mp3", "http://127.0.0.1:8765/NeonDrift.mp3"},
      {"https://cdn.example/tiltrun", "http://127.0.0.1:8765/NeonDrift.mp3",
       "https://cdn.example/tiltrun/NeonDrift.mp3"},
      {"https://cdn.example/tiltrun/", "http://127.0.0.1:8765/NeonDrift.bin",
       "https://cdn.example/tiltrun/NeonDrift.bin"},
      {"http://10.0.0.2:8080", "http://127.0.0.1:8765/songs/A.mp3", "http://10.0.0.2:8080/songs/A.mp3"},
      {"file:///srv/catalog", "http://127.0.0.1:8765/A.mp3", "file:///srv/catalog/A.mp3"},
      {"http://h.example", "http://127.0.0.1:8765", "http://h.example/"},
      // Links that are not on the web stay as they are.
      {"https://cdn.example", "file:///home/me/A.mp3", "file:///home/me/A.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.catalog + " " + c.link);
    std::string why;
    ASSERT_TRUE(SetCatalogUrl(c.catalog, &why)) << why;
    EXPECT_EQ(CatalogLink(c.link), c.want);
  }
  for (const char* bad :
       {"ftp://h.example/x", "cdn.example/songs", "http:///path", "https://h.example/?k=1", "file://"}) {
    SCOPED_TRACE(bad);
    std::string why;
    EXPECT_FALSE(SetCatalogUrl(bad, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(CatalogUrl(), "https://cdn.example") << "a refused URL leaves the setting alone";
  }
  SetCatalogUrl("");
}

class MenuMusicTest : public testsupport::RunTest {};

// The song list's menu music is on its way when the bot starts a run: the run keeps its own clip.
TEST_F(MenuMusicTest, ARunStartedByTheBotAbandonsMenuMusicStillLoading) {
  songtest::SongServer server;
  server.Put("NeonDrift.mp3", songtest::MakeMp3(3.0).bytes);
  ASSERT_TRUE(SetCatalogUrl(server.Base("files")));
  MusicCtrl::Instance()->InitSong();  // as the song list does each time it opens
  Start(60, testsupport::EvenNotes(5.0f, 50.0f, 2.0f));
  // Far longer than the menu song takes to arrive, open and play from this server.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  songtest::RunUntil(
      host, [&] { return std::chrono::steady_clock::now() > until; }, 5.0);
  MusicCtrl* music = MusicCtrl::Instance();
  ASSERT_NE(music->songClip, nullptr);
  EXPECT_EQ(music->songClip->name(), "silence");
  EXPECT_NEAR(music->GetLength(), 60.0f, 1e-3f);
  EXPECT_EQ(music->musicSoure->clip(), music->songClip);
  EXPECT_FALSE(std::filesystem::exists(dataDir + "/NeonDrift.mp3"));
}

}  // namespace
