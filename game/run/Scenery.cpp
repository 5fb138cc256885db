/*
 * Loads the song's theme once in Start, paints it onto the render settings, cameras, light, ground
 * and edge strips, then in LateUpdate keeps a window of road chunks filled with props around the
 * vehicle. Start must set the theme, seed, ground height and glide line before MakeChunk reads
 * them; without a theme, LateUpdate and Show do nothing. Chunks are keyed by index along the road,
 * and their props hang under one holder object, which is what gets hidden or destroyed.
 */
#include "game/run/Scenery.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/base/LocalAssetMgr.h"
#include "game/run/PathFollower.h"
#include "game/songs/MusicCtrl.h"
#include "game/tables/SongLook.h"

using namespace engine;

TILTRUN_COMPONENT(Scenery);

void Scenery::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("path", path);
  v("player", player);
  v("ground", ground);
  v("light", light);
  v("edges", edges);
  v("camSpot", camSpot);
  v("chunkLength", chunkLength);
  v("behind", behind);
  v("ahead", ahead);
  v("beyondEnd", beyondEnd);
}

namespace {

// Measured on the ground plane, so height does not count. Clamping t keeps the nearest point on
// the segment, and a segment of no length counts as the point a.
float DistanceToSegmentXZ(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0 ? std::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(ap - ab * t);
}

// A theme that is not found gives nothing without a log line; only text that fails to parse is
// logged.
std::optional<SceneryTheme> LoadTheme(const std::string& name) {
  auto text = LocalAssetMgr::Instance().Load_Theme(name);
  if (!text) return std::nullopt;
  std::string error;
  auto theme = ParseSceneryTheme(text->text, &error);
  if (!theme) Log::Error("theme " + name + " cannot be read: " + error);
  return theme;
}

// A null material is skipped, so a theme that names no ground leaves the scene's material in place
// when Show runs.
void SetMaterial(GameObject* go, const std::shared_ptr<Material>& m) {
  if (!go || !m) return;
  if (auto* r = go->GetComponent<MeshRenderer>()) r->SetMaterial(m);
}

}  // namespace

void Scenery::Start() {
  const std::string song = MusicCtrl::HasInstance() ? MusicCtrl::Instance()->notesSongName : std::string();
  const std::string wanted = themeOverride.empty() ? ThemeOfSong(song) : themeOverride;
  // Leaves theme_ empty, which also keeps LateUpdate from making chunks.
  if (wanted == "off") return;
  theme_ = LoadTheme(wanted);
  if (!theme_ && wanted != SongThemes().front()) theme_ = LoadTheme(SongThemes().front());
  if (!theme_) {
    Log::Error("the run has no theme to draw its world in: the scene's own look stands");
    return;
  }
  seed_ = SongHash(song.empty() ? wanted : song);
  if (ground) groundY_ = ground->position().y;
  // Without a camSpot the distance stays at -1e9, and the gap MakeChunk leaves for the camera cut
  // then matches no prop.
  if (camSpot && path) camSpotDistance_ = path->GetClosestDistanceAlongPath(camSpot->position());
  if (path) {
    glideFrom_ = path->GetPointAtDistance(path->length(), EndOfPathInstruction::Stop);
    // The offset is added along the world's axes, not turned with the road.
    glideTo_ = glideFrom_ + kFinishGlide;
  }
  Apply(*theme_);
}

void Scenery::Show(bool on) {
  // Fog, ambient light and camera backgrounds keep the theme's values while hidden. Chunks made in
  // that time start inactive, because MakeChunk reads shown_.
  if (on == shown_ || !theme_) return;
  shown_ = on;
  for (auto& [i, c] : chunks_)
    if (c.holder) c.holder->SetActive(on);
  if (edges) edges->gameObject()->SetActive(on);
  RenderSettings::sky.enabled = on;
  if (ground) SetMaterial(ground->gameObject(), on ? themeGround_ : sceneGround_);
}

// The sky belongs to the run: the menu scene draws none.
void Scenery::OnDestroy() { RenderSettings::sky.enabled = false; }

void Scenery::Apply(const SceneryTheme& t) {
  RenderSettings::fogColor = t.fog;
  RenderSettings::fogStartDistance = t.fogStart;
  RenderSettings::fogEndDistance = t.fogEnd;
  RenderSettings::ambientLight = t.ambient;
  RenderSettings::sky = t.sky;
  for (Camera* cam : Camera::AllCameras())
    if (!cam->overUI) cam->backgroundColor = t.fog;
  if (light) {
    light->color = t.lightColor;
    light->intensity = t.lightIntensity;
  }
  LocalAssetMgr& assets = LocalAssetMgr::Instance();
  if (ground && !t.ground.empty()) {
    // The scene's own material is kept before the theme's replaces it, so that Show(false) can put
    // it back.
    if (auto* r = ground->gameObject()->GetComponent<MeshRenderer>()) sceneGround_ = r->material.ptr;
    themeGround_ = assets.Load_Material(t.ground);
    SetMaterial(ground->gameObject(), themeGround_);
  }
  if (edges && !t.edges.empty())
    if (auto m = assets.Load_Material(t.edges))
      for (Transform* piece : edges->children()) SetMaterial(piece->gameObject(), m);
}

Vec3 Scenery::PointAt(float d, Quat* rotation) const {
  const float length = path->length();
  if (d <= length) {
    *rotation = path->GetRotationAtDistance(d, EndOfPathInstruction::Stop);
    return path->GetPointAtDistance(d, EndOfPathInstruction::Stop);
  }
  // Past the road's end the roadside runs straight on.
  *rotation = path->GetRotationAtDistance(length, EndOfPathInstruction::Stop);
  return path->GetPointAtDistance(length, EndOfPathInstruction::Stop) +
         path->GetDirectionAtDistance(length, EndOfPathInstruction::Stop) * (d - length);
}

void Scenery::MakeChunk(int index) {
  Chunk chunk;
  GameObject* holder = GameObject::Create("Chunk" + std::to_string(index));
  holder->transform()->SetParent(transform(), false);
  holder->SetActive(shown_);
  chunk.holder = holder;
  const float from = static_cast<float>(index) * chunkLength, to = from + chunkLength;
  const float first = -path->leadIn, last = path->length() + beyondEnd;
  LocalAssetMgr& assets = LocalAssetMgr::Instance();
  std::vector<std::shared_ptr<const ObjectTemplate>> templates(theme_->props.size());
  std::vector<bool> tried(theme_->props.size(), false);
  // The leading :: picks the free function that places props; the member of the same name, which
  // counts them, would otherwise hide it.
  for (const PropSpot& s : ::PropsBetween(*theme_, from, to, seed_)) {
    // Chunks cover whole multiples of chunkLength and jitter shifts props along the road, so both
    // ends are cut by each prop's own distance.
    if (s.distance < first || s.distance > last) continue;
    // The camera cut looks down the road from above its right side: nothing stands close in
    // front of it.
    if (s.lateral > 0 && s.lateral < 16 && s.distance > camSpotDistance_ - 15 && s.distance < camSpotDistance_ + 40)
      continue;
    const auto r = static_cast<size_t>(s.rule);
    Quat rot;
    Vec3 at = PointAt(s.distance, &rot);
    // Turned by the road's rotation, so lateral is measured across the road whichever way it
    // bends.
    at += rot * Vec3(s.lateral, 0, 0);
    // At the road's end the car glides off to the side (PathFollower::MoveWin): nothing stands
    // in its way.
    if (DistanceToSegmentXZ(at, glideFrom_, glideTo_) < 8.0f) continue;
    // A template is loaded when the first prop of its rule needs it. The tried flag also remembers
    // a failed load, so it is not repeated for each prop in the chunk.
    if (!tried[r]) {
      templates[r] = assets.Load_Prefab(theme_->props[r].templateName);
      tried[r] = true;
    }
    if (!templates[r]) continue;
    GameObject* go = Instantiate(*templates[r], holder->transform());
    if (!go) continue;
    // Props stand at the ground height read in Start, whatever the road's height is here.
    at.y = groundY_;
    go->transform()->SetPosition(at);
    go->transform()->SetRotation(rot * AngleAxis(s.yaw, Vec3(0, 1, 0)));
    go->transform()->SetLocalScale(Vec3(s.scale));
    chunk.distances.push_back(s.distance);
  }
  // Stored even when no prop was placed; otherwise LateUpdate would make the empty chunk again
  // every frame.
  chunks_[index] = std::move(chunk);
}

void Scenery::LateUpdate() {
  if (!theme_ || !path) return;
  const float d = player ? player->distanceTravelled : 0.0f;
  const int lo = static_cast<int>(std::floor(-path->leadIn / chunkLength));
  const int hi = static_cast<int>(std::floor((path->length() + beyondEnd) / chunkLength));
  // With the default lengths and d = 130, first is floor(70 / 50) = 1 and last is floor(370 / 50)
  // = 7, so road 50 to 400 is filled. The floor matters on the lead-in, where distances are
  // negative: at d = 0, -1.2 must give -2, while a bare cast would give -1.
  const int first = std::max(lo, static_cast<int>(std::floor((d - behind) / chunkLength)));
  const int last = std::min(hi, static_cast<int>(std::floor((d + ahead) / chunkLength)));
  // Chunks out of reach go (a replay starts far back, so those ahead go too).
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    if (it->first < first || it->first > last) {
      if (it->second.holder) Object::Destroy(it->second.holder.get());
      it = chunks_.erase(it);
    } else {
      ++it;
    }
  }
  // Every missing chunk is made in the same frame, so the first frame, or a jump along the road,
  // builds the whole window at once.
  for (int i = first; i <= last; ++i)
    if (!chunks_.count(i)) MakeChunk(i);
}

int Scenery::chunksOn() const {
  int n = 0;
  for (const auto& [i, c] : chunks_)
    if (c.holder && c.holder->activeInHierarchy()) ++n;
  return n;
}

int Scenery::propsOn() const { return PropsBetween(-1e30f, 1e30f); }

// Counts by the distance stored for each prop, jitter included, and passes over hidden chunks.
int Scenery::PropsBetween(float from, float to) const {
  int n = 0;
  for (const auto& [i, c] : chunks_) {
    if (!c.holder || !c.holder->activeInHierarchy()) continue;
    for (float dist : c.distances)
      if (dist >= from && dist < to) ++n;
  }
  return n;
}
