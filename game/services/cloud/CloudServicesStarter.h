#pragma once
// Base of the cloud services that must wait for the cloud SDK's dependency check: their start-up
// waits, one frame at a time, until the check has answered, and switches them on only when the
// dependencies are available.
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "game/services/core/IStartup.h"

class CloudServicesStarter : public engine::Behaviour, public IStartup {
 public:
  virtual bool Enable() const = 0;
  virtual void SetEnable(bool value) = 0;
  void Startup() override;
  unsigned UpdatePhases() const override { return 0; }

 private:
  engine::Routine LazyStartup();
};
