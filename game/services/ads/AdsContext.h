#pragma once
// The advert context: what every advert event reports about where it happened. One per process
// (a plain service); anyone may fill it. Strings start as none.
#include <cstdint>
#include <optional>
#include <string>

#include "game/services/core/PlainService.h"

class AdsContext : public PlainService {
 public:
  static constexpr const char* SONG_ID = "song_id";
  static constexpr const char* SONG_NAME = "song_name";
  static constexpr const char* SCREEN = "screen";
  static constexpr const char* LEVEL = "level";
  static constexpr const char* TYPE = "type";
  static constexpr const char* ADS_TYPE_CONTINUE = "continue";
  static constexpr const char* ADS_TYPE_DIAMOND = "getdiamond";
  static constexpr const char* ADS_TYPE_X2DIAMOND = "x2diamond";
  static constexpr const char* ADS_TYPE_UNLOCKSONG = "unlocksong";

  std::optional<std::string> SongId;
  std::optional<std::string> SongName;
  std::optional<std::string> Screen;
  int32_t Level = 0;
  std::optional<std::string> Type;
};

// A placement as the advert network describes it.
struct AdPlacement {
  std::string PlacementName;
  std::string RewardName;
  int32_t RewardAmount = 0;
};
