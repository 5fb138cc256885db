#pragma once
// Easing curves: map a tween's linear progress in [0, 1] to the eased progress.
namespace engine {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
};

// The curve every new tween uses unless told otherwise.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for linear progress t (clamped to [0, 1]); 0 maps to 0 and 1 to 1.
float EaseValue(Ease ease, float t);

}  // namespace engine
