#pragma once
// Base of every reference-table record. A record reads its fields from the current row with
// the typed getters; a missing column or a bad cell is logged and gives the type's default.
#include <memory>
#include <string>
#include <unordered_map>

// One parsed table row: field name -> cell text (trimmed).
using CellMap = std::unordered_map<std::string, std::string>;

class RefBase {
 public:
  virtual ~RefBase() = default;

  // The row being read, set by LoadByLine and cleared by ClearData.
  static const CellMap* lineValue;
  // Row number the record was read from (used in messages).
  int line = 0;

  // The key column's name.
  virtual std::string GetFirstKeyName() const { return "refbase"; }
  // Reads the record's fields from a row. The base only keeps the row and its number.
  virtual void LoadByLine(const CellMap& _value, int _line);
  static void ClearData() { lineValue = nullptr; }

  int GetInt(const std::string& key) const;
  float GetFloat(const std::string& key) const;
  bool GetBool(const std::string& key) const;
  std::string GetString(const std::string& key) const;
  // The cell of an optional column, or empty when the table has no such column (nothing logged).
  std::string GetOptionalString(const std::string& key) const;

  // The record class's name, as messages show it ("RefSong").
  std::string ClassName() const;

 private:
  // The cell of `key` on the current row; null (after the error log) when the column is missing.
  const std::string* Cell(const std::string& key) const;
  void LogBadCell(const std::string& key, const std::string& cell) const;
};

// Pure conversions used by the getters and the loader.
// A decimal integer with an optional sign, the whole text; false otherwise (value untouched).
bool ParseRefInt(const std::string& text, int* value);
bool ParseRefInt64(const std::string& text, long long* value);
bool ParseRefFloat(const std::string& text, float* value);
// "true" / "false" in any letter case.
bool ParseRefBool(const std::string& text, bool* value);
std::string TrimSpace(const std::string& text);
