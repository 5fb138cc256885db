/*
 * Drives one figure through its object and animator, checking each reference before use, so a
 * proxy built on a null object accepts every call and does nothing.
 */
#include "game/ui/UICharacterProxy.h"

#include <string>

#include "engine/core/Random.h"

UICharacterProxy::UICharacterProxy(engine::GameObject* object, engine::Vec3 pos) : go(object) {
  if (!go) return;
  go->transform()->SetPosition(pos);
  anim = go->GetComponent<engine::Animator>();
  if (!anim) anim = go->GetComponentInChildren<engine::Animator>(true);
  go->SetActive(false);
}

void UICharacterProxy::SetActive(bool on) {
  if (go) go->SetActive(on);
}

void UICharacterProxy::SetPos(engine::Vec3 pos) {
  if (go) go->transform()->SetPosition(pos);
}

void UICharacterProxy::PlayAnim() {
  if (!anim) return;
  anim->Rebind();
  // The upper bound is exclusive, so r runs from 0 to 4: 0 plays "Dance" and 3 plays "Dance3".
  int r = engine::Random::Range(0, 5);
  anim->Play(r == 0 ? std::string("Dance") : "Dance" + std::to_string(r));
}

void UICharacterProxy::SadAnim() {
  if (!anim) return;
  anim->Rebind();
  anim->Play("Sad");
}
