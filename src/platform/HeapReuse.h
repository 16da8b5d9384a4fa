#pragma once

namespace vantile {

// glibc gives the top of its heap back to the kernel as soon as 128 KiB of it
// lies free, and serves each block from 128 KiB up with a mapping of its own,
// unmapped when the block is freed. A window's start frees some megabytes;
// the first flood of output then grows the heap by as much again, and every
// page of it is faulted in afresh, which on a virtual machine costs more than
// parsing the flood. Called once, before any other thread starts: up to
// 32 MiB freed at the top stays for the next allocations, and blocks up to
// 8 MiB come from the heap, so that its free memory serves them too. Larger
// blocks keep their own mappings and go back whole when freed. Does nothing
// where the C library is not glibc.
void keepFreedHeapForReuse();

} // namespace vantile
