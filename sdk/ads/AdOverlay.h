#pragma once
// What the local advert network puts on screen: a full-screen advert (a moving picture, a
// countdown, then a close button) and the banner strip. Drawn with the engine's UI on a canvas
// above the game's; headless the same objects exist, so a scripted finger can press close.
namespace sdk {

class LocalAdMediation;

class AdOverlay {
 public:
  explicit AdOverlay(LocalAdMediation* ads) : ads_(ads) {}
  // Brings the on-screen objects in line with the network's state.
  void Refresh();

 private:
  LocalAdMediation* ads_;
};

}  // namespace sdk
