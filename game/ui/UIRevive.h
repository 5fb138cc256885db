#pragma once
// The revive offer after the first crash. (Its countdown and buttons come with the windows of
// the game; what is here are the ends the run relies on.)
#include "game/ui/BaseWindow.h"

class UIRevive : public BaseWindowWrapper<UIRevive> {
 public:
  // The continue button: asks for a rewarded video; its reward revives the run. A video that
  // fails or is closed before its end leaves the offer open and sets `videoFailed`.
  void OnContinue();
  // A rewarded video was watched: close the offer, back to the in-game display, run on.
  void OnRewarded();
  // Declined or the countdown ran out: the run is over.
  void OnRefused();

  bool videoFailed = false;
};
