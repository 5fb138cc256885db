#pragma once
// The shared 3D menu character: a pooled figure with an animator whose states are "Dance",
// "Dance1" to "Dance4" and "Sad". The song list and the result window show it in front of the
// menus; the menu camera draws it.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Animator.h"

class UICharacterProxy {
 public:
  engine::ObjRef<engine::GameObject> go;
  engine::ObjRef<engine::Animator> anim;

  // Stands the object at `pos` (world), takes its animator, hides it.
  UICharacterProxy(engine::GameObject* object, engine::Vec3 pos);

  void SetActive(bool on);
  void SetPos(engine::Vec3 pos);
  // Back to the rest pose, then one of the five dances, each as likely.
  void PlayAnim();
  void SadAnim();
};
