#pragma once
// Which tilt of the vehicle's body passes this obstacle (none: level). Read by the bot; the
// content tests prove it against the obstacle's shapes.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "game/run/RunTypes.h"

class ObsTilt : public engine::Behaviour {
 public:
  TypeDrag pass = TypeDrag::none;
  void Fields(engine::FieldVisitor& v) override;
};
