#pragma once
// Tab-separated reference tables: text -> rows of named cells -> typed records in a cache.
//
// Text format: lines cut at line feeds (empty pieces dropped before numbering, from 1); blank
// lines are skipped but keep their number; the field line holds the column names; every line
// from the content line on is a row, stored under its first cell. See LoadTableByText.
#include <cctype>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/base/TypeName.h"
#include "game/tables/OrderedMap.h"
#include "game/tables/RefBase.h"

// Rows in file order: first cell (untrimmed) -> cell map.
using TableRows = OrderedMap<std::string, CellMap>;

template <class K, class V>
using RefCache = OrderedMap<K, std::shared_ptr<V>>;

// The table resource name of a record class: "RefSong" -> "song".
template <class V>
std::string RefTableName() {
  std::string name = TypeNameOf<V>();
  name = name.size() > 3 ? name.substr(3) : std::string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

class D2TableMgr {
 public:
  // Rows of a text asset; no rows for a missing asset.
  static TableRows LoadTable(const std::shared_ptr<const engine::TextAsset>& tableText, int fieldLine, int contentLine);
  // `tableName` is used in the messages only.
  static TableRows LoadTableByText(const std::string& tableName, const std::string& tableText, int fieldLine,
                                   int contentLine);

  // Builds one record per row into `_table`, rows numbered from 3. A failing row is logged and
  // skipped. Logs "LoadTable:<name> end !!! cnt:N" and returns true.
  template <class K, class V>
  static bool LoadByTable(RefCache<K, V>& _table, const TableRows& tableInfo);

  // One row -> one record, stored under its key (replacing a record of the same key in place).
  // False with `error` set when the row gives no key.
  template <class K, class V>
  static bool LoadGenericLineBySelf(RefCache<K, V>& _table, const CellMap& _value, int _line, std::string* error);
};

template <class K, class V>
bool D2TableMgr::LoadGenericLineBySelf(RefCache<K, V>& _table, const CellMap& _value, int _line, std::string* error) {
  static_assert(std::is_base_of_v<RefBase, V>, "records derive from RefBase");
  auto record = std::make_shared<V>();
  std::string keyName = record->GetFirstKeyName();
  auto cell = _value.find(keyName);
  K key{};
  if constexpr (std::is_same_v<K, int>) {
    // A key cell that is missing, blank or not a number stores the row under 0; a later such row
    // replaces it there, so the table keeps one row for all of them.
    if (cell == _value.end() || !ParseRefInt(cell->second, &key)) key = 0;
  } else {
    static_assert(std::is_same_v<K, std::string>, "keys are int or string");
    if (cell == _value.end()) {
      *error = "key column " + keyName + " is missing";
      return false;
    }
    key = cell->second;
  }
  record->LoadByLine(_value, _line);
  RefBase::ClearData();
  _table.Set(key, std::move(record));
  return true;
}

template <class K, class V>
bool D2TableMgr::LoadByTable(RefCache<K, V>& _table, const TableRows& tableInfo) {
  const std::string name = RefTableName<V>();
  int row = 3;
  for (const auto& entry : tableInfo) {
    std::string error;
    if (!LoadGenericLineBySelf<K, V>(_table, entry.second, row, &error)) {
      engine::Log::Error(error);
      engine::Log::Error(name + "表第" + std::to_string(row) + "行解析错误 字段填写错误或是枚举不存在或是存在空行");
    }
    ++row;
  }
  engine::Log::Info("LoadTable:<" + name + "> end !!! cnt:" + std::to_string(_table.size()));
  return true;
}
