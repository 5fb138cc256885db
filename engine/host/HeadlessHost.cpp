/*
 * Runs the engine without a window, by a fixed step derived from the target frame rate instead of
 * a measured one. Each frame runs the scheduled actions that are due, then the every-frame ones,
 * then advances the loop.
 */
#include "engine/host/HeadlessHost.h"

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/host/EngineSystems.h"
#include "engine/host/FrameClock.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"

namespace engine {

HeadlessHost::HeadlessHost() {
  InstallEngineSystems();
  InstallHeadlessAudio();
}
HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::At(int64_t frame, std::function<void()> action) { scheduled_.emplace(frame, std::move(action)); }
void HeadlessHost::EveryFrame(std::function<void()> action) { everyFrame_.push_back(std::move(action)); }

int64_t HeadlessHost::ticksPerFrame() const {
  int fps = Application::targetFrameRate();
  if (fps <= 0) fps = 60;
  return Time::kTicksPerSecond / fps;
}

void HeadlessHost::OneFrame() { RunFrameOf(ticksPerFrame()); }

void HeadlessHost::RunFrameOf(int64_t ticks) {
  int64_t next = Time::frameCount() + 1;
  // An action set for a frame already past runs before the next one. It is erased before the call,
  // so it may itself call At.
  for (auto it = scheduled_.begin(); it != scheduled_.end() && it->first <= next;) {
    auto fn = std::move(it->second);
    it = scheduled_.erase(it);
    fn();
  }
  for (auto& fn : everyFrame_) fn();
  FrameLoop::Advance(ticks, FrameClock::kMaxStepTicks);
}

void HeadlessHost::RunFrames(int64_t count) {
  for (int64_t i = 0; i < count; ++i) OneFrame();
}

// `done` is asked before each frame and once after the last, so a maxFrames of 0 only tests it.
bool HeadlessHost::RunUntil(const std::function<bool()>& done, int64_t maxFrames) {
  for (int64_t i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    OneFrame();
  }
  return done();
}

}  // namespace engine
