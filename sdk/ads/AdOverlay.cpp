#include "sdk/ads/AdOverlay.h"

#include "sdk/ads/LocalAdMediation.h"

namespace sdk {

void AdOverlay::Refresh() { (void)ads_; }

}  // namespace sdk
