/*
 * Forwards each call to Prefs under the same key. Bools have no type of their own there: they are
 * stored as the ints 1 and 0.
 */
#include "game/data/LocalSave.h"

#include "engine/io/Prefs.h"

using engine::Prefs;

void LocalSave::DeleteAll() { Prefs::DeleteAll(); }
float LocalSave::GetFloat(const std::string& key, float d) { return Prefs::GetFloat(key, d); }
int LocalSave::GetInt(const std::string& key, int d) { return Prefs::GetInt(key, d); }
std::string LocalSave::GetString(const std::string& key, const std::string& d) { return Prefs::GetString(key, d); }
// A missing key yields the default by way of 1 or 0. A stored int other than 1, such as 2, reads
// as false.
bool LocalSave::GetBool(const std::string& key, bool d) { return Prefs::GetInt(key, d ? 1 : 0) == 1; }
bool LocalSave::HasKey(const std::string& key) { return Prefs::HasKey(key); }
void LocalSave::SetFloat(const std::string& key, float v) { Prefs::SetFloat(key, v); }
void LocalSave::SetInt(const std::string& key, int v) { Prefs::SetInt(key, v); }
void LocalSave::SetString(const std::string& key, const std::string& v) { Prefs::SetString(key, v); }
void LocalSave::SetBool(const std::string& key, bool v) { Prefs::SetInt(key, v ? 1 : 0); }
