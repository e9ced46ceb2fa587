#pragma once

namespace platform {

// For a short-lived program that builds and drops large lists (the command
// line on a vault of many thousand files): every 4 KiB page of memory the
// heap takes fresh from the system costs a page fault, which on some
// virtual machines costs as much as copying 100 KB. From here on the heap
// keeps what is freed for reuse instead of giving it back, takes large
// blocks from itself too (so they are reused as well), grows in large steps,
// and asks for 2 MiB pages in its first 64 MiB where the system offers them
// (transparent huge pages), one fault for 512 pages. Call once, early, in
// the program's main thread; not for long-running programs, whose freed
// memory should go back.
void PrepareHeapForShortRun();

}  // namespace platform
