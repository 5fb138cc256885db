/*
 * Checks when coroutines start, resume and stop, using frame numbers as the clock. Each test
 * starts routines on a host behaviour, steps the headless loop by a set number of frames and
 * compares counters, logs or recorded frames with values worked out by hand. The loop runs at 60
 * frames a second, so a wait of 0.5 s is 30 frames. Code up to a routine's first wait runs inside
 * StartCoroutine, before any frame is stepped.
 */
#include "engine/routine/Routine.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

struct Host : Behaviour {};

class RoutineTest : public testsupport::EngineTest {
 protected:
  Host* host_ = nullptr;
  HeadlessHost loop_;
  void SetUp() override {
    EngineTest::SetUp();
    host_ = GameObject::Create("host")->AddComponent<Host>();
  }
};

// The arguments are copied into the coroutine, but frame is only a pointer, so its target must
// outlive the wait.
Routine MarkAfter(float seconds, int64_t* frame) {
  co_await WaitForSeconds(seconds);
  *frame = Time::frameCount();
}

TEST_F(RoutineTest, TimedWaitsEndOnTheFrameThatReachesTheTime) {
  struct Case {
    float seconds;
    int64_t startFrame;
    int64_t endFrame;
  };
  // A wait started on frame 10 for 0.5 s ends on 10 + 30 = 40. A zero wait still gives up one
  // frame: 5 becomes 6.
  for (Case c : {Case{2.0f, 0, 120}, Case{0.5f, 10, 40}, Case{0.0f, 5, 6}, Case{1.0f / 60.0f, 3, 4}}) {
    // The reset puts the frame count back to 0 for each case, so the host has to be created again
    // afterwards.
    ResetEngine();
    host_ = GameObject::Create("host")->AddComponent<Host>();
    loop_.RunFrames(c.startFrame);
    int64_t at = -1;
    host_->StartCoroutine(MarkAfter(c.seconds, &at));
    // Five spare frames let a late wake-up show its frame number instead of -1.
    loop_.RunFrames(c.endFrame - c.startFrame + 5);
    EXPECT_EQ(at, c.endFrame) << c.seconds << " s from frame " << c.startFrame;
  }
}

TEST_F(RoutineTest, RunsToTheFirstWaitAtOnceThenOncePerFrame) {
  std::vector<int64_t> frames;
  auto r = [](std::vector<int64_t>* out) -> Routine {
    for (int i = 0; i < 3; ++i) {
      out->push_back(Time::frameCount());
      co_await NextFrame();
    }
  };
  loop_.RunFrames(2);
  Coroutine c = host_->StartCoroutine(r(&frames));
  EXPECT_EQ(frames, (std::vector<int64_t>{2}));
  loop_.RunFrames(3);
  // Frames 3 and 4 add entries; the resume on frame 5 only leaves the loop, which makes the
  // routine done.
  EXPECT_EQ(frames, (std::vector<int64_t>{2, 3, 4}));
  EXPECT_TRUE(c.IsDone());
}

TEST_F(RoutineTest, NestedRoutinesAndWaitingOnAnother) {
  std::vector<std::string> log;
  auto inner = [](std::vector<std::string>* out) -> Routine {
    out->push_back("inner start");
    co_await WaitForSeconds(0.1f);
    out->push_back("inner end");
  };
  auto outer = [inner](std::vector<std::string>* out) -> Routine {
    out->push_back("outer start");
    co_await inner(out);
    out->push_back("outer after inner");
  };
  host_->StartCoroutine(outer(&log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
  int64_t ignored = 0;
  Coroutine waited = host_->StartCoroutine(MarkAfter(0.5f, &ignored));
  int64_t after = -1;
  auto waiter = [](Coroutine c, int64_t* at) -> Routine {
    co_await c;
    *at = Time::frameCount();
  };
  host_->StartCoroutine(waiter(waited, &after));
  loop_.RunFrames(40);
  EXPECT_EQ(log.back(), "outer after inner");
  // The waiter resumes on the very frame its target ends: 0.5 s from frame 0 is 30.
  EXPECT_EQ(after, 30);
}

TEST_F(RoutineTest, StopByHandleByRoutineAndByName) {
  int a = 0, b = 0, c = 0;
  auto counter = [](int* n) -> Routine {
    for (;;) {
      ++*n;
      co_await NextFrame();
    }
  };
  Coroutine ha = host_->StartCoroutine(counter(&a), "a");
  // Kept in a variable so that the same routine can be passed to StopCoroutine later.
  Routine rb = counter(&b);
  host_->StartCoroutine(rb, "b");
  host_->StartCoroutine(counter(&c), "c");
  loop_.RunFrames(2);
  host_->StopCoroutine(ha);
  host_->StopCoroutine(rb);
  host_->StopCoroutine(std::string("c"));
  loop_.RunFrames(3);
  // One count at the start plus two resumes makes 3; the three frames after the stop add nothing.
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(RoutineScheduler::runningCount(), 0u);
}

TEST_F(RoutineTest, DestroyingTheHostEndsItsRoutinesAndInactiveHostsCannotStartOne) {
  int n = 0;
  auto counter = [](int* k) -> Routine {
    for (;;) {
      ++*k;
      co_await NextFrame();
    }
  };
  host_->StartCoroutine(counter(&n));
  loop_.RunFrames(2);
  Object::Destroy(host_->gameObject());
  loop_.RunFrames(3);
  EXPECT_EQ(n, 4);  // the destroy lands at the end of the next frame, after one more resume

  LogCapture logs;
  auto* other = GameObject::Create("off")->AddComponent<Host>();
  other->gameObject()->SetActive(false);
  EXPECT_FALSE(other->StartCoroutine(counter(&n)).valid());
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "inactive"));
}

TEST_F(RoutineTest, WaitUntilPollsEachFrame) {
  bool flag = false;
  int64_t at = -1;
  auto r = [](bool* f, int64_t* out) -> Routine {
    co_await WaitUntil([f] { return *f; });
    *out = Time::frameCount();
  };
  host_->StartCoroutine(r(&flag, &at));
  loop_.RunFrames(5);
  EXPECT_EQ(at, -1);
  flag = true;
  loop_.RunFrames(1);
  // The flag turned true after frame 5, so the next poll, on frame 6, lets the routine go on.
  EXPECT_EQ(at, 6);
}

}  // namespace
