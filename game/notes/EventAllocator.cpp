#include "game/notes/EventAllocator.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
// Below this, the ordinary heap serves well (and keeps small songs from taking 2 MB each).
constexpr std::size_t kHugeFrom = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

void* AllocateEventStorage(std::size_t bytes) {
#ifdef __linux__
  if (bytes >= kHugeFrom) {
    void* p = mmap(nullptr, Rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, Rounded(bytes), MADV_HUGEPAGE);  // a hint: fine if the system says no
    return p;
  }
#endif
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void FreeEventStorage(void* p, std::size_t bytes) {
#ifdef __linux__
  if (bytes >= kHugeFrom) {
    munmap(p, Rounded(bytes));
    return;
  }
#endif
  std::free(p);
}
