/*
 * Keeps two tables for the whole process: registered name to factory, and C++ type back to name.
 * Register fills both, Create builds a component through the first, and NameOf reads the second.
 */
#include "engine/core/ComponentRegistry.h"

#include <string>
#include <unordered_map>

namespace engine {
namespace {

struct Entry {
  const char* name;
  ComponentRegistry::Factory factory;
};

struct Tables {
  std::unordered_map<std::string, Entry> byName;
  std::unordered_map<std::type_index, const char*> byType;
};

Tables& T() {
  static Tables t;
  return t;
}

}  // namespace

bool ComponentRegistry::Register(const char* name, std::type_index type, Factory factory) {
  // Registering a name again replaces its earlier factory.
  T().byName[name] = Entry{name, factory};
  T().byType[type] = name;
  return true;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  auto it = T().byName.find(std::string(name));
  if (it == T().byName.end()) return nullptr;
  return it->second.factory();
}

const char* ComponentRegistry::NameOf(std::type_index type) {
  auto it = T().byType.find(type);
  return it == T().byType.end() ? "Component" : it->second;
}

bool ComponentRegistry::Has(std::string_view name) { return T().byName.count(std::string(name)) != 0; }

}  // namespace engine
