#include "engine/io/Prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/Application.h"
#include "engine/core/Backoff.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtil.h"
#include "engine/io/Json.h"

namespace engine {
namespace {

using Value = std::variant<int32_t, float, std::string>;

struct Change {
  enum class Kind { Set, Erase, Add } kind = Kind::Set;
  Value value;
  std::int64_t delta = 0;
};

struct Store {
  bool loaded = false;
  bool dirty = false;
  std::map<std::string, Value> values;
  // This game's changes since its last save, applied to the file as it is then.
  bool clearAll = false;
  std::map<std::string, Change> changes;
  // Failed saves: logged once per spell.
  bool failing = false;
};

// Failed saves are retried after a growing delay (kept across Reload, which starts it afresh).
Backoff& Retry() {
  static Backoff b(0.5, 30.0);
  return b;
}

Store& S() {
  static Store s;
  return s;
}

constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 20;

std::string FilePath() { return PathCombine(Application::persistentDataPath(), "prefs.json"); }

int32_t Saturated(std::int64_t v) {
  return static_cast<int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Reads one stored entry into `values`. Numbers outside their type's range are clamped to it
// (with a warning), since the nearest value is the one the game would have written.
bool ReadEntry(const std::string& key, const nlohmann::json& entry, std::map<std::string, Value>& values,
               std::string* why) {
  if (!entry.is_object() || !entry.contains("t") || !entry.contains("v")) {
    *why = "not a {\"t\", \"v\"} entry";
    return false;
  }
  const std::string t = entry["t"].is_string() ? entry["t"].get<std::string>() : "";
  const nlohmann::json& v = entry["v"];
  auto clamped = [&](const std::string& shown) {
    Log::Warning("preferences: \"" + key + "\" holds " + v.dump() + ", out of range; using " + shown);
  };
  if (t == "int" && v.is_number_integer()) {
    constexpr auto hi = std::numeric_limits<int32_t>::max();
    int32_t n;
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      n = u > static_cast<std::uint64_t>(hi) ? hi : static_cast<int32_t>(u);
    } else {
      n = Saturated(v.get<std::int64_t>());
    }
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() != static_cast<std::uint64_t>(n) : v.get<std::int64_t>() != n)
      clamped(std::to_string(n));
    values[key] = n;
    return true;
  }
  if (t == "float" && v.is_number()) {
    const double d = v.get<double>();
    constexpr double most = std::numeric_limits<float>::max();
    const float f = static_cast<float>(std::clamp(d, -most, most));
    if (d > most || d < -most) clamped(std::to_string(f));
    values[key] = f;
    return true;
  }
  if (t == "string" && v.is_string()) {
    values[key] = v.get<std::string>();
    return true;
  }
  *why = "a value of type \"" + t + "\" cannot be " + v.dump();
  return false;
}

// Reads the entries of the file at `path` into `values` (none when it is absent). A file that is not
// a JSON object is moved aside, with an error, and counts as empty. False, with `error`, when the
// file is there but cannot be read: then nothing may be written over it.
bool ReadValues(const std::string& path, std::map<std::string, Value>* values, std::string* error) {
  values->clear();
  std::string text;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
  // Far larger than any the game writes: as good as damaged, and not worth reading.
  const bool huge = std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > kMaxFileBytes;
  if (!huge && !ReadFileCapped(path, &text, kMaxFileBytes, error)) return false;
  JsonLimits limits;
  limits.maxBytes = kMaxFileBytes;
  limits.clampHugeNumbers = true;
  Json j;
  std::string why;
  if (huge) why = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
  if (huge || !ParseJson(text, &j, &why, path, limits) || !j.is_object()) {
    std::string aside = path + ".corrupt-" + UtcStamp();
    std::filesystem::rename(path, aside, ec);
    Log::Error("preferences file " + path + " is damaged" + (why.empty() ? "" : " (" + why + ")") +
               "; moved aside to " + aside + ", starting with defaults");
    return true;
  }
  // One bad entry costs that entry only: the others are the player's settings all the same.
  for (auto& [key, entry] : j.items()) {
    std::string dropped;
    if (ReadEntry(key, entry, *values, &dropped)) continue;
    Log::Warning("preferences file " + path + ": dropped \"" + key + "\": " + dropped);
  }
  return true;
}

Store& Loaded() {
  Store& s = S();
  if (s.loaded) return s;
  s.loaded = true;
  std::string error;
  if (!ReadValues(FilePath(), &s.values, &error)) Log::Error("preferences: " + error + "; starting with defaults");
  return s;
}

template <class T>
T Get(const std::string& key, T def) {
  auto& v = Loaded().values;
  auto it = v.find(key);
  if (it == v.end()) return def;
  // There is no conversion between types: a key stored as int and read as float gives the default.
  if (auto* p = std::get_if<T>(&it->second)) return *p;
  return def;
}

void Set(const std::string& key, Value value) {
  Store& s = Loaded();
  s.values[key] = value;
  s.changes[key] = Change{Change::Kind::Set, std::move(value), 0};
  s.dirty = true;
}

void Apply(std::map<std::string, Value>& values, const std::string& key, const Change& c) {
  switch (c.kind) {
    case Change::Kind::Set:
      values[key] = c.value;
      break;
    case Change::Kind::Erase:
      values.erase(key);
      break;
    case Change::Kind::Add: {
      auto it = values.find(key);
      const int32_t* base = it == values.end() ? nullptr : std::get_if<int32_t>(&it->second);
      values[key] = Saturated((base ? *base : 0) + c.delta);
      break;
    }
  }
}

// Held for a read-change-write of the file, against other games on the same folder: a lock on the
// folder itself, so it needs no file of its own and works on a read-only folder too.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

std::string Dump(const std::map<std::string, Value>& values) {
  nlohmann::json j = nlohmann::json::object();
  for (auto& [key, v] : values) {
    if (auto* i = std::get_if<int32_t>(&v)) j[key] = {{"t", "int"}, {"v", *i}};
    else if (auto* f = std::get_if<float>(&v)) j[key] = {{"t", "float"}, {"v", *f}};
    else j[key] = {{"t", "string"}, {"v", std::get<std::string>(v)}};
  }
  return j.dump(1);
}

}  // namespace

int32_t Prefs::GetInt(const std::string& key, int32_t d) { return Get<int32_t>(key, d); }
float Prefs::GetFloat(const std::string& key, float d) { return Get<float>(key, d); }
std::string Prefs::GetString(const std::string& key, const std::string& d) { return Get<std::string>(key, d); }
void Prefs::SetInt(const std::string& key, int32_t v) { Set(key, v); }
void Prefs::SetFloat(const std::string& key, float v) { Set(key, v); }
void Prefs::SetString(const std::string& key, const std::string& v) { Set(key, v); }
bool Prefs::HasKey(const std::string& key) { return Loaded().values.count(key) != 0; }

int32_t Prefs::AddInt(const std::string& key, int32_t delta) {
  Store& s = Loaded();
  Change add{Change::Kind::Add, {}, delta};
  Apply(s.values, key, add);
  auto it = s.changes.find(key);
  if (it == s.changes.end() || it->second.kind == Change::Kind::Add) {
    add.delta += it == s.changes.end() ? 0 : it->second.delta;
    s.changes[key] = add;
  } else {
    // After a set or an erase this game's value is known outright.
    s.changes[key] = Change{Change::Kind::Set, s.values[key], 0};
  }
  s.dirty = true;
  return std::get<int32_t>(s.values[key]);
}

void Prefs::DeleteKey(const std::string& key) {
  Store& s = Loaded();
  s.values.erase(key);
  s.dirty = true;
  s.changes[key] = Change{Change::Kind::Erase, {}, 0};
}

void Prefs::DeleteAll() {
  Store& s = Loaded();
  s.values.clear();
  s.changes.clear();
  s.clearAll = true;
  s.dirty = true;
}

bool Prefs::Save() {
  Store& s = Loaded();
  const std::string path = FilePath();
  std::string err;
  std::map<std::string, Value> merged;
  {
    EnsureDirectory(Application::persistentDataPath());
    FolderLock lock(Application::persistentDataPath());
    // What the other games sharing the folder saved since: kept, with this game's changes on top.
    const bool read = s.clearAll || ReadValues(path, &merged, &err);
    if (s.clearAll) merged.clear();
    for (auto& [key, change] : s.changes) Apply(merged, key, change);
    if (read && WriteFileAtomic(path, Dump(merged), &err)) {
      s.values = std::move(merged);
      s.changes.clear();
      s.clearAll = false;
      s.dirty = false;
      if (s.failing) Log::Info("preferences saved again");
      s.failing = false;
      Retry().Reset();
      return true;
    }
  }
  if (!s.failing) Log::Error("preferences not saved: " + err + "; retrying while the game runs");
  s.failing = true;
  Retry().Failed();
  return false;
}

void Prefs::SaveIfDirty() {
  Store& s = S();
  if (!s.loaded || !s.dirty) return;
  if (s.failing && !Retry().Due()) return;
  Save();
}

bool Prefs::saveFailing() { return S().failing && S().dirty; }
bool Prefs::unsaved() { return S().loaded && S().dirty; }

void Prefs::SetRetryDelays(double first, double most) { Retry().SetDelays(first, most); }

void Prefs::Reload() {
  S() = Store{};
  Retry().Reset();
}

}  // namespace engine
