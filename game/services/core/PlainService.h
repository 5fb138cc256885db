#pragma once
// Base of the kit's plain services: ordinary objects the container makes with their default
// constructor; they get no lifecycle callbacks.
class PlainService {
 public:
  virtual ~PlainService() = default;
};
