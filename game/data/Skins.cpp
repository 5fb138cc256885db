/*
 * Reads the skin list once and works out which skin the car wears from a stored id and the stars
 * in the song database. The list stays fixed for the rest of the program, so the pointers and
 * references handed out by Find and Chosen stay valid. Locks are checked on choosing and again on
 * reading the choice back.
 */
#include "game/data/Skins.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/base/LocalAssetMgr.h"
#include "game/data/DataMgr.h"
#include "game/data/LocalSave.h"

bool ParseSkins(const std::string& text, std::vector<Skin>* out, std::string* error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("skins") || !j["skins"].is_array()) {
    *error = "not a list of skins";
    return false;
  }
  out->clear();
  for (const auto& e : j["skins"]) {
    // The size of `out` is the index of the entry at fault: after two good ones the message says
    // skin 2, and those two stay in `out`.
    if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || !e.contains("model") ||
        !e["model"].is_string() || !e.contains("paint") || !e["paint"].is_string()) {
      *error = "skin " + std::to_string(out->size()) + " needs an id, a model and a paint";
      return false;
    }
    Skin s;
    s.id = e["id"].get<std::string>();
    s.name = e.value("name", s.id);
    s.model = e["model"].get<std::string>();
    s.paint = e["paint"].get<std::string>();
    s.stars = e.value("stars", 0);
    out->push_back(s);
  }
  // Callers take Skins().front(), so an empty list must not pass.
  if (out->empty()) {
    *error = "no skins";
    return false;
  }
  return true;
}

const std::vector<Skin>& Skins() {
  static const std::vector<Skin> skins = [] {
    std::vector<Skin> list;
    std::string error = "no skin list";
    auto text = LocalAssetMgr::Instance().Load_Skins();
    if (!text || !ParseSkins(text->text, &list, &error)) {
      engine::Log::Error("skins: " + error + "; the car stays the plain sedan");
      list = {Skin{"cherry", "Cherry", "sedan", "car_paint", 0}};
    }
    return list;
  }();
  return skins;
}

// Adds up the catalog table only, and reads it afresh on each call.
int SkinCtrl::TotalStars() {
  DataMgr& data = DataMgr::Instance();
  if (!data.songDb) return 0;
  int total = 0;
  SqliteReader reader = data.songDb->getAllData();
  while (reader.Read()) total += reader.GetInt32(2);  // id, score, star, ...
  return total;
}

const Skin* SkinCtrl::Find(const std::string& id) {
  for (const Skin& s : Skins())
    if (s.id == id) return &s;
  return nullptr;
}

const Skin& SkinCtrl::Chosen() {
  const Skin* s = Find(LocalSave::GetString(skinKey, Skins().front().id));
  // Free skins skip the database read. A locked choice stays stored, so it comes back once the
  // stars suffice.
  if (!s || (s->stars > 0 && !IsUnlocked(*s, TotalStars()))) return Skins().front();
  return *s;
}

bool SkinCtrl::Choose(const std::string& id) {
  const Skin* s = Find(id);
  if (!s || !IsUnlocked(*s, TotalStars())) return false;
  LocalSave::SetString(skinKey, id);
  return true;
}
