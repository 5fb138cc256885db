/*
 * Turns a song's length and a road length into a driving plan, and holds the index and steering
 * arithmetic of the run as functions that keep no state. The start distance comes first, the five
 * road sections are built from it, and their running times then map a moment of the song to a
 * section, a distance and an obstacle template. The remaining functions pick the road pieces and
 * obstacles near the vehicle and advance its tilt by one frame.
 */
#include "game/run/RunMath.h"

#include <cmath>

#include "engine/core/Random.h"
#include "game/run/GameConfig.h"

float StartDistance(float L, float T) {
  const float S = GameConfig::SPEED, F = GameConfig::SPEED_FAST;
  const float U1 = GameConfig::DIS_UP1, D1 = GameConfig::DIS_DOWN1, U2 = GameConfig::DIS_UP2,
              D2 = GameConfig::DIS_DOWN2;
  // The start if the whole song were driven at normal speed. It cancels out of the final result,
  // which is U1 - S * (T - time needed from U1 to L).
  float d0 = L - S * T;
  float tAll = (U1 - d0) / S + (D1 - U1) / F + (U2 - D1) / S + (D2 - U2) / F + (L - D2) / S;
  float start = d0 - S * (T - tAll);
  if (start <= U1) return start;
  // A short song starts beyond the first speed-up trigger, which the vehicle then never meets: it
  // drives at normal speed up to the second one (also through the rest of the first fast stretch,
  // whose slow-down trigger changes nothing). Solve for the sections actually ahead.
  float second = U2 - S * (T - (D2 - U2) / F - (L - D2) / S);
  if (second <= U2) return second;
  // Shorter still: past the second speed-up too, normal speed to the end.
  return L - S * T;
}

// Returns five entries in every case, because section indices also choose speeds and templates.
// The two thresholds must match those in StartDistance, or the section times would no longer add
// up to the song.
std::vector<Road> BuildRoads(float start, float L) {
  const float S = GameConfig::SPEED, F = GameConfig::SPEED_FAST;
  const float U1 = GameConfig::DIS_UP1, D1 = GameConfig::DIS_DOWN1, U2 = GameConfig::DIS_UP2,
              D2 = GameConfig::DIS_DOWN2;
  if (start <= U1)
    return {
        {start, (U1 - start) / S, TypeSpeed::nomarl}, {U1, (D1 - U1) / F, TypeSpeed::fast},
        {D1, (U2 - D1) / S, TypeSpeed::nomarl},       {U2, (D2 - U2) / F, TypeSpeed::fast},
        {D2, (L - D2) / S, TypeSpeed::nomarl},
    };
  // Sections behind the start take no time; the ones ahead are driven as the triggers ahead say.
  if (start <= U2)
    return {
        {start, 0.0f, TypeSpeed::nomarl},
        {start, 0.0f, TypeSpeed::fast},
        {start, (U2 - start) / S, TypeSpeed::nomarl},
        {U2, (D2 - U2) / F, TypeSpeed::fast},
        {D2, (L - D2) / S, TypeSpeed::nomarl},
    };
  return {
      {start, 0.0f, TypeSpeed::nomarl},
      {start, 0.0f, TypeSpeed::fast},
      {start, 0.0f, TypeSpeed::nomarl},
      {start, 0.0f, TypeSpeed::fast},
      {start, (L - start) / S, TypeSpeed::nomarl},
  };
}

std::vector<float> CumulativeTimes(const std::vector<Road>& roads) {
  std::vector<float> out;
  float sum = 0;
  for (auto& r : roads) out.push_back(sum += r._time);
  return out;
}

// A time exactly on a boundary belongs to the earlier section: with ends 10, 15, 35, t = 10 gives
// 0 and t = 12 gives 1. Zero-length sections are skipped once t is above 0. Past the last end the
// result is -1, which must not reach DistanceInSection, where it would become a huge index.
int SectionAt(const std::vector<float>& times, float t) {
  for (size_t k = 0; k < times.size(); ++k)
    if (t <= times[k]) return static_cast<int>(k);
  return -1;
}

float DistanceInSection(const std::vector<Road>& roads, const std::vector<float>& times, int k, float t) {
  size_t i = static_cast<size_t>(k);
  float speed = roads[i].typeSpeed == TypeSpeed::fast ? GameConfig::SPEED_FAST : GameConfig::SPEED;
  float since = k == 0 ? t : t - times[i - 1];
  return roads[i]._dst + since * speed;
}

int RandomObsOld() {
  int r = engine::Random::Range(0, 100);
  return r < 30 ? engine::Random::Range(0, 2) : engine::Random::Range(2, 8);
}

// Needs n of at least 10, otherwise the range from 8 to n - 2 is empty.
int RandomObsNew(int n) {
  int r = engine::Random::Range(0, 100);
  return r < 50 ? engine::Random::Range(0, 2) : engine::Random::Range(8, n - 1);
}

int TemplateForSection(int k, int n) {
  switch (k) {
    case 0:
      return RandomObsOld();
    case 1:
      return n - 1;
    case 2:
      return RandomObsNew(n);
    case 3:
      return n - 1;
    case 4:
      return RandomObsOld();
    default:
      return 0;
  }
}

bool InCameraCutBand(float d) { return GameConfig::DIS_XOAN - 10 <= d && d <= GameConfig::DIS_XOAN + 120; }

int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }  // default rounding mode: to even

// Piece indices run at two per unit of distance: a start of 100 switches on pieces 191 to 700.
bool PieceOnAtStart(int i, float start) {
  float fi = static_cast<float>(i);
  return 2 * start - 10 < fi && fi <= 2 * start + 500;
}

RayWindow OptimizeRayWindow(float travelled, float real) {
  int e = RoundHalfEven(2 * travelled);
  int c = RoundHalfEven(2 * real - 50);
  // Only this bound is held at 0; e - 100 goes negative early on the road.
  if (c < 0) c = 0;
  return {c, e - 100, e + 500};
}

bool ObsInWindow(float dst, float travelled) { return travelled - 10 <= dst && dst <= travelled + 250; }

TiltStep SteerStep(float rotateZ, float deltaX, float dt, float smooth, float limit, float Lz, float Rz) {
  TiltStep s;
  s.rotateZ = rotateZ - deltaX * dt * smooth;
  // The pivot already tilted keeps control until it is back at 0. With Rz at 355, a leftward drag
  // still picks the right pivot, and the clamp stops a tilt of -0.2 + 0.4 at 0 instead of crossing
  // over.
  if (deltaX < 0) {
    if (Rz == 0) s.pivot = TypeDrag::left;
    else if (Lz == 0) s.pivot = TypeDrag::right;
  } else if (deltaX > 0) {
    if (Lz == 0) s.pivot = TypeDrag::right;
    else if (Rz == 0) s.pivot = TypeDrag::left;
  }
  if (s.pivot == TypeDrag::left) s.rotateZ = engine::Clamp(s.rotateZ, 0.0f, limit);
  else if (s.pivot == TypeDrag::right) s.rotateZ = engine::Clamp(s.rotateZ, -limit, 0.0f);
  return s;
}
