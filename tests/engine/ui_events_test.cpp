// Pointer routing through the UI, headless: what a tap or a drag reaches.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Component.h"
#include "engine/host/HeadlessHost.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using testsupport::UiCanvas;
using testsupport::UiRect;

namespace {

class UiEvents : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetSize(540, 960);
    EventSystem::Reset();
  }
  Button* MakeButton(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, int* clicks) {
    GameObject* go = UiRect(parent, name, pos, size);
    go->AddComponent<Image>();
    auto* b = go->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  void Tap(Vec2 p) {
    host.pointer().Press(p);
    host.RunFrames(1);
    host.pointer().Release();
    host.RunFrames(1);
  }
  // Presses at `from`, moves to `to` in `steps` frames, releases.
  void Drag(Vec2 from, Vec2 to, int steps) {
    host.pointer().Press(from);
    host.RunFrames(1);
    for (int i = 1; i <= steps; ++i) {
      host.pointer().MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
      host.RunFrames(1);
    }
    host.pointer().Release();
    host.RunFrames(1);
  }
  HeadlessHost host;
};

TEST_F(UiEvents, ATapReachesTheTopmostControlOnly) {
  GameObject* canvas = UiCanvas();
  int below = 0, above = 0;
  MakeButton(canvas, "Below", {0, 0}, {400, 400}, &below);
  Button* top = MakeButton(canvas, "Above", {100, 0}, {400, 400}, &above);
  Tap({300, 480});  // 60 px right of centre: inside both
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  Tap({190, 480});  // only the lower one reaches here (its left half)
  EXPECT_EQ(below, 1);
  EXPECT_EQ(above, 1);
  // A control that is switched off still covers what is below; it just does nothing.
  top->interactable = false;
  Tap({300, 480});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 1);
  // A graphic the pointer cannot hit lets the tap through.
  top->gameObject()->GetComponent<Image>()->raycastTarget = false;
  Tap({300, 480});
  EXPECT_EQ(below, 2);
  // Outside everything nothing happens.
  Tap({10, 10});
  EXPECT_EQ(below + above, 3);
}

TEST_F(UiEvents, HigherCanvasWinsWhateverTheCreationOrder) {
  GameObject* modal = UiCanvas(1, "Modal");
  GameObject* normal = UiCanvas(0, "Normal");
  int onModal = 0, onNormal = 0;
  MakeButton(modal, "M", {0, 0}, {300, 300}, &onModal);
  MakeButton(normal, "N", {0, 0}, {300, 300}, &onNormal);
  Tap({270, 480});
  EXPECT_EQ(onModal, 1);
  EXPECT_EQ(onNormal, 0);
}

TEST_F(UiEvents, CanvasGroupSwitchesInputForItsWholeSubtree) {
  GameObject* canvas = UiCanvas();
  int below = 0, inner = 0;
  MakeButton(canvas, "Below", {0, 0}, {600, 600}, &below);
  GameObject* window = UiRect(canvas, "Window", {0, 0}, {600, 600});
  auto* group = window->AddComponent<CanvasGroup>();
  GameObject* panel = UiRect(window, "Panel", {0, 0}, {500, 500});
  Button* b = MakeButton(panel, "Inner", {0, 0}, {300, 300}, &inner);

  Tap({270, 480});
  EXPECT_EQ(inner, 1);

  // Not interactable but still blocking: the window swallows the tap, nothing clicks.
  group->interactable = false;
  Tap({270, 480});
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(below, 0);
  EXPECT_FALSE(b->IsInteractable());
  host.RunFrames(1);
  EXPECT_EQ(b->gameObject()->GetComponent<Image>()->tint, b->disabledColor);

  // Not blocking: the tap goes through the whole window to what is below.
  group->blocksRaycasts = false;
  Tap({270, 480});
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(below, 1);

  group->interactable = true;
  group->blocksRaycasts = true;
  Tap({270, 480});
  EXPECT_EQ(inner, 2);
}

TEST_F(UiEvents, PressedTintShowsWhileHeldAndClickNeedsReleaseOverTheButton) {
  GameObject* canvas = UiCanvas();
  int clicks = 0;
  Button* b = MakeButton(canvas, "B", {0, 0}, {200, 200}, &clicks);
  auto* img = b->gameObject()->GetComponent<Image>();
  host.pointer().Press({270, 480});
  host.RunFrames(1);
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(img->tint, b->pressedColor);
  // Slide off (under the drag threshold there is no drag handler anyway) and let go elsewhere.
  host.pointer().MoveTo({500, 900});
  host.RunFrames(1);
  host.pointer().Release();
  host.RunFrames(1);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(img->tint, b->normalColor);
}

TEST_F(UiEvents, EventTriggerHearsDownUpClickAndDrag) {
  GameObject* canvas = UiCanvas();
  GameObject* area = UiRect(canvas, "Area", {0, 0}, {800, 800});
  area->AddComponent<Image>();
  auto* t = area->AddComponent<EventTrigger>();
  std::vector<std::string> seen;
  for (auto [type, name] : {std::pair{EventTriggerType::PointerDown, "down"},
                            {EventTriggerType::PointerUp, "up"},
                            {EventTriggerType::PointerClick, "click"},
                            {EventTriggerType::BeginDrag, "begin"},
                            {EventTriggerType::EndDrag, "end"}})
    t->AddListener(type, [&seen, n = std::string(name)](PointerEventData&) { seen.push_back(n); });
  Vec2 dragged(0);
  t->AddListener(EventTriggerType::Drag, [&](PointerEventData& e) { dragged += e.delta; });
  Tap({270, 480});
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
  seen.clear();
  Drag({270, 480}, {270, 560}, 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "begin", "up", "end"}));
  EXPECT_NEAR(dragged.y, 80.0f, 0.01f);  // the step that starts the drag is reported too
}

TEST_F(UiEvents, ScrollListDragsWithInertiaClampsAndStillClicksOnTap) {
  GameObject* canvas = UiCanvas();
  GameObject* viewport = UiRect(canvas, "List", {0, 0}, {600, 1000});
  viewport->AddComponent<Image>();
  viewport->AddComponent<RectMask2D>();
  auto* scroll = viewport->AddComponent<ScrollRect>();
  GameObject* content = UiRect(viewport, "Content", {0, 0}, {600, 2000});
  auto* crt = content->GetComponent<RectTransform>();
  crt->anchorMin = crt->anchorMax = {0.5f, 1};
  crt->pivot = {0.5f, 1};
  crt->SetAnchoredPosition({0, 0});
  scroll->content = crt;
  int clicks[10] = {};
  for (int i = 0; i < 10; ++i) {
    Button* b = MakeButton(content, "Item" + std::to_string(i), {0, 0}, {600, 190}, &clicks[i]);
    auto* rt = b->gameObject()->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    rt->SetAnchoredPosition({0, -100.0f - 200.0f * i});
  }
  // The viewport spans pixels 230..730 in y; item 0 is centred at 730 - 50 = 680.
  Tap({270, 680});
  EXPECT_EQ(clicks[0], 1);

  // Drag up by 200 px = 400 units: the list scrolls (less the move that crossed the drag
  // threshold), no item clicks.
  Drag({270, 500}, {270, 700}, 10);
  float y = crt->anchoredPosition().y;
  EXPECT_GT(y, 350.0f);
  EXPECT_LE(y, 400.0f);
  for (int c : clicks) EXPECT_LE(c, 1);
  EXPECT_EQ(clicks[0] + clicks[1] + clicks[2] + clicks[3], 1);
  // It keeps going a little after the release and then stops.
  EXPECT_GT(scroll->velocity().y, 0.0f);
  host.RunFrames(180);
  float rest = crt->anchoredPosition().y;
  EXPECT_GT(rest, y);
  EXPECT_FLOAT_EQ(scroll->velocity().y, 0.0f);
  host.RunFrames(10);
  EXPECT_FLOAT_EQ(crt->anchoredPosition().y, rest);

  // A tap now reaches the item that scrolled under the pointer: item k sits at 680 + rest/2 - 100k.
  int k = static_cast<int>(std::floor((rest / 2 + 50) / 100.0f));
  Tap({270, 680 + rest / 2 - 100.0f * k});
  EXPECT_EQ(clicks[k], k == 0 ? 2 : 1);

  // Flinging far past the end springs back to the end: 2000 - 1000 units of scroll at most.
  Drag({270, 300}, {270, 900}, 6);
  host.RunFrames(240);
  EXPECT_NEAR(crt->anchoredPosition().y, 1000.0f, 0.5f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-3);
  // And past the top back to the top.
  Drag({270, 700}, {270, 100}, 6);
  host.RunFrames(240);
  EXPECT_NEAR(crt->anchoredPosition().y, 0.0f, 0.5f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-3);

  // Items scrolled out of the viewport cannot be tapped through the mask.
  scroll->SetVerticalNormalizedPosition(0);  // the last items in view; item 0 is far above
  int before = clicks[0];
  Tap({270, 790});  // above the viewport, where item 0 would be without clipping
  EXPECT_EQ(clicks[0], before);
}

// A thousand rows through a handful of objects: each object shows the row at its place, a tap
// reaches the row under the finger, and a fling to the end and back hands the objects on.
TEST_F(UiEvents, AListViewHasObjectsOnlyForTheRowsInViewAndHandsThemOn) {
  GameObject* canvas = UiCanvas();
  GameObject* viewport = UiRect(canvas, "List", {0, 0}, {600, 1000});
  viewport->AddComponent<Image>();
  viewport->AddComponent<RectMask2D>();
  auto* scroll = viewport->AddComponent<ScrollRect>();
  GameObject* content = UiRect(viewport, "Content", {0, 0}, {600, 0});
  auto* crt = content->GetComponent<RectTransform>();
  crt->anchorMin = crt->anchorMax = crt->pivot = {0.5f, 1};
  crt->SetAnchoredPosition({0, 0});
  scroll->content = crt;
  GameObject* row = UiRect(content, "Row", {0, 0}, {600, 180});
  row->AddComponent<Image>();
  row->AddComponent<Button>();
  row->SetActive(false);
  auto* list = viewport->AddComponent<ListView>();
  list->scroll = scroll;
  list->itemTemplate = row;
  list->rowHeight = 180;
  list->spacing = 20;
  list->margin = 1;
  std::map<GameObject*, int> shows;  // object -> the row it shows now
  int tapped = -1, made = 0;
  list->bind = [&](int r, GameObject* item) {
    shows[item] = r;
    auto* b = item->GetComponent<Button>();
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([&tapped, r] { tapped = r; });
  };
  list->unbind = [&](int, GameObject* item) { shows.erase(item); };
  list->made = [&](GameObject*) { ++made; };
  list->SetCount(1000);
  EXPECT_FLOAT_EQ(crt->sizeDelta.y, 1000 * 200 + 10);
  // Each object stands at its row's place (row r's top 10 + 200 r units below the content's top).
  auto check = [&] {
    ASSERT_LE(list->lastRow() - list->firstRow() + 1, 8);  // 1000 units of view: 5 or 6 rows and the margins
    ASSERT_EQ(shows.size(), static_cast<size_t>(list->lastRow() - list->firstRow() + 1));
    Vec2 top[4];
    crt->GetWorldCorners(top);
    for (auto [item, r] : shows) {
      EXPECT_EQ(list->ItemAt(r), item);
      Vec2 c[4];
      item->GetComponent<RectTransform>()->GetWorldCorners(c);
      EXPECT_NEAR(top[2].y - c[2].y, (10 + 200.0f * static_cast<float>(r)) * 0.5f, 0.01f) << r;  // half a px a unit
    }
  };
  host.RunFrames(1);
  EXPECT_EQ(list->firstRow(), 0);
  check();
  // The viewport spans pixels 230..730; row 0's middle is 5 + 45 px below its top.
  Tap({270, 730 - 50});
  EXPECT_EQ(tapped, 0);
  // Flings up to the end.
  for (int i = 0; i < 200 && list->lastRow() < 999; ++i) {
    Drag({270, 300}, {270, 700}, 4);
    host.RunFrames(20);
  }
  host.RunFrames(240);
  EXPECT_EQ(list->lastRow(), 999);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-3);
  check();
  EXPECT_LE(made, 8) << "objects were made, not handed on";
  // The last row sits at the bottom of the viewport: a tap there reaches it.
  Tap({270, 230 + 5 + 45});
  EXPECT_EQ(tapped, 999);
  // And back to the top by a jump.
  list->ScrollTo(0);
  host.RunFrames(2);
  EXPECT_EQ(list->firstRow(), 0);
  check();
  // Fewer rows: the others' objects rest, switched off.
  list->SetCount(2);
  host.RunFrames(1);
  EXPECT_EQ(list->lastRow(), 1);
  EXPECT_EQ(shows.size(), 2u);
  int on = 0;
  for (Transform* c : content->transform()->children()) on += c->gameObject()->activeSelf();
  EXPECT_EQ(on, 2);
}

TEST_F(UiEvents, SliderFollowsThePointerAndToggleFlips) {
  GameObject* canvas = UiCanvas();
  GameObject* sgo = UiRect(canvas, "Slider", {0, 0}, {800, 80});
  sgo->AddComponent<Image>();
  auto* slider = sgo->AddComponent<Slider>();
  GameObject* fill = UiRect(sgo, "Fill", {0, 0}, {0, 0}, true);
  slider->fillRect = fill->GetComponent<RectTransform>();
  float last = -1;
  int changes = 0;
  slider->onValueChanged.AddListener([&](float v) {
    last = v;
    ++changes;
  });
  // The slider spans pixels 70..470.
  host.pointer().Press({170, 480});
  host.RunFrames(1);
  EXPECT_NEAR(slider->value(), 0.25f, 1e-4);
  host.pointer().MoveTo({370, 480});
  host.RunFrames(1);
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4);
  host.pointer().MoveTo({600, 480});  // past the end: clamped
  host.RunFrames(1);
  host.pointer().Release();
  host.RunFrames(1);
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  EXPECT_FLOAT_EQ(last, 1.0f);
  EXPECT_EQ(changes, 3);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 1.0f);
  slider->SetValueWithoutNotify(0.5f);
  EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.5f);
  EXPECT_EQ(changes, 3);

  GameObject* tgo = UiRect(canvas, "Toggle", {0, -400}, {120, 120});
  tgo->AddComponent<Image>();
  auto* toggle = tgo->AddComponent<Toggle>();
  GameObject* check = UiRect(tgo, "Check", {0, 0}, {80, 80});
  toggle->graphic = check->AddComponent<Image>();
  std::vector<bool> values;
  toggle->onValueChanged.AddListener([&](bool on) { values.push_back(on); });
  Tap({270, 280});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->GetComponent<Image>()->enabled());
  Tap({270, 280});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(values, (std::vector<bool>{false, true}));
}

TEST_F(UiEvents, RectTransformAnchorsFollowResizeAndTransformTweens) {
  GameObject* canvas = UiCanvas();
  GameObject* top = UiRect(canvas, "TopBar", {0, -50}, {1080, 100});
  auto* rt = top->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 1};
  rt->SetAnchoredPosition({0, -50});
  host.RunFrames(1);
  EXPECT_NEAR(top->transform()->position().y, 960 - 25, 1e-3);  // 50 units below the top edge
  // A taller window: the bar stays at the top.
  Screen::SetSize(540, 1200);
  host.RunFrames(1);
  Vec2 c[4];
  rt->GetWorldCorners(c);
  EXPECT_NEAR(c[2].y, 1200, 1e-2);
  EXPECT_NEAR(rt->anchoredPosition().y, -50, 1e-3);
  // Moving the transform (as a tween does) moves the anchored position with it.
  Vec3 lp = top->transform()->localPosition();
  top->transform()->SetLocalPosition(lp + Vec3(30, 0, 0));
  EXPECT_NEAR(rt->anchoredPosition().x, 30, 1e-3);
  // A stretched child fills its parent.
  GameObject* full = UiRect(canvas, "Full", {0, 0}, {0, 0}, true);
  EXPECT_NEAR(full->GetComponent<RectTransform>()->size().x, Canvas::RootCanvases()[0]->size().x, 1e-3);
}

}  // namespace
