#pragma once
// The notice shown over the song list when a song could not be downloaded or loaded, or its
// video failed. It only closes.
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ui/BaseWindow.h"

class UIPopup : public BaseWindowWrapper<UIPopup> {
 public:
  // Language keys of the two messages.
  static constexpr const char* kLoadMessage =
      "The song could not be loaded.\\nPlease check your connection and try again.";
  static constexpr const char* kVideoMessage = "No video is available right now.\\nPlease try again later.";

  engine::ObjRef<engine::Button> close;
  engine::ObjRef<engine::Text> message;

  void InitCtrl() override;
  // The menu character is drawn over every window: it steps away while the notice is up.
  void OnPreOpen() override;
  void OnPreClose() override;
  // The message the next opening shows (a language key).
  void SetMessage(const std::string& key);
};
