/*
 * Keeps one process-wide pixel size behind static accessors.
 */
#include "engine/render/Screen.h"

namespace engine {
namespace {
int gW = 540, gH = 960;
}

int Screen::width() { return gW; }
int Screen::height() { return gH; }
void Screen::SetSize(int w, int h) {
  // Zero or less becomes 1, so dividing by it stays defined.
  gW = w > 0 ? w : 1;
  gH = h > 0 ? h : 1;
}
void Screen::Reset() { SetSize(540, 960); }

}  // namespace engine
