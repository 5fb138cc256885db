/*
 * Runs a frame as a fixed sequence of calls into the world, the routines and the named systems,
 * which are kept in one static list. Advance cuts long spans into several calls of Step, and Step
 * holds the order that everything else relies on.
 */
#include "engine/loop/FrameLoop.h"

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/io/Prefs.h"
#include "engine/routine/Routine.h"

namespace engine {
namespace {

struct Entry {
  FrameStage stage;
  std::string name;
  FrameLoop::System fn;
};

std::vector<Entry>& Systems() {
  static std::vector<Entry> s;
  return s;
}

int64_t gFrames = 0;

// Systems of a stage run in the order they were added. They must not add or remove systems from
// here, as that would move the entries under the loop.
void Run(FrameStage stage) {
  for (auto& e : Systems())
    if (e.stage == stage) e.fn();
}

}  // namespace

void FrameLoop::AddSystem(FrameStage stage, std::string name, System system) {
  // A name is unique across all stages: adding it again replaces the old system and puts the new
  // one last.
  RemoveSystem(name);
  Systems().push_back({stage, std::move(name), std::move(system)});
}

bool FrameLoop::HasSystem(const std::string& name) {
  return std::any_of(Systems().begin(), Systems().end(), [&](auto& e) { return e.name == name; });
}

void FrameLoop::RemoveSystem(const std::string& name) {
  std::erase_if(Systems(), [&](auto& e) { return e.name == name; });
}

void FrameLoop::Advance(int64_t deltaTicks, int64_t maxFrameTicks) {
  if (maxFrameTicks <= 0 || deltaTicks <= maxFrameTicks) {
    Step(deltaTicks);
    return;
  }
  const int64_t parts = (deltaTicks + maxFrameTicks - 1) / maxFrameTicks;
  // Differences of running totals lose no ticks to rounding: 100 ticks with a limit of 40 make 3
  // parts of 33, 33 and 34.
  for (int64_t i = 0; i < parts; ++i) Step(deltaTicks * (i + 1) / parts - deltaTicks * i / parts, i + 1 == parts);
}

void FrameLoop::Step(int64_t deltaTicks, bool render) {
  World& world = World::Get();
  Time::BeginFrame(deltaTicks);
  Input::BeginFrame();
  Run(FrameStage::FrameStart);
  while (Time::NextFixedStep()) {
    world.RunStarts();
    world.RunFixedUpdate();
    Run(FrameStage::AfterFixedStep);
  }
  Time::EndFixedSteps();
  // Needed again here because the loop above may have run no fixed step.
  world.RunStarts();
  world.RunUpdate();
  RoutineScheduler::ResumeAll();
  Run(FrameStage::AfterRoutines);
  world.RunLateUpdate();
  if (render) Run(FrameStage::Render);
  world.ProcessDestroys();
  SceneManager::ProcessPendingLoad();
  // Comes after destroys and scene loads so that their changes are saved too; those made by
  // EndOfFrame systems wait for the next frame.
  Prefs::SaveIfDirty();
  Run(FrameStage::EndOfFrame);
  ++gFrames;
}

int64_t FrameLoop::frames() { return gFrames; }

}  // namespace engine
