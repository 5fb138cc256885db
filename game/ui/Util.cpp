/*
 * Thin helpers that windows call to change one aspect of a UI object while leaving the rest alone.
 * Localised text goes through LangProxy, while numbers and dates are written straight into the
 * label. The colour and position setters read the current value, replace some parts and write it
 * back.
 */
#include "game/ui/Util.h"

#include <cstdio>
#include <cstdlib>

#include "game/tables/RefLanguage.h"
#include "game/ui/LangProxy.h"

void Util::SetText(engine::Text* text, const std::string& key, const std::vector<std::string>& objs) {
  LangProxy::ShowText(text, key, objs);
}

void Util::SetText(engine::Text* text, float value) {
  if (!text) return;
  // The shortest decimal text that reads back as the same float (1.5 -> "1.5", 2 -> "2").
  char buf[32];
  // Nine significant digits are enough to tell any two floats apart, so the loop need go no
  // further. For 1.5, one digit prints "2", which does not read back as 1.5; two digits do.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  text->text = buf;
}

void Util::SetText(engine::Text* text, const UtilDate& date) {
  if (!text) return;
  text->text = FormatPlaceholders("{0}-{1}-{2}",
                                  {std::to_string(date.year), std::to_string(date.month), std::to_string(date.day)});
}

void Util::SetPosX(engine::RectTransform* rt, float x) {
  engine::Vec2 p = rt->anchoredPosition();
  rt->SetAnchoredPosition({x, p.y});
}

void Util::SetAlpha(engine::Graphic* g, float alpha) { g->color.a = alpha; }

void Util::SetRGB(engine::Graphic* g, const engine::Color& c) { g->color = {c.r, c.g, c.b, g->color.a}; }

void Util::SetRGB(engine::Outline* o, const engine::Color& c) { o->effectColor = {c.r, c.g, c.b, o->effectColor.a}; }

void Util::SetScale(engine::Transform* t, float s) { t->SetLocalScale({s, s, s}); }

// Works on pairs of hex digits in either case: "00F407FF" gives 0, 244/255, 7/255 and 1. Six
// digits leave alpha at its preset 1. Values gather in `v` first, so a bad digit late in the
// string cannot leave a half-written colour.
bool Util::ParseHtmlColor(const std::string& hex, engine::Color* out) {
  if (hex.size() != 8 && hex.size() != 6) return false;
  float v[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    int n = 0;
    for (size_t k = 0; k < 2; ++k) {
      char ch = hex[i * 2 + k];
      int d = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      n = n * 16 + d;
    }
    v[i] = static_cast<float>(n) / 255.0f;
  }
  *out = {v[0], v[1], v[2], v[3]};
  return true;
}

int Util::AddListener(engine::EventTrigger* trigger, engine::EventTriggerType type,
                      engine::EventTrigger::Event::Listener action) {
  return trigger->AddListener(type, std::move(action));
}

// Listeners are kept per event type, so pass the type that was used with AddListener along with
// its id.
void Util::RemoveListener(engine::EventTrigger* trigger, engine::EventTriggerType type, int id) {
  trigger->Get(type).RemoveListener(id);
}
