// Replaces the C allocator's entry points with counting ones that forward to glibc's own.
// Every entry point that allocates has its own replacement: glibc's valloc and pvalloc, for
// one, go to its allocator without passing through memalign. Operator new and delete in all
// their forms, reallocarray, strdup and glibc's inner allocations reach these through the
// symbols (tests/engine/AllocationCounterTest checks each form). Linked only into the test
// binaries that watch a thread for allocations. Not under ThreadSanitizer, whose allocator
// must see every allocation and free: there the counter sees nothing
// (allocationCounterSeesMalloc says so).

#include "support/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void* __libc_pvalloc (size_t);
void __libc_free (void*);
}

namespace
{
__attribute__ ((tls_model ("initial-exec"))) thread_local bool countingHere = false;
std::atomic<int> allocations { 0 };
std::atomic<int> releases { 0 };

inline void noteAllocation() noexcept
{
    if (countingHere)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

inline void noteFree() noexcept
{
    if (countingHere)
        releases.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

#if ! QUILLORY_TSAN
extern "C"
{
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// glibc's realloc to size 0 frees the block and returns null.
void* realloc (void* p, size_t size)
{
    if (p != nullptr && size == 0)
        noteFree();
    else
        noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

// As glibc's: the alignment a power of two multiple of a pointer's size, *out untouched
// on failure.
int posix_memalign (void** out, size_t alignment, size_t size)
{
    noteAllocation();
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc (size_t size)
{
    noteAllocation();
    return __libc_valloc (size);
}

void* pvalloc (size_t size)
{
    noteAllocation();
    return __libc_pvalloc (size);
}

void free (void* p)
{
    if (p != nullptr)
        noteFree();
    __libc_free (p);
}
}
#endif

namespace vesk::test
{

void watchAllocationsOnThisThread (bool watch) noexcept
{
    countingHere = watch;
}

int allocationCount() noexcept
{
    return allocations.load();
}

int freeCount() noexcept
{
    return releases.load();
}

void resetAllocationCounts() noexcept
{
    allocations = 0;
    releases = 0;
}

bool allocationCounterSeesMalloc() noexcept
{
    const int before = allocations.load();
    countingHere = true;
    void* volatile probe = std::malloc (16);
    countingHere = false;
    std::free (probe);
    const bool seen = allocations.load() == before + 1;
    allocations = before;
    return seen;
}

bool allocationCounterBuilt() noexcept
{
   #if QUILLORY_TSAN
    return false;
   #else
    return true;
   #endif
}

} // namespace vesk::test
