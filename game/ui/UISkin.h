#pragma once
// The skin window: a card per car skin (its car, its name, and a lock with the stars it needs or
// the mark of the chosen one), the player's stars over all songs, and a home button back to the
// song list. A tap on an unlocked card chooses that skin for the next runs.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "game/ui/BaseWindow.h"

class UISkin : public BaseWindowWrapper<UISkin> {
 public:
  engine::ObjRef<engine::Button> homeBtn;
  struct Card {
    std::string id;
    engine::ObjRef<engine::GameObject> go;
  };
  std::vector<Card> cards;

  void InitCtrl() override;
  void OnPreOpen() override;
  // Shows every card's state and the stars again (after a choice, or when the window opens).
  void Refresh();
  // A tap on a card: chooses its skin when unlocked.
  void OnCard(const std::string& id);

  // Columns of the grid and the space between cards, in reference units.
  static constexpr int kColumns = 2;
  static constexpr float kGap = 40.0f;
};
