#pragma once
// Put on a text label of a window template: at creation the label shows the localised text of
// `key` (or, with `key` empty, of its own authored text, so templates are written in English),
// and it shows it again on every LangChange broadcast.
//
// The game's language choice lives here too: stored under "LANGUAGE" (the SystemLanguage value)
// and applied at start, changed by the settings window or --lang.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "game/base/Send.h"
#include "game/tables/RefLanguage.h"

class LangProxy : public engine::Behaviour {
 public:
  static constexpr const char* langKeyPref = "LANGUAGE";

  unsigned UpdatePhases() const override { return 0; }
  std::string key;
  std::string langKey;
  engine::ObjRef<engine::Text> txt;
  int fontSize = 0;
  std::vector<std::string> objs;

  void Awake() override;
  void OnDestroy() override;
  void Fields(engine::FieldVisitor& v) override;
  void OnLangChange(const ObjArray& objs);
  // The localised text of `key`, formatted with `objs` when there are any, on `text`; a label
  // with a LangProxy keeps the key and values (Util::SetText is this).
  static void ShowText(engine::Text* text, const std::string& key, const std::vector<std::string>& objs = {});

  // The stored language (English when none or an unknown value is stored).
  static SystemLanguage StoredLanguage();
  // Applies the stored language without a broadcast: for start-up, before any label exists.
  static void ApplyStoredLanguage();
  // Stores the language and broadcasts LangChange, so every open label changes at once.
  static void ChangeLanguage(SystemLanguage language);
  // "en" / "zh" (and a few spellings of them); false for anything else.
  static bool ParseLanguage(const std::string& code, SystemLanguage* out);

 private:
  bool registered_ = false;
};
