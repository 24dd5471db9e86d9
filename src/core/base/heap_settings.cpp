#include "base/heap_settings.h"

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap {

void keepFreedMemory()
{
#if defined(__GLIBC__)
    constexpr int kMegabyte = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, 32 * kMegabyte);
    mallopt(M_TRIM_THRESHOLD, 256 * kMegabyte);
#endif
}

} // namespace heap
