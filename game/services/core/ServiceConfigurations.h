#pragma once
// The service switch file "ServiceConfigurations": {"configs": [{"name": KEY, "enable": BOOL}]}.
// A service is on unless the file names its package key (in any letter case) with "enable"
// false; of two entries for one key the first decides.
#include <optional>
#include <string>
#include <vector>

struct ServiceConfiguration {
  std::string name;
  bool enable = true;
};

struct ServiceConfigurations {
  std::optional<std::vector<ServiceConfiguration>> configs;

  bool IsEnable(const std::string& serviceName) const;
  // Reads the file's JSON. False with a reason when it does not parse or "configs" is not a
  // list of entries with a text "name" and a boolean "enable".
  static bool Parse(const std::string& text, ServiceConfigurations* out, std::string* error);
};
