#pragma once
// The arithmetic of a run, free of objects: start distance and speed sections, song time to road
// distance, obstacle choice, culling windows, crash clean-up range, steering.
#include <vector>

#include "game/run/RunTypes.h"

// Start distance for a road of length L and a song of T seconds, so that the road ahead lasts T.
// When that start is before the first speed-up it is the five-section formula (single precision,
// in order); for a shorter song the start lies beyond a speed-up trigger the vehicle then never
// meets, and is solved for the sections it actually drives.
float StartDistance(float L, float T);
// The five sections from `start` to the end of a road of length L. Sections behind a start past a
// speed-up take no time, and their distances are the start, so song time maps onto the road ahead.
std::vector<Road> BuildRoads(float start, float L);
// Running sums of the sections' times.
std::vector<float> CumulativeTimes(const std::vector<Road>& roads);
// Section that song time t falls in (t <= T0 is section 0), or -1 past the last.
int SectionAt(const std::vector<float>& times, float t);
// Road distance at song time t within section k (k from SectionAt, not -1).
float DistanceInSection(const std::vector<Road>& roads, const std::vector<float>& times, int k, float t);

// The template roles (0-1 basic, 2-7 first mixed set, 8 to N-2 second, N-1 fast) need this many
// templates, so that the second mixed set is not empty; placement refuses fewer.
inline constexpr int kMinObstacleTemplates = 10;
// Template positions drawn from the engine's random source (N = number of templates).
int RandomObsOld();
int RandomObsNew(int n);
// Template for a note in section k before the camera-cut rule.
int TemplateForSection(int k, int n);
// The stretch around the camera-cut spot where only basic obstacles stand.
bool InCameraCutBand(float distance);

// Halves to the even neighbour.
int RoundHalfEven(float v);
// Road-piece i at the start of a placement.
bool PieceOnAtStart(int i, float start);
// Pieces from `first` on are switched on exactly in [lo, hi] during the run.
struct RayWindow {
  int first, lo, hi;
};
RayWindow OptimizeRayWindow(float distanceTravelled, float distanceReal);
// Obstacles are on from 10 units behind to 250 ahead.
bool ObsInWindow(float dst, float distanceTravelled);
// Obstacle list positions up to this one are cleared at the first crash: the obstacles of the
// notes up to indexSong + 4. `firstNote` is the note of list position 0 (1 when every note but the
// first has one).
inline int CrashClearLast(int indexSong, int firstNote = 1) { return indexSong + 4 - firstNote; }

// A drag tilts by its length (reference pixels) x smoothControl x this many seconds, whatever the
// frame rate: the frame of a 60 fps screen, so steering at 60 frames a second is what it always
// was, and a slow or a fast screen tilts the same for the same drag.
inline constexpr float kSteerFrame = 1.0f / 60.0f;
// One frame of tilt control for a horizontal pointer move (`dt`: kSteerFrame in the game).
struct TiltStep {
  TypeDrag pivot = TypeDrag::none;  // none: no pivot is touched this frame
  float rotateZ = 0.0f;             // the tilt state after the frame
};
// rotateZ: current state; deltaX: pointer move in pixels; Lz, Rz: pivot angles read in [0, 360).
TiltStep SteerStep(float rotateZ, float deltaX, float dt, float smoothControl, float limitAngle, float Lz, float Rz);
