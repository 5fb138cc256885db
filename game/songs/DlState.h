#pragma once
// Where one song file stands in its download or load. Shared by MusicCtrl and the song list.
#include <cstdint>

enum class DlState : std::int32_t { Progress = 0, Success = 1, Error = 2 };
