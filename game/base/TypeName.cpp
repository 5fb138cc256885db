/*
 * Reduces a type's spelling to its own name; the type_info form demangles first and uses the raw
 * name if that fails.
 */
#include "game/base/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string BareTypeName(std::string_view qualified) {
  std::string s(qualified);
  // Drop namespaces and template arguments: the class's own name.
  if (auto lt = s.find('<'); lt != std::string::npos) s.erase(lt);
  // Done after the arguments are cut, as they may hold "::" too: a::Box<b::Item> gives Box.
  if (auto colon = s.rfind("::"); colon != std::string::npos) s.erase(0, colon + 2);
  return s;
}

std::string BareTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return BareTypeName(status == 0 && d ? std::string_view(d.get()) : std::string_view(type.name()));
}
