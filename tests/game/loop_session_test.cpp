// Whole sessions of the game through its own screens: `tiltrun --autoplay=session`.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/game/loop_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// Nothing can be played (no server answers for any song): the bot does not hang, it stops and
// says where the flow stood.
TEST(SessionBot, AFlowThatCannotGoOnIsAnErrorNamingTheWindowAndPhase) {
  std::string dir = testsupport::MakeTempDir("stuck");
  looptest::MakeResources(dir + "/res", "http://127.0.0.1:9/", {{"Aurora", 8.0}});
  looptest::ProgramRun r = looptest::RunTiltrun(
      {"--autoplay=session", "--headless", "--runs", "1", "--data-dir", dir + "/data", "--resources", dir + "/res"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tiltrun: session: nothing changed on screen for 10 s; window UIMain, phase None"),
            std::string::npos)
      << r.err;
  ASSERT_FALSE(r.lines.empty());
  auto summary = nlohmann::json::parse(r.lines.back(), nullptr, false);
  ASSERT_TRUE(summary.is_object()) << r.out;
  EXPECT_EQ(summary["runs"], 0);
  EXPECT_TRUE(summary.contains("error"));
  fs::remove_all(dir);
}

TEST(SessionBot, BadSessionOptionsAreRefused) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--autoplay=session", "--runs", "0"},
                                        std::vector<std::string>{"--autoplay=session", "--revive", "maybe"},
                                        std::vector<std::string>{"play", "--autoplay=session", "--song", "1"}}) {
    looptest::ProgramRun r = looptest::RunTiltrun(args);
    EXPECT_EQ(r.exitCode, 2) << args[1];
  }
}

}  // namespace
