// The codec driver's messages on bitmap and stream headers and frames from
// outside (the input layout is described in tests/vfw/fuzz/VfwMessages.h).
// Its seeds come from zl_vfw_fuzz_seeds.
#include <cstddef>
#include <cstdint>

#include "fuzz/VfwMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vfw::RunMessages(data, size);
    return 0;
}
