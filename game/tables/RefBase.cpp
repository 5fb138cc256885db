/*
 * Turns the text cells of one table row into typed values. LoadByLine stores a pointer to the row
 * in a static member, and the getters called after it look up their column there, convert the text
 * through the ParseRef functions and fall back to zero, false or an empty string. The row is
 * shared by all records and is not copied, so the caller's map must stay alive while fields are
 * read, and rows are handled one at a time. The conversions and TrimSpace keep no state of their
 * own.
 */
#include "game/tables/RefBase.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/Log.h"
#include "game/base/TypeName.h"

const CellMap* RefBase::lineValue = nullptr;

void RefBase::LoadByLine(const CellMap& _value, int _line) {
  lineValue = &_value;
  line = _line;
}

std::string RefBase::ClassName() const { return BareTypeName(typeid(*this)); }

void RefBase::LogBadCell(const std::string& key, const std::string& cell) const {
  engine::Log::Error("表\"" + ClassName() + "\"：第" + std::to_string(line) + "行第" + key + "列数据填写错误: " + cell);
}

// With no current row, every key counts as a missing column. The pointer leads into the row's own
// map, so it must not be kept beyond that row.
const std::string* RefBase::Cell(const std::string& key) const {
  if (lineValue) {
    auto it = lineValue->find(key);
    if (it != lineValue->end()) return &it->second;
  }
  LogBadCell(key, "");
  return nullptr;
}

std::string RefBase::GetOptionalString(const std::string& key) const {
  if (!lineValue) return {};
  auto it = lineValue->find(key);
  return it == lineValue->end() ? std::string() : it->second;
}

int RefBase::GetInt(const std::string& key) const {
  const std::string* cell = Cell(key);
  int value = 0;
  if (cell && !ParseRefInt(*cell, &value)) value = 0;
  return value;
}

float RefBase::GetFloat(const std::string& key) const {
  const std::string* cell = Cell(key);
  float value = 0.0f;
  if (cell && !ParseRefFloat(*cell, &value)) value = 0.0f;
  return value;
}

// An empty cell is a plain false with no message. Other text that is not a boolean, such as "1",
// is logged and also reads as false.
bool RefBase::GetBool(const std::string& key) const {
  const std::string* cell = Cell(key);
  if (!cell || cell->empty()) return false;
  bool value = false;
  if (!ParseRefBool(*cell, &value)) {
    LogBadCell(key, *cell);
    return false;
  }
  return value;
}

std::string RefBase::GetString(const std::string& key) const {
  const std::string* cell = Cell(key);
  return cell ? *cell : std::string();
}

// ---- conversions -----------------------------------------------------------------------------

namespace {

template <class T>
bool ParseWhole(const std::string& text, T* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes a leading minus but no plus, so the plus is skipped here. The second sign
  // check keeps "+-5" from passing as -5.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && (*first == '-' || *first == '+')) return false;
  }
  if (first == last) return false;
  T v{};
  auto [end, ec] = std::from_chars(first, last, v);
  // For "12a" the parse stops at the "a", so end differs from last and the text is refused. A
  // number too large for T fails through ec.
  if (ec != std::errc() || end != last) return false;
  *value = v;
  return true;
}

}  // namespace

bool ParseRefInt(const std::string& text, int* value) { return ParseWhole(text, value); }
bool ParseRefInt64(const std::string& text, long long* value) { return ParseWhole(text, value); }

// Decimal only, like the integers: strtof, held to what a table cell may be (no blanks, no hex,
// nothing after the number, in range). Not from_chars: the web build's library has no float
// overload of it.
bool ParseRefFloat(const std::string& text, float* value) {
  const char* first = text.c_str();
  if (*first == '+') {
    ++first;
    if (*first == '-' || *first == '+') return false;
  }
  // strtof alone would accept leading blanks, "inf" and "nan"; asking for a digit or a point first
  // shuts them out. "-.5" passes, because the character after the minus is tested.
  const char lead = *first == '-' ? first[1] : *first;
  if (!std::isdigit(static_cast<unsigned char>(lead)) && lead != '.') return false;
  if (text.find_first_of("xX") != std::string::npos) return false;
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
  // fail a good number.
  errno = 0;
  const float v = std::strtof(first, &end);
  if (errno == ERANGE || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool ParseRefBool(const std::string& text, bool* value) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::string t = lower(text);
  if (t == "true") *value = true;
  else if (t == "false") *value = false;
  else return false;
  return true;
}

std::string TrimSpace(const std::string& text) {
  const char* ws = " \t\r\n\v\f";
  size_t b = text.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  // For "  a b " b is 2 and e is 4, so three characters are kept: "a b". Inner blanks stay.
  size_t e = text.find_last_not_of(ws);
  return text.substr(b, e - b + 1);
}
