#pragma once
// Pointer and touch state for the current frame. Hosts feed raw events between frames
// (SDL events or a script); BeginFrame turns them into this frame's state:
//   GetMouseButtonDown/Up are true only in the frame the button changed (both when it was
//   pressed and released between two frames), GetMouseButton while it is held.
//   Touches report Began, Moved, Stationary, Ended with the movement since the last frame.
// With multi-touch off (the game's choice) only the first finger is reported.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// The keys the game reads (a desktop's keyboard; a phone has none).
enum class KeyCode { Escape = 0, P, Left, Right, A, D, Space, Return, Count };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};
  Vec2 deltaPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  // Screen pixels, origin at the bottom left.
  static Vec3 mousePosition();
  static int touchCount();
  static Touch GetTouch(int index);
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool on);

  // Keys: down and up in the frame they changed, held in between (as the mouse button).
  static bool GetKeyDown(KeyCode key);
  static bool GetKey(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // The primary pointer: mouse button 0 or the first touch, whichever the host feeds (a phone
  // feeds only touches, a desktop only the mouse, our hosts both for one finger). Down and up
  // are true in the frame the pointer went down or up, held from down to the frame before up.
  static bool GetPointerDown();
  static bool GetPointer();
  static bool GetPointerUp();
  // Where the primary pointer is (the mouse while its button is held or no finger is down).
  static Vec3 pointerPosition();
  // The same position in pixels of the 1080-wide reference screen: a drag measured this way is
  // the same fraction of the width on a 540-wide window as on a 1440-wide phone.
  static Vec3 pointerReferencePosition();
  static constexpr float kReferenceWidth = 1080.0f;
  // Reference pixels per screen pixel for the current screen width.
  static float referenceScale();

  // Host side. Positions are screen pixels, origin bottom left.
  static void FeedMouseButton(int button, bool down);
  static void FeedMouseMove(Vec2 position);
  static void FeedTouch(int fingerId, TouchPhase phase, Vec2 position);
  static void FeedKey(KeyCode key, bool down);
  // A file dropped on the window (its path), kept until the game takes it.
  static void FeedDroppedFile(std::string path);
  // The files dropped since the last call, in the order they came.
  static std::vector<std::string> TakeDroppedFiles();
  static void BeginFrame();
  static void Reset();
};

}  // namespace engine
