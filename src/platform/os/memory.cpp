#include "memory.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace os {

namespace {

// What a heap keeps free at its end before handing it back: glibc's own until the
// program keeps freed memory.
constexpr int DefaultTrimBytes = 128 * 1024;
constexpr int KeptTrimBytes = 64 * 1024 * 1024;
int keptTrim = DefaultTrimBytes;
int givingBack = 0;
std::mutex trimLock;

} // namespace

void KeepFreedMemory()
{
#if defined(__GLIBC__)
    const std::lock_guard lock(trimLock);
    keptTrim = KeptTrimBytes;
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    if (givingBack == 0)
        mallopt(M_TRIM_THRESHOLD, keptTrim);
#endif
}

GiveFreedMemoryBack::GiveFreedMemoryBack()
{
#if defined(__GLIBC__)
    const std::lock_guard lock(trimLock);
    if (givingBack++ == 0)
        mallopt(M_TRIM_THRESHOLD, DefaultTrimBytes);
#endif
}

GiveFreedMemoryBack::~GiveFreedMemoryBack()
{
#if defined(__GLIBC__)
    const std::lock_guard lock(trimLock);
    if (--givingBack == 0)
        mallopt(M_TRIM_THRESHOLD, keptTrim);
#endif
}

} // namespace os
