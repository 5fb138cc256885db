#pragma once
// The bare class name of a type ("TimeCtrl"), used to name objects and windows after classes.
#include <string>
#include <typeinfo>

std::string BareTypeName(const std::type_info& type);

template <class T>
const std::string& TypeNameOf() {
  static const std::string name = BareTypeName(typeid(T));
  return name;
}
