/*
 * The contract through which game code loads, hides and shows a banner without depending on the
 * advert SDK.
 */
#pragma once

enum class BannerPosition { TOP = 1, BOTTOM = 2 };
inline const char* BannerPositionName(BannerPosition p) { return p == BannerPosition::TOP ? "TOP" : "BOTTOM"; }

class IBannerAds {
 public:
  virtual ~IBannerAds() = default;
  virtual void LoadBanner(BannerPosition position) = 0;
  virtual void HideBanner() = 0;
  virtual void ShowBanner() = 0;
};
