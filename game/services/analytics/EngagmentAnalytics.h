/*
 * Declares two separate pairs of context and event logger, one for songs and one for purchases. A
 * caller takes the context by reference, fills it, then calls the method for the event, which
 * reads the fields at that moment. Nothing here locks the context, so filling and logging must not
 * run on different threads at once.
 */
#pragma once
// The song and purchase event vocabulary. Each event is built from the current context, in a
// fixed key order, and leaves through the container's analytics sink. The game fills the
// context; nothing is cleared after an event.
#include <cstdint>
#include <optional>
#include <string>

#include "game/services/core/IAnalytics.h"
#include "game/services/core/PlainService.h"

// An unset text can be told apart from an empty one, but a number cannot: a Score nobody filled
// looks like a real score of 0. Level is text here, while AdsContext keeps it as a number.
struct EngagementContext {
  std::optional<std::string> SongId, SongName, SongType, Level, ItemSource, Unlock;
  int32_t Progress = 0, Score = 0, PlayTime = 0, NoteMidi = 0, PlayTimeMidi = 0, Currency = 0;
  std::optional<std::string> CurrencyType, Challenge, Obstacle, AbleToContinue;
  int32_t NumAccumulate = 0, ResponseTime = 0;
};

class IEngagementAnalytics {
 public:
  virtual ~IEngagementAnalytics() = default;
  // Hands out the live object, not a copy, so a change made through the reference shows in the
  // next event.
  virtual EngagementContext& Context() = 0;
  virtual void LogEventSongEnd() = 0;
  virtual void LogEventSongStart() = 0;
  virtual void LogEventSongResult() = 0;
  virtual void LogEventSongFailed() = 0;
  virtual void LogEventSongRevive() = 0;
  virtual void LogEventSongSuggestClick() = 0;
  virtual void LogEventSongSuggestShow() = 0;
  virtual void LogEventSongPreview() = 0;
  virtual void LogEventSongPreviewClick() = 0;
  virtual void LogEventSongImpression() = 0;
  virtual void LogEventSongClick() = 0;
  virtual void LogEventSongAp() = 0;
  virtual void LogEventContinueImpression() = 0;
  virtual void LogEventUnlockSong() = 0;
};

class EngagmentAnalytics : public PlainService, public IEngagementAnalytics {
 public:
  static constexpr const char* EVENT_SONG_START = "song_start";
  static constexpr const char* EVENT_SONG_END = "song_end";
  static constexpr const char* EVENT_SONG_RESULT = "song_result";
  // The text sent is "song_fail", not the constant's wording. Reports depend on the text, so
  // renaming the constant is harmless to them and editing the string is not.
  static constexpr const char* EVENT_SONG_FAILED = "song_fail";
  static constexpr const char* EVENT_SONG_REVIVE = "song_revive";
  static constexpr const char* EVENT_SONG_SUGGEST_SHOW = "song_suggest_show";
  static constexpr const char* EVENT_SONG_SUGGEST_CLICK = "song_suggest_click";
  static constexpr const char* EVENT_SONG_PREVIEW = "song_preview";
  static constexpr const char* EVENT_SONG_PREVIEW_CLICK = "song_preview_click";
  static constexpr const char* EVENT_SONG_IMPRESSION = "song_impression";
  static constexpr const char* EVENT_SONG_CLICK = "song_click";
  static constexpr const char* EVENT_SONG_AP = "song_ap";
  // Sent without the "song_" prefix that the other names here carry.
  static constexpr const char* EVENT_SONG_IMPRESSION_CONTINUE = "continue_impression";
  static constexpr const char* EVENT_SONG_UNLOCK = "song_unlock";

  EngagementContext& Context() override { return m_context; }
  void LogEventSongEnd() override;
  void LogEventSongStart() override;
  void LogEventSongResult() override;
  void LogEventSongFailed() override;
  void LogEventSongRevive() override;
  void LogEventSongSuggestClick() override;
  void LogEventSongSuggestShow() override;
  void LogEventSongPreview() override;
  void LogEventSongPreviewClick() override;
  void LogEventSongImpression() override;
  void LogEventSongClick() override;
  void LogEventSongAp() override;
  void LogEventContinueImpression() override;
  void LogEventUnlockSong() override;
  // Forwards to the container's analytics sink; without one, "Analytics Service is not available".
  virtual void LogEvent(const std::string& eventName, const AnalyticsParams& param);

 private:
  // These builders return a new list each time, so a caller may append to it without touching the
  // context or other events.
  AnalyticsParams Base5() const;
  AnalyticsParams Start() const;
  AnalyticsParams Result() const;
  // Values outlive the song they were set for: an ItemSource filled for one song goes out with the
  // next song's start unless it is overwritten.
  EngagementContext m_context;
};

// The purchase counterpart of EngagementContext, text only, so an unfilled field can be
// recognised.
struct IAPContext {
  std::optional<std::string> ItemSource, Screen, Order, Package;
};

// The four named methods differ only in the event name. LogEvent is public, so another name can be
// sent with the same keys.
class IAPAnalytics {
 public:
  static constexpr const char* EVENT_IAP_CLICK = "iap_click";
  static constexpr const char* EVENT_IAP_IMPRESSION = "iap_impression";
  static constexpr const char* EVENT_IAP_PURCHASED = "iap_purchased";
  static constexpr const char* EVENT_IAP_FAILED = "iap_purchased_fail";

  IAPContext& Context() { return m_context; }
  void IAPClick() { LogEvent(EVENT_IAP_CLICK); }
  void IAPImpression() { LogEvent(EVENT_IAP_IMPRESSION); }
  void IAPPurchased() { LogEvent(EVENT_IAP_PURCHASED); }
  void IAPFailed() { LogEvent(EVENT_IAP_FAILED); }
  void LogEvent(const std::string& eventName);

 private:
  IAPContext m_context;
};
