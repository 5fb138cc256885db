/*
 * Sends each log line to stderr and to the registered sinks, with the settings and sink list kept
 * in one mutex-guarded state. LogCapture is one such sink: it registers on construction, stores
 * copies of lines under its own lock and unregisters on destruction. The echo settings limit only
 * what is printed.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, Log::Sink>> sinks;
  int nextId = 1;
  bool echo = true;
  LogLevel lowest = LogLevel::Info;
};

LogState& State() {
  // Built on first use, so logging works even from another file's static initialiser.
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  // Sinks are copied under the lock and run after its release, because the mutex is not recursive:
  // a sink that logs, or adds or removes a sink, would otherwise deadlock. A sink removed
  // meanwhile may still get this line.
  std::vector<Sink> sinks;
  bool echo;
  {
    std::lock_guard lock(s.mutex);
    echo = s.echo && level >= s.lowest;
    sinks.reserve(s.sinks.size());
    for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
  }
  if (echo) {
    // A string_view need not end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  }
  for (auto& sink : sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Log::SetEchoLevel(LogLevel lowest) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.lowest = lowest;
}

void Log::SetEcho(bool echo) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<LogLine> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  // The sink holds the state rather than this, so a copy still running in Write after RemoveSink
  // has valid memory.
  std::shared_ptr<State> st = state_;
  sink_ = Log::AddSink([st](LogLevel level, std::string_view text) {
    std::lock_guard lock(st->mutex);
    st->lines.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
  std::lock_guard lock(state_->mutex);
  for (auto& l : state_->lines)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(state_->mutex);
  int n = 0;
  for (auto& l : state_->lines)
    if (l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
}

}  // namespace engine
