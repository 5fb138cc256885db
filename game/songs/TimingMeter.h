#pragma once
// How far the song timeline stands from the music: what --show-timing draws and what the play
// line reports. Sample it once a frame, after the frame's fixed steps (in LateUpdate, or before
// the next frame starts).
//
// The music's position is the song as heard at the frame's start (the device's played position
// less its latency, recorded by the host in engine::AudioClock); the timeline's is curTimeMusic,
// which stands at the last fixed step, so the difference compares it with the music at that
// step: heard - audio offset - (frame time since the step).
class TimingMeter {
 public:
  void Sample();

  // The song was playing in game at the last sample.
  bool playing() const { return playing_; }
  // The song's heard position (seconds) at the last sample that was in game, offset not taken off.
  double audioTime() const { return audioTime_; }
  double curTimeMusic() const { return curTimeMusic_; }
  // curTimeMusic less where the music was at its step (positive: the timeline is ahead).
  double error() const { return error_; }
  // The largest |error()| over the samples in game.
  double maxSyncError() const { return maxSyncError_; }

 private:
  bool playing_ = false;
  double audioTime_ = 0.0;
  double curTimeMusic_ = 0.0;
  double error_ = 0.0;
  double maxSyncError_ = 0.0;
};
