#pragma once
// Factories for every kind of tween the game uses. Each starts playing at once (first advanced
// in this frame's tween pass) and returns the tween for further settings:
//   Tweens::Move(t, target, 2.0f)->OnComplete(done);
// Rotations to angles take the shortest way between the start and end orientations.
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class Transform;
class Rigidbody;

enum class PathType { Linear, CatmullRom };

// Points of a path through `points`: `resolution` straight pieces per curve piece for
// Catmull-Rom (the curve passes through every point), the points themselves for Linear.
std::vector<Vec3> PathPolyline(const std::vector<Vec3>& points, PathType type, int resolution);
// Point at fraction f in [0, 1] of a polyline's length (constant speed along it).
Vec3 PolylineAt(const std::vector<Vec3>& line, const std::vector<float>& cumulative, float f);
std::vector<float> PolylineLengths(const std::vector<Vec3>& line);
// Height of a jump arc at progress t in [0, 1] for `jumps` hops of height `power`.
float JumpOffset(float t, float power, int jumps);

namespace Tweens {

TweenPtr Move(Transform* t, Vec3 to, float duration);
TweenPtr LocalMove(Transform* t, Vec3 to, float duration);
TweenPtr Rotate(Transform* t, Vec3 eulerTo, float duration);
TweenPtr LocalRotate(Transform* t, Vec3 eulerTo, float duration);
// Turns by a fixed angle from wherever the object stands; with incremental loops it keeps turning.
TweenPtr LocalRotateBy(Transform* t, Vec3 eulerDelta, float duration);
TweenPtr Scale(Transform* t, Vec3 to, float duration);
// Any float property, through a getter and a setter (opacity of a canvas group, an image's alpha).
// `target` (optional) ends the tween when destroyed.
TweenPtr Float(std::function<float()> get, std::function<void(float)> set, float to, float duration,
               Object* target = nullptr);
// A float from `from` to `to`, handed to `onValue` at every update.
TweenPtr Value(float from, float to, float duration, std::function<void(float)> onValue, Object* target = nullptr);
// Moves a body along `jumps` hops of height `power` to `to` (the hops add to the straight move).
TweenPtr Jump(Rigidbody* body, Vec3 to, float power, int jumps, float duration);
// Moves along a path through `points` (world positions), at constant speed.
TweenPtr Path(Transform* t, std::vector<Vec3> points, float duration, PathType type = PathType::CatmullRom,
              int resolution = 10);

}  // namespace Tweens
}  // namespace engine
