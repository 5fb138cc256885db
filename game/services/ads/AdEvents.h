#pragma once
// Event names of the advert services, and the guarded invocation of their callback slots.
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "sdk/Event.h"

namespace VideoAdsEventTypes {
constexpr const char* EVENT_VIDEOADS_SHOW_READY = "videoads_show_ready";
constexpr const char* EVENT_VIDEOADS_SHOW_NOTREADY = "videoads_show_notready";
constexpr const char* EVENT_VIDEOADS_SHOW = "videoads_show";
constexpr const char* EVENT_VIDEOADS_SHOW_FAILED = "videoads_show_failed";
constexpr const char* EVENT_VIDEOADS_FINISH = "videoads_finish";
constexpr const char* EVENT_VIDEOADS_CLICK = "videoads_click";
constexpr const char* EVENT_BANNERADS_SHOW = "bannerads_show";
constexpr const char* EVENT_BANNERADS_CLICK = "bannerads_click";
}  // namespace VideoAdsEventTypes

namespace FullAdsTypes {
constexpr const char* EVENT_FULLADS_REQUEST = "fullads_request";
constexpr const char* EVENT_FULLADS_REQUEST_SUCCESS = "fullads_request_success";
constexpr const char* EVENT_FULLADS_REQUEST_FAILED = "fullads_request_failed";
constexpr const char* EVENT_FULLADS_SHOW_READY = "fullads_show_ready";
constexpr const char* EVENT_FULLADS_SHOW_NOTREADY = "fullads_show_notready";
constexpr const char* EVENT_FULLADS_SHOW = "fullads_show";
constexpr const char* EVENT_FULLADS_SHOW_FAILED = "fullads_show_failed";
constexpr const char* EVENT_FULLADS_FINISH = "fullads_finish";
constexpr const char* EVENT_FULLADS_CLICK = "fullads_click";
}  // namespace FullAdsTypes

// A callback slot the game listens on: handlers added to what is there, run in that order.
template <class... Args>
using AdCallback = sdk::Event<Args...>;

// Runs the slot's handlers; a failure raised by one is written as "Ads Analytics error: " and
// its message, and stops the handlers after it for this call only.
template <class... Args>
void SafeInvolke(AdCallback<Args...>& slot, Args... args) {
  try {
    slot.Raise(args...);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Ads Analytics error: ") + e.what());
  } catch (...) {
    engine::Log::Error("Ads Analytics error: unknown failure");
  }
}
inline void SafeInvoke(AdCallback<>& slot) { SafeInvolke(slot); }
