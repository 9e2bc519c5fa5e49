#pragma once
#include <cstddef>
#include <cstdint>

// The unit test program's global operator new and delete: they count every
// allocation, record the largest request and fail one on demand.
namespace zltest {

// the allocation after n more throws std::bad_alloc (n < 0: none does)
void ArmCountdown(int64_t n);
// the first allocation on a thread other than the caller's throws
void ArmOffThread();
// ends the failures; true when an allocation failed since the arming
bool Disarm();
// allocations on every thread since the program started
int64_t AllocationCount();
// forgets the requests so far
void ResetLargestAllocation();
// the largest request since the last reset, in bytes
size_t LargestAllocation();

} // namespace zltest
