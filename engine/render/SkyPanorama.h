#pragma once
// The sky painted once into a panorama: azimuth across (a full turn, wrapping), the sine of the
// elevation up (from a little below the horizon to kSkyPanoramaTop), with the gradient, stars,
// the sun or moon and the horizon layers in it. Drawing the sky is then one texture read per
// pixel, where working the silhouettes out per pixel costs a software rasteriser milliseconds.
// The alpha channel holds where the skyline's windows are, which the renderer lights with the
// pulse. Above the panorama's top the gradient goes on, worked out per pixel.
#include <memory>

#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"

namespace engine {

inline constexpr float kSkyPanoramaBottom = -0.05f;  // sine of the elevation at the bottom row
inline constexpr float kSkyPanoramaTop = 0.6f;       // and at the top row

// The sky's colour looking along `dir` (unit length) with no pulse: what the panorama holds,
// for tests and for the part above it. `window` gets the lit-window share there (0..1).
Color SkyColor(const Sky& sky, const Vec3& dir, float* window = nullptr);
// The panorama of `sky`, one per distinct sky and kept (a run's theme, a replay); its pixels are
// painted when it is first drawn (Texture::refill).
std::shared_ptr<Texture> SkyPanorama(const Sky& sky);

}  // namespace engine
