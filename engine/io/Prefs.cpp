/*
 * Keeps typed settings in one in-memory map backed by a JSON file. The file is read on first use,
 * when a getter or setter goes through Loaded; changes stay in memory and mark the store dirty
 * until Save writes the whole map. Each value is stored with its type as {"t", "v"}, so an int and
 * a float come back as what they were.
 */
#include "engine/io/Prefs.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtil.h"

namespace engine {
namespace {

using Value = std::variant<int32_t, float, std::string>;

struct Store {
  bool loaded = false;
  bool dirty = false;
  std::map<std::string, Value> values;
};

Store& S() {
  static Store s;
  return s;
}

std::string FilePath() { return PathCombine(Application::persistentDataPath(), "prefs.json"); }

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
    constexpr auto lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    int32_t n;
    // The parser keeps non-negative integers as unsigned, and one above the int64 range would turn
    // negative if read as signed. Here 3000000000 becomes 2147483647; in the signed branch
    // -3000000000 becomes -2147483648.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      n = u > static_cast<std::uint64_t>(hi) ? hi : static_cast<int32_t>(u);
    } else {
      n = static_cast<int32_t>(std::clamp<std::int64_t>(v.get<std::int64_t>(), lo, hi));
    }
    // Compares the original with the result in its own signedness, so the warning appears only
    // when clamping changed the number.
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() != static_cast<std::uint64_t>(n) : v.get<std::int64_t>() != n)
      clamped(std::to_string(n));
    values[key] = n;
    return true;
  }
  if (t == "float" && v.is_number()) {
    const double d = v.get<double>();
    constexpr double most = std::numeric_limits<float>::max();
    // Clamped while still a double, because converting a value outside float's range is undefined.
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

Store& Loaded() {
  Store& s = S();
  if (s.loaded) return s;
  // Set before reading, so a missing or damaged file is tried once and the store then stays empty
  // until something is set or Reload is called.
  s.loaded = true;
  s.values.clear();
  std::string path = FilePath(), text;
  if (!FileExists(path) || !ReadFile(path, &text)) return s;
  // With exceptions off, bad text gives a discarded value, which is handled below together with a
  // root that is not an object.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    std::string aside = path + ".corrupt-" + UtcStamp();
    std::error_code ec;
    // The damaged file is renamed so that the next Save writes a new file instead of replacing it.
    std::filesystem::rename(path, aside, ec);
    Log::Error("preferences file " + path + " is damaged; moved aside to " + aside + ", starting with defaults");
    return s;
  }
  // One bad entry costs that entry only: the others are the player's settings all the same.
  for (auto& [key, entry] : j.items()) {
    std::string why;
    if (ReadEntry(key, entry, s.values, &why)) continue;
    Log::Warning("preferences file " + path + ": dropped \"" + key + "\": " + why);
  }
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
  s.values[key] = std::move(value);
  s.dirty = true;
}

}  // namespace

int32_t Prefs::GetInt(const std::string& key, int32_t d) { return Get<int32_t>(key, d); }
float Prefs::GetFloat(const std::string& key, float d) { return Get<float>(key, d); }
std::string Prefs::GetString(const std::string& key, const std::string& d) { return Get<std::string>(key, d); }
void Prefs::SetInt(const std::string& key, int32_t v) { Set(key, v); }
void Prefs::SetFloat(const std::string& key, float v) { Set(key, v); }
void Prefs::SetString(const std::string& key, const std::string& v) { Set(key, v); }
bool Prefs::HasKey(const std::string& key) { return Loaded().values.count(key) != 0; }

void Prefs::DeleteKey(const std::string& key) {
  // Erasing a key that isn't there changes nothing, so it doesn't cause a write.
  if (Loaded().values.erase(key)) S().dirty = true;
}

void Prefs::DeleteAll() {
  Loaded().values.clear();
  S().dirty = true;
}

// Rewrites the file from the map alone, so entries dropped while loading disappear from it here.
// On failure `dirty` stays as it was, and a later SaveIfDirty tries again.
bool Prefs::Save() {
  Store& s = Loaded();
  nlohmann::json j = nlohmann::json::object();
  for (auto& [key, v] : s.values) {
    if (auto* i = std::get_if<int32_t>(&v)) j[key] = {{"t", "int"}, {"v", *i}};
    else if (auto* f = std::get_if<float>(&v)) j[key] = {{"t", "float"}, {"v", *f}};
    else j[key] = {{"t", "string"}, {"v", std::get<std::string>(v)}};
  }
  std::string err;
  if (!WriteFileAtomic(FilePath(), j.dump(1), &err)) {
    Log::Error("preferences not saved: " + err);
    return false;
  }
  s.dirty = false;
  return true;
}

void Prefs::SaveIfDirty() {
  // Looks at the store directly instead of through Loaded, so the file isn't read just to find
  // that nothing changed.
  if (S().loaded && S().dirty) Save();
}

// Discards unsaved changes as well; the file is read again at the next access, not here.
void Prefs::Reload() { S() = Store{}; }

}  // namespace engine
