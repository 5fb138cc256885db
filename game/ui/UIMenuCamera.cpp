/*
 * Keeps one world unit equal to one pixel by making the orthographic size half the screen height:
 * 1920 by 1080 gives size 540, centred at (960, 540).
 */
#include "game/ui/UIMenuCamera.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

TILTRUN_COMPONENT(UIMenuCamera);

void UIMenuCamera::Awake() {
  engine::Camera* cam = gameObject()->GetComponent<engine::Camera>();
  if (!cam) cam = gameObject()->AddComponent<engine::Camera>();
  cam->orthographic = true;
  cam->overUI = true;
  // Clearing only depth keeps the windows already drawn as the backdrop.
  cam->clearFlags = engine::CameraClearFlags::DepthOnly;
  cam->cullingMask = 1 << kCharacterLayer;
  cam->nearClipPlane = 1.0f;
  cam->farClipPlane = 4000.0f;
  LateUpdate();
}

void UIMenuCamera::LateUpdate() {
  float w = static_cast<float>(engine::Screen::width());
  float h = static_cast<float>(engine::Screen::height());
  if (auto* cam = gameObject()->GetComponent<engine::Camera>()) cam->orthographicSize = h * 0.5f;
  // With clip planes at 1 and 4000, this distance puts z = 0 midway in view.
  transform()->SetPosition({w * 0.5f, h * 0.5f, -2000.0f});
  transform()->SetRotation(engine::Quat(1, 0, 0, 0));
}
