/*
 * Numeric codes for screens, window layers and opening animations; UIRootTwoD::SortWindow turns a
 * WindowType into a canvas.
 */
#pragma once

enum class UIType : int {
  Loading = 0,
  Ingame = 1,
  Main = 2,
  Popup = 3,
  Revive = 4,
  Room = 5,
  Setting = 6,
  Skin = 7,
  Waiting = 8,
  Win = 9,
};

enum class WindowType : int { Normal = 0, Modal = 1, Tips = 2, System = 3 };

enum class OpenAnimType : int { None = 0, Position = 1, Scale = 2, Alpha = 3, ScaleAndAlpha = 4, Custom = 5 };
