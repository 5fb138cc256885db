#include "game/notes/EventAllocator.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>

#include <algorithm>
#include <array>
#endif

namespace {
// Below this, the ordinary heap serves well.
constexpr std::size_t kMappedFrom = std::size_t{64} << 10;
#ifdef __linux__
// Mappings come in multiples of 64 KiB, and of a huge page from 1 MiB on. Each starts with a
// header that holds its size, so a list can be given a larger block than it asked for.
constexpr std::size_t kHugeFrom = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kGrain = std::size_t{64} << 10;
constexpr std::size_t kHeader = 64;  // keeps the events cache-line aligned

std::size_t Rounded(std::size_t bytes) {
  const std::size_t unit = bytes >= kHugeFrom ? kHugePage : kGrain;
  return (bytes + unit - 1) & ~(unit - 1);
}

// Blocks given back by lists of this thread, kept for the next lists: reading file after file,
// fresh pages (a fault and a cleared page each) were a third of the time. Bounded: at most
// kBlocks blocks and kBytes in all; what does not fit is unmapped at once.
struct Cache {
  static constexpr std::size_t kBlocks = 32;
  static constexpr std::size_t kBytes = std::size_t{16} << 20;
  struct Block {
    void* p = nullptr;
    std::size_t bytes = 0;
  };
  std::array<Block, kBlocks> blocks{};
  std::size_t held = 0;

  ~Cache() {
    for (Block& b : blocks)
      if (b.p) munmap(b.p, b.bytes);
  }
  // The smallest block of at least `bytes` (and not more than twice that), taken out of the
  // cache; null when there is none.
  Block Take(std::size_t bytes) {
    Block* best = nullptr;
    for (Block& b : blocks) {
      if (b.p && b.bytes >= bytes && b.bytes <= 2 * bytes && (!best || b.bytes < best->bytes)) best = &b;
    }
    if (!best) return {};
    const Block taken = *best;
    held -= taken.bytes;
    *best = {};
    return taken;
  }
  void Drop(Block& b) {
    munmap(b.p, b.bytes);
    held -= b.bytes;
    b = {};
  }
  void Keep(Block block) {
    if (block.bytes > kBytes) {
      munmap(block.p, block.bytes);
      return;
    }
    auto bySize = [](const Block& a, const Block& b) { return a.bytes < b.bytes; };
    while (held + block.bytes > kBytes) Drop(*std::max_element(blocks.begin(), blocks.end(), bySize));
    Block* slot = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.p == nullptr; });
    if (slot == blocks.end()) {
      slot = &*std::min_element(blocks.begin(), blocks.end(), bySize);
      Drop(*slot);
    }
    *slot = block;
    held += block.bytes;
  }
};
thread_local Cache t_cache;
#endif
}  // namespace

void* AllocateEventStorage(std::size_t bytes) {
#ifdef __linux__
  if (bytes >= kMappedFrom) {
    const std::size_t need = Rounded(bytes + kHeader);
    Cache::Block block = t_cache.Take(need);
    if (!block.p) {
      void* p = mmap(nullptr, need, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      if (need >= kHugeFrom) madvise(p, need, MADV_HUGEPAGE);  // a hint: fine if the system says no
      block = {p, need};
    }
    *static_cast<std::size_t*>(block.p) = block.bytes;
    return static_cast<unsigned char*>(block.p) + kHeader;
  }
#else
  (void)kMappedFrom;
#endif
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void FreeEventStorage(void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef __linux__
  if (bytes >= kMappedFrom) {
    void* base = static_cast<unsigned char*>(p) - kHeader;
    t_cache.Keep({base, *static_cast<std::size_t*>(base)});
    return;
  }
#endif
  std::free(p);
}
