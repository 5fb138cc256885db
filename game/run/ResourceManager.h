#pragma once
// Holds the names of the obstacle templates in their role order (0-1 basic, 2-7 the first mixed
// set, 8 to N-2 the second, N-1 the fast-section one). Lives across scene loads.
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "game/base/SingletonMonoBehavior.h"

class ResourceManager : public SingletonMonoBehavior<ResourceManager> {
 public:
  std::vector<std::string> _obstacles;
  void Awake() override;
  void Fields(engine::FieldVisitor& v) override;
};
