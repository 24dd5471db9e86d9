#include "base/heap_settings.h"

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>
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

void preparePages(long long bytes)
{
#if defined(__linux__) && defined(__GLIBC__)
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    // Pieces well under the size from which the heap maps blocks apart
    // (128 kB unless raised), so that they are taken from and go back to
    // the heap itself.
    constexpr long long kPiece = 60 * 1024;
    static const long long pageSize = sysconf(_SC_PAGESIZE);
    static std::atomic<bool> supported = true;
    if (!supported.load(std::memory_order_relaxed) || bytes <= 0)
        return;
    std::vector<void *> pieces;
    pieces.reserve(size_t(bytes / kPiece + 1));
    for (long long done = 0; done < bytes; done += kPiece) {
        void *piece = std::malloc(size_t(kPiece));
        if (!piece)
            break;
        pieces.push_back(piece);
        // The whole pages inside the piece.
        const auto from = (reinterpret_cast<std::uintptr_t>(piece) + pageSize - 1) & ~std::uintptr_t(pageSize - 1);
        const auto to = (reinterpret_cast<std::uintptr_t>(piece) + kPiece) & ~std::uintptr_t(pageSize - 1);
        if (to > from && madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) != 0) {
            supported.store(false, std::memory_order_relaxed); // an older system: pages come in at first use
            break;
        }
    }
    // The last taken first, so that each piece joins the free space after it.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        std::free(*it);
#else
    (void)bytes;
#endif
}

} // namespace heap
