#pragma once
// The services kit's container. One per process, on a scene object of the first scene. When it
// is created it reads the switch file "ServiceConfigurations" and creates, in `Order` (ties in
// table order), every service of the registration table that is switched on and meant for the
// running platform: a component service on a scene object of its own that survives scene loads
// (one "Inject <name>" line each), a plain service as an ordinary object. Before its first frame
// it adds the components on its own object and below, then starts every start-up service in
// table order. Any code then finds a service by type with Bootstrap::GetService<T>(): the first
// service in the list that is a T (class, subclass or implementer), or null.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/base/TypeName.h"
#include "game/services/core/PlainService.h"
#include "game/services/core/ServiceConfigurations.h"

// One registered service in the container's list: a component or a plain object.
struct ServiceRef {
  engine::ObjRef<engine::Component> component;
  std::shared_ptr<PlainService> plain;
  std::string name;  // the class's short name

  template <class T>
  T* As() const {
    if (plain) return dynamic_cast<T*>(plain.get());
    if (engine::Component* c = component.get()) return dynamic_cast<T*>(c);
    return nullptr;
  }
};

struct InjectServiceAttribute {
  int Order = 0;
  int TargetPlatform = -1;  // -1: every platform
  bool Enable = true;
  const char* Package = nullptr;          // switch-file key; none: cannot be switched off
  const char* SceneObjectName = nullptr;  // none or empty: the class's short name
};

// A row of the registration table.
struct ServiceRow {
  const char* name;
  bool component;
  InjectServiceAttribute inject;
  bool startup;               // the start-up mark
  const char* configuration;  // the configuration mark's asset name, or none
  engine::Component* (*attach)(engine::GameObject*);
  std::shared_ptr<PlainService> (*make)();
  bool (*isA)(const ServiceRef&);
};

// The registration table, in its fixed row order.
const std::vector<ServiceRow>& ServiceTable();

class Bootstrap : public engine::Behaviour {
 public:
  static inline engine::ObjRef<Bootstrap> Instance;

  template <class T>
  static T* GetService() {
    return Instance ? Instance->GetRequiredService<T>() : nullptr;
  }
  template <class T>
  T* GetRequiredService() const {
    for (const ServiceRef& s : m_Services)
      if (T* t = s.As<T>()) return t;
    return nullptr;
  }
  // The first service that is of the row's class.
  const ServiceRef* GetRequiredService(const ServiceRow& row) const;
  template <class T>
  T* AddService() {
    auto made = std::make_shared<T>();
    m_Services.push_back({nullptr, made, TypeNameOf<T>()});
    return made.get();
  }
  void AddService(const ServiceRow& row);
  void InjectService(const ServiceRow& row);
  void LoadServiceConfigrations();
  void ResolveRuntimeInjections();

  void Awake() override;
  void Start() override;
  unsigned UpdatePhases() const override { return 0; }
  void Fields(engine::FieldVisitor& v) override;

  std::vector<ServiceRef> m_Services;
  std::vector<engine::ObjRef<engine::GameObject>> dontDestroyObjects;
  ServiceConfigurations serviceConfigurations;

  // Names of the services in list order, for logs and tests.
  std::vector<std::string> ServiceNames() const;
  // The services the start-up pass started, in order.
  std::vector<std::string> startedServices;

 private:
  bool created_ = false;
};
