#pragma once
// Push messaging: registers the device for a token, subscribes to the topic once the cloud
// SDK's dependencies are there, and logs what arrives.
#include <string>

#include "game/services/cloud/CloudServicesStarter.h"
#include "sdk/Subscription.h"
#include "sdk/cloud/CloudSdk.h"

class ICloudMessaging {
 public:
  virtual ~ICloudMessaging() = default;
  virtual bool Enable() const = 0;
  virtual void SetEnable(bool value) = 0;
  virtual void OnMessageReceived(const std::string& sender, const sdk::PushMessage& e) = 0;
  virtual void OnTokenReceived(const std::string& sender, const std::string& token) = 0;
};

class PushMessagingService : public CloudServicesStarter, public ICloudMessaging {
 public:
  std::string topic = "TestTopic";

  void OnEnable() override;
  void OnDisable() override { subs_.Clear(); }
  void OnDestroy() override { subs_.Clear(); }

  bool Enable() const override { return m_enable; }
  void SetEnable(bool value) override;
  void OnMessageReceived(const std::string& sender, const sdk::PushMessage& e) override;
  void OnTokenReceived(const std::string& sender, const std::string& token) override;

 private:
  bool m_enable = false;
  sdk::Subscriptions subs_;
};
