#pragma once
// What the audio loading benchmarks share: the peer measurement (mpg123 decoding a file to
// /dev/null), the process's peak memory, and a reporter that keeps each benchmark's time (or its
// median over repetitions) for the summary they print.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace audiobench {

inline long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One iteration per decode of `path` by the mpg123 command, timed by wall clock.
inline void TimeMpg123(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (testsupport::RunProgram({"mpg123", "-q", "-w", "/dev/null", path}) != 0) state.SkipWithError("mpg123 failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;  // in each benchmark's unit (ms)
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        ms[run.run_name.str()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace audiobench
