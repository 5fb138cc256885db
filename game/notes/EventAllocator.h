#pragma once
// The allocator of event lists. A song of a few MB holds millions of events, and what reading it
// costs is mostly the kernel handing out fresh pages one at a time: large lists are therefore
// mapped with huge pages where the system offers them (Linux, transparent huge pages on request).
#include <cstddef>
#include <new>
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

// The same storage, but a list grown by resize() leaves trivial elements as they are instead of
// zeroing them: the reader sizes its note list for the most a file could hold and fills only what
// the file has, so pages it never reaches are never touched.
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
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
