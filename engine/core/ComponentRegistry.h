#pragma once
// Maps component type names to factories, for templates and scene files.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Component.h"

namespace engine {

class ComponentRegistry {
 public:
  using Factory = std::unique_ptr<Component> (*)();
  static bool Register(const char* name, std::type_index type, Factory factory);
  static std::unique_ptr<Component> Create(std::string_view name);
  static const char* NameOf(std::type_index type);
  static bool Has(std::string_view name);
};

}  // namespace engine

// Registers a component type under its own name. Put it in the type's .cpp file.
#define TILTRUN_COMPONENT(Type)                                                 \
  static const bool Type##_registered_ = ::engine::ComponentRegistry::Register( \
      #Type, typeid(Type), []() -> std::unique_ptr<::engine::Component> { return std::make_unique<Type>(); })
