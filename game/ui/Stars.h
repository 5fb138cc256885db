#pragma once
// The grade of a run: a star at each of kStarShares of the song reached. The in-game display
// shows the stars as they come, the result window grades the run.

// Stars of a run that reached `time` seconds into a song of `length` seconds.
int StarsFor(float time, float length);
// The same for the share of the song reached (0..1): a star at each of kStarShares.
inline constexpr float kStarShares[3] = {0.3f, 0.6f, 0.9f};
int StarsForShare(float share);
