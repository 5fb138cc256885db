#pragma once
// Small stateless helpers of the windows: child controls by path, components ensured, one axis
// of an anchored position, colour or scale, localised text, event-trigger listeners, a shuffle.
// Main thread only. Arguments are not guarded unless said.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

struct UtilDate {
  int year = 0, month = 0, day = 0;
};

class Util {
 public:
  // The component of type T on the descendant at a slash-separated path ("song/lst/view/content");
  // none, silently, when the path or the component is missing.
  template <class T>
  static T* GetChildControl(const engine::GameObject* go, const std::string& path) {
    if (!go) return nullptr;
    engine::Transform* t = go->transform()->Find(path);
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, engine::Transform>) return t;
    else if constexpr (std::is_same_v<T, engine::GameObject>) return t->gameObject();
    else return t->gameObject()->GetComponent<T>();
  }

  template <class T>
  static T* AddMissingComponent(engine::GameObject* go) {
    if (T* c = go->GetComponent<T>()) return c;
    return go->AddComponent<T>();
  }
  template <class T>
  static T* AddMissingComponent(engine::Component* c) {
    if (!c) return nullptr;
    return AddMissingComponent<T>(c->gameObject());
  }

  // The localised text of `key`, formatted with `objs` when there are any ({0}, {1}...); a label
  // with a LangProxy keeps the key and values for later language changes.
  static void SetText(engine::Text* text, const std::string& key, const std::vector<std::string>& objs = {});
  static void SetText(engine::Text* text, float value);
  // "year-month-day" without leading zeros.
  static void SetText(engine::Text* text, const UtilDate& date);

  // The x of its anchored position, y kept.
  static void SetPosX(engine::RectTransform* rt, float x);
  // Colour alpha of an image or a label; red, green and blue kept.
  static void SetAlpha(engine::Graphic* g, float alpha);
  // Red, green and blue of an image or label (or an outline's effect colour); alpha kept.
  static void SetRGB(engine::Graphic* g, const engine::Color& c);
  static void SetRGB(engine::Outline* o, const engine::Color& c);
  static void SetScale(engine::Transform* t, float s);
  // "RRGGBBAA" (an HTML colour without the "#"); false, and `out` unchanged, when it is not one.
  static bool ParseHtmlColor(const std::string& hex, engine::Color* out);

  // Adds to the entry of that event type (made when there is none); the id removes it again.
  static int AddListener(engine::EventTrigger* trigger, engine::EventTriggerType type,
                         engine::EventTrigger::Event::Listener action);
  static void RemoveListener(engine::EventTrigger* trigger, engine::EventTriggerType type, int id);

  // In place: for i from 0 to count - 2, swap item i with one drawn from i..count - 1.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    if (list.size() < 2) return;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      size_t j = static_cast<size_t>(engine::Random::Range(static_cast<int>(i), static_cast<int>(list.size())));
      std::swap(list[i], list[j]);
    }
  }
};
