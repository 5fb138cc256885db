#pragma once
// What the local advert network puts on screen, drawn with the engine's UI on a canvas above the
// game's: a full-screen advert (a moving picture, a countdown, a progress bar, then a close
// button once it has played) and the banner strip. Headless the same objects exist, so a
// scripted finger can press close or tap the banner at their places on screen.
#include "engine/core/GameObject.h"

namespace engine {
class Button;
class Image;
class Text;
class RectTransform;
}  // namespace engine

namespace sdk {

class LocalAdMediation;

class AdOverlay {
 public:
  static constexpr int kSortingOrder = 100;  // above every canvas of the game
  explicit AdOverlay(LocalAdMediation* ads) : ads_(ads) {}
  // Brings the on-screen objects in line with the network's state.
  void Refresh();

  engine::GameObject* advert() const { return advert_.get(); }
  engine::GameObject* banner() const { return banner_.get(); }
  engine::Button* closeButton() const;
  engine::Text* countdown() const;

 private:
  void Build();
  LocalAdMediation* ads_;
  engine::ObjRef<engine::GameObject> canvas_, advert_, banner_, picture_, disc_, car_;
  engine::ObjRef<engine::Text> countdown_, title_, bannerText_;
  engine::ObjRef<engine::Image> progress_, sky_;
  engine::ObjRef<engine::Button> close_;
};

}  // namespace sdk
