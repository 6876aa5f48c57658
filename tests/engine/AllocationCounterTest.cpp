// The allocation counter must see every way our code or the standard library allocates or
// frees on a watched thread, and nothing on a thread that does not watch itself: the tests
// that prove the audio thread allocates nothing are only as good as it.

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace vesk::test;

namespace
{
// Keeps the compiler from dropping an allocation whose result it can see is unused.
template <typename T>
void keep (T* p) noexcept
{
    // The empty assembly takes the pointer as input and claims to touch memory, so the compiler
    // must assume the block is used. Without it, a matching pair of malloc and free could be
    // removed and nothing would be left to count.
    asm volatile ("" : : "g"(p) : "memory");
}

// An alignment of 64 is above what plain operator new guarantees on common platforms, so new and
// delete of this type go through the overloads taking std::align_val_t.
struct alignas (64) Wide
{
    char bytes[64];
};

struct AllocationForm
{
    const char* name;
    std::function<void()> run; // allocates, then frees what it allocated
};

// Each form must both allocate and free at least once on the calling thread, since the test
// demands both counts. In the form that reallocates to zero, glibc frees the block inside realloc
// and returns null, which makes the closing free a harmless call.
std::vector<AllocationForm> allocationForms()
{
    return {
        { "malloc and free", [] { void* p = std::malloc (24); keep (p); std::free (p); } },
        { "calloc", [] { void* p = std::calloc (3, 8); keep (p); std::free (p); } },
        { "realloc", [] { void* p = std::realloc (nullptr, 24); keep (p); p = std::realloc (p, 4000); keep (p); std::free (p); } },
        { "realloc to zero", [] { void* p = std::malloc (24); keep (p); p = std::realloc (p, 0); keep (p); std::free (p); } },
        { "reallocarray", [] { void* p = reallocarray (nullptr, 3, 8); keep (p); std::free (p); } },
        { "memalign", [] { void* p = memalign (64, 24); keep (p); std::free (p); } },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 64, 24) == 0) keep (p); std::free (p); } },
        { "aligned_alloc", [] { void* p = aligned_alloc (64, 128); keep (p); std::free (p); } },
        { "valloc", [] { void* p = valloc (24); keep (p); std::free (p); } },
        { "pvalloc", [] { void* p = pvalloc (24); keep (p); std::free (p); } },
        { "strdup", [] { char* p = strdup ("a line"); keep (p); std::free (p); } },
        { "new and delete", [] { auto* p = new int (3); keep (p); delete p; } },
        { "sized delete", [] { void* p = ::operator new (24); keep (p); ::operator delete (p, 24); } },
        { "new[] and delete[]", [] { auto* p = new int[30]; keep (p); delete[] p; } },
        { "nothrow new", [] { auto* p = new (std::nothrow) int (3); keep (p); delete p; } },
        { "nothrow new[]", [] { auto* p = new (std::nothrow) int[30]; keep (p); delete[] p; } },
        { "nothrow delete", [] { void* p = ::operator new (24, std::nothrow); keep (p); ::operator delete (p, std::nothrow); } },
        { "aligned new", [] { auto* p = new Wide; keep (p); delete p; } },
        { "aligned new[]", [] { auto* p = new Wide[3]; keep (p); delete[] p; } },
        { "aligned nothrow new", [] { auto* p = new (std::nothrow) Wide; keep (p); delete p; } },
        { "aligned sized delete", [] { void* p = ::operator new (64, std::align_val_t (64)); keep (p); ::operator delete (p, 64, std::align_val_t (64)); } },
        { "aligned nothrow delete", [] { void* p = ::operator new (64, std::align_val_t (64), std::nothrow); keep (p); ::operator delete (p, std::align_val_t (64), std::nothrow); } },
        { "vector growth", [] { std::vector<int> v; for (int i = 0; i < 100; ++i) v.push_back (i); keep (v.data()); } },
        { "string", [] { std::string s (100, 'x'); keep (s.data()); } },
        { "shared_ptr", [] { auto p = std::make_shared<std::array<char, 40>>(); keep (p.get()); } },
        { "stable_sort's buffer", [] {
              // The values live on the stack, so any allocation seen comes from the sort's own
              // temporary buffer.
              std::array<int, 300> values {};
              // 7919 leaves 119 modulo 300, which shares no factor with 300, so the values are a
              // shuffled 0 to 299: 0, 119, 238, 57 and so on.
              for (size_t i = 0; i < values.size(); ++i)
                  values[i] = (int) ((i * 7919) % 300);
              std::stable_sort (values.begin(), values.end());
              keep (values.data()); } },
        { "function with a large capture", [] {
              // 200 bytes do not fit in the small storage inside std::function, so the captured
              // copy goes to the heap and is freed when f leaves scope.
              std::array<char, 200> big {};
              std::function<int()> f = [big] { return (int) big[3]; };
              keep (&f); } },
    };
}

struct Counts
{
    int allocations = 0, frees = 0;
};

// Watching is switched on inside the new thread and off again before it ends, so creating the
// thread and tearing it down stay out of the counts. The join must come before the counts are
// read: it ensures the form has finished and keeps the captured references valid.
Counts countOnNewThread (const std::function<void()>& form, bool watch)
{
    resetAllocationCounts();
    std::thread ([&] {
        watchAllocationsOnThisThread (watch);
        form();
        watchAllocationsOnThisThread (false);
    }).join();
    return { allocationCount(), freeCount() };
}
} // namespace

TEST (AllocationCounter, SeesEveryFormOfAllocationAndFreeOnTheWatchedThreadAlone)
{
    // Without the hooks the counts would stay at zero and every watched check would fail.
    if (! allocationCounterBuilt())
        GTEST_SKIP() << "no counting hooks in this build";

    for (auto& form : allocationForms())
    {
        // At least one is asked for, not an exact number, because a form such as vector growth
        // allocates several times. The unwatched run must give exactly zero.
        const auto watched = countOnNewThread (form.run, true);
        EXPECT_GE (watched.allocations, 1) << form.name;
        EXPECT_GE (watched.frees, 1) << form.name;

        const auto unwatched = countOnNewThread (form.run, false);
        EXPECT_EQ (unwatched.allocations, 0) << form.name;
        EXPECT_EQ (unwatched.frees, 0) << form.name;
    }

    // posix_memalign keeps glibc's answers: a bad alignment is refused, the pointer untouched.
    void* untouched = &untouched;
    // 3 * sizeof (void*) is a multiple of the pointer size but not a power of two, so it must be
    // refused. The pointer starts out holding its own address, a value that shows any overwrite,
    // even with null.
    EXPECT_EQ (posix_memalign (&untouched, 3 * sizeof (void*), 24), EINVAL);
    EXPECT_EQ (untouched, &untouched);
}
