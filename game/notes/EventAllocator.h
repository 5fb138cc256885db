#pragma once
// The allocator of event lists. A song of a few MB holds millions of events, and what reading it
// costs is mostly the kernel handing out fresh pages one at a time: large lists are therefore
// mapped with huge pages where the system offers them (Linux, transparent huge pages on request).
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

void* AllocateEventStorage(std::size_t bytes);
void FreeEventStorage(void* p, std::size_t bytes);

template <class T>
struct EventAllocator {
  using value_type = T;
  EventAllocator() = default;
  template <class U>
  EventAllocator(const EventAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateEventStorage(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) { FreeEventStorage(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const EventAllocator<U>&) const {
    return true;
  }
};

// The same storage, but a list grown by resize() leaves its new elements as the storage holds them
// instead of setting them: the reader sizes its lists for the most a file could hold and fills only
// what the file has, so pages it never reaches are never touched and nothing is written twice.
// Only for aggregates of trivially copyable members (the storage the allocation returns already
// holds such objects, with indeterminate values): each element must be written before it is read.
template <class T>
struct UninitializedEventAllocator : EventAllocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedEventAllocator<U>;
  };
  UninitializedEventAllocator() = default;
  template <class U>
  UninitializedEventAllocator(const UninitializedEventAllocator<U>&) {}
  template <class U>
  void construct(U* p) noexcept {
    static_assert(std::is_aggregate_v<U> && std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>,
                  "left unset only where the allocation made the object");
    (void)p;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
