/*
 * Collects the markers' positions at start and runs an endless back-and-forth tween through them,
 * while Update turns the blade separately.
 */
#include "game/run/behaviours/ObsSaw.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

TILTRUN_COMPONENT(ObsSaw);

void ObsSaw::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("_objMove", _objMove);
  v("_objRotate", _objRotate);
  v("_trPath", _trPath);
}

void ObsSaw::Start() {
  _path.clear();
  // World positions are copied once, so markers moved later do not bend the track. Empty entries
  // are skipped, and with fewer than two left the saw stays put.
  for (auto& m : _trPath)
    if (m) _path.push_back(m->position());
  isRotate = true;
  if (_objMove && _path.size() >= 2)
    engine::Tweens::Path(_objMove.get(), _path, 1.5f, engine::PathType::CatmullRom, 10)
        ->SetLoops(-1, engine::LoopType::Yoyo);
}

void ObsSaw::Update() {
  if (isRotate && _objRotate) _objRotate->Rotate({0, 10, 0});
}
