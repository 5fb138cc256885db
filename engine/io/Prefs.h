#pragma once
// The preference store: a persistent map from text keys to 32-bit ints, 32-bit floats or texts.
// Kept in "prefs.json" in the persistent data folder; changes are written at the end of the
// frame in which they were made (and by Save), atomically, so a crash keeps the last good copy.
// A file that is not a JSON object is moved aside and the store starts empty, with an error in
// the log; a bad entry in a good file is dropped alone, and a number outside its type is clamped to
// it, each with a warning.
#include <cstdint>
#include <string>

namespace engine {

class Prefs {
 public:
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int32_t value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes pending changes now. False (and an error logged) when the file cannot be written.
  static bool Save();
  // Frame loop: saves when something changed.
  static void SaveIfDirty();
  // Forgets the in-memory copy; the next access reads the file of the current data folder.
  static void Reload();
};

}  // namespace engine
