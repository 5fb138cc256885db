/*
 * Owns the active scene, the scene for objects that survive loads, and the list of build scenes.
 * LoadScene only records an index; ProcessPendingLoad later hands it to LoadSceneNow, which
 * replaces the active scene and fills it from its file. Both scenes are created on demand.
 */
#include "engine/core/Scene.h"

#include <memory>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {

struct SceneState {
  std::vector<std::string> build;
  std::unique_ptr<Scene> survivors;
  std::unique_ptr<Scene> active;
  // Build index waiting to be loaded, or -1 for none.
  int pending = -1;
};

SceneState& S() {
  static SceneState s;
  return s;
}

bool ValidIndex(int i) { return i >= 0 && i < static_cast<int>(S().build.size()); }

}  // namespace

void SceneManager::SetBuildScenes(std::vector<std::string> paths) { S().build = std::move(paths); }
int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(S().build.size()); }

bool SceneManager::LoadScene(int buildIndex) {
  if (!ValidIndex(buildIndex)) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
    return false;
  }
  // A later request overwrites an earlier one that has not been processed, so only the last is
  // loaded.
  S().pending = buildIndex;
  return true;
}

bool SceneManager::LoadSceneNow(int buildIndex) {
  if (!ValidIndex(buildIndex)) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
    return false;
  }
  SceneState& s = S();
  // Must come before s.active is replaced below, which frees the old Scene that its root objects
  // still point to. Survivors belong to another Scene and are not passed here.
  if (s.active) World::Get().DestroyScene(s.active.get());
  const std::string& path = s.build[static_cast<size_t>(buildIndex)];
  s.active = std::make_unique<Scene>();
  s.active->buildIndex = buildIndex;
  s.active->path = path;
  // Keeps what follows the last slash: "levels/one.json" becomes "one.json", and a path without a
  // slash is kept whole.
  s.active->name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  s.active->isLoaded = true;
  std::string err;
  auto text = Resources::LoadText(path, &err);
  // By now the old scene is gone, so a failed read leaves the new, empty scene active.
  if (!text) {
    Log::Error("LoadScene " + std::to_string(buildIndex) + ": " + err);
    return false;
  }
  return LoadSceneObjects(text->text, s.active.get(), path);
}

Scene* SceneManager::GetActiveScene() {
  SceneState& s = S();
  if (!s.active) {
    // Objects made before any scene file was loaded (tests, tools) live in an untitled scene.
    s.active = std::make_unique<Scene>();
    s.active->name = "Untitled";
    s.active->isLoaded = true;
  }
  return s.active.get();
}

Scene* SceneManager::DontDestroyOnLoadScene() {
  SceneState& s = S();
  if (!s.survivors) {
    s.survivors = std::make_unique<Scene>();
    s.survivors->name = "DontDestroyOnLoad";
    s.survivors->isLoaded = true;
  }
  return s.survivors.get();
}

// Reads the state directly instead of calling the getters, which would create a missing scene.
std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> out;
  if (S().active) out.push_back(S().active.get());
  if (S().survivors) out.push_back(S().survivors.get());
  return out;
}

void SceneManager::ProcessPendingLoad() {
  int index = S().pending;
  if (index < 0) return;
  // Cleared before loading, so a LoadScene call made during the load stays pending for the next
  // pass.
  S().pending = -1;
  LoadSceneNow(index);
}

void SceneManager::Reset() {
  // Objects go first, while the scenes they point to still exist. The build list is kept.
  World::Get().Clear();
  SceneState& s = S();
  s.active.reset();
  s.survivors.reset();
  s.pending = -1;
}

}  // namespace engine
