/*
 * Turns JSON text into named clips and evaluates their curves. Load finds a live controller in the
 * cache or reads the text and passes it to FromJson, which checks the structure as it goes and
 * hands out the controller only when everything has passed. Evaluate relies on the ascending key
 * order that FromJson enforces.
 */
#include "engine/render/AnimatorController.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace engine {

Vec3 AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return Vec3(0);
  // Outside the keyed range the nearest end value holds, with no extrapolation.
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    // The first key at or after `t` ends the segment. With two keys at 0.5, t = 0.5 gives the
    // earlier one's value and any later time blends from the second, which makes a jump.
    if (t <= keys[i].time) {
      const auto& a = keys[i - 1];
      const auto& b = keys[i];
      float span = b.time - a.time;
      // Keys (0, 0,0,0) and (0.5, 0,20,0) at t = 0.25 give u = 0.5 and the value (0,10,0).
      float u = span > 0 ? (t - a.time) / span : 1.0f;
      return a.value + (b.value - a.value) * u;
    }
  }
  // Reached when none of the comparisons hold, as with a NaN time.
  return keys.back().value;
}

// The pointer leads into the map: adding other states leaves it valid, while replacing this state
// changes the clip behind it.
const AnimationClip* AnimatorController::Find(const std::string& state) const {
  auto it = states.find(state);
  return it == states.end() ? nullptr : &it->second;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const std::string& text, const std::string& name,
                                                                 std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "animator " + name + ": " + why;
    return nullptr;
  };
  // With exceptions switched off, a syntax error comes back as a discarded value, which the next
  // line tests.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  auto c = std::make_shared<AnimatorController>();
  c->name = name;
  c->defaultState = j.value("defaultState", std::string());
  if (!j.contains("states") || !j["states"].is_object()) return fail("needs a \"states\" object");
  for (auto& [stateName, s] : j["states"].items()) {
    if (!s.is_object()) return fail("state " + stateName + " is not an object");
    AnimationClip clip;
    clip.length = s.value("length", 1.0f);
    clip.loop = s.value("loop", false);
    if (s.contains("curves")) {
      if (!s["curves"].is_array()) return fail("state " + stateName + ": \"curves\" is not a list");
      for (auto& cj : s["curves"]) {
        if (!cj.is_object()) return fail("state " + stateName + ": a curve is not an object");
        AnimationCurve curve;
        curve.path = cj.value("path", std::string());
        std::string prop = cj.value("property", std::string("position"));
        if (prop == "position") curve.property = AnimatedProperty::Position;
        else if (prop == "euler") curve.property = AnimatedProperty::Euler;
        else if (prop == "scale") curve.property = AnimatedProperty::Scale;
        else return fail("state " + stateName + ": unknown property " + prop);
        if (!cj.contains("keys") || !cj["keys"].is_array()) return fail("state " + stateName + ": a curve needs keys");
        for (auto& k : cj["keys"]) {
          if (!k.is_array() || k.size() != 4) return fail("state " + stateName + ": a key is [time, x, y, z]");
          for (auto& n : k)
            if (!n.is_number()) return fail("state " + stateName + ": a key holds a non-number");
          AnimationKey key{k[0].get<float>(), {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}};
          // Equal times are allowed; only a step backwards is refused.
          if (!curve.keys.empty() && key.time < curve.keys.back().time)
            return fail("state " + stateName + ": keys must ascend in time");
          curve.keys.push_back(key);
        }
        clip.curves.push_back(std::move(curve));
      }
    }
    c->states[stateName] = std::move(clip);
  }
  // Has to wait until all states are read. An empty default is accepted, and then nothing plays
  // when the animator is switched on.
  if (!c->defaultState.empty() && !c->Find(c->defaultState))
    return fail("default state " + c->defaultState + " is missing");
  return c;
}

std::shared_ptr<AnimatorController> AssetLoader<AnimatorController>::Load(const std::string& path) {
  // Controllers are shared by path, like the other resources.
  static std::mutex mu;
  // Weak pointers let a controller go once its last user drops it; the next Load then reads it
  // again and replaces the expired entry.
  static std::unordered_map<std::string, std::weak_ptr<AnimatorController>> cache;
  // Held through reading and parsing, so two threads asking for one path get the same controller.
  std::lock_guard lock(mu);
  if (auto it = cache.find(path); it != cache.end())
    if (auto alive = it->second.lock()) return alive;
  std::string err;
  auto text = Resources::LoadText(path, &err);
  if (!text) {
    Log::Error("animator controller not found: " + path + (err.empty() ? "" : " (" + err + ")"));
    return nullptr;
  }
  auto c = AnimatorController::FromJson(text->text, path, &err);
  if (!c) {
    Log::Error(err);
    return nullptr;
  }
  cache[path] = c;
  return c;
}

}  // namespace engine
