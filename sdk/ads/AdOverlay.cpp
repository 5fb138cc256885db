/*
 * Draws the local network's advert and banner from its current state. Refresh asks the network
 * what is showing, has Build make the object tree the first time something is visible, then
 * switches parts on or off and moves the picture by elapsed time. It keeps no play state of its
 * own: the buttons call back into the network, whose state changes lead to the next Refresh.
 */
#include "sdk/ads/AdOverlay.h"

#include <cmath>

#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "sdk/ads/LocalAdMediation.h"

using namespace engine;

namespace sdk {

namespace {

// Anchors at one point make `size` the real size; anchors spread over an axis make it an addition
// to the parent's. So {-80, 1100} with x anchors 0 and 1 is 80 narrower than the parent and 1100
// high.
GameObject* Rect(GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  auto* rt = go->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  rt->SetAnchoredPosition(pos);
  return go;
}

Image* Fill(GameObject* go, Color c, const char* sprite = nullptr) {
  auto* img = go->AddComponent<Image>();
  img->color = c;
  if (sprite) img->SetSprite(Resources::LoadSprite(std::string("Atlas/main/") + sprite));
  return img;
}

Text* Label(GameObject* go, const std::string& text, int size, Color c, TextAnchor align = TextAnchor::MiddleCenter) {
  auto* t = go->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = c;
  t->alignment = align;
  // Off, so a label leaves touches to what is under it, such as the banner strip's button.
  t->raycastTarget = false;
  return t;
}

const Vec2 kCentre{0.5f, 0.5f};

}  // namespace

engine::Button* AdOverlay::closeButton() const { return close_.get(); }
engine::Text* AdOverlay::countdown() const { return countdown_.get(); }

void AdOverlay::Build() {
  GameObject* root = GameObject::Create("AdvertOverlay");
  Object::DontDestroyOnLoad(root);
  root->AddComponent<RectTransform>();
  root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
  canvas_ = root;

  // The full-screen advert: it takes every touch, so nothing of the game is pressed through it.
  GameObject* ad = Rect(root, "Advert", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  Fill(ad, {0.05f, 0.05f, 0.09f, 1});
  advert_ = ad;
  GameObject* pic = Rect(ad, "Picture", {0, 0.5f}, {1, 0.5f}, {0, 120}, {-80, 1100});
  sky_ = Fill(pic, {0.15f, 0.2f, 0.45f, 1});
  picture_ = pic;
  GameObject* road = Rect(pic, "Road", {0, 0}, {1, 0}, {0, 160}, {0, 320});
  Fill(road, {0.18f, 0.18f, 0.2f, 1});
  for (int i = 0; i < 5; ++i) {
    // Placed at x 100, 300, 500, 700 and 900 from the road's left edge, each mark 90 wide.
    GameObject* mark = Rect(road, "Mark", {0, 0.5f}, {0, 0.5f}, {100.0f + 200.0f * static_cast<float>(i), 0}, {90, 16});
    Fill(mark, {0.95f, 0.85f, 0.3f, 1});
  }
  GameObject* disc = Rect(pic, "Disc", {0.75f, 0.75f}, {0.75f, 0.75f}, {0, 0}, {260, 260});
  Fill(disc, {1.0f, 0.75f, 0.35f, 1}, "disc");
  disc_ = disc;
  GameObject* car = Rect(pic, "Car", {0, 0}, {0, 0}, {200, 380}, {260, 110});
  Fill(car, {0.9f, 0.25f, 0.3f, 1});
  GameObject* cabin = Rect(car, "Cabin", kCentre, kCentre, {-10, 75}, {150, 60});
  Fill(cabin, {0.6f, 0.85f, 1.0f, 1});
  car_ = car;
  GameObject* title = Rect(ad, "Title", {0, 1}, {1, 1}, {0, -170}, {-80, 120});
  title_ = Label(title, "Neon Highway Racer", 72, {1, 1, 1, 1});
  GameObject* sub = Rect(ad, "Sponsor", {0, 0}, {1, 0}, {0, 380}, {-80, 80});
  Label(sub, "Advertisement - free to play", 44, {0.8f, 0.8f, 0.85f, 1});
  GameObject* count = Rect(ad, "Countdown", {1, 1}, {1, 1}, {-270, -70}, {500, 90});
  countdown_ = Label(count, "", 48, {1, 1, 1, 1}, TextAnchor::MiddleRight);
  GameObject* barBg = Rect(ad, "ProgressBack", {0, 0}, {1, 0}, {0, 260}, {-160, 28});
  Fill(barBg, {0.3f, 0.3f, 0.35f, 1});
  GameObject* bar = Rect(barBg, "Progress", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  progress_ = Fill(bar, {0.35f, 0.85f, 0.45f, 1});
  progress_->type = ImageType::Filled;
  progress_->fillMethod = FillMethod::Horizontal;
  progress_->raycastTarget = false;
  GameObject* close = Rect(ad, "Close", {1, 1}, {1, 1}, {-90, -180}, {120, 120});
  Fill(close, {1, 1, 1, 1}, "icon_close");
  close_ = close->AddComponent<Button>();
  LocalAdMediation* ads = ads_;
  close_->onClick.AddListener([ads] { ads->Close(); });

  // The banner strip: 150 reference units, like a phone's standard banner.
  GameObject* strip = Rect(root, "Banner", {0, 0}, {1, 0}, {0, 75}, {0, 150});
  Fill(strip, {0.98f, 0.96f, 0.9f, 1});
  GameObject* text = Rect(strip, "Text", {0, 0}, {1, 1}, {0, 0}, {-60, 0});
  bannerText_ = Label(text, "Ad  -  Neon Highway Racer: race the night, free", 40, {0.15f, 0.15f, 0.2f, 1});
  strip->AddComponent<Button>()->onClick.AddListener([ads] { ads->ClickBanner(); });
  banner_ = strip;
}

void AdOverlay::Refresh() {
  bool advert = ads_->showing() != LocalAdMediation::Showing::None;
  bool banner = ads_->bannerVisible();
  if (!canvas_) {
    // No objects are made while there is nothing to show, for example when a banner is hidden
    // before one was visible.
    if (!advert && !banner) return;
    Build();
  }
  advert_->SetActive(advert);
  if (banner) {
    auto* rt = banner_->GetComponent<RectTransform>();
    bool top = ads_->bannerPosition() == AdBannerPosition::Top;
    // Both y anchors go to the same edge, and the offset of 75 is half the strip's height of 150,
    // which keeps it flush with that edge.
    rt->anchorMin = {0, top ? 1.0f : 0.0f};
    rt->anchorMax = {1, top ? 1.0f : 0.0f};
    rt->SetAnchoredPosition({0, top ? -75.0f : 75.0f});
  }
  // A full-screen advert hides the strip, which returns on the Refresh that follows its closing.
  banner_->SetActive(banner && !advert);
  canvas_->SetActive(advert || banner);
  if (!advert) return;

  double t = ads_->showElapsed(), length = ads_->showLength();
  bool ended = ads_->showEnded();
  // Rounded up: 15 s long with 4.2 s played leaves 10.8 and shows 11, so 0 does not appear while
  // time remains.
  int left = static_cast<int>(std::ceil(std::max(0.0, length - t)));
  bool rewarded = ads_->showing() == LocalAdMediation::Showing::RewardedVideo;
  countdown_->text =
      ended ? (rewarded ? "Reward earned" : "") : (rewarded ? "Reward in " : "") + std::to_string(left) + " s";
  // The clock runs on while a finished advert waits to be closed, hence the cap at full.
  progress_->fillAmount = static_cast<float>(std::min(1.0, t / length));
  // Shown only after the advert has played, so the viewer cannot press it early.
  close_->gameObject()->SetActive(ended);
  // The moving picture: the car drives across, the record spins, the sky warms up.
  float phase = static_cast<float>(t / length);
  float width = picture_->GetComponent<RectTransform>()->size().x;
  // The car starts 150 units from the left and reaches 150 from the right at full length: in a
  // picture 1000 wide, x goes from 150 to 850. Its height swings by 12 around 380.
  car_->GetComponent<RectTransform>()->SetAnchoredPosition(
      {150.0f + (width - 300.0f) * phase, 380.0f + 12.0f * std::sin(static_cast<float>(t) * 9.0f)});
  disc_->transform()->SetLocalEulerAngles({0, 0, static_cast<float>(t) * 40.0f});
  sky_->color = {0.15f + 0.5f * phase, 0.2f + 0.15f * phase, 0.45f - 0.15f * phase, 1};
}

}  // namespace sdk
