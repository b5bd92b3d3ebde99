#include "memory_tuning.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zamuro {

void KeepFreedMemoryForTransfers() {
#if defined(__GLIBC__)
    // Blocks below 1 MiB come from the heap rather than from a mapping of
    // their own (the receive and write buffers are well below), and up to
    // 16 MiB free at the heap's top stay with the process: enough for the
    // buffers of 32 transfers at once.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

}  // namespace zamuro
