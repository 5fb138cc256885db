#pragma once
// Named animation states, each a keyframed clip of transform values, for the Animator.
// A controller comes from JSON (resource path, e.g. "Anim/UICharacter"):
//   { "defaultState": "Idle",
//     "states": {
//       "Idle":  { "length": 1.0, "loop": true,
//                  "curves": [ { "path": "Body", "property": "euler",
//                                "keys": [[0, 0,0,0], [0.5, 0,20,0], [1, 0,0,0]] } ] },
//       "Sad":   { ... } } }
// "path" is a slash-separated child path below the animated object ("" for the object itself);
// "property" is "position", "euler" or "scale" (local values); each key is [time, x, y, z] and
// values between keys are interpolated linearly.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Math.h"

namespace engine {

enum class AnimatedProperty { Position = 0, Euler = 1, Scale = 2 };

struct AnimationKey {
  float time = 0;
  Vec3 value{0, 0, 0};
};

struct AnimationCurve {
  std::string path;
  AnimatedProperty property = AnimatedProperty::Position;
  std::vector<AnimationKey> keys;  // ascending by time
  Vec3 Evaluate(float t) const;
};

struct AnimationClip {
  float length = 1.0f;
  bool loop = false;
  std::vector<AnimationCurve> curves;
};

struct AnimatorController {
  std::string name;
  std::string defaultState;
  std::map<std::string, AnimationClip> states;

  void AddState(const std::string& state, AnimationClip clip) { states[state] = std::move(clip); }
  const AnimationClip* Find(const std::string& state) const;

  // Null with `error` set when the text is not a valid controller.
  static std::shared_ptr<AnimatorController> FromJson(const std::string& text, const std::string& name,
                                                      std::string* error);
};

template <>
struct AssetLoader<AnimatorController> {
  static std::shared_ptr<AnimatorController> Load(const std::string& path);
};

}  // namespace engine
