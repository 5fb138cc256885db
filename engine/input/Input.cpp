/*
 * Collects raw button, key, touch and file events from a host and turns them into the state that
 * game code reads for one frame. The Feed calls write into one shared State; BeginFrame copies
 * what gathered there into the per-frame fields and clears the since-flags. The order is therefore
 * feed, BeginFrame, then the getters. Nothing is locked, so all of it belongs on one thread.
 * Dropped files bypass the frame and wait until they are taken.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/render/Screen.h"

namespace engine {
namespace {

constexpr int kButtons = 3;
// Count is the last enumerator, so it equals the number of keys; a new key has to go before it.
constexpr int kKeys = static_cast<int>(KeyCode::Count);

struct FedTouch {
  int id;
  Vec2 pos;
  bool began = false;
  bool ended = false;
};

struct State {
  // Fed since the last frame.
  bool pressedSince[kButtons] = {};
  bool releasedSince[kButtons] = {};
  bool heldRaw[kButtons] = {};
  bool keyPressedSince[kKeys] = {}, keyReleasedSince[kKeys] = {}, keyRaw[kKeys] = {};
  bool keyDown[kKeys] = {}, keyUp[kKeys] = {}, keyHeld[kKeys] = {};
  Vec2 mouseRaw{0, 0};
  std::vector<FedTouch> fed;  // current fingers as fed
  // This frame.
  bool down[kButtons] = {};
  bool up[kButtons] = {};
  bool held[kButtons] = {};
  Vec2 mouse{0, 0};
  std::vector<Touch> touches;
  // Position of each finger as the previous BeginFrame showed it, for working out deltaPosition.
  std::vector<std::pair<int, Vec2>> lastPos;
  bool multiTouch = true;
  std::vector<std::string> dropped;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kButtons && S().down[b]; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < kButtons && S().held[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kButtons && S().up[b]; }
Vec3 Input::mousePosition() { return Vec3(S().mouse, 0.0f); }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  auto& t = S().touches;
  // A bad index gives a default Touch, whose phase is Began, so callers need touchCount first.
  return i >= 0 && i < static_cast<int>(t.size()) ? t[static_cast<size_t>(i)] : Touch{};
}
bool Input::multiTouchEnabled() { return S().multiTouch; }
void Input::SetMultiTouchEnabled(bool on) { S().multiTouch = on; }

namespace {
const Touch* FirstTouch() {
  auto& t = S().touches;
  // Fingers keep the order in which they came, so the front one is the oldest still reported.
  return t.empty() ? nullptr : &t.front();
}
bool Ends(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }
}  // namespace

bool Input::GetPointerDown() {
  const Touch* t = FirstTouch();
  return S().down[0] || (t && t->phase == TouchPhase::Began);
}

bool Input::GetPointer() {
  const Touch* t = FirstTouch();
  return S().held[0] || (t && !Ends(t->phase));
}

bool Input::GetPointerUp() {
  const Touch* t = FirstTouch();
  return S().up[0] || (t && Ends(t->phase) && !S().held[0]);
}

Vec3 Input::pointerPosition() {
  const Touch* t = FirstTouch();
  if (S().held[0] || S().up[0] || !t) return mousePosition();
  return Vec3(t->position, 0.0f);
}

float Input::referenceScale() {
  int w = Screen::width();
  // A width of 540 gives 1080 / 540 = 2 and 1440 gives 0.75; a width of 0 gives 1 instead of a
  // division by zero.
  return w > 0 ? kReferenceWidth / static_cast<float>(w) : 1.0f;
}

Vec3 Input::pointerReferencePosition() { return pointerPosition() * referenceScale(); }

void Input::FeedMouseButton(int b, bool isDown) {
  if (b < 0 || b >= kButtons) return;
  State& s = S();
  // Only a change counts, so a repeated down is no new press. Down and up between two frames set
  // both flags.
  if (isDown && !s.heldRaw[b]) s.pressedSince[b] = true;
  if (!isDown && s.heldRaw[b]) s.releasedSince[b] = true;
  s.heldRaw[b] = isDown;
}

void Input::FeedMouseMove(Vec2 p) { S().mouseRaw = p; }

namespace {
int KeyIndex(KeyCode k) {
  int i = static_cast<int>(k);
  return i >= 0 && i < kKeys ? i : -1;
}
}  // namespace

void Input::FeedKey(KeyCode key, bool isDown) {
  int k = KeyIndex(key);
  if (k < 0) return;
  State& s = S();
  if (isDown && !s.keyRaw[k]) s.keyPressedSince[k] = true;
  if (!isDown && s.keyRaw[k]) s.keyReleasedSince[k] = true;
  s.keyRaw[k] = isDown;
}

bool Input::GetKeyDown(KeyCode key) { return KeyIndex(key) >= 0 && S().keyDown[KeyIndex(key)]; }
bool Input::GetKey(KeyCode key) { return KeyIndex(key) >= 0 && S().keyHeld[KeyIndex(key)]; }
bool Input::GetKeyUp(KeyCode key) { return KeyIndex(key) >= 0 && S().keyUp[KeyIndex(key)]; }

void Input::FeedTouch(int id, TouchPhase phase, Vec2 pos) {
  State& s = S();
  auto it = std::find_if(s.fed.begin(), s.fed.end(), [id](auto& f) { return f.id == id; });
  if (phase == TouchPhase::Began) {
    if (it == s.fed.end()) s.fed.push_back({id, pos, true, false});
    else {
      // An id still in the list goes on as the same touch, even when it had lifted since the last
      // frame.
      it->pos = pos;
      it->ended = false;
    }
  } else if (it != s.fed.end()) {
    it->pos = pos;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) it->ended = true;
  }
}

void Input::BeginFrame() {
  State& s = S();
  for (int b = 0; b < kButtons; ++b) {
    s.down[b] = s.pressedSince[b];
    s.up[b] = s.releasedSince[b];
    s.held[b] = s.heldRaw[b] || s.pressedSince[b];  // a click inside one frame still reads as held
    s.pressedSince[b] = s.releasedSince[b] = false;
  }
  s.mouse = s.mouseRaw;
  for (int k = 0; k < kKeys; ++k) {
    s.keyDown[k] = s.keyPressedSince[k];
    s.keyUp[k] = s.keyReleasedSince[k];
    s.keyHeld[k] = s.keyRaw[k] || s.keyPressedSince[k];
    s.keyPressedSince[k] = s.keyReleasedSince[k] = false;
  }

  s.touches.clear();
  std::vector<std::pair<int, Vec2>> nextLast;
  for (auto& f : s.fed) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.pos;
    auto last = std::find_if(s.lastPos.begin(), s.lastPos.end(), [&](auto& p) { return p.first == f.id; });
    if (f.began || last == s.lastPos.end()) {
      t.phase = TouchPhase::Began;
    } else {
      // From (100, 200) to (130, 200) the delta is (30, 0) and the phase Moved; a lift reports
      // Ended whatever the delta.
      t.deltaPosition = f.pos - last->second;
      t.phase =
          f.ended ? TouchPhase::Ended : (t.deltaPosition != Vec2(0, 0) ? TouchPhase::Moved : TouchPhase::Stationary);
    }
    if (f.began && f.ended) t.phase = TouchPhase::Began;  // a tap inside one frame: ends next frame
    s.touches.push_back(t);
    nextLast.emplace_back(f.id, f.pos);
    f.began = false;
  }
  // Fingers whose Ended phase was shown go away now.
  std::erase_if(s.fed, [&](auto& f) {
    auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](auto& t) { return t.fingerId == f.id; });
    return f.ended && it != s.touches.end() && it->phase == TouchPhase::Ended;
  });
  s.lastPos = std::move(nextLast);
  // Cut last, because the erase above looks up each finger in touches, and lastPos has to keep the
  // hidden ones for when multi-touch comes back.
  if (!s.multiTouch && s.touches.size() > 1) s.touches.resize(1);
}

void Input::FeedDroppedFile(std::string path) { S().dropped.push_back(std::move(path)); }

std::vector<std::string> Input::TakeDroppedFiles() {
  std::vector<std::string> out;
  out.swap(S().dropped);
  return out;
}

void Input::Reset() {
  bool mt = S().multiTouch;
  // Pending events, held buttons and untaken dropped files all go. A release fed afterwards for a
  // button held before is ignored, since heldRaw is false again.
  S() = State{};
  S().multiTouch = mt;
}

}  // namespace engine
