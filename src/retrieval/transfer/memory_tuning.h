#pragma once

namespace zamuro {

// Keeps memory that transfers free at a fast pace for the next transfers.
// libcurl takes a fresh receive buffer for every transfer and frees it at
// its end; with the C library's default thresholds each of those frees may
// hand the pages back to the system, so that every small file paid for its
// pages again (about half the time of a harvest of many small files on a
// fast server). Call once at program start, before any transfer; it changes
// the allocator of the whole process. A no-op where the C library has no
// such settings.
void KeepFreedMemoryForTransfers();

}  // namespace zamuro
