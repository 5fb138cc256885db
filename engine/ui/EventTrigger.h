/*
 * Forwards seven kinds of pointer event to listeners chosen at run time. Each handler override
 * passes its event to Fire, which looks up the matching entry in triggers_ and invokes it. Entries
 * come into being through AddListener or Get and last until Clear.
 */
#pragma once
// Listeners for raw pointer events on its object: down, up, click, begin drag, drag, end drag.
#include <map>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIEvent.h"

namespace engine {

enum class EventTriggerType {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};

class EventTrigger : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  // Zero requests no per-frame phase; the work here happens inside event callbacks.
  unsigned UpdatePhases() const override { return 0; }
  using Event = UIEvent<PointerEventData&>;
  int AddListener(EventTriggerType type, Event::Listener fn) { return triggers_[type].AddListener(std::move(fn)); }
  // Creates an empty event on first use. The reference stays valid while other types are added,
  // since map nodes do not move, but it ends with Clear.
  Event& Get(EventTriggerType type) { return triggers_[type]; }
  void Clear() { triggers_.clear(); }

  void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
  void OnInitializePotentialDrag(PointerEventData& e) override { Fire(EventTriggerType::InitializePotentialDrag, e); }
  void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }

 private:
  void Fire(EventTriggerType t, PointerEventData& e) {
    // find, unlike operator[], adds no entry, so an event type without listeners costs one lookup.
    auto it = triggers_.find(t);
    if (it != triggers_.end()) it->second.Invoke(e);
  }
  std::map<EventTriggerType, Event> triggers_;
};

}  // namespace engine
