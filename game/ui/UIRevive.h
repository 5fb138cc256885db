#pragma once
// The revive offer after the first crash. (Its countdown and advert button come with the
// windows of the game; what is here are the two ends the run relies on.)
#include "game/ui/BaseWindow.h"

class UIRevive : public BaseWindowWrapper<UIRevive> {
 public:
  // A rewarded video was watched: close the offer, back to the in-game display, run on.
  void OnRewarded();
  // Declined or the countdown ran out: the run is over.
  void OnRefused();
};
