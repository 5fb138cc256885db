/*
 * Builds the key lists of song and purchase events from the current context and passes them to the
 * analytics sink. Three builders supply the song lists: Base5, Start and Result, and a few events
 * append keys of their own. The song methods end in the two-argument LogEvent, which finds the
 * sink at the moment of sending. The purchase class has its own context and its own path to the
 * same sink.
 */
#include "game/services/analytics/EngagmentAnalytics.h"

#include "engine/core/Log.h"
#include "game/services/core/Bootstrap.h"

namespace {
// Adds the entry even when the value is empty, so an event's key list does not depend on what was
// filled; handling the empty value is left to the sink.
void Add(AnalyticsParams& m, const char* key, const std::optional<std::string>& v) {
  m.emplace_back(key, TextValue(v));
}
void Add(AnalyticsParams& m, const char* key, int32_t v) { m.emplace_back(key, AnalyticsValue(v)); }
}  // namespace

AnalyticsParams EngagmentAnalytics::Base5() const {
  const EngagementContext& c = m_context;
  AnalyticsParams m;
  Add(m, "song_id", c.SongId);
  Add(m, "song_name", c.SongName);
  Add(m, "type_song", c.SongType);
  Add(m, "level", c.Level);
  Add(m, "unlock", c.Unlock);
  return m;
}

// The Base5 keys plus item_source between level and unlock. Appending to Base5 would put
// item_source last and change the key order.
AnalyticsParams EngagmentAnalytics::Start() const {
  const EngagementContext& c = m_context;
  AnalyticsParams m;
  Add(m, "song_id", c.SongId);
  Add(m, "song_name", c.SongName);
  Add(m, "type_song", c.SongType);
  Add(m, "level", c.Level);
  Add(m, "item_source", c.ItemSource);
  Add(m, "unlock", c.Unlock);
  return m;
}

// Seven keys follow the five of Base5, twelve in all. The numbers go out as 0 when nobody has set
// them.
AnalyticsParams EngagmentAnalytics::Result() const {
  const EngagementContext& c = m_context;
  AnalyticsParams m = Base5();
  Add(m, "progress", c.Progress);
  Add(m, "score", c.Score);
  Add(m, "playtime", c.PlayTime);
  Add(m, "note_midi", c.NoteMidi);
  Add(m, "playtime_midi", c.PlayTimeMidi);
  Add(m, "currency", c.Currency);
  Add(m, "type_currency", c.CurrencyType);
  return m;
}

void EngagmentAnalytics::LogEvent(const std::string& eventName, const AnalyticsParams& param) {
  // Looked up for each event, and nothing is queued: an event logged before the sink exists is
  // lost, with an error line.
  IAnalytics* analytics = Bootstrap::GetService<IAnalytics>();
  if (!analytics) {
    engine::Log::Error("Analytics Service is not available");
    return;
  }
  analytics->LogEvent(eventName, param);
}

void EngagmentAnalytics::LogEventSongStart() { LogEvent(EVENT_SONG_START, Start()); }
void EngagmentAnalytics::LogEventSongEnd() { LogEvent(EVENT_SONG_END, Base5()); }
void EngagmentAnalytics::LogEventSongResult() { LogEvent(EVENT_SONG_RESULT, Result()); }
void EngagmentAnalytics::LogEventSongFailed() {
  // The list is a fresh copy, so the three extra keys, fifteen in total, appear in this event
  // only.
  AnalyticsParams m = Result();
  Add(m, "challenge", m_context.Challenge);
  Add(m, "obstacle", m_context.Obstacle);
  Add(m, "AbleToContinue", m_context.AbleToContinue);
  LogEvent(EVENT_SONG_FAILED, m);
}
void EngagmentAnalytics::LogEventSongRevive() { LogEvent(EVENT_SONG_REVIVE, Base5()); }
void EngagmentAnalytics::LogEventSongSuggestShow() { LogEvent(EVENT_SONG_SUGGEST_SHOW, Start()); }
void EngagmentAnalytics::LogEventSongSuggestClick() { LogEvent(EVENT_SONG_SUGGEST_CLICK, Start()); }
void EngagmentAnalytics::LogEventSongPreview() { LogEvent(EVENT_SONG_PREVIEW, Start()); }
void EngagmentAnalytics::LogEventSongPreviewClick() { LogEvent(EVENT_SONG_PREVIEW_CLICK, Start()); }
void EngagmentAnalytics::LogEventSongImpression() { LogEvent(EVENT_SONG_IMPRESSION, Base5()); }
void EngagmentAnalytics::LogEventSongClick() { LogEvent(EVENT_SONG_CLICK, Start()); }
void EngagmentAnalytics::LogEventSongAp() {
  AnalyticsParams m = Start();
  Add(m, "response_time", m_context.ResponseTime);
  LogEvent(EVENT_SONG_AP, m);
}
void EngagmentAnalytics::LogEventContinueImpression() { LogEvent(EVENT_SONG_IMPRESSION_CONTINUE, Start()); }
void EngagmentAnalytics::LogEventUnlockSong() {
  AnalyticsParams m = Base5();
  // Here item_source comes after unlock, unlike in Start.
  Add(m, "item_source", m_context.ItemSource);
  Add(m, "num_accumulate", m_context.NumAccumulate);
  LogEvent(EVENT_SONG_UNLOCK, m);
}

void IAPAnalytics::LogEvent(const std::string& eventName) {
  IAnalytics* analytics = Bootstrap::GetService<IAnalytics>();
  if (!analytics) {
    engine::Log::Error("Analytics Service is not available");
    return;
  }
  // All four keys are added for each purchase event, filled or not.
  AnalyticsParams m;
  Add(m, "item_source", m_context.ItemSource);
  Add(m, "screen", m_context.Screen);
  Add(m, "order", m_context.Order);
  Add(m, "package", m_context.Package);
  analytics->LogEvent(eventName, m);
}
