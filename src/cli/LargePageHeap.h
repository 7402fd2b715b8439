#pragma once

namespace quellix::cli {

// Lets the heap of this process be backed by 2 MiB pages where the system
// offers them on request (transparent huge pages in "madvise" mode), and
// keeps blocks of up to 16 MiB in that heap. Call once, first thing in main.
//
// A collection run touches a few megabytes of fresh memory: pages as they
// arrive, rows, cells, the export. With 4 KiB pages each of those pages costs
// a page fault, and on virtual machines a fault costs about 10 µs, enough to
// make faults a seventh of a run's processor time. Only the command-line
// program does this: it is short-lived and its heap only grows, whereas the
// desktop program should give memory back when a list is cleared.
void UseLargePagesForHeap();

}  // namespace quellix::cli
