#pragma once
// Scenes by build index. Loading replaces every loaded scene at the end of the frame; objects
// marked to survive scene loads live in a scene of their own that is never unloaded.
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  int buildIndex = -1;
  std::string name;
  std::string path;  // resource path of the scene file
  bool isLoaded = false;
  // Root objects in sibling order.
  std::vector<GameObject*> roots;
};

class SceneManager {
 public:
  // Resource paths of the scene files, in build-index order.
  static void SetBuildScenes(std::vector<std::string> resourcePaths);
  static int sceneCountInBuildSettings();

  // Asks for the scene to replace the loaded ones at the end of this frame. Returns false (and
  // logs) when the index is not a built scene.
  static bool LoadScene(int buildIndex);
  // Loads at once; used for the first scene, before the first frame.
  static bool LoadSceneNow(int buildIndex);

  static Scene* GetActiveScene();
  static Scene* DontDestroyOnLoadScene();
  // The loaded scenes, the survivors' scene included.
  static std::vector<Scene*> LoadedScenes();

  // Called by the frame loop at the end of each frame.
  static void ProcessPendingLoad();
  // Drops every scene and object (tests and shutdown).
  static void Reset();
};

}  // namespace engine
