/*
 * These tests pin down the order in which the engine calls behaviour hooks, and how references
 * behave when objects are cloned, loaded from JSON, destroyed or carried across scenes. Recorder
 * writes its hook calls into the shared gEvents list, and the tests compare that list with an
 * exact sequence or count entries in it. Hooks run either inside the engine call that triggers
 * them or in frames driven by HeadlessHost, so where gEvents is cleared decides what a later check
 * covers. Linker carries references of several kinds for the cloning, template and scene tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/host/HeadlessHost.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Entries have the form tag, dot, hook name, such as "r.Awake", in call order. The list is global
// and outlives a single test, so the fixture empties it.
std::vector<std::string> gEvents;

// The tag is read when a hook runs, not when the object is made. AddComponent on an active object
// runs Awake and OnEnable before it returns, so a tag assigned to its result shows up only from
// the next hook on: the first two entries still say "r".
struct Recorder : Behaviour {
  std::string tagName = "r";
  void Awake() override { gEvents.push_back(tagName + ".Awake"); }
  void OnEnable() override { gEvents.push_back(tagName + ".OnEnable"); }
  void Start() override { gEvents.push_back(tagName + ".Start"); }
  void FixedUpdate() override { gEvents.push_back(tagName + ".FixedUpdate"); }
  void Update() override { gEvents.push_back(tagName + ".Update"); }
  void LateUpdate() override { gEvents.push_back(tagName + ".LateUpdate"); }
  void OnDisable() override { gEvents.push_back(tagName + ".OnDisable"); }
  void OnDestroy() override { gEvents.push_back(tagName + ".OnDestroy"); }
  void OnApplicationPause(bool p) override { gEvents.push_back(tagName + (p ? ".Pause" : ".Resume")); }
  // Cloning and JSON loading reach tagName through this visit. The base call comes first so that
  // Behaviour's own fields are visited too.
  void Fields(FieldVisitor& v) override {
    Behaviour::Fields(v);
    v("tagName", tagName);
  }
};
// The JSON in the template and scene tests names its components "Recorder" and "Linker". The
// structs below that are only added through AddComponent do without this macro.
TILTRUN_COMPONENT(Recorder);

// Holds a reference to an object, to a component, to a transform and to a list of objects, plus a
// plain number, so one clone or one template exercises them together.
struct Linker : Behaviour {
  ObjRef<GameObject> target;
  ObjRef<Recorder> recorder;
  ObjRef<Transform> pivot;
  std::vector<ObjRef<GameObject>> list;
  float speed = 1.0f;
  void Fields(FieldVisitor& v) override {
    Behaviour::Fields(v);
    v("target", target);
    v("recorder", recorder);
    v("pivot", pivot);
    v("list", list);
    v("speed", speed);
  }
};
TILTRUN_COMPONENT(Linker);

// Matches whole entries, so the tag must be part of the argument. Each comparison adds 0 or 1.
int Count(const std::string& e) {
  int n = 0;
  for (auto& x : gEvents) n += x == e;
  return n;
}

class LifecycleTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gEvents.clear();
  }
};

TEST_F(LifecycleTest, AwakeAndEnableRunInsideAddComponentStartBeforeFirstUpdate) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  // No host exists yet, so both entries can only come from inside AddComponent.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  HeadlessHost host;
  host.RunFrames(1);
  // 1/60 s is less than one fixed step: no FixedUpdate on the first frame.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
  gEvents.clear();
  // The first frame's 1/60 s carries over: five frames alone are 0.083 s, which holds only four
  // steps of 0.02 s, while six make 0.1 s and give the fifth.
  host.RunFrames(5);  // 6 frames = 0.1 s = 5 fixed steps
  EXPECT_EQ(Count("r.FixedUpdate"), 5);
  EXPECT_EQ(Count("r.Update"), 5);
  EXPECT_EQ(Count("r.Start"), 0);
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnFirstActivation) {
  GameObject* go = GameObject::Create("a");
  // Switched off before the component is added; otherwise AddComponent would wake it at once.
  go->SetActive(false);
  go->AddComponent<Recorder>();
  EXPECT_TRUE(gEvents.empty());
  HeadlessHost host;
  host.RunFrames(2);
  EXPECT_TRUE(gEvents.empty());
  // Activation wakes the component inside the call, as the next check runs before another frame
  // does. Start still waits for a frame.
  go->SetActive(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  host.RunFrames(1);
  EXPECT_EQ(Count("r.Start"), 1);
}

// Its Awake makes an object of its own: that one's Start comes after the maker's.
struct Spawner : Recorder {
  // The base call comes first so the maker's Awake is logged before that of the object it makes.
  // The inner Recorder has already woken as "r" when its tag is set, but its Start is logged as
  // "late".
  void Awake() override {
    Recorder::Awake();
    Recorder* r = GameObject::Create("late")->AddComponent<Recorder>();
    r->tagName = "late";
  }
};

TEST_F(LifecycleTest, StartWaitsForTheFirstFrameSwitchedOnInTreeOrder) {
  GameObject* off = GameObject::Create("off");  // on, then off before its first frame
  off->AddComponent<Recorder>()->tagName = "off";
  off->SetActive(false);
  GameObject* later = GameObject::Create("later");  // a behaviour switched on later
  auto* disabled = later->AddComponent<Recorder>();
  disabled->tagName = "disabled";
  disabled->SetEnabled(false);
  GameObject* gone = GameObject::Create("gone");  // destroyed before its first frame
  gone->AddComponent<Recorder>()->tagName = "gone";
  Object::Destroy(gone);
  GameObject* first = GameObject::Create("first");
  // Inactive while the component is added and tagged, so Awake runs only at SetActive(true), with
  // the tag "first" already in place.
  first->SetActive(false);
  first->AddComponent<Spawner>()->tagName = "first";
  first->SetActive(true);
  HeadlessHost host;
  host.RunFrames(3);
  std::vector<std::string> starts;
  for (auto& e : gEvents)
    if (e.ends_with(".Start")) starts.push_back(e);
  // Comparing the whole list checks the order and also that the switched-off, disabled and
  // destroyed recorders did not start in three frames.
  EXPECT_EQ(starts, (std::vector<std::string>{"first.Start", "late.Start"}));
  gEvents.clear();
  off->SetActive(true);
  disabled->SetEnabled(true);
  host.RunFrames(2);
  EXPECT_EQ(Count("off.Start"), 1);
  EXPECT_EQ(Count("disabled.Start"), 1);
  EXPECT_EQ(Count("gone.Start"), 0);
  EXPECT_LT(std::find(gEvents.begin(), gEvents.end(), "off.Start"),
            std::find(gEvents.begin(), gEvents.end(), "off.Update"));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndStopsTheirRoutines) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c");
  child->transform()->SetParent(parent->transform());
  auto* r = child->AddComponent<Recorder>();
  int ticks = 0;
  // The counter is passed as a parameter because a coroutine copies its parameters into its own
  // frame, whereas captures would stay in the lambda object.
  auto loop = [](int* n) -> Routine {
    for (;;) {
      ++*n;
      co_await NextFrame();
    }
  };
  r->StartCoroutine(loop(&ticks), "loop");
  HeadlessHost host;
  host.RunFrames(3);
  int before = ticks;
  gEvents.clear();
  parent->SetActive(false);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"r.OnDisable"}));
  // The child's own flag stays on; only its state in the hierarchy follows the parent. That is why
  // reactivating the parent is enough to enable it again.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  host.RunFrames(3);
  EXPECT_EQ(ticks, before);
  EXPECT_EQ(Count("r.Update"), 0);
  parent->SetActive(true);
  EXPECT_EQ(Count("r.OnEnable"), 1);
  // Awake belongs to the first activation only; coming back repeats OnEnable alone.
  EXPECT_EQ(Count("r.Awake"), 0);
  host.RunFrames(2);
  EXPECT_EQ(ticks, before);  // routines do not come back with the object
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndClearsReferences) {
  GameObject* go = GameObject::Create("a");
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(go->transform());
  auto* childRec = child->AddComponent<Recorder>();
  childRec->tagName = "c";
  go->AddComponent<Recorder>();
  // These references turn false once their objects are gone, so the test can ask about them after
  // the frame without touching the raw pointers.
  ObjRef<GameObject> ref(go);
  ObjRef<Recorder> childRef(childRec);
  // Destroys its victim during Update and tests the reference straight afterwards, in the same
  // call, to show that the object outlasts Destroy itself.
  struct Killer : Behaviour {
    ObjRef<GameObject> victim;
    bool sawAlive = false;
    void Update() override {
      if (victim) {
        Object::Destroy(victim.get());
        sawAlive = static_cast<bool>(victim);  // still there until the end of the frame
      }
    }
  };
  auto* k = GameObject::Create("k")->AddComponent<Killer>();
  k->victim = go;
  HeadlessHost host;
  gEvents.clear();
  host.RunFrames(1);
  EXPECT_TRUE(k->sawAlive);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(Count("r.OnDisable"), 1);
  EXPECT_EQ(Count("r.OnDestroy"), 1);
  // Only the parent was passed to Destroy; the child goes with it.
  EXPECT_EQ(Count("c.OnDestroy"), 1);
  // The child was made before the killer, so it updated this frame; after Destroy nothing more.
  EXPECT_EQ(Count("c.Update"), 1);
  EXPECT_EQ(Count("c.LateUpdate"), 0);
}

TEST_F(LifecycleTest, TimedDestroyAndApplicationPause) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  ObjRef<GameObject> ref(go);
  // At 1/60 s a frame, 119 frames make about 1.983 s, so the object must still exist then and be
  // gone one frame later.
  Object::Destroy(go, 2.0f);
  HeadlessHost host;
  host.RunFrames(119);
  EXPECT_TRUE(ref);
  World::Get().SendApplicationPause(true);
  EXPECT_EQ(Count("r.Pause"), 1);
  host.RunFrames(1);  // frame 120: t = 2.0 s exactly
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, FindObjectOfTypeSkipsInactiveUnlessAsked) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  go->SetActive(false);
  EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(FindObjectOfType<Recorder>(true), r);
}

TEST_F(LifecycleTest, InstantiateOfALiveObjectRemapsInnerReferencesAndKeepsOuterOnes) {
  GameObject* outside = GameObject::Create("outside");
  GameObject* root = GameObject::Create("root");
  GameObject* body = GameObject::Create("body");
  body->transform()->SetParent(root->transform());
  auto* rec = body->AddComponent<Recorder>();
  rec->tagName = "body";
  auto* link = root->AddComponent<Linker>();
  link->target = body;
  link->recorder = rec;
  // The pivot lies outside the cloned tree and the list mixes an inner with an outer object, so
  // remapping every reference, or none, would fail the checks below.
  link->pivot = outside->transform();
  link->list = {body, outside};
  link->speed = 7.5f;
  gEvents.clear();

  GameObject* copy = Instantiate(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "root(Clone)");
  auto* l2 = copy->GetComponent<Linker>();
  ASSERT_NE(l2, nullptr);
  GameObject* body2 = copy->transform()->Find("body")->gameObject();
  EXPECT_NE(body2, body);
  EXPECT_EQ(l2->target.get(), body2);
  EXPECT_EQ(l2->recorder.get(), body2->GetComponent<Recorder>());
  EXPECT_EQ(l2->pivot.get(), outside->transform());
  ASSERT_EQ(l2->list.size(), 2u);
  EXPECT_EQ(l2->list[0].get(), body2);
  EXPECT_EQ(l2->list[1].get(), outside);
  EXPECT_FLOAT_EQ(l2->speed, 7.5f);
  EXPECT_EQ(body2->GetComponent<Recorder>()->tagName, "body");
  // The tag "body" in the Awake entry shows that field values are copied before the clone wakes.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"body.Awake", "body.OnEnable"}));
}

TEST_F(LifecycleTest, TemplatesFromJsonResolvePathsAndInstantiateLikeLiveObjects) {
  // References are written as paths from the template's root: "Arm/Tip" leads to an object two
  // levels down, and "Arm" in the recorder field resolves to the Recorder component on that
  // object.
  Resource("Obstacle/thing.json", R"({
    "name": "thing", "position": [1, 2, 3], "euler": [0, 90, 0],
    "components": [ { "type": "Linker", "target": "Arm/Tip", "recorder": "Arm", "list": ["", "Arm"], "speed": 3 } ],
    "children": [ { "name": "Arm", "active": false,
                    "components": [ { "type": "Recorder", "tagName": "arm" } ],
                    "children": [ { "name": "Tip", "scale": [2, 2, 2] } ] } ]
  })");
  std::string err;
  auto t = Resources::LoadTemplate("Obstacle/thing", &err);
  ASSERT_TRUE(t) << err;
  EXPECT_TRUE(t->root()->isTemplate());
  EXPECT_TRUE(gEvents.empty());  // templates never wake
  // Two copies are made so that the test can check each one refers to its own Tip rather than to a
  // shared one.
  GameObject* a = Instantiate(*t);
  GameObject* b = Instantiate(*t);
  ASSERT_TRUE(a && b);
  auto* la = a->GetComponent<Linker>();
  EXPECT_EQ(la->target.get(), a->transform()->Find("Arm/Tip")->gameObject());
  EXPECT_EQ(la->recorder.get(), a->transform()->Find("Arm")->gameObject()->GetComponent<Recorder>());
  EXPECT_EQ(la->list[0].get(), a);
  EXPECT_NE(la->target.get(), b->GetComponent<Linker>()->target.get());
  EXPECT_EQ(a->transform()->position(), Vec3(1, 2, 3));
  EXPECT_NEAR(a->transform()->eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_FALSE(a->transform()->Find("Arm")->gameObject()->activeSelf());
  EXPECT_TRUE(gEvents.empty());  // Arm is inactive: its Recorder has not woken
  a->transform()->Find("Arm")->gameObject()->SetActive(true);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"arm.Awake", "arm.OnEnable"}));
}

TEST_F(LifecycleTest, BrokenTemplatesReportWhatAndWhere) {
  LogCapture logs;
  Resource("Bad/notjson.json", "{ nope");
  Resource("Bad/unknown.json", R"({"name": "x", "components": [{"type": "NoSuchThing"}]})");
  Resource("Bad/badref.json",
           R"({"name": "x", "components": [{"type": "Linker", "target": "Missing/Path", "speed": "fast"}]})");
  std::string err;
  // Failures come in two grades. Unparsable or absent files give no template, while an unknown
  // component type or a bad field is logged and the template still loads.
  EXPECT_FALSE(Resources::LoadTemplate("Bad/notjson", &err));
  EXPECT_NE(err.find("not valid JSON"), std::string::npos);
  EXPECT_FALSE(Resources::LoadTemplate("Bad/missing", &err));
  EXPECT_TRUE(Resources::LoadTemplate("Bad/unknown"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "unknown component type NoSuchThing"));
  // The file holds two mistakes in one component, and both messages are expected, so loading must
  // carry on past the first.
  EXPECT_TRUE(Resources::LoadTemplate("Bad/badref"));
  EXPECT_TRUE(logs.Contains("no object at Missing/Path"));
  EXPECT_TRUE(logs.Contains("Linker.speed on x must be a number"));
}

TEST_F(LifecycleTest, SceneLoadDestroysWhatDoesNotSurvive) {
  Resource("Scenes/a.json", R"({"objects": [
      {"name": "keeper", "components": [{"type": "Recorder", "tagName": "keeper"}]},
      {"name": "local", "components": [{"type": "Recorder", "tagName": "local"},
                                       {"type": "Linker", "target": "keeper"}]}]})");
  Resource("Scenes/b.json",
           R"({"objects": [{"name": "fresh", "components": [{"type": "Recorder", "tagName": "fresh"}]}]})");
  // A scene's place in this list is its build index: a is 0 and b is 1. Index 7, used at the end,
  // is out of range and is refused.
  SceneManager::SetBuildScenes({"Scenes/a", "Scenes/b"});
  // Loads within the call, so the objects can be looked up on the next line. LoadScene, used
  // further down, waits for the end of a frame.
  ASSERT_TRUE(SceneManager::LoadSceneNow(0));
  GameObject* keeper = GameObject::Find("keeper");
  GameObject* local = GameObject::Find("local");
  ASSERT_TRUE(keeper && local);
  EXPECT_EQ(local->GetComponent<Linker>()->target.get(), keeper);
  Object::DontDestroyOnLoad(keeper);
  ObjRef<GameObject> k(keeper), l(local);
  gEvents.clear();
  SceneManager::LoadScene(1);
  EXPECT_TRUE(l);  // not before the end of the frame
  HeadlessHost host;
  host.RunFrames(1);
  EXPECT_TRUE(k);
  EXPECT_FALSE(l);
  EXPECT_EQ(Count("local.OnDestroy"), 1);
  EXPECT_EQ(Count("keeper.OnDestroy"), 0);
  EXPECT_EQ(Count("fresh.Awake"), 1);
  EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex, 1);
  host.RunFrames(1);
  EXPECT_EQ(Count("fresh.Start"), 1);
  EXPECT_NE(GameObject::Find("fresh"), nullptr);
  EXPECT_FALSE(SceneManager::LoadScene(7));
}

}  // namespace

namespace {
// Still inherits Recorder's Update and FixedUpdate, so a call outside the declared phase would
// leave an entry in gEvents.
struct LateOnly : Recorder {
  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
};

TEST_F(LifecycleTest, ABehaviourIsCalledOnlyInThePhasesItUses) {
  auto* r = GameObject::Create("late")->AddComponent<LateOnly>();
  r->tagName = "l";
  HeadlessHost host;
  host.RunFrames(6);
  // Start is not governed by the phase mask. Six frames span five fixed steps, so the zero for
  // FixedUpdate below is not just a matter of too little time.
  EXPECT_EQ(Count("l.Start"), 1);
  EXPECT_EQ(Count("l.LateUpdate"), 6);
  EXPECT_EQ(Count("l.Update"), 0);
  EXPECT_EQ(Count("l.FixedUpdate"), 0);
  Object::Destroy(r->gameObject());
  host.RunFrames(2);
  EXPECT_EQ(Count("l.LateUpdate"), 6);
  EXPECT_EQ(Count("l.OnDestroy"), 1);
}
}  // namespace
