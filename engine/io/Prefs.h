#pragma once
// The preference store: a persistent map from text keys to 32-bit ints, 32-bit floats or texts.
// Kept in "prefs.json" in the persistent data folder; changes are written at the end of the
// frame in which they were made (and by Save), atomically, so a crash keeps the last good copy.
// A file that is not a JSON object is moved aside and the store starts empty, with an error in
// the log; a bad entry in a good file is dropped alone, and a number outside its type (1e999
// included) is clamped to it, each with a warning.
//
// Several games may share one data folder. A save therefore holds a lock (on the folder), reads
// the file again, applies only this game's own changes since its last save (a counter's increment
// as an increment) and writes the result, which also brings the others' changes into this game.
// A save that fails (a full disk, a read-only folder) is logged once and retried with a growing
// delay while the game runs; saveFailing() tells whether changes are still unsaved because of it.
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
  // Adds `delta` to an int (absent: 0), saturating at the ends of its range; the new value. Games
  // sharing the folder each add their own: ten launches count ten.
  static int32_t AddInt(const std::string& key, int32_t delta);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes pending changes now. False when the file cannot be written (logged once per spell of
  // failures).
  static bool Save();
  // Frame loop: saves when something changed, after a failure no sooner than its retry delay.
  static void SaveIfDirty();
  // Whether the last save failed and changes wait to be written.
  static bool saveFailing();
  // Whether changes wait to be written (failed or not yet tried).
  static bool unsaved();
  // Delay before the first retry after a failure, doubling up to `most` (seconds).
  static void SetRetryDelays(double first, double most);
  // Forgets the in-memory copy; the next access reads the file of the current data folder.
  static void Reload();
};

}  // namespace engine
