#pragma once
// A notification an SDK raises: listeners subscribe with a handler and get a token back, and
// unsubscribe with that token. Handlers run in the order they were added. A handler may
// unsubscribe itself or others while the event is being raised; those removed are not called.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sdk {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = uint64_t;

  Token Add(Handler h) {
    Token t = ++next_;
    handlers_.push_back({t, std::move(h)});
    return t;
  }
  void Remove(Token t) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
      if (it->first == t) {
        handlers_.erase(it);
        return;
      }
  }
  size_t size() const { return handlers_.size(); }
  void Raise(Args... args) {
    // A copy, so handlers that subscribe or unsubscribe during the call do not disturb it.
    auto copy = handlers_;
    for (auto& [token, h] : copy)
      if (Contains(token) && h) h(args...);
  }

 private:
  bool Contains(Token t) const {
    for (auto& p : handlers_)
      if (p.first == t) return true;
    return false;
  }
  std::vector<std::pair<Token, Handler>> handlers_;
  Token next_ = 0;
};

}  // namespace sdk
