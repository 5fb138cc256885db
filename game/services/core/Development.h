#pragma once
// The kit's switchable development log. On from the start; a release build can switch it off,
// a debug build cannot.
#include <atomic>
#include <string_view>

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

class Development {
 public:
  // Error and Exception to the engine's error log, Warning to its warnings, Log to info;
  // Assert lines are dropped. Nothing when the log is off.
  static void Log(std::string_view message, LogType type = LogType::Log);
  static void SetActiveLog(bool isActive);
  static bool IsActiveLog() { return isActiveLog.load(std::memory_order_relaxed); }

  static inline std::atomic<bool> isActiveLog{true};
};
