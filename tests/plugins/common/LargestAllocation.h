#pragma once
// The test program's global operator new (LargestAllocation.cpp, linked into
// the programs that use this) records the largest request it served.
#include <cstddef>

namespace zltest {

// forgets the requests so far
void ResetLargestAllocation();
// the largest request since the last reset, in bytes
size_t LargestAllocation();

} // namespace zltest
