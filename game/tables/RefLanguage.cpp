/*
 * Finds display texts by key and fills in their placeholders. GetValue picks the column by the
 * static current language, and GetValueParam passes that text on to FormatPlaceholders. Texts are
 * returned as copies, so after a language change a label has to ask again.
 */
#include "game/tables/RefLanguage.h"

#include "game/base/Send.h"

void RefLanguage::LoadByLine(const CellMap& _value, int _line) {
  RefBase::LoadByLine(_value, _line);
  Key = GetString("Key");
  CN = GetString("CN");
}

void RefLanguage::SetCurLang(SystemLanguage language) {
  curLang_ = language;
  // The language is stored before this broadcast, so a listener that calls GetValue already gets
  // the new one.
  Send::SendMsg(SendType::LangChange, Send::EmptyObjs());
}

std::string RefLanguage::GetValue(const std::string& _key) {
  if (_key.empty()) return {};
  std::string value;
  if (const auto* found = cacheMap.Find(_key)) {
    bool chinese = curLang_ == SystemLanguage::Chinese || curLang_ == SystemLanguage::ChineseSimplified;
    const std::string& text = chinese ? (*found)->CN : (*found)->Key;
    value.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
        value += '\n';
        ++i;
      } else {
        value += text[i];
      }
    }
  }
  return value.empty() ? _key : value;
}

std::string RefLanguage::GetValueParam(const std::string& _key, const std::vector<std::string>& _obj) {
  return FormatPlaceholders(GetValue(_key), _obj);
}

std::string FormatPlaceholders(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size();) {
    if (format[i] == '{') {
      // A group that is not accepted is copied as it stands, character by character. With the
      // single argument "3", "{0} of {5}" becomes "3 of {5}". Inserted arguments are not scanned
      // again, so braces inside them stay.
      size_t close = format.find('}', i + 1);
      if (close != std::string::npos && close > i + 1) {
        std::string digits = format.substr(i + 1, close - i - 1);
        int n = -1;
        if (digits.find_first_not_of("0123456789") == std::string::npos && ParseRefInt(digits, &n) && n >= 0 &&
            static_cast<size_t>(n) < args.size()) {
          out += args[static_cast<size_t>(n)];
          i = close + 1;
          continue;
        }
      }
    }
    out += format[i++];
  }
  return out;
}
