#pragma once
// The engine log: three levels, written to stderr, and observable by sinks (tests capture lines
// through LogCapture). Safe to call from any thread; sinks run on the calling thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  using Sink = std::function<void(LogLevel, std::string_view)>;
  // Returns an id for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  // When false, lines still reach sinks but are not printed (tests keep their output quiet).
  static void SetEcho(bool echo);
  // Lines below this level still reach sinks but are not printed. Info (everything) by default.
  static void SetEchoLevel(LogLevel lowest);
};

// Collects every line logged while it lives. For tests and tools.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // True when some line of the given level contains `fragment`.
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  int Count(std::string_view fragment) const;
  void Clear();

 private:
  struct State;
  // Shared with the sink: a line another thread is writing when the capture ends lands safely.
  std::shared_ptr<State> state_;
  int sink_;
};

}  // namespace engine
