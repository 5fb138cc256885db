#pragma once
// Keeps a listener's subscriptions to an SDK's notifications, to drop them all at once.
#include <functional>
#include <memory>
#include <vector>

namespace sdk {

class Subscriptions {
 public:
  ~Subscriptions() { Clear(); }
  // `owner` keeps the SDK object the event belongs to alive until the subscription is dropped.
  template <class Owner, class E, class H>
  void Add(const std::shared_ptr<Owner>& owner, E& event, H handler) {
    auto token = event.Add(std::move(handler));
    undo_.push_back([owner, &event, token] { event.Remove(token); });
  }
  void Clear() {
    for (auto& u : undo_) u();
    undo_.clear();
  }
  bool empty() const { return undo_.empty(); }

 private:
  std::vector<std::function<void()>> undo_;
};

}  // namespace sdk
