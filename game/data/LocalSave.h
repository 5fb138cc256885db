/*
 * Besides string keys, ints can be stored under a key of another type, which ToText first turns
 * into a string.
 */
#pragma once
// Static pass-throughs to the preference store.
#include <string>
#include <type_traits>

class LocalSave {
 public:
  static void DeleteAll();
  static float GetFloat(const std::string& key, float defaultValue);
  static int GetInt(const std::string& key, int defaultValue);
  static std::string GetString(const std::string& key, const std::string& defaultValue);
  // Any number or enum can serve as the key: 7 is stored under "7". Keys of different types with
  // the same text share one entry.
  template <class T>
  static int GetInt(const T& obj, int defaultValue) {
    // ToText returns a std::string, for which the non-template overload is preferred, so this does
    // not call itself.
    return GetInt(ToText(obj), defaultValue);
  }
  template <class T>
  static void SetInt(const T& obj, int value) {
    SetInt(ToText(obj), value);
  }
  // Reads the int with the default as 1 or 0; true exactly when it equals 1.
  static bool GetBool(const std::string& key, bool defaultValue);
  static bool HasKey(const std::string& key);
  static void SetFloat(const std::string& key, float value);
  static void SetInt(const std::string& key, int value);
  static void SetString(const std::string& key, const std::string& value);
  static void SetBool(const std::string& key, bool value);

 private:
  static std::string ToText(const std::string& s) { return s; }
  static std::string ToText(const char* s) { return s; }
  template <class T>
  static std::string ToText(const T& v) {
    // An enum's key is its number, so renumbering its values detaches what was saved before. The
    // cast is needed because std::to_string does not accept scoped enums.
    if constexpr (std::is_enum_v<T>) return std::to_string(static_cast<long long>(v));
    else return std::to_string(v);
  }
};
