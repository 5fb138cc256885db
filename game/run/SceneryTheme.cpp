/*
 * Turns a theme's JSON text into a SceneryTheme, and its prop rules into spots along a stretch of
 * road. Parsing starts from the struct's defaults and overwrites what the text supplies; a failed
 * check gives up the whole theme, not just the part at fault. Placing keeps nothing between calls:
 * each slot seeds its own generator, so stretches can be asked for in any order.
 */
#include "game/run/SceneryTheme.h"

#include <cmath>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// A missing key counts as success and leaves the default in out; only a value of the wrong form
// fails. Three numbers get an alpha of 1.
bool ReadColor(const json& j, const char* key, engine::Color& out) {
  if (!j.contains(key)) return true;
  const json& v = j[key];
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  for (const auto& c : v)
    if (!c.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
  return true;
}

// A value of the wrong type falls back silently, just as a missing key does.
float Num(const json& j, const char* key, float fallback) {
  return j.contains(key) && j[key].is_number() ? j[key].get<float>() : fallback;
}

std::string Str(const json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// splitmix64: each draw a fresh hash of the slot's key, no state carried between slots.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

struct SlotRandom {
  uint64_t state;
  float Next() {
    state = Mix(state);
    // The top 24 bits fit a float exactly, so the largest draw is 16777215 / 16777216 and the
    // result stays below 1.
    return static_cast<float>(state >> 40) / static_cast<float>(1ull << 24);
  }
};

}  // namespace

std::optional<SceneryTheme> ParseSceneryTheme(const std::string& text, std::string* error) {
  // The last argument turns parse exceptions off: malformed text comes back as a discarded value,
  // tested below.
  json j = json::parse(text, nullptr, false);
  auto fail = [&](const std::string& why) -> std::optional<SceneryTheme> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  SceneryTheme t;
  t.name = Str(j, "name");
  if (!ReadColor(j, "fog", t.fog) || !ReadColor(j, "ambient", t.ambient)) return fail("fog or ambient is not a colour");
  t.fogStart = Num(j, "fogStart", t.fogStart);
  t.fogEnd = Num(j, "fogEnd", t.fogEnd);
  if (j.contains("light") && j["light"].is_object()) {
    if (!ReadColor(j["light"], "color", t.lightColor)) return fail("light.color is not a colour");
    t.lightIntensity = Num(j["light"], "intensity", t.lightIntensity);
  }
  if (!j.contains("sky") || !j["sky"].is_object()) return fail("no sky");
  const json& s = j["sky"];
  engine::Sky& sky = t.sky;
  sky.enabled = true;
  if (!ReadColor(s, "zenith", sky.zenith) || !ReadColor(s, "horizon", sky.horizon) ||
      !ReadColor(s, "sunColor", sky.sunColor))
    return fail("a sky colour is not a colour");
  sky.stars = Num(s, "stars", 0.0f);
  if (s.contains("sunDirection") && s["sunDirection"].is_array() && s["sunDirection"].size() == 3)
    sky.sunDirection = {s["sunDirection"][0].get<float>(), s["sunDirection"][1].get<float>(),
                        s["sunDirection"][2].get<float>()};
  sky.sunSize = Num(s, "sunSize", sky.sunSize);
  sky.sunGlow = Num(s, "sunGlow", sky.sunGlow);
  sky.moon = s.value("moon", false);
  if (s.contains("layers") && s["layers"].is_array()) {
    int i = 0;
    for (const json& l : s["layers"]) {
      // Two layers are read at most and further ones are ignored; an entry that is not an object
      // ends the list.
      if (i == 2 || !l.is_object()) break;
      engine::HorizonLayer& layer = sky.layers[i++];
      layer.enabled = true;
      const int shape = static_cast<int>(Num(l, "shape", 0));
      if (shape < 0 || shape > 3) return fail("a horizon layer's shape is not 0..3");
      layer.shape = static_cast<engine::HorizonShape>(shape);
      if (!ReadColor(l, "color", layer.color) || !ReadColor(l, "lights", layer.lights))
        return fail("a horizon layer's colour is not a colour");
      layer.height = Num(l, "height", layer.height);
      layer.relief = Num(l, "relief", layer.relief);
      layer.frequency = Num(l, "frequency", layer.frequency);
      layer.seed = Num(l, "seed", layer.seed);
    }
  }
  t.ground = Str(j, "ground");
  t.edges = Str(j, "edges");
  if (j.contains("pulse") && j["pulse"].is_array())
    for (const json& p : j["pulse"]) {
      PulseTarget target;
      target.material = Str(p, "material");
      // Anything but "note", a missing key included, means on the beat.
      target.onBeat = Str(p, "on") != "note";
      target.glow = Num(p, "glow", target.glow);
      // A pulse without a material is dropped, whereas a prop rule without a template fails the
      // theme.
      if (!target.material.empty()) t.pulse.push_back(target);
    }
  if (j.contains("props") && j["props"].is_array())
    for (const json& p : j["props"]) {
      PropRule r;
      r.templateName = Str(p, "template");
      r.every = Num(p, "every", r.every);
      r.near = Num(p, "near", r.near);
      r.far = Num(p, "far", r.far);
      r.jitter = Num(p, "jitter", 0.0f);
      r.chance = Num(p, "chance", 1.0f);
      r.face = p.value("face", false);
      const std::string side = Str(p, "side");
      // A missing or unknown side means both.
      r.side = side == "left"        ? PropRule::Side::left
               : side == "right"     ? PropRule::Side::right
               : side == "alternate" ? PropRule::Side::alternate
                                     : PropRule::Side::both;
      if (p.contains("scale") && p["scale"].is_array() && p["scale"].size() == 2) {
        r.scaleMin = p["scale"][0].get<float>();
        r.scaleMax = p["scale"][1].get<float>();
      }
      // PropsBetween steps by every, and with 0 its loop would never reach the end of the stretch.
      // Equal near and far are allowed and give a fixed offset. The rule number in the message
      // counts from 0.
      if (r.templateName.empty() || !(r.every >= 1.0f) || r.far < r.near)
        return fail("prop rule " + std::to_string(t.props.size()) + " needs a template, every >= 1 and near <= far");
      t.props.push_back(r);
    }
  return t;
}

std::vector<PropSpot> PropsBetween(const SceneryTheme& theme, float from, float to, uint64_t seed) {
  std::vector<PropSpot> out;
  for (size_t ri = 0; ri < theme.props.size(); ++ri) {
    const PropRule& r = theme.props[ri];
    // For the stretch 50 to 100 and every = 12, first is ceil(4.17) = 5, giving slots at 60, 72,
    // 84 and 96. The slot at 108 is left to the next stretch.
    const auto first = static_cast<int64_t>(std::ceil(from / r.every));
    for (int64_t k = first; static_cast<float>(k) * r.every < to; ++k) {
      // Slots before the road's start have a negative k, which wraps in the unsigned cast and
      // still gives the same key each time.
      SlotRandom rng{Mix(seed ^ Mix(ri * 0x100000001B3ull + static_cast<uint64_t>(k)))};
      // Alternate puts even slots on the left and odd ones on the right. The bit test also holds
      // for negative k: -3 & 1 is 1, where -3 % 2 would be -1.
      const bool sides[2] = {r.side == PropRule::Side::both || r.side == PropRule::Side::left ||
                                 (r.side == PropRule::Side::alternate && (k & 1) == 0),
                             r.side == PropRule::Side::both || r.side == PropRule::Side::right ||
                                 (r.side == PropRule::Side::alternate && (k & 1) != 0)};
      for (int s = 0; s < 2; ++s) {
        // Every draw is taken whether the side is used or not, so a rule's sides stay apart.
        const float chance = rng.Next(), along = rng.Next(), across = rng.Next(), size = rng.Next(), turn = rng.Next();
        // Draws lie in [0, 1), so a chance of 1 keeps every prop and 0 keeps none.
        if (!sides[s] || chance >= r.chance) continue;
        PropSpot p;
        p.rule = static_cast<int>(ri);
        // A slot at 60 with jitter 4 and a draw of 0.75 stands at 62. Jitter can carry a prop
        // outside [from, to); it still belongs to the stretch that holds its slot.
        p.distance = static_cast<float>(k) * r.every + (along * 2.0f - 1.0f) * r.jitter;
        const float off = r.near + across * (r.far - r.near);
        p.lateral = s == 0 ? -off : off;
        p.scale = r.scaleMin + size * (r.scaleMax - r.scaleMin);
        p.yaw = r.face ? (s == 0 ? 0.0f : 180.0f) : turn * 360.0f;
        out.push_back(p);
      }
    }
  }
  return out;
}
