/*
 * Turns the text of a tab-separated table into rows of named cells. LoadTable unwraps the asset
 * and LoadTableByText does the parsing: the field line supplies the column names, and each later
 * content line is matched to them by position. A bad row is logged and skipped, while content
 * reached before any field line ends the parse with no rows.
 */
#include "game/tables/D2TableMgr.h"

#include <vector>

namespace {

// With keepEmpty, "a\t\tb" gives three pieces, so cells keep their column positions; without it
// the empty middle piece is dropped.
std::vector<std::string> Split(const std::string& text, char sep, bool keepEmpty) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (keepEmpty || !piece.empty()) parts.push_back(std::move(piece));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

std::string Fill(std::string format, const std::string& a, const std::string& b) {
  auto put = [&format](const char* slot, const std::string& v) {
    // Replaces the first occurrence only; the 3 is the length of a slot such as "{0}".
    size_t at = format.find(slot);
    if (at != std::string::npos) format.replace(at, 3, v);
  };
  put("{0}", a);
  put("{1}", b);
  return format;
}

}  // namespace

TableRows D2TableMgr::LoadTable(const std::shared_ptr<const engine::TextAsset>& tableText, int fieldLine,
                                int contentLine) {
  if (!tableText) return {};
  return LoadTableByText(tableText->name, tableText->text, fieldLine, contentLine);
}

TableRows D2TableMgr::LoadTableByText(const std::string& tableName, const std::string& tableText, int fieldLine,
                                      int contentLine) {
  TableRows rows;
  std::vector<std::string> fields;
  bool haveFields = false;
  std::vector<std::string> lines = Split(tableText, '\n', false);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Numbers count the pieces left after Split dropped the empty ones. A line holding just "\r"
    // is not empty, so it is skipped below yet still uses up a number.
    const int number = static_cast<int>(i) + 1;
    const std::string& line = lines[i];
    if (TrimSpace(line).empty()) continue;
    if (number == fieldLine) {
      for (auto& f : Split(line, '\t', true)) fields.push_back(TrimSpace(f));
      haveFields = true;
      continue;
    }
    if (number < contentLine) continue;
    if (!haveFields) {
      engine::Log::Error(
          Fill("ParseTable fieldCnt null(fieldLine: {0}), name: {1}", std::to_string(fieldLine), tableName));
      return rows;
    }
    std::vector<std::string> cells = Split(line, '\t', true);
    // A lone cell is a valid row when the table has a single column, hence the second test.
    if (cells.size() < 2 && cells.size() < fields.size()) {
      engine::Log::Error(Fill("这是一个空行,表:{0} , 行:{1}", tableName, std::to_string(number)));
      continue;
    }
    CellMap cellMap;
    // Each field gets an entry: a short row is padded with empty text, so a getter finds the
    // column, and cells beyond the last field are dropped.
    for (size_t f = 0; f < fields.size(); ++f) cellMap[fields[f]] = f < cells.size() ? TrimSpace(cells[f]) : "";
    // The first row of a key wins. The key is the raw first cell, so "7" and "7 " count as
    // different rows here although their trimmed cells are equal.
    if (!rows.Add(cells[0], std::move(cellMap))) {
      engine::Log::Error("An item with the same key has already been added. table: " + tableName +
                         ", key: " + cells[0] + ", line: " + std::to_string(number));
    }
  }
  return rows;
}
