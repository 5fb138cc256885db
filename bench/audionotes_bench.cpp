// Finding the notes of an MP3 in its audio, against the length of the song:
//   - CPU time per minute of audio on one core of the decode alone and of the whole analysis
//     (decode, onsets, beats, notes) (goal: the whole within 0.3 s a minute);
//   - the peak RSS of a process that analyses a 4-minute and a 60-minute song (goal: within
//     10 MiB of each other: memory flat in song length).
//
//   build/audionotes_bench [--minutes M ...]     (default 4 and 60)
//
// The songs are benchsongs' music-like pieces encoded by lame (kept in BUILD/bench_songs). Each
// memory figure comes from a process of its own. Ends with one JSON line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/BenchSongs.h"
#include "game/audionotes/AudioNotes.h"
#include "game/audionotes/Mp3Reader.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best of three, in CPU seconds.
template <typename F>
double Best(F f) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const double t0 = CpuSeconds();
    if (!f()) return -1;
    best = std::min(best, CpuSeconds() - t0);
  }
  return best;
}

bool DecodeOnly(const std::string& path, double& seconds) {
  audionotes::Mp3Reader reader;
  std::string error;
  double sum = 0;
  if (!reader.Open(path, error) || !reader.ReadAll(
                                       [&](const float* s, std::size_t n, double) {
                                         sum += s[n / 2];
                                         return true;
                                       },
                                       error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  seconds = reader.Info().seconds;
  return sum == sum;  // keeps the samples read
}

bool Analyse(const std::string& path, audionotes::AudioNotes& r) {
  std::string error;
  if (!audionotes::AnalyseMp3(path, r, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// The peak RSS in KiB of a process of this program that analyses `path`: the child reads its own
// high-water mark (VmHWM) before it ends. (The rusage of a spawned child is no good here: a child
// started by vfork inherits the parent's high-water mark when it execs.)
long PeakKiB(const std::string& path) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  std::string cmd = "'";
  cmd.append(self).append("' --child '").append(path).append("'");
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  long kib = -1;
  if (std::fscanf(pipe, "%ld", &kib) != 1) kib = -1;
  return pclose(pipe) == 0 ? kib : -1;
}

long OwnPeakKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    audionotes::AudioNotes r;
    if (!Analyse(argv[2], r)) return 1;
    std::printf("%ld\n", OwnPeakKiB());
    return 0;
  }
  std::vector<int> minutes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) minutes.push_back(std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: audionotes_bench [--minutes M ...]\n");
      return 2;
    }
  }
  if (minutes.empty()) minutes = {4, 60};
  std::string json = "{\"songs\":[";
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    const std::string path = benchsongs::Song(minutes[i]).string();
    double length = 0;
    const double decode = Best([&] { return DecodeOnly(path, length); });
    audionotes::AudioNotes r;
    const double whole = Best([&] { return Analyse(path, r); });
    if (decode < 0 || whole < 0 || length <= 0) return 1;
    const long peak = PeakKiB(path);
    const double perMinute = 60.0 / length;
    std::printf(
        "%3d min: decode %.3f s/min, whole analysis %.3f s/min (analysis alone %.3f), peak RSS %ld KiB, "
        "%zu notes, %.1f bpm\n",
        minutes[i], decode * perMinute, whole * perMinute, (whole - decode) * perMinute, peak, r.notes.size(),
        static_cast<double>(r.bpm));
    char item[256];
    std::snprintf(
        item, sizeof item,
        "%s{\"minutes\":%d,\"decodePerMinute\":%.4f,\"analysisPerMinute\":%.4f,\"peakKiB\":%ld,\"notes\":%zu}",
        i ? "," : "", minutes[i], decode * perMinute, whole * perMinute, peak, r.notes.size());
    json += item;
  }
  json += "]}";
  std::printf("%s\n", json.c_str());
  return 0;
}
