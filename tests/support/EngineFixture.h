#pragma once
// A clean engine for each test: no objects, no scenes, the clock at zero, a private data folder
// and resources root, the default look (no fog), the 540 x 960 screen and no pointer in flight.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/audio/AudioClock.h"
#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/Prefs.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/routine/Routine.h"
#include "engine/ui/EventSystem.h"

namespace testsupport {

inline std::string MakeTempDir(const std::string& tag) {
  auto base = std::filesystem::temp_directory_path() / ("tiltrun-" + tag + "-XXXXXX");
  std::string s = base.string();
  char* made = mkdtemp(s.data());
  return made ? std::string(made) : s;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    dataDir = MakeTempDir("data");
    resourcesDir = MakeTempDir("res");
    engine::Application::SetPersistentDataPath(dataDir);
    engine::Application::SetResourcesPath(resourcesDir);
    engine::Prefs::Reload();
    engine::Random::InitState(1234);
  }
  void TearDown() override {
    ResetEngine();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    std::filesystem::remove_all(resourcesDir, ec);
  }
  static void ResetEngine() {
    engine::SceneManager::Reset();
    engine::RoutineScheduler::Clear();
    engine::Resources::ClearCache();
    engine::Time::Reset();
    engine::AudioClock::Reset();
    engine::Input::Reset();
    // Statics a scene or a window leaves behind: a run's fog, a test window's size, a press or
    // drag the pointer routing still tracks.
    engine::RenderSettings::Reset();
    engine::Screen::Reset();
    engine::EventSystem::Reset();
    engine::Prefs::Reload();
    engine::Application::SetTargetFrameRate(-1);
  }
  void Resource(const std::string& relPath, const std::string& text) { WriteText(resourcesDir + "/" + relPath, text); }
  std::string dataDir;
  std::string resourcesDir;
};

}  // namespace testsupport
