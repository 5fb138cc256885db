#pragma once
// The world beside the road, in the song's theme (SceneryTheme.h): at the first frame it paints
// the sky, fog, light and ground and colours the road's edges; then, frame by frame, it keeps
// the props of the road near the vehicle standing, a chunk of road at a time, from a little
// behind the vehicle to past the fog's end. Chunks are made when they come near (their props
// are the same every time, drawn from the song's name) and dropped once well behind, so the
// whole road has its roadside while only a few hundred props exist at once. Props share their
// meshes and materials, which the renderer draws instanced; past the fog it culls them.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/path/BezierPath.h"
#include "engine/render/Light.h"
#include "game/run/SceneryTheme.h"

class PathFollower;

class Scenery : public engine::Behaviour {
 public:
  engine::ObjRef<engine::BezierPath> path;
  engine::ObjRef<PathFollower> player;
  engine::ObjRef<engine::Transform> ground;  // the ground plane (its material takes the theme's)
  engine::ObjRef<engine::Light> light;
  engine::ObjRef<engine::Transform> edges;    // holder of the road's edge strips
  engine::ObjRef<engine::Transform> camSpot;  // the camera cut's viewpoint: nothing stands in its view
  float chunkLength = 50.0f;
  float behind = 60.0f;      // props are kept this far behind the vehicle
  float ahead = 240.0f;      // and made this far ahead (past the fog's end)
  float beyondEnd = 300.0f;  // the roadside goes on past the road's end, where the finish glides

  // Where the car glides at the road's end (as PathFollower::MoveWin moves it), kept clear.
  static inline const engine::Vec3 kFinishGlide{-20, 0, 0};

  // Tests and tools pick a theme for the next run scenes; empty: the song's own.
  static inline std::string themeOverride;

  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void Fields(engine::FieldVisitor& v) override;

  // Shows or hides the whole scenery (props, edge strips, sky, the theme's ground) without
  // dropping it: a benchmark weighs the frame with it against the frame without.
  void Show(bool on);
  bool shown() const { return shown_; }

  // The theme in use (none before Start, or when no theme could be read).
  const SceneryTheme* theme() const { return theme_ ? &*theme_ : nullptr; }
  // Chunks and props standing now (active ones).
  int chunksOn() const;
  int propsOn() const;
  // The props standing now within [from, to) of road distance.
  int PropsBetween(float from, float to) const;

 private:
  void Apply(const SceneryTheme& t);
  void MakeChunk(int index);
  engine::Vec3 PointAt(float d, engine::Quat* rotation) const;
  std::optional<SceneryTheme> theme_;
  uint64_t seed_ = 0;
  struct Chunk {
    engine::ObjRef<engine::GameObject> holder;
    std::vector<float> distances;  // of its props, in child order
  };
  std::map<int, Chunk> chunks_;
  float groundY_ = 0.0f;
  bool shown_ = true;
  std::shared_ptr<engine::Material> sceneGround_, themeGround_;
  float camSpotDistance_ = -1e9f;
  engine::Vec3 glideFrom_{0, 0, 0}, glideTo_{0, 0, 0};
};
