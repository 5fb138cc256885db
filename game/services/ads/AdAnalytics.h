#pragma once
// Reports one advert event with the advert context's parameters: "song_id", "song_name",
// "screen", "level" and, for rewarded videos, "type". The context is looked up anew for each
// value. Without an analytics service the event is dropped with "Missing an analytics provider".
#include <string>

enum class LogLevelOfMissing { Warning, Error };

void LogAdEvent(const std::string& eventName, bool withType, LogLevelOfMissing missing);
