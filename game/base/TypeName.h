#pragma once
// The bare class name of a type ("TimeCtrl"), used to name objects and windows after classes.
// TypeNameOf needs only a declaration of the class, so a window can open another by class
// without including it.
#include <string>
#include <string_view>
#include <typeinfo>

// The name without namespaces and template arguments.
std::string BareTypeName(std::string_view qualified);
std::string BareTypeName(const std::type_info& type);

// The compiler's spelling of T, taken from the signature it prints for this function.
template <class T>
constexpr std::string_view QualifiedTypeName() {
  std::string_view f = __PRETTY_FUNCTION__;  // "... [with T = UIMain; ...]" or "... [T = UIMain]"
  size_t from = f.find("T = ") + 4;
  size_t to = f.find_first_of(";]", from);
  return f.substr(from, to - from);
}

template <class T>
const std::string& TypeNameOf() {
  static const std::string name = BareTypeName(QualifiedTypeName<T>());
  return name;
}
