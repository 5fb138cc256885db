// The web build's view into the game for the page's script and its tests: the state the page
// reads back (phase, open windows, the car's tilt, the song list with its play buttons' places)
// and what the open windows show (their buttons' places, their labels).
#include <emscripten.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/host/SdlHost.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "game/flow/GameStateCtrl.h"
#include "game/run/PathFollower.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/UiTapper.h"
#include "game/ui/WindowMgr.h"

namespace {

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

// A screen point (pixels from the bottom left of the drawable) as a fraction of the canvas from
// its top left, which is how the page places a touch.
std::string Place(engine::Vec2 p) {
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  return "[" + std::to_string(p.x / w) + "," + std::to_string(1.0f - p.y / h) + "]";
}

int ActiveChildren(engine::GameObject* go) {
  int n = 0;
  if (!go) return 0;
  for (engine::Transform* c : go->transform()->children())
    if (c->gameObject()->activeSelf()) ++n;
  return n;
}

std::string SongList() {
  WindowMgr& wm = WindowMgr::Instance();
  BaseWindow* w = wm.IsOpen("UIMain") ? wm.GetWindow("UIMain") : nullptr;
  engine::GameObject* content = w && w->hasOpen ? FindActive(w->gameObject(), "song/lst/view/content") : nullptr;
  std::string out = "[";
  if (!content) return out + "]";
  bool first = true;
  for (engine::Transform* c : content->transform()->children()) {
    engine::GameObject* item = c->gameObject();
    if (!item->activeInHierarchy()) continue;
    engine::GameObject* label = FindActive(item, "songTxt");
    auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
    const bool locked = FindActive(item, "unlockToPlay") != nullptr;
    engine::GameObject* play = FindActive(item, "playBtn");
    std::optional<engine::Vec2> at = play ? TapPoint(play) : std::nullopt;
    out += std::string(first ? "" : ",") + "{\"song\":" + Quoted(text ? text->text : "") +
           ",\"stars\":" + std::to_string(locked ? 0 : ActiveChildren(FindActive(item, "star"))) +
           ",\"locked\":" + (locked ? "true" : "false") + ",\"play\":" + (at ? Place(*at) : "null") + "}";
    first = false;
  }
  return out + "]";
}

// "song/setting" for a control two levels under its window's object.
std::string PathUnder(engine::GameObject* root, engine::GameObject* go) {
  std::string path;
  for (engine::Transform* t = go->transform(); t && t->gameObject() != root; t = t->parent())
    path = t->gameObject()->name + (path.empty() ? "" : "/" + path);
  return path;
}

// The code points of `text` that no face of the font draws, as a JSON list.
std::string Undrawable(const std::string& text) {
  std::string out;
  for (uint32_t cp : engine::DecodeUtf8(text))
    if (cp > 0x20 && !engine::Font::Default().HasGlyph(cp)) out += (out.empty() ? "" : ",") + std::to_string(cp);
  return "[" + out + "]";
}

}  // namespace

// What the open windows show: each button a finger can reach, as "Window/path" with the place to
// tap, and each label drawn with the characters of it that no font face has.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tiltrun_screen() {
  static std::string json;
  std::string buttons, labels;
  WindowMgr& wm = WindowMgr::Instance();
  for (const std::string& name : wm.openList) {
    BaseWindow* w = wm.GetWindow(name);
    engine::GameObject* root = w ? w->gameObject() : nullptr;
    if (!root || !root->activeInHierarchy()) continue;
    std::vector<engine::Button*> found;
    root->GetComponentsInChildren<engine::Button>(found);
    for (engine::Button* b : found) {
      std::optional<engine::Vec2> at = TapPoint(b->gameObject());
      if (!at) continue;
      buttons +=
          (buttons.empty() ? "" : ",") + Quoted(name + "/" + PathUnder(root, b->gameObject())) + ":" + Place(*at);
    }
    std::vector<engine::Text*> texts;
    root->GetComponentsInChildren<engine::Text>(texts);
    for (engine::Text* t : texts) {
      if (t->text.empty()) continue;
      labels += std::string(labels.empty() ? "" : ",") + "{\"text\":" + Quoted(t->text) +
                ",\"missing\":" + Undrawable(t->text) + "}";
    }
  }
  json = "{\"buttons\":{" + buttons + "},\"labels\":[" + labels + "]}";
  return json.c_str();
}

// The frame costs (milliseconds) since the last call, as a JSON list.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tiltrun_frame_costs() {
  static std::string json;
  json = "[";
  for (float ms : engine::SdlHost::TakeFrameCosts()) json += (json.size() > 1 ? "," : "") + std::to_string(ms);
  json += "]";
  return json.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* tiltrun_state() {
  static std::string json;
  std::string windows;
  for (const std::string& name : WindowMgr::Instance().openList) windows += (windows.empty() ? "" : ",") + Quoted(name);
  GameStateCtrl* state = GameStateCtrl::Instance();
  PathFollower* car = engine::FindObjectOfType<PathFollower>();
  json = "{\"phase\":" + std::to_string(state ? static_cast<int>(state->gamePhase()) : -1) + ",\"windows\":[" +
         windows + "],\"tilt\":" + (car ? std::to_string(car->rotate.z) : "null") +
         ",\"distance\":" + (car ? std::to_string(car->distanceTravelled) : "null") + ",\"songs\":" + SongList() + "}";
  return json.c_str();
}
