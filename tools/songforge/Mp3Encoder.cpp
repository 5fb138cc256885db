/*
 * Turns 16-bit PCM into an MP3 by writing a temporary WAV file and running the LAME program on it.
 * EncodeMp3 drives the steps: WavBytes builds the WAV, Run starts the encoder and waits for it,
 * and the finished output is renamed to its final name. A failed step returns false with a message
 * in error.
 */
#include "tools/songforge/Mp3Encoder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/songforge/FileUtil.h"

extern char** environ;

namespace songforge {
namespace {

// Shifting bytes out one by one gives the little-endian order WAV needs on any host.
void Le16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The argv pointers refer into the strings of args, which must stay unchanged until the spawn. The
// program is looked up in PATH if its name has no slash.
bool Run(const std::vector<std::string>& args, std::string& error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself, so the message uses rc and not errno.
  if (rc != 0) {
    error = "cannot run " + args[0] + ": " + std::strerror(rc) + " (install the lame package)";
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait while the child still runs; then it is simply repeated.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = "lost the " + args[0] + " process: " + std::strerror(errno);
      return false;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = args[0] + " failed (" +
            (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status))) +
            ")";
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> WavBytes(const Pcm& pcm) {
  const auto dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + dataBytes);
  for (char c : std::string_view("RIFF")) b.push_back(static_cast<uint8_t>(c));
  // The RIFF size leaves out its own eight-byte preamble. One second of stereo at 44100 Hz has
  // 176400 data bytes, so 176436 stands here and the file has 176444.
  Le32(b, 36 + dataBytes);
  for (char c : std::string_view("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  Le32(b, 16);
  Le16(b, 1);  // PCM
  Le16(b, static_cast<uint16_t>(pcm.channels));
  Le32(b, static_cast<uint32_t>(pcm.sampleRate));
  Le32(b, static_cast<uint32_t>(pcm.sampleRate * pcm.channels * 2));
  Le16(b, static_cast<uint16_t>(pcm.channels * 2));
  Le16(b, 16);
  for (char c : std::string_view("data")) b.push_back(static_cast<uint8_t>(c));
  Le32(b, dataBytes);
  for (int16_t s : pcm.samples) Le16(b, static_cast<uint16_t>(s));
  return b;
}

bool EncodeMp3(const Pcm& pcm, const std::filesystem::path& mp3, const Mp3Options& options, std::string& error) {
  // Absolute paths, so that no file name can be read as an option.
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::absolute(mp3, ec);
  if (ec) {
    error = "bad output path " + mp3.string();
    return false;
  }
  std::string wavName = ".";
  wavName += target.stem().string();
  wavName += ".wav.part";
  const std::filesystem::path wav = target.parent_path() / wavName;
  const std::filesystem::path temp = TempPathFor(target);
  if (!WriteFile(wav, WavBytes(pcm), error)) return false;

  std::vector<std::string> args{options.lame, "--quiet", "--nohist", "-V", std::to_string(options.vbrQuality)};
  if (!options.title.empty()) {
    args.insert(args.end(), {"--tt", options.title, "--ta", "tiltrun"});
  }
  args.push_back(wav.string());
  args.push_back(temp.string());
  const bool ok = Run(args, error);
  // The WAV is removed whether or not the encoder succeeded. A failure here is not reported, and
  // the rename below sets ec afresh.
  std::filesystem::remove(wav, ec);
  if (!ok) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + " to " + target.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace songforge
