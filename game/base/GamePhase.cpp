#include "game/base/GamePhase.h"

bool IsNotInGame(GamePhase phase) {
  constexpr unsigned kMask = (1u << static_cast<int>(GamePhase::None)) | (1u << static_cast<int>(GamePhase::Ready)) |
                             (1u << static_cast<int>(GamePhase::Revive));
  int v = static_cast<int>(phase);
  if (v >= 0 && v < 32 && (kMask & (1u << v))) return true;
  return phase == GamePhase::Win || phase == GamePhase::GameOver;
}

// The game library always links GameStateCtrl, which sets the reader before main runs.
GamePhase CurrentPhase::Get() { return reader_ ? reader_(true) : GamePhase::None; }

GamePhase CurrentPhase::Peek() { return reader_ ? reader_(false) : GamePhase::None; }
