// The window framework: creation, hooks, animations, masks, close-on-empty, groups, layers.
// Test windows record their hooks; their templates live in the test's own resources folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/base/ObjectPool.h"
#include "game/ui/UICharacterProxy.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/WindowMgr.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {
// Shared log of hook calls in the order they ran. Recording windows append to it and TakeHooks
// empties it.
std::vector<std::string> gHooks;
}

// T is the window's own class, so one template writes a distinct prefix for each window: FwA's
// OnOpen is logged as "FwA.OnOpen".
template <class T>
class Recording : public BaseWindowWrapper<T> {
 public:
  void InitCtrl() override { Note("InitCtrl"); }
  void OnPreOpen() override { Note("OnPreOpen"); }
  // OnOpen and OnClose still run the BaseWindow versions, then log. The other overrides only log.
  void OnOpen() override {
    BaseWindow::OnOpen();
    Note("OnOpen");
  }
  void OnPreClose() override { Note("OnPreClose"); }
  void OnClose() override {
    BaseWindow::OnClose();
    Note("OnClose");
  }
  void InitMsg() override { Note("InitMsg"); }
  void ClearMsg() override { Note("ClearMsg"); }
  void InitBtn() override { Note("InitBtn"); }
  void InitStart() override { Note("InitStart"); }

 private:
  void Note(const char* hook) { gHooks.push_back(TypeNameOf<T>() + "." + hook); }
};

// Empty types are enough: the manager looks windows up by type name, and the recording comes from
// the base. Several are needed to have more than one window open at once.
class FwA : public Recording<FwA> {};
class FwB : public Recording<FwB> {};
class FwC : public Recording<FwC> {};
class FwD : public Recording<FwD> {};
class FwNone : public Recording<FwNone> {};  // no template
// Registering the type lets a template create the component from its "type" string. FwNone is left
// out, as no template mentions it.
TILTRUN_COMPONENT(FwA);
TILTRUN_COMPONENT(FwB);
TILTRUN_COMPONENT(FwC);
TILTRUN_COMPONENT(FwD);

namespace {

// Settings for one template; a test names only the fields it changes. Designated initializers must
// follow the declaration order, so a new field's place here matters to the callers.
struct Info {
  int windowType = 0;
  int animType = 0;
  int closeAnimType = 0;
  float animTime = 0.3f;
  bool closeOnEmpty = false;
  bool mask = false;
  int group = 0;
};

// Builds a small UI root by hand, so window behaviour is tested against templates that each case
// writes itself.
class FrameworkTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gHooks.clear();
    // The manager is a singleton that outlives a case, so both lists must start empty or windows
    // of an earlier case would still count as known or open.
    WindowMgr::Instance().allList.clear();
    WindowMgr::Instance().openList.clear();
    Resource("UI/Prefab/WindowMask.json",
             R"({ "name": "WindowMask", "components": [
                 { "type": "RectTransform", "anchorMin": [0,0], "anchorMax": [1,1], "sizeDelta": [0,0] },
                 { "type": "Image", "color": [0,0,0,0.6] } ] })");
    // Fully transparent but with an Image and a Button: it shows nothing, yet can take the tap
    // that closes a window.
    Resource("UI/Prefab/WindowClose.json",
             R"({ "name": "WindowClose", "components": [
                 { "type": "RectTransform", "anchorMin": [0,0], "anchorMax": [1,1], "sizeDelta": [0,0] },
                 { "type": "Image", "color": [0,0,0,0] }, { "type": "Button" } ] })");
    GameObject* root = GameObject::Create("UIRoot");
    rootUi = root->AddComponent<UIRootTwoD>();
    const char* names[] = {"NormalCanvas", "ModalCanvas", "TipCanvas", "SystemCanvas"};
    // Same order as the names above. The index is also the windowType a template uses, so type 1
    // lands in modalCanvas and type 3 in systemCanvas.
    ObjRef<Transform>* slots[] = {&rootUi->normalCanvas, &rootUi->modalCanvas, &rootUi->tipCanvas,
                                  &rootUi->systemCanvas};
    for (int i = 0; i < 4; ++i) {
      GameObject* c = GameObject::Create(names[i]);
      c->transform()->SetParent(root->transform(), false);
      c->AddComponent<RectTransform>();
      // A higher layer index gets a higher sorting order, so system windows draw over tips, modals
      // and normal windows.
      c->AddComponent<Canvas>()->sortingOrder = i;
      *slots[i] = c->transform();
    }
  }
  void TearDown() override {
    WindowMgr::Instance().allList.clear();
    WindowMgr::Instance().openList.clear();
    EngineTest::TearDown();
  }
  // A full-screen window with a 400 x 400 content panel in the middle.
  void Template(const std::string& name, const Info& i) {
    // snprintf cuts text that does not fit, which would leave broken JSON, so any field added here
    // must keep the whole object under 512 characters.
    char info[512];
    std::snprintf(info, sizeof info,
                  R"({ "type": "WindowInfo", "windowType": %d, "animType": %d, "closeAnimType": %d,
                       "animTime": %g, "closeOnEmpty": %s, "mask": %s, "group": %d,
                       "defaultPos": [0, -2000, 0], "openPos": [0, 0, 0] })",
                  i.windowType, i.animType, i.closeAnimType, i.animTime, i.closeOnEmpty ? "true" : "false",
                  i.mask ? "true" : "false", i.group);
    // The name serves as file name, object name and component type at once, so it has to be the
    // exact class name of a registered window.
    Resource("UI/UI_" + name + ".json", R"({ "name": ")" + name + R"(", "components": [
               { "type": "RectTransform", "anchorMin": [0,0], "anchorMax": [1,1], "sizeDelta": [0,0] },
               )" + std::string(info) + R"(, { "type": ")" +
                                            name + R"(" } ],
               "children": [ { "name": "panel", "components": [
                 { "type": "RectTransform", "sizeDelta": [400, 400] },
                 { "type": "Image", "color": [1,1,1,1] }, { "type": "Button" } ] } ] })");
    Resources::ClearCache();  // a case may rewrite a template
  }
  // Returns the hooks logged since the last call and empties the log. Called without using the
  // result, it discards what the set-up steps logged.
  std::vector<std::string> TakeHooks() {
    auto h = gHooks;
    gHooks.clear();
    return h;
  }
  // GetWindow creates the window, hidden, when it does not exist yet, so this is not a pure
  // lookup.
  static BaseWindow* Win(const std::string& name) { return WindowMgr::Instance().GetWindow(name); }
  // Press and release each get a frame of their own, so the UI sees the button go down and then
  // up.
  void Tap(Vec2 p) {
    host.pointer().Press(p);
    host.RunFrames(1);
    host.pointer().Release();
    host.RunFrames(1);
  }
  UIRootTwoD* rootUi = nullptr;
  // As a fixture member the host is built before SetUp and destroyed after TearDown, so it is
  // there for as long as the windows are.
  HeadlessHost host;
};

using Hooks = std::vector<std::string>;

TEST_F(FrameworkTest, CreationRunsOnceHiddenInTheLayerCanvas) {
  Template("FwA", {.windowType = 1});
  // The first Instance() call loads the template and runs InitCtrl only; the open hooks wait for
  // OpenWindow.
  FwA* a = FwA::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(TakeHooks(), (Hooks{"FwA.InitCtrl"}));
  EXPECT_EQ(a->gameObject()->name, "Win_FwA");
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_EQ(a->transform()->parent(), rootUi->modalCanvas.get());
  EXPECT_NE(a->canvasGroup.get(), nullptr);
  EXPECT_EQ(a->buttons.size(), 1u);  // the panel's button
  EXPECT_EQ(FwA::Instance(), a);
  EXPECT_TRUE(TakeHooks().empty());
}

// Hook order and timing for every animation kind, opening and closing.
TEST_F(FrameworkTest, HookOrderForEveryAnimation) {
  struct Case {
    int anim;
    bool tweened;
  };
  // Kinds 1 to 4 run over several frames. Kind 0 has no animation, and kind 5 is unknown: it logs
  // an error and then opens and closes at once like kind 0.
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("animType " + std::to_string(c.anim));
    std::string name = "FwA";
    Template(name, {.animType = c.anim, .closeAnimType = c.anim, .animTime = 0.5f});
    // The previous pass destroyed its window, so its entries must go before Instance() is asked
    // for a new one.
    WindowMgr::Instance().allList.clear();
    WindowMgr::Instance().openList.clear();
    FwA* w = FwA::Instance();  // the window of the previous case was destroyed: a fresh one
    ASSERT_NE(w, nullptr);
    TakeHooks();
    LogCapture logs;
    WindowMgr::Instance().OpenWindow<FwA>();
    // Without a tween the whole opening happens inside OpenWindow, with OnOpen before InitBtn.
    // With a tween those two come later and in the opposite order.
    Hooks expectNow = {"FwA.OnPreOpen", "FwA.InitMsg"};
    if (!c.tweened) {
      expectNow.push_back("FwA.OnOpen");
      expectNow.push_back("FwA.InitBtn");
    }
    EXPECT_EQ(TakeHooks(), expectNow);
    EXPECT_TRUE(w->gameObject()->activeSelf());
    EXPECT_EQ(logs.Contains(LogLevel::Error, "未实现"), c.anim == 5);
    host.RunFrames(1);
    Hooks first = TakeHooks();
    // The first frame after the first opening: InitStart (once per window).
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), "FwA.InitStart");
    host.RunFrames(40);  // past 0.5 s
    Hooks later = TakeHooks();
    EXPECT_EQ(later, (c.tweened ? Hooks{"FwA.InitBtn", "FwA.OnOpen"} : Hooks{}));
    // Whatever the animation changed, an open window must end at full scale, full alpha and its
    // openPos.
    EXPECT_NEAR(w->transform()->localScale().x, 1.0f, 1e-5);
    EXPECT_NEAR(w->canvasGroup->alpha, 1.0f, 1e-5);
    EXPECT_NEAR(w->transform()->localPosition().y, 0.0f, 1e-3);

    WindowMgr::Instance().CloseWindow<FwA>();
    // The window counts as closed and stops taking taps at once, even though its closing animation
    // has yet to play.
    EXPECT_FALSE(w->hasOpen);
    EXPECT_FALSE(w->canvasGroup->blocksRaycasts);
    Hooks closeNow = {"FwA.ClearMsg", "FwA.OnPreClose"};
    if (!c.tweened) closeNow.push_back("FwA.OnClose");
    EXPECT_EQ(TakeHooks(), closeNow);
    EXPECT_EQ(w->gameObject()->activeSelf(), c.tweened);  // a closing window stays visible
    host.RunFrames(40);
    EXPECT_EQ(TakeHooks(), (c.tweened ? Hooks{"FwA.OnClose"} : Hooks{}));
    EXPECT_FALSE(w->gameObject()->activeSelf());
    // Each kind leaves its own end state: 1 moves to defaultPos (y -2000), 2 shrinks to scale 0, 3
    // fades to alpha 0, and 4 shrinks and fades together.
    if (c.anim == 1) {
      EXPECT_NEAR(w->transform()->localPosition().y, -2000.0f, 1e-2);
    }
    if (c.anim == 2 || c.anim == 4) {
      EXPECT_NEAR(w->transform()->localScale().x, 0.0f, 1e-5);
    }
    if (c.anim == 3 || c.anim == 4) {
      EXPECT_NEAR(w->canvasGroup->alpha, 0.0f, 1e-5);
    }
    // The window object stays; destroy it so the next case creates its own.
    Object::Destroy(w->gameObject());
    // Destroy takes effect during a frame, so one must pass before the next case creates its
    // window.
    host.RunFrames(1);
  }
}

TEST_F(FrameworkTest, OpenTwiceChangesNothing) {
  Template("FwA", {.animType = 2});
  Template("FwB", {});
  auto& wm = WindowMgr::Instance();
  wm.OpenWindow<FwA>();
  wm.OpenWindow<FwB>();
  TakeHooks();
  int a = Win("FwA")->transform()->GetSiblingIndex();
  int b = Win("FwB")->transform()->GetSiblingIndex();
  // No frame has run, so FwA is still in its opening animation. A second open must neither run
  // hooks again nor lift it above FwB.
  wm.OpenWindow<FwA>();
  EXPECT_TRUE(TakeHooks().empty());
  EXPECT_EQ(wm.openList, (std::vector<std::string>{"FwA", "FwB"}));
  EXPECT_EQ(Win("FwA")->transform()->GetSiblingIndex(), a);
  EXPECT_EQ(Win("FwB")->transform()->GetSiblingIndex(), b);
  EXPECT_GT(b, a);  // the later window draws on top
}

TEST_F(FrameworkTest, ClosingAWindowThatIsNotOpen) {
  Template("FwA", {});
  auto& wm = WindowMgr::Instance();
  // CloseWindow gets the window through the same creating lookup, which is why InitCtrl runs here
  // but no close hook does.
  wm.CloseWindow<FwA>();  // never created: created hidden, nothing else
  EXPECT_EQ(TakeHooks(), (Hooks{"FwA.InitCtrl"}));
  ASSERT_NE(Win("FwA"), nullptr);
  EXPECT_FALSE(Win("FwA")->gameObject()->activeSelf());
  wm.CloseWindow<FwA>();
  EXPECT_TRUE(TakeHooks().empty());
  EXPECT_TRUE(wm.openList.empty());
}

TEST_F(FrameworkTest, GroupsCloseTheirMembersOnly) {
  Template("FwA", {.closeAnimType = 3, .group = 1});
  Template("FwB", {.group = 1});
  Template("FwC", {.group = 0});
  Template("FwD", {.group = 2});
  auto& wm = WindowMgr::Instance();
  wm.OpenWindow<FwA>();
  wm.OpenWindow<FwC>();
  wm.OpenWindow<FwD>();
  TakeHooks();
  // FwB shares group 1 with FwA, so the list goes from A, C, D to C, D, B. FwA leaves it at once,
  // while still fading.
  wm.OpenWindow<FwB>();
  EXPECT_EQ(wm.openList, (std::vector<std::string>{"FwC", "FwD", "FwB"}));
  EXPECT_FALSE(Win("FwA")->hasOpen);
  EXPECT_TRUE(Win("FwA")->gameObject()->activeSelf());  // fading out
  // The default 0.3 s takes about 18 frames at 60 a second, so 30 frames are enough for the fade
  // to end.
  host.RunFrames(30);
  EXPECT_FALSE(Win("FwA")->gameObject()->activeSelf());
  for (const char* n : {"FwB", "FwC", "FwD"}) EXPECT_TRUE(Win(n)->gameObject()->activeSelf()) << n;
  // Group 0 closes nothing.
  wm.CloseWindow<FwC>();
  wm.OpenWindow<FwC>();
  EXPECT_TRUE(Win("FwB")->hasOpen);
  EXPECT_TRUE(Win("FwD")->hasOpen);
}

TEST_F(FrameworkTest, MaskSitsDirectlyBelowItsWindowAtEveryOpening) {
  Template("FwA", {.closeAnimType = 2, .mask = true});
  Template("FwB", {});
  Template("FwC", {});
  auto& wm = WindowMgr::Instance();
  wm.OpenWindow<FwB>();
  wm.OpenWindow<FwA>();
  BaseWindow* a = Win("FwA");
  ASSERT_TRUE(a->mask);
  EXPECT_EQ(a->mask->name, "Mask");
  EXPECT_EQ(a->mask->transform()->parent(), a->transform()->parent());
  // The mask is a sibling of the window, not a child. The order is FwB, mask, FwA, so it dims what
  // lies behind FwA but not FwA itself.
  EXPECT_EQ(a->mask->transform()->GetSiblingIndex() + 1, a->transform()->GetSiblingIndex());
  EXPECT_TRUE(a->mask->activeSelf());
  EXPECT_GT(a->mask->transform()->GetSiblingIndex(), Win("FwB")->transform()->GetSiblingIndex());
  wm.CloseWindow<FwA>();
  EXPECT_TRUE(a->mask->activeSelf());  // until OnClose, after the closing animation
  host.RunFrames(30);
  EXPECT_FALSE(a->mask->activeSelf());
  // Another window opened meanwhile; reopening puts the mask between it and the window again.
  wm.OpenWindow<FwC>();
  // FwC now lies above both, so reopening has to move the mask as well as the window, giving FwB,
  // FwC, mask, FwA.
  wm.OpenWindow<FwA>();
  EXPECT_EQ(a->mask->transform()->GetSiblingIndex() + 1, a->transform()->GetSiblingIndex());
  EXPECT_GT(a->mask->transform()->GetSiblingIndex(), Win("FwC")->transform()->GetSiblingIndex());
  EXPECT_EQ(a->transform()->GetSiblingIndex(), a->transform()->parent()->childCount() - 1);
}

TEST_F(FrameworkTest, TapOutsideTheContentClosesACloseOnEmptyWindow) {
  Template("FwA", {.closeAnimType = 2, .closeOnEmpty = true});
  auto& wm = WindowMgr::Instance();
  wm.OpenWindow<FwA>();
  BaseWindow* a = Win("FwA");
  ASSERT_TRUE(a->emptyClose);
  EXPECT_EQ(a->emptyClose->name, "EmptyClose");
  // First child means drawn behind the panel, so the panel gets the taps on its own area and only
  // the rest reach this one.
  EXPECT_EQ(a->emptyClose->transform()->GetSiblingIndex(), 0);
  EXPECT_EQ(a->buttons.size(), 2u);  // the area and the panel
  host.RunFrames(2);
  Tap({270, 480});  // the content panel (200 px square in the middle): stays open
  EXPECT_TRUE(a->hasOpen);
  // The panel covers x 170 to 370 and y 380 to 580 on screen, so this point misses it and hits the
  // full-screen area behind.
  Tap({40, 900});  // outside it
  EXPECT_FALSE(a->hasOpen);
  EXPECT_TRUE(a->gameObject()->activeSelf());  // closing with its animation
  host.RunFrames(30);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_TRUE(wm.openList.empty());
}

TEST_F(FrameworkTest, ReopeningDuringTheClosingAnimation) {
  for (int anim : {1, 2, 3, 4}) {
    SCOPED_TRACE("closeAnimType " + std::to_string(anim));
    WindowMgr::Instance().allList.clear();
    WindowMgr::Instance().openList.clear();
    Template("FwA", {.animType = anim, .closeAnimType = anim, .animTime = 0.5f, .mask = true});
    auto& wm = WindowMgr::Instance();
    wm.OpenWindow<FwA>();
    BaseWindow* a = Win("FwA");
    host.RunFrames(40);
    wm.CloseWindow<FwA>();
    // The closing takes 0.5 s, about 30 frames, so after 10 it is a third done when the window is
    // opened again.
    host.RunFrames(10);
    TakeHooks();
    wm.OpenWindow<FwA>();
    // Long enough for the interrupted closing to have ended too, so a leftover OnClose would show
    // up in the count below.
    host.RunFrames(60);
    Hooks h = TakeHooks();
    EXPECT_EQ(std::count(h.begin(), h.end(), "FwA.OnClose"), 0);
    EXPECT_EQ(std::count(h.begin(), h.end(), "FwA.OnOpen"), 1);
    EXPECT_TRUE(a->hasOpen);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_TRUE(a->mask->activeSelf());
    EXPECT_NEAR(a->transform()->localScale().x, 1.0f, 1e-5);
    EXPECT_NEAR(a->canvasGroup->alpha, 1.0f, 1e-5);
    EXPECT_NEAR(a->transform()->localPosition().y, 0.0f, 1e-3);
    // Closing had switched this off, so reopening has to switch it on again or the window would
    // ignore taps.
    EXPECT_TRUE(a->canvasGroup->blocksRaycasts);
    Object::Destroy(a->gameObject());
    // The mask is not a child of the window and has to be destroyed separately. Reading it through
    // a is still valid, because the window itself goes only when the next frame runs.
    Object::Destroy(a->mask.get());
    host.RunFrames(1);
  }
}

TEST_F(FrameworkTest, MissingTemplatesAndComponentsAreLoggedOnce) {
  auto& wm = WindowMgr::Instance();
  {
    LogCapture logs;
    // FwNone must not be requested by any other case: the resource error is logged on the first
    // try only, and this check needs that first try.
    wm.OpenWindow<FwNone>();
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "无法获得窗口FwNone资源！"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "open window fail window is null FwNone"));
  }
  {
    // A fresh capture, so the first call's messages cannot satisfy or spoil the checks on the
    // second.
    LogCapture logs;
    wm.CloseWindow<FwNone>();
    EXPECT_FALSE(logs.Contains("无法获得窗口"));  // tried once per process
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "open window fail window is null FwNone"));
  }
  // The template loads but carries no FwBare component, so the lookup logs that, returns null and
  // leaves nothing in the open list.
  Resource("UI/UI_FwBare.json", R"({ "name": "FwBare", "components": [ { "type": "RectTransform" } ] })");
  LogCapture logs;
  EXPECT_EQ(wm.GetWindow("FwBare"), nullptr);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "预制上没有挂对应的脚本:FwBare"));
  EXPECT_TRUE(wm.openList.empty());
}

TEST_F(FrameworkTest, LayersDrawInCanvasOrderAndTheRootIsUnique) {
  Template("FwA", {.windowType = 3});
  Template("FwB", {.windowType = 0});
  Template("FwC", {.windowType = 7});  // no such layer: stays where it was made
  // Asking for the window is enough to place it; none of these is ever opened.
  EXPECT_EQ(Win("FwA")->transform()->parent(), rootUi->systemCanvas.get());
  EXPECT_EQ(Win("FwB")->transform()->parent(), rootUi->normalCanvas.get());
  EXPECT_EQ(Win("FwC")->transform()->parent(), nullptr);
  LogCapture logs;
  GameObject* second = GameObject::Create("UIRoot2");
  second->AddComponent<UIRootTwoD>();
  EXPECT_TRUE(logs.Contains(" UIRoot2D Already Awaked !!! "));
  // ObjRef turns false once its object is destroyed, so it can be tested after the frame, when the
  // raw pointer must no longer be used.
  ObjRef<GameObject> ref(second);
  host.RunFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(UIRootTwoD::Instance(), rootUi);
}

}  // namespace
