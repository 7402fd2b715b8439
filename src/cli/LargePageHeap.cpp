#include "cli/LargePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace quellix::cli {
namespace {

// madvise's synchronous collapse into large pages (Linux 6.1), which the C
// library's headers may not name yet. Older kernels refuse it: no harm done.
constexpr int kCollapse = 25;

}  // namespace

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
  // The heap goes on at the next 2 MiB boundary: the few hundred kilobytes
  // up to it would otherwise be used first, in small pages. When malloc finds
  // the break moved by someone else, it starts a new stretch of heap there and
  // leaves the gap alone, address space that is never touched.
  const auto current = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t start = (current + kLargePage - 1) & ~(kLargePage - 1);
  if (start != current && sbrk(static_cast<std::intptr_t>(start - current)) == reinterpret_cast<void*>(-1)) return;
  // A block bigger than the free end of the heap makes it grow now.
  void* volatile block = std::malloc(mallinfo2().keepcost + (std::size_t{64} << 10));
  std::free(block);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // A heap that did not grow (another allocator) or a system without large
  // pages: the advice is not given or has no effect.
  if (end <= start || madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0) return;
  // Growing, malloc wrote its bookkeeping into the first 2 MiB in small
  // pages, which keeps that stretch in small pages; it is made one large page
  // now, as the rest will be when first touched.
  madvise(reinterpret_cast<void*>(start), kLargePage, kCollapse);
}

}  // namespace quellix::cli
