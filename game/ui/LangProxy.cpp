/*
 * Keeps a label's text in the current language and the player's choice in Prefs. Awake settles
 * which text to look up, writes the label and registers for LangChange; a later ChangeLanguage
 * stores the value, and its broadcast leads back to OnLangChange.
 */
#include "game/ui/LangProxy.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/io/Prefs.h"
#include "game/ui/Util.h"

TILTRUN_COMPONENT(LangProxy);

void LangProxy::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("key", key);
}

void LangProxy::Awake() {
  txt = gameObject()->GetComponent<engine::Text>();
  if (txt) fontSize = txt->fontSize;
  // Taken before SetText overwrites the label; afterwards the authored text would be lost and a
  // translation would serve as the key.
  langKey = !key.empty() ? key : (txt ? txt->text : std::string());
  Util::SetText(txt.get(), langKey, objs);
  Send::RegisterMsg(SendType::LangChange, {this, &LangProxy::OnLangChange});
  registered_ = true;
}

// A label that goes away takes its handler with it, so a later language change never reaches a
// destroyed label.
void LangProxy::OnDestroy() {
  if (registered_) Send::UnregisterMsg(SendType::LangChange, {this, &LangProxy::OnLangChange});
  registered_ = false;
}

// `key` is read anew each time, so one assigned after Awake counts from the next broadcast.
void LangProxy::OnLangChange(const ObjArray&) { Util::SetText(txt.get(), !key.empty() ? key : langKey); }

SystemLanguage LangProxy::StoredLanguage() {
  int v = engine::Prefs::GetInt(langKeyPref, static_cast<int>(SystemLanguage::English));
  // A stored Chinese is returned as ChineseSimplified, and any value without a case here becomes
  // English.
  switch (static_cast<SystemLanguage>(v)) {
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

// Spellings must match exactly, case included: "en" is accepted, "EN" is not. On false, `*out` is
// left untouched.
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
