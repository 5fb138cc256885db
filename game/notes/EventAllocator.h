#pragma once
// The allocator of event lists. A song of a few MB holds millions of events, and what reading it
// costs is mostly the kernel handing out fresh pages one at a time: large lists are therefore
// mapped with huge pages where the system offers them (Linux, transparent huge pages on request).
#include <cstddef>
#include <new>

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
