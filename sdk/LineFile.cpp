/*
 * Adds one line to a named file in the data folder, under a single lock for all files, and logs
 * only when writing to that file starts to fail or works again.
 */
#include "sdk/LineFile.h"

#include <map>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtil.h"

namespace sdk {

void AppendRecord(const char* who, const std::string& name, const std::string& line, std::uint64_t maxBytes) {
  static std::mutex lock;
  static std::map<std::string, bool> failing;  // by file
  std::lock_guard<std::mutex> hold(lock);
  const std::string path = engine::PathCombine(engine::Application::persistentDataPath(), name);
  std::string error;
  const bool ok = engine::AppendLine(path, line + "\n", maxBytes, &error);
  // A path not seen before starts as false, so a first success logs nothing and a first failure is
  // reported.
  bool& was = failing[path];
  if (!ok && !was) engine::Log::Error(std::string(who) + ": records are not kept: " + error);
  if (ok && was) engine::Log::Info(std::string(who) + ": records are kept again in " + path);
  was = !ok;
}

}  // namespace sdk
