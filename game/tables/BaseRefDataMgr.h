#pragma once
// Loads one reference table into one record cache. Generic over the loader class that derives
// from it; `pendings` counts the tables of that loader still being read.
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "game/base/LocalAssetMgr.h"
#include "game/base/Singleton.h"
#include "game/tables/D2TableMgr.h"

template <class T>
class BaseRefDataMgr : public Singleton<T> {
 public:
  static inline int pendings = 0;

  // Reads "refdata/<name>" (name from the record class) into `_table`, then ends once every
  // table of this loader is done. The asset loader answers at once, so it ends in the same frame.
  template <class K, class V>
  engine::Routine Co_LoadGeneric(RefCache<K, V>& _table) {
    ++pendings;
    LoadInto(_table);
    while (pendings > 0) co_await engine::NextFrame();
  }

  // The same load without waiting.
  template <class K, class V>
  void LoadGeneric(RefCache<K, V>& _table) {
    engine::Log::Info("LoadTable:<" + RefTableName<V>() + "> start ...");
    ++pendings;
    LoadInto(_table);
  }

  // A cell text as a value of type V (string, int, long long, float, bool); none, after the log
  // "ParseValue type:..., value:..., failed: ...", when the text does not convert.
  template <class V>
  static std::optional<V> ParseValue(const std::string& _value);

 private:
  template <class K, class V>
  static void LoadInto(RefCache<K, V>& _table) {
    LocalAssetMgr::Instance().Load_RefData(RefTableName<V>(),
                                           [&_table](std::shared_ptr<const engine::TextAsset> asset) {
                                             TableRows rows = D2TableMgr::LoadTable(asset, 2, 3);
                                             if (D2TableMgr::LoadByTable(_table, rows)) --pendings;
                                           });
  }
};

template <class T>
template <class V>
std::optional<V> BaseRefDataMgr<T>::ParseValue(const std::string& _value) {
  if (_value.empty()) return V{};
  const std::string text = TrimSpace(_value);
  const char* typeName = "";
  bool ok = false;
  V value{};
  if constexpr (std::is_same_v<V, std::string>) {
    return text;
  } else if constexpr (std::is_same_v<V, bool>) {
    typeName = "bool";
    ok = ParseRefBool(text, &value);
  } else if constexpr (std::is_same_v<V, int>) {
    typeName = "int";
    ok = text.empty() || ParseRefInt(text, &value);
  } else if constexpr (std::is_same_v<V, long long>) {
    typeName = "long";
    ok = ParseRefInt64(text, &value);
  } else if constexpr (std::is_same_v<V, float>) {
    typeName = "float";
    ok = text.empty() || text == "0" || ParseRefFloat(text, &value);
  } else {
    return std::nullopt;  // no conversion for this type
  }
  if (!ok) {
    engine::Log::Error(std::string("ParseValue type:") + typeName + ", value:" + _value + ", failed: not a " +
                       typeName);
    return std::nullopt;
  }
  return value;
}
