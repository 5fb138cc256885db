/*
 * Connects the messaging client's two events to the engine log. OnEnable turns on token
 * registration and attaches the handlers, while SetEnable(true), called by the base class after
 * the dependency check, joins the topic. The two paths are independent, so the handlers do not
 * consult m_enable.
 */
#include "game/services/cloud/PushMessagingService.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "game/services/core/Development.h"

TILTRUN_COMPONENT(PushMessagingService);

void PushMessagingService::OnEnable() {
  // Clearing first keeps a repeated OnEnable from attaching the handlers twice.
  subs_.Clear();
  std::shared_ptr<sdk::IMessagingClient> client = sdk::MessagingPtr();
  client->SetTokenRegistrationOnInitEnabled(true);
  // Both lambdas capture this, so subs_ has to be cleared before the object goes; OnDisable and
  // OnDestroy do that.
  subs_.Add(client, client->messageReceived,
            [this](const std::string& sender, const sdk::PushMessage& m) { OnMessageReceived(sender, m); });
  subs_.Add(client, client->tokenReceived,
            [this](const std::string& sender, const std::string& token) { OnTokenReceived(sender, token); });
}

void PushMessagingService::SetEnable(bool value) {
  m_enable = value;
  if (!value) return;
  sdk::Messaging().SubscribeAsync(topic);
  Development::Log("LocalCloud Messaging initialized");
}

void PushMessagingService::OnTokenReceived(const std::string&, const std::string&) {
  engine::Log::Info("LocalCloud Messaging: received a registration token");
}

void PushMessagingService::OnMessageReceived(const std::string& sender, const sdk::PushMessage& e) {
  if (e.notification) {
    engine::Log::Info("title: " + e.notification->title);
    engine::Log::Info("body: " + e.notification->body);
  }
  if (!sender.empty()) engine::Log::Info("from: " + sender);
  if (e.link) engine::Log::Info("link: " + *e.link);
  if (!e.data.empty()) {
    engine::Log::Info("data:");
    for (const auto& [k, v] : e.data) engine::Log::Info("  " + k + ": " + v);
  }
}
