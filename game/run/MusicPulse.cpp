/*
 * Makes shared materials and the sky glow in time with the song. LateUpdate binds the theme's
 * materials once, derives both pulses from the current song time and writes them as added
 * emission. The original emissions are kept in targets_ and put back on destruction.
 */
#include "game/run/MusicPulse.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/render/RenderSettings.h"
#include "game/base/LocalAssetMgr.h"
#include "game/run/Scenery.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"

TILTRUN_COMPONENT(MusicPulse);

float BeatPulse(float t, float bpm) {
  if (t <= 0.0f) return 0.0f;
  // At 120 bpm, 0.25 seconds is half a beat, so fall is 0.5 and the pulse 0.125.
  const double beats = static_cast<double>(t) * (bpm > 0.0f ? bpm : 120.0f) / 60.0;
  const auto fall = static_cast<float>(1.0 - (beats - std::floor(beats)));
  return fall * fall * fall;
}

float NotePulse(float t, const NoteList& notes, float decay) {
  // Needs notes ascending by time. A note exactly at t counts as reached and gives 1.
  auto after = std::upper_bound(notes.begin(), notes.end(), t,
                                [](float time, const NoteData& n) { return time < n.timeAppear; });
  if (after == notes.begin() || decay <= 0.0f) return 0.0f;
  const float since = t - std::prev(after)->timeAppear;
  const float left = std::max(0.0f, 1.0f - since / decay);
  return left * left;
}

void MusicPulse::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("decay", decay);
}

void MusicPulse::Bind() {
  auto* scenery = gameObject()->GetComponent<Scenery>();
  // bound_ stays false here, so LateUpdate tries again next frame until the theme is there.
  if (!scenery || !scenery->theme()) return;
  bound_ = true;
  for (const PulseTarget& p : scenery->theme()->pulse) {
    auto m = LocalAssetMgr::Instance().Load_Material(p.material);
    if (!m) continue;
    // Materials are shared: a material pulsed twice keeps its first unpulsed values.
    bool seen = false;
    for (const Target& t : targets_) seen = seen || t.material == m;
    if (!seen) targets_.push_back({m, p.onBeat, p.glow, m->color, m->emission});
  }
}

void MusicPulse::LateUpdate() {
  if (!bound_) Bind();
  TimeCtrl* time = TimeCtrl::Instance();
  const float t = time->curTimeMusic;
  beat_ = BeatPulse(t, MusicCtrl::HasInstance() ? MusicCtrl::Instance()->bpm : 0.0f);
  note_ = time->noteDatas ? NotePulse(t, *time->noteDatas, decay) : 0.0f;
  for (Target& target : targets_) {
    const float p = (target.onBeat ? beat_ : note_) * target.glow;
    // Computed from the saved emission, not the current one, so the glow does not build up from
    // frame to frame.
    target.material->emission = target.emission + engine::Color(engine::Vec3(target.color) * p, 0.0f);
  }
  engine::RenderSettings::sky.pulse = beat_;
}

// The emissions must be written back before the clear, which drops the only saved copies.
void MusicPulse::Restore() {
  for (Target& target : targets_) target.material->emission = target.emission;
  targets_.clear();
  bound_ = false;
}

void MusicPulse::OnDestroy() { Restore(); }
