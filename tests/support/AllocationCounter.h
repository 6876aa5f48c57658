#pragma once

namespace vesk::test
{

/** Counts the allocations and frees made by the threads that watch themselves, through
    the C allocator, which operator new and delete also go through. The counting hooks
    replace malloc and its relatives in the test binaries that link the
    quillory_allocation_counter library (engine_tests, fx_tests and model_tests), but for the
    ThreadSanitizer build; elsewhere these functions do not exist. */
void watchAllocationsOnThisThread (bool watch) noexcept;
int allocationCount() noexcept;
int freeCount() noexcept;
void resetAllocationCounts() noexcept;

/** True when the hooks see a malloc made while watching: a check that the counter works. */
bool allocationCounterSeesMalloc() noexcept;

/** Whether this build has the hooks (not the ThreadSanitizer build, where the counts stay
    0 and the runs that watch a thread are there for the races they may show). */
bool allocationCounterBuilt() noexcept;

/** Watches the calling thread for its lifetime. */
struct ScopedAllocationWatch
{
    ScopedAllocationWatch() noexcept { watchAllocationsOnThisThread (true); }
    ~ScopedAllocationWatch() { watchAllocationsOnThisThread (false); }
    ScopedAllocationWatch (const ScopedAllocationWatch&) = delete;
    ScopedAllocationWatch& operator= (const ScopedAllocationWatch&) = delete;
};

} // namespace vesk::test
