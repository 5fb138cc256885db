#pragma once
// The remote configuration: fetched and activated once the cloud SDK's dependencies are there,
// then read key by key. The fetch runs on a worker thread; its result is handled on the main
// thread through DoOnMainThread.
#include <functional>
#include <string>

#include "game/services/cloud/CloudServicesStarter.h"

class IIRemoteRemoteConfig {
 public:
  virtual ~IIRemoteRemoteConfig() = default;
  virtual bool Enable() const = 0;
  virtual void SetEnable(bool value) = 0;
  virtual int32_t GetIntValueRemoteConfig(const std::string& name) = 0;
  virtual float GetFloatValueRemoteConfig(const std::string& name) = 0;
  virtual std::string GetStringValueRemoteConfig(const std::string& name) = 0;
  virtual bool GetBoolValueRemoteConfig(const std::string& name) = 0;
  virtual void FetchRemoteDataData(bool isTest) = 0;
};

class RemoteConfigService : public CloudServicesStarter, public IIRemoteRemoteConfig {
 public:
  float remoteConfigFetchTimeExpire = 0;  // hours
  // Told, on the main thread, whether a fetch task completed (true) or was cancelled/faulted.
  static inline std::function<void(bool)> onRemoteConfigFetchComplete;

  bool Enable() const override { return m_enable; }
  void SetEnable(bool value) override;
  int32_t GetIntValueRemoteConfig(const std::string& name) override;
  float GetFloatValueRemoteConfig(const std::string& name) override;
  std::string GetStringValueRemoteConfig(const std::string& name) override;
  bool GetBoolValueRemoteConfig(const std::string& name) override;
  void FetchRemoteDataData(bool isTest) override;
  void DisplayAllKeys();

 private:
  static void FetchComplete(bool error);
  bool m_enable = false;
};
