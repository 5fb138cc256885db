/*
 * Starts the song, first calling HideTut on the in-game UI if there is one.
 */
#include "game/run/GameManager.h"

#include "engine/core/ComponentRegistry.h"
#include "game/content/MusicCtrl.h"
#include "game/ui/UIIngame.h"

TILTRUN_COMPONENT(GameManager);

void GameManager::PlayGame() {
  if (UIIngame* ui = UIIngame::Instance()) ui->HideTut();
  MusicCtrl::Instance()->PlaySong();
}
