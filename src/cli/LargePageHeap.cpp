#include "cli/LargePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace quellix::cli {

void UseLargePagesForHeap() {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  // Blocks below this come from the heap instead of a mapping of their own,
  // which would be faulted in 4 KiB at a time and unmapped again when freed.
  constexpr int kLargestHeapBlock = 16 << 20;
  // Each growth of the heap asks for this much more, so that one advice
  // covers what a run of thousands of rows needs; it is address space only
  // until used.
  constexpr int kGrowth = 64 << 20;
  if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock) == 0 || mallopt(M_TOP_PAD, kGrowth) == 0) return;
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // A block too big for what the heap holds so far makes it grow now.
  void* volatile block = std::malloc(std::size_t{1} << 20);
  std::free(block);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t start = (before + kLargePage - 1) & ~(kLargePage - 1);
  // A heap that did not grow (another allocator) or a system without large
  // pages: the advice is not given or has no effect.
  if (after > start) madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
}

}  // namespace quellix::cli
