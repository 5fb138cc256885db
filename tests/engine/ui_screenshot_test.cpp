// The UI drawn through the GL renderer on the offscreen driver, probed at known pixels.
// Screen 540 x 960: one reference unit is half a pixel, the canvas centre is pixel (270, 480).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/host/OffscreenView.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/UiBuilder.h"

using namespace engine;
using testsupport::UiCanvas;
using testsupport::UiRect;

namespace {

class UiShot : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EventSystem::Reset();
    std::string err;
    ASSERT_TRUE(view.Open(540, 960, &err)) << err;
    GameObject* cam = GameObject::Create("Cam");
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    canvas = UiCanvas();
  }
  void TearDown() override {
    view.Close();
    Screen::Reset();
    EngineTest::TearDown();
  }
  Image* Img(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color c) {
    auto* img = UiRect(parent, name, pos, size)->AddComponent<Image>();
    img->color = c;
    return img;
  }
  Text* Label(GameObject* parent, const std::string& s, Vec2 pos, Vec2 size, int fontSize) {
    auto* t = UiRect(parent, "Label", pos, size)->AddComponent<Text>();
    t->text = s;
    t->fontSize = fontSize;
    t->color = {1, 1, 1, 1};
    t->alignment = TextAnchor::MiddleCenter;
    return t;
  }
  // Count of pixels in a screen box brighter than `level` in every channel.
  int Lit(const Pixels& img, int x0, int y0, int x1, int y1, int level = 128) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = img.At(x, y);
        if (p[0] > level && p[1] > level && p[2] > level) ++n;
      }
    return n;
  }
  OffscreenView view;
  GameObject* canvas = nullptr;
};

::testing::AssertionResult Is(const uint8_t* p, int r, int g, int b, int tol = 10) {
  if (std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ")";
}

TEST_F(UiShot, FilledImagesAtHalf) {
  // Horizontal from the left: the left half only. Box of 400 x 200 units = 200 x 100 px.
  Image* h = Img(canvas, "H", {0, 500}, {400, 200}, {1, 0, 0, 1});
  h->type = ImageType::Filled;
  h->fillMethod = FillMethod::Horizontal;
  h->fillAmount = 0.5f;
  // Radial 360 from the bottom, clockwise: the left half (bottom -> left -> top).
  Image* r = Img(canvas, "R", {0, -300}, {400, 400}, {0, 1, 0, 1});
  r->type = ImageType::Filled;
  r->fillMethod = FillMethod::Radial360;
  r->fillOrigin = 0;
  r->fillAmount = 0.5f;
  view.RenderNow();
  Pixels img = view.Capture();
  // H spans x 170..370, y 680..780.
  EXPECT_TRUE(Is(img.At(200, 730), 255, 0, 0));
  EXPECT_TRUE(Is(img.At(265, 730), 255, 0, 0));
  EXPECT_TRUE(Is(img.At(275, 730), 0, 0, 0));
  EXPECT_TRUE(Is(img.At(340, 730), 0, 0, 0));
  // R spans x 170..370, y 230..430, centre (270, 330).
  EXPECT_TRUE(Is(img.At(200, 300), 0, 255, 0));
  EXPECT_TRUE(Is(img.At(200, 400), 0, 255, 0));
  EXPECT_TRUE(Is(img.At(340, 300), 0, 0, 0));
  EXPECT_TRUE(Is(img.At(340, 400), 0, 0, 0));
  // A quarter more fills the top right too.
  r->fillAmount = 0.75f;
  view.RenderNow();
  img = view.Capture();
  EXPECT_TRUE(Is(img.At(340, 400), 0, 255, 0));
  EXPECT_TRUE(Is(img.At(340, 260), 0, 0, 0));
}

TEST_F(UiShot, EnglishAndChineseLabelsDrawInTheirBoxes) {
  ASSERT_TRUE(Font::Default().HasGlyph(U'A'));
  ASSERT_TRUE(Font::Default().HasGlyph(U'开')) << "CJK fallback font missing";
  Label(canvas, "PLAY", {0, 400}, {800, 160}, 120);
  Label(canvas, "开始游戏", {0, -400}, {800, 160}, 120);
  view.RenderNow();
  Pixels img = view.Capture();
  // Label boxes: x 70..470; English at y 640..720, Chinese at y 240..320.
  int en = Lit(img, 70, 640, 470, 720), zh = Lit(img, 70, 240, 470, 320);
  EXPECT_GT(en, 400);
  EXPECT_GT(zh, 400);
  // Nothing outside them, and centred: as much ink left of the middle as right of it.
  EXPECT_EQ(Lit(img, 0, 420, 540, 540), 0);
  int left = Lit(img, 70, 240, 270, 320), right = Lit(img, 270, 240, 470, 320);
  EXPECT_NEAR(left, right, (left + right) / 4);
  // Text in a wrong-font square would be the same four boxes for every character; four
  // different Chinese characters give different ink.
  EXPECT_NE(Lit(img, 70, 240, 170, 320), Lit(img, 170, 240, 270, 320));
}

// Labels are laid out once and kept; a new text is laid out again, and a label drawn before
// another one fills the glyph atlas (which then starts afresh) still shows its own glyphs.
TEST_F(UiShot, LabelsFollowTheirTextAndSurviveTheGlyphAtlasStartingAgain) {
  Text* hello = Label(canvas, "Hello", {0, 700}, {800, 120}, 60);
  auto lit = [&] {
    view.RenderNow();
    return Lit(view.Capture(), 70, 800, 470, 860);
  };
  const int whole = lit();
  ASSERT_GT(whole, 100);
  hello->text = "Hi";
  const int shorter = lit();
  EXPECT_GT(shorter, 0);
  EXPECT_LT(shorter, whole * 0.7);
  hello->text = "Hello";
  EXPECT_EQ(lit(), whole);
  // Big glyphs fill most of the atlas; then others as many take their place in one frame.
  auto han = [](char32_t first) {
    std::u32string s;
    for (int i = 0; i < 150; ++i) s += static_cast<char32_t>(first + 3 * i);
    std::string utf8;
    for (char32_t c : s) utf8 += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    return utf8;
  };
  Text* big = Label(canvas, han(0x4E00), {0, -900}, {1000, 600}, 150);
  big->alignment = TextAnchor::UpperCenter;  // from 180 px down, most of it off the screen
  view.RenderNow();
  uint64_t before = Font::Default().generation();
  big->text = han(0x5E00);
  EXPECT_EQ(lit(), whole);
  EXPECT_GT(Font::Default().generation(), before) << "the atlas did not fill up: the case is not made";
}

TEST_F(UiShot, ButtonSliderScrollListAndGroupOpacity) {
  // A button with a label, pressed tint visible in its colour.
  Image* bg = Img(canvas, "Button", {0, 700}, {400, 160}, {0, 0, 1, 1});
  auto* button = bg->gameObject()->AddComponent<Button>();
  button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
  // A slider at 0.5: fill over the left half of its track.
  Image* track = Img(canvas, "Slider", {0, 300}, {800, 60}, {0.2f, 0.2f, 0.2f, 1});
  auto* slider = track->gameObject()->AddComponent<Slider>();
  GameObject* fill = UiRect(track->gameObject(), "Fill", {0, 0}, {0, 0}, true);
  fill->AddComponent<Image>()->color = {1, 1, 0, 1};
  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->SetValue(0.5f);
  // A scroll list clipped to its viewport, scrolled by 100 units.
  Image* list = Img(canvas, "List", {0, -300}, {600, 400}, {0.1f, 0.1f, 0.1f, 1});
  list->gameObject()->AddComponent<RectMask2D>();
  auto* scroll = list->gameObject()->AddComponent<ScrollRect>();
  GameObject* content = UiRect(list->gameObject(), "Content", {0, 0}, {600, 1000});
  auto* crt = content->GetComponent<RectTransform>();
  crt->anchorMin = crt->anchorMax = crt->pivot = {0.5f, 1};
  crt->SetAnchoredPosition({0, 100});
  scroll->content = crt;
  std::vector<Image*> items;
  for (int i = 0; i < 5; ++i) {
    Image* item = Img(content, "Item", {0, 0}, {600, 180}, i % 2 ? Color(1, 0, 1, 1) : Color(0, 1, 1, 1));
    items.push_back(item);
    auto* rt = item->rectTransform();
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    rt->SetAnchoredPosition({0, -100.0f - 200.0f * i});
  }
  // A window at half opacity over white.
  Img(canvas, "White", {-400, 0}, {200, 200}, {1, 1, 1, 1});
  GameObject* win = UiRect(canvas, "Win", {-400, 0}, {200, 200});
  win->AddComponent<CanvasGroup>()->alpha = 0.5f;
  // The window fades as one picture: the red below its black does not show through.
  Img(win, "Red", {0, 0}, {200, 200}, {1, 0, 0, 1});
  Img(win, "Black", {0, 0}, {200, 200}, {0, 0, 0, 1});

  view.RenderNow();
  Pixels img = view.Capture();
  EXPECT_TRUE(Is(img.At(270, 830), 0, 0, 255));             // button
  EXPECT_TRUE(Is(img.At(100, 630), 255, 255, 0));           // slider fill, left half (x 70..270)
  EXPECT_TRUE(Is(img.At(400, 630), 51, 51, 51));            // track, right half
  EXPECT_TRUE(Is(img.At(70 + 40, 480), 127, 127, 127, 3));  // half-transparent black over white
  // List viewport y 230..430 px; the content's top is 50 px above it at 480: item 0 (cyan)
  // spans 480..390, item 1 (magenta) 380..290, item 2 (cyan) 280..190, all clipped to the viewport.
  EXPECT_TRUE(Is(img.At(270, 420), 0, 255, 255));
  EXPECT_TRUE(Is(img.At(270, 310), 255, 0, 255));
  EXPECT_TRUE(Is(img.At(270, 250), 0, 255, 255));
  EXPECT_TRUE(Is(img.At(270, 436), 0, 0, 0));  // item 0 above the viewport: clipped away
  EXPECT_TRUE(Is(img.At(270, 224), 0, 0, 0));  // item 2 below it
  // Items 3 and 4 lie wholly below the viewport: they are neither drawn nor hit.
  std::vector<Graphic*> listed;
  for (const UIElement& e : EventSystem::Collect()) listed.push_back(e.graphic);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(std::find(listed.begin(), listed.end(), items[static_cast<size_t>(i)]) != listed.end(), i < 3) << i;
  // Pressed tint.
  PointerEventData e;
  button->OnPointerDown(e);
  view.RenderNow();
  EXPECT_TRUE(Is(view.Capture().At(270, 830), 0, 0, 128));
}

}  // namespace

namespace {

// A texture made while the game runs (a song's own cover) leaves the graphics card once its last
// owner lets it go: its GL name is deleted at the next frame drawn.
TEST_F(UiShot, ADroppableTextureLeavesTheGraphicsCardWhenLetGo) {
  auto texture = MakeDroppableTexture();
  texture->width = texture->height = 4;
  texture->rgba.assign(4 * 4 * 4, 0);
  for (size_t i = 0; i < texture->rgba.size(); i += 4) texture->rgba[i] = texture->rgba[i + 3] = 255;
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = texture;
  sprite->rect = {0, 0, 4, 4};
  Image* img = Img(canvas, "Picture", {0, 0}, {200, 200}, {1, 1, 1, 1});
  img->SetSprite(sprite);
  view.RenderNow();
  EXPECT_TRUE(Is(view.Capture().At(270, 480), 255, 0, 0));
  const GLuint id = texture->gpuId;
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(glIsTexture(id));
  img->SetSprite(nullptr);
  sprite.reset();
  view.RenderNow();
  EXPECT_TRUE(glIsTexture(id)) << "deleted while still held";
  texture.reset();
  view.RenderNow();
  EXPECT_FALSE(glIsTexture(id));
}

}  // namespace
