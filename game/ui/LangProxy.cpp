/*
 * Shows the localised text of a key on a label and keeps the language choice in the preferences.
 * Awake settles the key, draws the label through ShowText and registers OnLangChange, which
 * redraws it until OnDestroy takes the handler off. The static language functions need no label:
 * ParseLanguage turns a code into a value, ChangeLanguage stores and applies one, and
 * StoredLanguage reads it back.
 */
#include "game/ui/LangProxy.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/io/Prefs.h"

TILTRUN_COMPONENT(LangProxy);

void LangProxy::ShowText(engine::Text* text, const std::string& key, const std::vector<std::string>& objs) {
  if (!text) return;
  if (auto* proxy = text->gameObject()->GetComponent<LangProxy>()) {
    // Kept so that OnLangChange looks up the key shown last, not the one the label woke with.
    proxy->key = key;
    proxy->objs = objs;
  }
  std::string value = RefLanguage::GetValue(key);
  if (!objs.empty()) value = FormatPlaceholders(value, objs);
  text->text = value;
}

void LangProxy::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("key", key);
}

void LangProxy::Awake() {
  txt = gameObject()->GetComponent<engine::Text>();
  if (txt) fontSize = txt->fontSize;
  // Must be read before ShowText replaces the label's text: with no key set, the authored text is
  // the key.
  langKey = !key.empty() ? key : (txt ? txt->text : std::string());
  ShowText(txt.get(), langKey, objs);
  Send::RegisterMsg(SendType::LangChange, {this, &LangProxy::OnLangChange});
  registered_ = true;
}

// A label that goes away takes its handler with it, so a later language change never reaches a
// destroyed label.
void LangProxy::OnDestroy() {
  // A label whose Awake never ran has registered nothing, so there is nothing to take off.
  if (registered_) Send::UnregisterMsg(SendType::LangChange, {this, &LangProxy::OnLangChange});
  registered_ = false;
}

void LangProxy::OnLangChange(const ObjArray&) { ShowText(txt.get(), !key.empty() ? key : langKey); }

SystemLanguage LangProxy::StoredLanguage() {
  int v = engine::Prefs::GetInt(langKeyPref, static_cast<int>(SystemLanguage::English));
  switch (static_cast<SystemLanguage>(v)) {
    // Either Chinese value reads back as ChineseSimplified.
    case SystemLanguage::Chinese:
    case SystemLanguage::ChineseSimplified:
      return SystemLanguage::ChineseSimplified;
    default:
      return SystemLanguage::English;
  }
}

void LangProxy::ApplyStoredLanguage() {
  SystemLanguage lang = StoredLanguage();
  if (RefLanguage::CurLang() != lang) RefLanguage::SetCurLang(lang);
}

void LangProxy::ChangeLanguage(SystemLanguage language) {
  engine::Prefs::SetInt(langKeyPref, static_cast<int>(language));
  RefLanguage::SetCurLang(language);
}

// Matching is case-sensitive: "EN" gives false and leaves *out untouched.
bool LangProxy::ParseLanguage(const std::string& code, SystemLanguage* out) {
  if (code == "en" || code == "english" || code == "English") {
    *out = SystemLanguage::English;
    return true;
  }
  if (code == "zh" || code == "cn" || code == "zh-CN" || code == "chinese" || code == "Chinese") {
    *out = SystemLanguage::ChineseSimplified;
    return true;
  }
  return false;
}
