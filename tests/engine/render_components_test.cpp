// Scene-side render data: meshes, cameras, lights, fog, particle systems and animators, as the
// game and its templates use them (no drawing here).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "engine/resources/Resources.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// RenderSettings and Screen are static and outlive a test, so they are reset after the base
// set-up; otherwise fog or a screen size set by one test would reach the next.
class RenderData : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RenderSettings::Reset();
    Screen::Reset();
  }
  // A parse that fails is recorded together with its reason but does not end the test, and the
  // null pointer goes back to the caller.
  std::shared_ptr<const ObjectTemplate> Template(const std::string& json) {
    std::string err;
    auto t = ObjectTemplate::FromJson(json, &err, "test");
    EXPECT_TRUE(t) << err;
    return t;
  }
};

// Every built-in mesh must face outwards, or the renderer's back-face culling hides it.
TEST(MeshTest, BuiltinTrianglesFaceAlongTheirNormals) {
  for (const char* name : {"Cube", "Plane", "Quad", "Cylinder", "Sphere", "Road"}) {
    auto m = Mesh::Builtin(name);
    ASSERT_TRUE(m) << name;
    ASSERT_EQ(m->indices.size() % 3, 0u) << name;
    ASSERT_FALSE(m->indices.empty()) << name;
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      const Vertex& a = m->vertices[m->indices[i]];
      const Vertex& b = m->vertices[m->indices[i + 1]];
      const Vertex& c = m->vertices[m->indices[i + 2]];
      // The winding alone decides this direction. It is compared with the sum of the three corner
      // normals, since on a rounded mesh no single corner's normal stands for the whole face.
      Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
      // A triangle without area has a zero cross product and would fail the strict comparison
      // below, although it has no side to face.
      if (glm::length(face) < 1e-7f) continue;  // degenerate slivers at the sphere's poles
      EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << name << " triangle " << i / 3;
    }
  }
  EXPECT_EQ(Mesh::Builtin("Teapot"), nullptr);
  auto cube = Mesh::Builtin("Cube");
  EXPECT_EQ(cube->boundsMin, Vec3(-0.5f));
  EXPECT_EQ(cube->boundsMax, Vec3(0.5f));
}

// A mesh file: positions and triangles, each triangle its own flat face whose normal follows its
// winding; what is not such a file is refused with the reason, and a built-in name still works.
TEST_F(RenderData, MeshFilesLoadFlatShadedAndBadOnesSayWhy) {
  // Four positions and two triangles that share the edge from 0 to 2. Flat shading gives each
  // triangle its own three corners, hence six vertices and a different normal at 0 and at 3.
  Resource("Meshes/tri.json", R"({"positions": [0,0,0, 0,1,0, 1,0,0, 0,0,1], "triangles": [0,1,2, 0,2,3]})");
  std::string err;
  auto m = Resources::LoadMesh("Meshes/tri", &err);
  ASSERT_TRUE(m) << err;
  ASSERT_EQ(m->vertices.size(), 6u);
  EXPECT_EQ(m->vertices[0].normal, Vec3(0, 0, -1));  // cross((0,1,0), (1,0,0))
  EXPECT_EQ(m->vertices[3].normal, Vec3(0, -1, 0));  // cross((1,0,0), (0,0,1))
  // The bounds are taken per axis, so this corner is not one of the positions.
  EXPECT_EQ(m->boundsMax, Vec3(1, 1, 1));
  EXPECT_EQ(Resources::LoadMesh("Meshes/tri"), m);  // loaded once
  EXPECT_EQ(Resources::LoadMesh("Cube"), Mesh::Builtin("Cube"));
  const struct {
    const char* text;
    const char* says;
  } bad[] = {
      {"[1, 2]", "needs \"positions\""},
      {R"({"positions": [0,0,0, 1,1], "triangles": [0,0,0]})", "threes"},
      {R"({"positions": [0,0,0, 0,1,0, 1,0,0], "triangles": [0,1,3]})", "corner 3 is not one of its 3"},
      {R"({"positions": [0,0,0, 0,1,0, 1,0,0], "triangles": [0,1,-1]})", "corner -1"},
      {R"({"positions": [0,"a",0], "triangles": [0,0,0]})", "not a number"},
      {R"({"positions": [0,0,0], "triangles": [0,0.5,0]})", "whole number"},
  };
  // Every case gets its own path, so no answer can come from an earlier load, and err is emptied
  // so that an old message cannot satisfy the search.
  for (size_t i = 0; i < std::size(bad); ++i) {
    const std::string path = "Meshes/bad" + std::to_string(i);
    Resource(path + ".json", bad[i].text);
    err.clear();
    EXPECT_EQ(Resources::LoadMesh(path, &err), nullptr) << bad[i].text;
    EXPECT_NE(err.find(bad[i].says), std::string::npos) << err;
  }
  err.clear();
  EXPECT_EQ(Resources::LoadMesh("Meshes/none", &err), nullptr);
  EXPECT_EQ(err, "no mesh Meshes/none");
}

TEST_F(RenderData, TemplateBuildsRenderComponentsAndCopiesShareMeshAndMaterial) {
  Resource("Materials/red.json", R"({"color": [1, 0, 0, 1]})");
  auto t = Template(R"({"name": "Box", "components": [
      {"type": "MeshFilter", "mesh": "Cube"},
      {"type": "MeshRenderer", "material": "Materials/red"}],
    "children": [{"name": "Cam", "tag": "MainCamera", "components": [
      {"type": "Camera", "fieldOfView": 45, "farClipPlane": 250, "backgroundColor": [0.1, 0.2, 0.3, 1]}]}]})");
  ASSERT_TRUE(t);
  GameObject* a = Instantiate(*t);
  // The first box is built from the template and the second is copied from the live first one, so
  // both ways of making an object are covered.
  GameObject* b = Instantiate(a);
  auto* ra = a->GetComponent<MeshRenderer>();
  auto* rb = b->GetComponent<MeshRenderer>();
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->sharedMaterial()->color, Color(1, 0, 0, 1));
  // Compares pointers, not colours: a change to the shared material would show on both boxes.
  EXPECT_EQ(ra->sharedMaterial(), rb->sharedMaterial());
  EXPECT_EQ(ra->filter()->sharedMesh(), Mesh::Builtin("Cube").get());
  EXPECT_EQ(rb->filter()->sharedMesh(), Mesh::Builtin("Cube").get());
  EXPECT_EQ(MeshRenderer::Active().size(), 2u);
  b->SetActive(false);
  EXPECT_EQ(MeshRenderer::Active().size(), 1u);
  EXPECT_EQ(MeshRenderer::Active()[0], ra);

  // The copy brought its own child tagged MainCamera, but it was switched off with its parent
  // above, so the answer has to be the first box's camera.
  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->gameObject(), a->transform()->Find("Cam")->gameObject());
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45.0f);
  EXPECT_FLOAT_EQ(cam->farClipPlane, 250.0f);
}

// An untagged camera serves while no active one is tagged. Switching objects off walks back
// through the choices: tagged, plain, then null.
TEST_F(RenderData, MainCameraPrefersTheTaggedOneAndFollowsSwitching) {
  GameObject* plain = GameObject::Create("Plain");
  plain->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), plain->GetComponent<Camera>());
  GameObject* tagged = GameObject::Create("Main");
  tagged->tag = "MainCamera";
  tagged->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), tagged->GetComponent<Camera>());
  tagged->SetActive(false);
  EXPECT_EQ(Camera::main(), plain->GetComponent<Camera>());
  plain->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderData, CameraProjectsPointsToScreenPixels) {
  Screen::SetSize(540, 960);
  GameObject* go = GameObject::Create("Cam");
  auto* cam = go->AddComponent<Camera>();
  // The camera looks along +z from z = -10, so a point at z = 10 straight ahead falls on the
  // middle of 540 x 960, and its z result is the depth of 20, not a pixel value.
  go->transform()->SetPosition({0, 2, -10});
  Vec3 centre = cam->WorldToScreenPoint({0, 2, 10});
  EXPECT_NEAR(centre.x, 270, 1e-3);
  EXPECT_NEAR(centre.y, 480, 1e-3);
  EXPECT_NEAR(centre.z, 20, 1e-4);
  // Right and up in the world are right and up on screen (origin bottom left).
  Vec3 rightUp = cam->WorldToScreenPoint({1, 3, 10});
  EXPECT_GT(rightUp.x, 270);
  EXPECT_GT(rightUp.y, 480);
  // Turned to look along +X, a point at +X is straight ahead.
  go->transform()->SetEulerAngles({0, 90, 0});
  // This point differs from the camera's position by 10 in x alone, so it is centred only if the
  // turn carried the view from +z to +x.
  Vec3 ahead = cam->WorldToScreenPoint({10, 2, -10});
  EXPECT_NEAR(ahead.x, 270, 1e-2);
  EXPECT_NEAR(ahead.z, 10, 1e-4);
}

TEST_F(RenderData, FogFactorAndSceneSettings) {
  EXPECT_FLOAT_EQ(RenderSettings::FogFactor(1000), 1.0f);  // off: clear everywhere
  auto t = Template(R"({"name": "Look", "components": [{"type": "SceneRenderSettings", "fog": true,
      "fogColor": [0.8, 0.5, 0.6, 1], "fogStartDistance": 20, "fogEndDistance": 120}]})");
  // Creating the object is what copies the template's values into the static settings; parsing it
  // is not the step under test.
  Instantiate(*t);
  EXPECT_TRUE(RenderSettings::fog);
  EXPECT_EQ(RenderSettings::fogColor, Color(0.8f, 0.5f, 0.6f, 1));
  EXPECT_FLOAT_EQ(RenderSettings::FogFactor(10), 1.0f);
  // The factor is the share of the object's own colour, falling linearly: (120 - 70) / (120 - 20)
  // = 0.5. Nearer than 20 it is held at 1 and beyond 120 at 0.
  EXPECT_FLOAT_EQ(RenderSettings::FogFactor(70), 0.5f);
  EXPECT_FLOAT_EQ(RenderSettings::FogFactor(500), 0.0f);
  RenderSettings::fog = false;  // the game switches it off at game over
  EXPECT_FLOAT_EQ(RenderSettings::FogFactor(500), 1.0f);
}

TEST_F(RenderData, LightShinesAlongItsForwardAxis) {
  GameObject* go = GameObject::Create("Sun");
  auto* l = go->AddComponent<Light>();
  go->transform()->SetEulerAngles({90, 0, 0});
  EXPECT_EQ(Light::main(), l);
  // A pitch of 90 degrees turns the forward axis from +z to straight down.
  EXPECT_NEAR(l->direction().y, -1.0f, 1e-5);

  // From a template: the component's "type" is its name, not the light's own type field.
  LogCapture log;
  // The capture is already running here, so a complaint from parsing would be caught as well as
  // one from building the object.
  auto t = Template(R"({"name": "Sun2", "euler": [30, 0, 0], "components": [{"type": "Light",
      "color": [1, 0.5, 0.25, 1], "intensity": 2}]})");
  GameObject* sun2 = Instantiate(*t);
  auto* l2 = sun2->GetComponent<Light>();
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->type, LightType::Directional);
  EXPECT_EQ(l2->color, Color(1, 0.5f, 0.25f, 1));
  EXPECT_FLOAT_EQ(l2->intensity, 2.0f);
  EXPECT_EQ(Light::main(), l2);  // the brighter one
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
}

// Counts the callbacks it gets. It holds no link to a particle system: sitting on the same object
// is what connects the two.
struct StopListener : Behaviour, ParticleSystemStoppedHandler {
  int stops = 0;
  void OnParticleSystemStopped() override { ++stops; }
};
// Registers the type by name, which lets the template below list it among its components.
TILTRUN_COMPONENT(StopListener);

TEST_F(RenderData, ParticleBurstReportsOnceWhenItsLastParticleDies) {
  auto t = Template(R"({"name": "Efx", "components": [
      {"type": "ParticleSystem", "duration": 0.5, "burstCount": 12, "rateOverTime": 20, "startLifetime": 1.0,
       "stopAction": 3},
      {"type": "StopListener"}]})");
  GameObject* go = Instantiate(*t);
  auto* ps = go->GetComponent<ParticleSystem>();
  auto* listener = go->GetComponent<StopListener>();
  int heard = 0;
  // A second way to hear of the stop, next to the handler component. It is added after the system
  // has begun to play, and both must report the same single stop.
  ps->onStopped.push_back([&](ParticleSystem*) { ++heard; });
  EXPECT_TRUE(ps->isPlaying());
  // The burst is there before any frame has run.
  EXPECT_EQ(ps->particleCount(), 12);
  HeadlessHost host;
  // 31 frames of 1/60 s are about 0.517 s, just past the duration of 0.5 s, while the burst lives
  // for 1 s.
  host.RunFrames(31);  // past 0.5 s: emitting has ended, the burst is still alive
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_NEAR(ps->particleCount(), 22, 1);  // 12 burst + 0.5 s at 20 a second
  EXPECT_EQ(listener->stops, 0);
  // That makes 91 frames, about 1.517 s. The stop counts from the death of the last particle, not
  // from the end of emission.
  host.RunFrames(60);  // the last particle, born at 0.5 s, dies at 1.5 s
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(listener->stops, 1);
  EXPECT_EQ(heard, 1);
  host.RunFrames(30);
  EXPECT_EQ(listener->stops, 1);
  // Switching the pooled effect on again replays it and reports again.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  // Two seconds cover a whole replay of 1.5 s. The counter was not reset, so the second report
  // brings it to 2.
  host.RunFrames(120);
  EXPECT_EQ(listener->stops, 2);
}

// The rows spell out the actions: 0 leaves the object alone, 1 switches it off, 2 destroys it and
// 3 calls the handlers. The listener is present in every row, so it also proves that the other
// actions do not call it.
TEST_F(RenderData, ParticleStopActions) {
  struct Case {
    int action;
    bool clear;
    bool activeAfter;
    bool destroyedAfter;
    int handlerStops;
  };
  for (const Case& c : {Case{0, true, true, false, 0}, Case{1, true, false, false, 0}, Case{2, false, true, true, 0},
                        Case{3, true, true, false, 1}}) {
    SCOPED_TRACE(c.action);
    GameObject* go = GameObject::Create("Efx");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->stopAction = static_cast<ParticleSystemStopAction>(c.action);
    ps->looping = true;
    auto* listener = go->AddComponent<StopListener>();
    ps->Play();
    HeadlessHost host;
    host.RunFrames(90);
    EXPECT_TRUE(ps->isPlaying());  // looping: plays until told to stop
    // Turns null once the object is destroyed, so it can be asked afterwards, when the raw pointer
    // must no longer be used.
    ObjRef<GameObject> ref(go);
    ps->Stop(c.clear);
    // Stopping with clear drops the particles at once, so one frame is enough. Without it the
    // living ones have to die first, and 70 frames give them about 1.17 s.
    host.RunFrames(c.clear ? 1 : 70);
    EXPECT_EQ(!ref, c.destroyedAfter);
    if (!ref) continue;
    EXPECT_EQ(go->activeSelf(), c.activeAfter);
    EXPECT_EQ(listener->stops, c.handlerStops);
    Object::Destroy(go);
    // Lets the destruction go through before the next row creates its own object.
    host.RunFrames(1);
  }
}

TEST_F(RenderData, AnimatorPlaysStatesByNameAndRebinds) {
  // Idle moves the child and loops, Sad turns the root and does not loop, and Bad names a child
  // that does not exist. Each key is a time followed by three values.
  Resource("Anim/dancer.json", R"({"defaultState": "Idle", "states": {
      "Idle": {"length": 1, "loop": true, "curves": [{"path": "Body", "property": "position",
                "keys": [[0, 0, 0, 0], [1, 0, 2, 0]]}]},
      "Sad":  {"length": 0.5, "curves": [{"path": "", "property": "euler", "keys": [[0, 0, 0, 0], [0.5, 0, 90, 0]]}]},
      "Bad":  {"length": 1, "curves": [{"path": "NoSuchChild", "property": "scale", "keys": [[0, 2, 2, 2]]}]}}})");
  auto t = Template(R"({"name": "Dancer", "components": [{"type": "Animator", "controller": "Anim/dancer"}],
      "children": [{"name": "Body", "position": [0, 5, 0]}]})");
  GameObject* go = Instantiate(*t);
  auto* anim = go->GetComponent<Animator>();
  Transform* body = go->transform()->Find("Body");
  EXPECT_EQ(anim->currentState(), "Idle");
  HeadlessHost host;
  host.RunFrames(30);
  // Half way through Idle's second, y is half way from 0 to 2. The curve's value replaces the
  // authored 5 and is not added to it.
  EXPECT_NEAR(body->localPosition().y, 1.0f, 1e-4);
  host.RunFrames(45);  // loops: 1.25 s is a quarter into the second cycle
  EXPECT_NEAR(body->localPosition().y, 0.5f, 1e-4);

  anim->Play("Sad");
  EXPECT_TRUE(anim->IsInState("Sad"));
  host.RunFrames(60);  // holds its last frame
  EXPECT_NEAR(go->transform()->localEulerAngles().y, 90.0f, 1e-3);
  // One second in a state of 0.5 s: the normalized time runs on past 1 although the pose stays at
  // the last key.
  EXPECT_GT(anim->normalizedTime(), 1.0f);

  {
    LogCapture log;
    // An unknown name is logged and leaves the current state playing.
    anim->Play("Dance9");
    EXPECT_TRUE(anim->IsInState("Sad"));
    EXPECT_TRUE(log.Contains("no state Dance9"));
  }
  anim->Play("Bad");  // a curve whose child is missing is skipped
  anim->Rebind();
  EXPECT_TRUE(anim->IsInState("Idle"));
  // Idle has no curve for the root's angles, so the 90 degrees left by Sad can only go away
  // because Rebind restores the authored pose first.
  EXPECT_NEAR(go->transform()->localEulerAngles().y, 0.0f, 1e-3);
  EXPECT_NEAR(body->localPosition().y, 0.0f, 1e-4);  // Idle at time 0 after the authored pose
}

// The bad curve is reported while the template is parsed, before any object exists. Whether
// parsing then yields a template is left open, but if it does, the animator must have no state to
// enter, even when asked for one by name.
TEST_F(RenderData, BrokenAnimatorControllerIsReported) {
  Resource("Anim/broken.json", R"({"states": {"A": {"curves": [{"property": "colour", "keys": []}]}}})");
  LogCapture log;
  auto t = Template(R"({"name": "X", "components": [{"type": "Animator", "controller": "Anim/broken"}]})");
  EXPECT_TRUE(log.Contains("unknown property colour"));
  if (t) {
    GameObject* go = Instantiate(*t);
    go->GetComponent<Animator>()->Play("A");
    EXPECT_TRUE(go->GetComponent<Animator>()->currentState().empty());
  }
}

}  // namespace
