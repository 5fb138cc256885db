/*
 * Builds the service list and starts the services in it. Awake claims the single Instance, loads
 * the switches, then injects the permitted rows in Order; Start appends the container's own active
 * components and runs Startup in table order. Both passes feed or search m_Services, where the
 * position decides which service a lookup finds.
 */
#include "game/services/core/Bootstrap.h"

#include <algorithm>
#include <exception>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/services/core/Development.h"
#include "game/services/core/IStartup.h"
#include "game/services/core/Platform.h"

TILTRUN_COMPONENT(Bootstrap);

void Bootstrap::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("dontDestroyObjects", dontDestroyObjects);
}

const ServiceRef* Bootstrap::GetRequiredService(const ServiceRow& row) const {
  // The first match wins, so an injected service is found before a component of the same class
  // that Start appends later.
  for (const ServiceRef& s : m_Services)
    if (row.isA(s)) return &s;
  return nullptr;
}

void Bootstrap::AddService(const ServiceRow& row) { m_Services.push_back({nullptr, row.make(), row.name}); }

void Bootstrap::Awake() {
  if (Instance && Instance.get() != this) {
    // A copy that came with a reloaded scene: the first container stays.
    engine::Object::Destroy(gameObject());
    // Leaving here keeps created_ false, so Start does nothing on the copy even if it is still
    // called.
    return;
  }
  Instance = this;
  created_ = true;
  // Must come before the injections, because InjectService asks these switches about each row.
  LoadServiceConfigrations();
  ResolveRuntimeInjections();
  for (auto& o : dontDestroyObjects)
    if (o) engine::Object::DontDestroyOnLoad(o.get());
  engine::Object::DontDestroyOnLoad(gameObject());
}

void Bootstrap::LoadServiceConfigrations() {
  serviceConfigurations = {};
  auto asset = engine::Resources::LoadText("ServiceConfigurations");
  // Without the asset the list stays absent, and IsEnable then answers true for any name.
  if (!asset) return;
  std::string error;
  if (!ServiceConfigurations::Parse(asset->text, &serviceConfigurations, &error)) {
    // Better every service than none: the file is ignored.
    engine::Log::Error(error + "; every service stays on");
    serviceConfigurations = {};
  }
}

void Bootstrap::ResolveRuntimeInjections() {
  std::vector<const ServiceRow*> rows;
  for (const ServiceRow& r : ServiceTable()) rows.push_back(&r);
  // Sorts pointers and leaves the table alone, since Start walks it in its own order. The stable
  // sort keeps ties in place: rows A, B, C with Order 2, 0, 2 are injected as B, A, C.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ServiceRow* a, const ServiceRow* b) { return a->inject.Order < b->inject.Order; });
  for (const ServiceRow* r : rows) InjectService(*r);
}

void Bootstrap::InjectService(const ServiceRow& row) {
  const InjectServiceAttribute& a = row.inject;
  // A row needs both the file's switch and its own Enable. A null Package becomes an empty name,
  // which IsEnable treats as on.
  if (!serviceConfigurations.IsEnable(a.Package ? a.Package : "") || !a.Enable) return;
  // With target 8 a row is skipped when the running platform is 11; -1 passes on any platform.
  if (a.TargetPlatform != -1 && a.TargetPlatform != RunningPlatformId()) return;
  if (!row.component) {
    AddService(row);
    return;
  }
  std::string objectName = a.SceneObjectName && *a.SceneObjectName ? a.SceneObjectName : row.name;
  engine::GameObject* go = engine::GameObject::Create(objectName);
  engine::Component* c = row.attach(go);
  // The service's object is separate from the container's, so it needs its own mark to survive
  // scene loads.
  engine::Object::DontDestroyOnLoad(go);
  m_Services.push_back({c, nullptr, row.name});
  Development::Log(std::string("Inject ") + row.name, LogType::Log);
}

void Bootstrap::Start() {
  if (!created_) return;
  // The components on the container's own object and below join the list after the created ones.
  std::vector<engine::Behaviour*> own;
  gameObject()->GetComponentsInChildren(own);
  for (engine::Behaviour* b : own) {
    // Components that are inactive or disabled at this moment are left out of the list, and this
    // pass does not return to them.
    if (!b->isActiveAndEnabled()) continue;
    m_Services.push_back({b, nullptr, b->TypeName() ? b->TypeName() : "Behaviour"});
  }
  for (const ServiceRow& row : ServiceTable()) {
    if (!row.startup) continue;
    // The lookup goes by class, so a row that was switched off or meant for another platform
    // normally finds nothing and is skipped.
    const ServiceRef* s = GetRequiredService(row);
    if (!s) continue;
    auto* startup = s->As<IStartup>();
    if (!startup) continue;
    try {
      startup->Startup();
      // Recorded after Startup returns, so a service that threw is not listed as started.
      startedServices.push_back(row.name);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Bootstrap: ") + row.name + ".Startup failed: " + e.what());
      return;  // the services after it are not started
    } catch (...) {
      engine::Log::Error(std::string("Bootstrap: ") + row.name + ".Startup failed");
      return;
    }
  }
}

std::vector<std::string> Bootstrap::ServiceNames() const {
  std::vector<std::string> names;
  for (const ServiceRef& s : m_Services) names.push_back(s.name);
  return names;
}
