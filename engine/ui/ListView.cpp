/*
 * Shows a long list through a small pool of row objects. SetCount sizes the content and releases
 * every bound row; Layout then works out which rows the viewport covers, moves the objects of rows
 * outside it to idle_, and serves incoming rows from there or from the template. Layout also runs
 * on the scroll's value change, in LateUpdate and after ScrollTo; a repeat with nothing moved
 * binds nothing again.
 */
#include "engine/ui/ListView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

TILTRUN_COMPONENT(ListView);

bool ListView::Window(float* below, float* height) const {
  if (!scroll || !scroll->content) return false;
  RectTransform* content = scroll->content.get();
  RectTransform* view = scroll->viewport ? scroll->viewport.get() : scroll->gameObject()->GetComponent<RectTransform>();
  if (!view) return false;
  Vec2 c[4], v[4];
  content->GetWorldCorners(c);
  view->GetWorldCorners(v);
  // Corners come in screen pixels, while row sizes are in the content's units: at scale 2, 300
  // pixels are 150 units.
  float scale = std::fabs(content->transform()->lossyScale().y);
  if (scale <= 0) return false;
  *below = (c[2].y - v[2].y) / scale;
  *height = (v[2].y - v[0].y) / scale;
  return true;
}

void ListView::SetCount(int rows) {
  count_ = std::max(0, rows);
  // Registers once per ScrollRect: repeated SetCount calls add no second listener, and a replaced
  // scroll loses the old one.
  if (scroll && listening_.get() != scroll.get()) {
    if (listening_) listening_->onValueChanged.RemoveListener(listener_);
    ObjRef<ListView> self(this);
    listener_ = scroll->onValueChanged.AddListener([self](Vec2) {
      if (self) self->Layout();
    });
    listening_ = scroll;
  }
  if (scroll && scroll->content) {
    RectTransform* content = scroll->content.get();
    content->sizeDelta.y = static_cast<float>(count_) * (rowHeight + spacing) + spacing * 0.5f;
  }
  // Rows past the new end go; the others are bound again, as what they show may have changed.
  for (auto& [row, item] : bound_) {
    if (item && unbind) unbind(row, item.get());
    if (item) idle_.push_back(item);
  }
  // With bound_ empty, Layout binds every visible row afresh, reusing the objects just put in
  // idle_.
  bound_.clear();
  Layout();
}

void ListView::Rebind() {
  for (auto& [row, item] : bound_)
    if (item && bind) bind(row, item.get());
}

GameObject* ListView::ItemAt(int row) const {
  for (const auto& [r, item] : bound_)
    if (r == row) return item.get();
  return nullptr;
}

void ListView::ScrollTo(int row) {
  float below = 0, height = 0;
  if (!Window(&below, &height)) return;
  float pitch = rowHeight + spacing;
  float total = static_cast<float>(count_) * pitch + spacing * 0.5f;
  // 20 rows of pitch 100 in a viewport 500 high stop at 1500, so row 18 cannot reach the top; a
  // list shorter than the viewport gives 0.
  float want = std::clamp(static_cast<float>(row) * pitch, 0.0f, std::max(0.0f, total - height));
  RectTransform* content = scroll->content.get();
  content->SetAnchoredPosition(content->anchoredPosition() + Vec2(0, want - below));
  scroll->StopMovement();
  Layout();
}

void ListView::Layout() {
  float below = 0, height = 0;
  int first = 0, last = -1;
  float pitch = rowHeight + spacing;
  if (count_ > 0 && pitch > 0 && Window(&below, &height)) {
    // Row r covers [s/2 + r p, s/2 + r p + h] below the content's top; the viewport [below, below + height].
    first = static_cast<int>(std::ceil((below - rowHeight - spacing * 0.5f) / pitch)) - margin;
    // With rows of 100, no spacing, margin 2, below 250 and height 500, first is ceil(1.5) - 2 = 0
    // and last is floor(7.5) + 2 = 9.
    last = static_cast<int>(std::floor((below + height - spacing * 0.5f) / pitch)) + margin;
    first = std::max(first, 0);
    last = std::min(last, count_ - 1);
  }
  first_ = first;
  last_ = last;
  std::erase_if(bound_, [&](std::pair<int, ObjRef<GameObject>>& b) {
    if (!b.second) return true;
    if (b.first >= first && b.first <= last) return false;
    if (unbind) unbind(b.first, b.second.get());
    idle_.push_back(b.second);
    return true;
  });
  // Objects destroyed while idle must go before the loop below, which uses what it pops without a
  // test.
  std::erase_if(idle_, [](const ObjRef<GameObject>& o) { return !o; });
  for (int r = first; r <= last; ++r) {
    if (ItemAt(r)) continue;
    GameObject* item = nullptr;
    if (!idle_.empty()) {
      item = idle_.back().get();
      idle_.pop_back();
    } else if (itemTemplate && scroll && scroll->content) {
      item = Instantiate(itemTemplate.get(), scroll->content->transform(), false);
      if (!item) continue;
      if (made) made(item);
    } else {
      continue;
    }
    if (!item->activeSelf()) item->SetActive(true);
    if (auto* rt = item->GetComponent<RectTransform>()) {
      // Anchored and pivoted at the top centre, y is the distance from the content's top: row 3
      // with height 100 and spacing 10 stands at -5 - 330 = -335.
      rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1.0f};
      rt->SetAnchoredPosition({0, -spacing * 0.5f - static_cast<float>(r) * pitch});
    }
    // Recorded before bind runs, so ItemAt(r) already finds the object inside the callback.
    bound_.emplace_back(r, item);
    if (bind) bind(r, item);
  }
  // Objects left over rest switched off until rows come back into view.
  for (auto& o : idle_)
    if (o->activeSelf()) o->SetActive(false);
}

void ListView::LateUpdate() { Layout(); }

void ListView::OnDestroy() {
  if (listening_) listening_->onValueChanged.RemoveListener(listener_);
  listening_.reset();
}

}  // namespace engine
