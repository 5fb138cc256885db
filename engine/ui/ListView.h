#pragma once
// A long scrolling list of rows of one height that costs what is on screen: only the rows in the
// viewport of a ScrollRect, and `margin` rows above and below it, have an object. As the content
// moves, the objects of rows that left are handed to the rows coming in and bound to them; the
// content keeps the height of every row, so dragging, inertia and the springy ends stay the
// scroll list's own.
//
//   auto* list = lst->AddComponent<ListView>();
//   list->scroll = lst->GetComponent<ScrollRect>();
//   list->itemTemplate = template;                   // copied, switched on, under the content
//   list->bind = [](int row, GameObject* item) { ... show row `row` on `item` ... };
//   list->SetCount(1000);
//
// Row r stands spacing / 2 + r * (rowHeight + spacing) below the top of the content, centred.
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

class ListView : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  ObjRef<ScrollRect> scroll;
  ObjRef<GameObject> itemTemplate;
  float rowHeight = 100;  // reference units
  float spacing = 0;
  int margin = 2;  // rows kept beyond each edge of the viewport
  // An object now shows `row`; it no longer does (it is about to show another, or to rest).
  std::function<void(int row, GameObject* item)> bind;
  std::function<void(int row, GameObject* item)> unbind;
  // A new object was made from the template (before its first bind).
  std::function<void(GameObject* item)> made;

  // Sizes the content for `rows` rows and shows those in view.
  void SetCount(int rows);
  int count() const { return count_; }
  // Binds every row that has an object again: what they show changed.
  void Rebind();
  // The object showing `row`, or null while the row is out of view.
  GameObject* ItemAt(int row) const;
  // The rows that have an object, first to last (first > last: none).
  int firstRow() const { return first_; }
  int lastRow() const { return last_; }
  // Moves the content so that `row` stands at the top of the viewport, or as near as the ends of
  // the list allow, and stops any glide.
  void ScrollTo(int row);
  // Follows the content: run after the scroll list moved it (and from its value change).
  void Layout();

  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // Where the viewport is over the content: how far its top is below the content's top, and its
  // height, in the content's units. False without a content and a viewport.
  bool Window(float* below, float* height) const;

  int count_ = 0;
  int first_ = 0, last_ = -1;
  std::vector<std::pair<int, ObjRef<GameObject>>> bound_;
  std::vector<ObjRef<GameObject>> idle_;
  ObjRef<ScrollRect> listening_;
  int listener_ = 0;
};

}  // namespace engine
