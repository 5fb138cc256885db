#pragma once
// A row of the language table: the key, which is also the English text, and its Chinese text.
// Window labels are authored in English and translated through GetValue.
#include <string>
#include <vector>

#include "game/tables/D2TableMgr.h"
#include "game/tables/RefBase.h"

// Language codes as the platform reports the system language.
enum class SystemLanguage : int {
  Chinese = 6,
  English = 10,
  ChineseSimplified = 40,
};

class RefLanguage : public RefBase {
 public:
  static inline RefCache<std::string, RefLanguage> cacheMap;

  std::string Key;
  std::string CN;

  std::string GetFirstKeyName() const override { return "Key"; }
  void LoadByLine(const CellMap& _value, int _line) override;

  static SystemLanguage CurLang() { return curLang_; }
  // Stores the language and broadcasts LangChange (no arguments) so labels refresh.
  static void SetCurLang(SystemLanguage language);

  // The text of `_key` in the current language ("\n" written as backslash-n becomes a line
  // feed); the key itself when the table has no text for it; empty for an empty key.
  static std::string GetValue(const std::string& _key);
  // GetValue used as a format: {0}, {1}, ... take the arguments in order.
  static std::string GetValueParam(const std::string& _key, const std::vector<std::string>& _obj);

 private:
  static inline SystemLanguage curLang_ = SystemLanguage::English;
};

// Replaces {0}, {1}, ... by the arguments; a placeholder without an argument stays as written.
std::string FormatPlaceholders(const std::string& format, const std::vector<std::string>& args);
