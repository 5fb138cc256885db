#pragma once
// The game's message bus: a message kind plus an object array, delivered synchronously to the
// handlers registered for that kind, in registration order.
#include <any>
#include <cstring>
#include <functional>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "game/base/Singleton.h"

enum class SendType : int {
  LoadingProgress = 1,
  LangChange = 2,
  InitScene = 3,
  Phase1 = 4,
  ContinueGamePlay = 5,
  Lose = 6,
  Win = 7,
  Phase2 = 8,
};

using ObjArray = std::vector<std::any>;

// A handler: a method bound to a target. Two handlers are equal when they name the same method
// on the same target, however many times they were built, so one can be removed with a handler
// built anew from the same pair.
class BroadcastCallBack {
 public:
  BroadcastCallBack() = default;

  template <class T>
  BroadcastCallBack(T* target, void (T::*method)(const ObjArray&))
      : target_(target), type_(typeid(T)), fn_([target, method](const ObjArray& objs) { (target->*method)(objs); }) {
    static_assert(sizeof(method) <= sizeof(methodBytes_));
    std::memcpy(methodBytes_, &method, sizeof(method));
    methodSize_ = sizeof(method);
  }

  // A free handler (no target); equal only to itself by function address.
  explicit BroadcastCallBack(void (*fn)(const ObjArray&))
      : target_(reinterpret_cast<void*>(fn)), type_(typeid(void)), fn_(fn) {}

  void operator()(const ObjArray& objs) const { fn_(objs); }
  bool operator==(const BroadcastCallBack& o) const {
    return target_ == o.target_ && type_ == o.type_ && methodSize_ == o.methodSize_ &&
           std::memcmp(methodBytes_, o.methodBytes_, methodSize_) == 0;
  }
  const void* Target() const { return target_; }

 private:
  void* target_ = nullptr;
  std::type_index type_ = typeid(void);
  unsigned char methodBytes_[2 * sizeof(void*)] = {};
  size_t methodSize_ = 0;
  std::function<void(const ObjArray&)> fn_;
};

template <class TKey, class TSelf>
class BaseSend : public Singleton<TSelf> {
 public:
  std::unordered_map<TKey, std::vector<BroadcastCallBack>> broadcastTable;

  void BaseRegisterMsg(TKey type, const BroadcastCallBack& callback) {
    auto& list = broadcastTable[type];
    for (auto& c : list)
      if (c == callback) return;
    list.push_back(callback);
  }

  void BaseUnregisterMsg(TKey type, const BroadcastCallBack& callback) {
    auto it = broadcastTable.find(type);
    if (it == broadcastTable.end()) return;
    auto& list = it->second;
    for (auto c = list.begin(); c != list.end(); ++c) {
      if (*c == callback) {
        list.erase(c);
        return;
      }
    }
  }

  // Handlers registered or removed during a broadcast take effect from the next one: the
  // broadcast walks a snapshot.
  void BaseSendMsg(TKey type, const ObjArray& objs) {
    auto it = broadcastTable.find(type);
    if (it == broadcastTable.end()) return;
    std::vector<BroadcastCallBack> snapshot = it->second;
    for (auto& c : snapshot) c(objs);
  }
};

class Send : public BaseSend<SendType, Send> {
 public:
  static void RegisterMsg(SendType type, const BroadcastCallBack& callback) {
    Instance().BaseRegisterMsg(type, callback);
  }
  static void UnregisterMsg(SendType type, const BroadcastCallBack& callback) {
    Instance().BaseUnregisterMsg(type, callback);
  }
  static void SendMsg(SendType type, const ObjArray& objs = EmptyObjs()) { Instance().BaseSendMsg(type, objs); }

  // The process-wide shared empty payload every live sender passes.
  static const ObjArray& EmptyObjs() {
    static const ObjArray empty;
    return empty;
  }
};
