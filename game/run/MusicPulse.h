#pragma once
// The world moves with the music: the lamps flash on every note (the notes the obstacles stand
// on), the road's edges, the lane marks, the skyline's windows and the sun's glow swell on every
// beat. Both pulses are worked out from the song timeline's time alone (TimeCtrl), so they stop
// when the song stops (pause, revive offer, before the first tap) and are on the beat again at
// once after the time jumps (a revive, a seek).
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/render/Material.h"
#include "game/notes/NoteData.h"

// 1 on a beat, falling to 0 just before the next; 0 until the song has started (t <= 0).
// Beats fall every 60 / bpm seconds from the song's start (120 a minute when bpm is unknown).
float BeatPulse(float t, float bpm);
// 1 on a note, falling to 0 over `decay` seconds; 0 before the first note.
float NotePulse(float t, const NoteList& notes, float decay = 0.35f);

class MusicPulse : public engine::Behaviour {
 public:
  float decay = 0.35f;

  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  void LateUpdate() override;
  void OnDestroy() override;
  void Fields(engine::FieldVisitor& v) override;

  // The pulses of the last frame.
  float beat() const { return beat_; }
  float note() const { return note_; }

 private:
  struct Target {
    std::shared_ptr<engine::Material> material;
    bool onBeat = true;
    float glow = 0.0f;
    engine::Color color, emission;  // as the material was
  };
  void Bind();
  void Restore();
  std::vector<Target> targets_;
  bool bound_ = false;
  float beat_ = 0.0f, note_ = 0.0f;
};
