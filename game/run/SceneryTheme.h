#pragma once
// A theme of the run's world as read from "Themes/<name>" (written by tools/runcontent): the sky,
// fog, light and ground, the materials that pulse with the music, and the rules that stand props
// along the road. Also the pure placing of props: which props stand in a stretch of road, so the
// same song always gets the same roadside however the stretch is reached.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderSettings.h"

struct PropRule {
  std::string templateName;        // under Prefab/
  float every = 10.0f;             // one slot per this many road units
  float near = 6.0f, far = 12.0f;  // distance from the road's middle
  enum class Side { both, left, right, alternate } side = Side::both;
  float jitter = 0.0f;  // a slot's prop moves up to this far along the road
  float chance = 1.0f;
  float scaleMin = 1.0f, scaleMax = 1.0f;
  bool face = false;  // turned to face the road, else turned at random
};

struct PulseTarget {
  std::string material;  // under Materials/
  bool onBeat = true;    // else on the notes
  float glow = 0.5f;     // emission added at the pulse's peak, as a share of the material's colour
};

struct SceneryTheme {
  std::string name;
  engine::Color fog{0.5f, 0.5f, 0.5f, 1};
  float fogStart = 30.0f, fogEnd = 170.0f;
  engine::Color ambient{0.4f, 0.4f, 0.4f, 1};
  engine::Color lightColor{1, 1, 1, 1};
  float lightIntensity = 1.0f;
  engine::Sky sky;
  std::string ground;  // material of the ground
  std::string edges;   // material of the road's edge strips
  std::vector<PulseTarget> pulse;
  std::vector<PropRule> props;
};

// Parses a theme file; nothing with `error` set when it is not one.
std::optional<SceneryTheme> ParseSceneryTheme(const std::string& text, std::string* error);

// One prop to stand: rule index, road distance, distance from the middle (negative: left),
// uniform scale and turn about the vertical relative to the road (degrees; a prop facing the
// road has its +x towards it: 0 on the left side, 180 on the right).
struct PropSpot {
  int rule = 0;
  float distance = 0.0f;
  float lateral = 0.0f;
  float scale = 1.0f;
  float yaw = 0.0f;
};

// The props whose slots lie in [from, to) of road distance, in rule and slot order. Each slot's
// draws come from (seed, rule, slot), so a stretch cut in other pieces gives the same props.
std::vector<PropSpot> PropsBetween(const SceneryTheme& theme, float from, float to, uint64_t seed);
