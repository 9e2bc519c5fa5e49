#pragma once
// The driver's messages on bitmap headers, stream headers and frames from
// outside: one input drives a decoder and an encoder instance.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vfw {

// Input: variant byte, output byte, stream-header length byte, the 40-byte
// bitmap header (its biSize is replaced by 40 plus that length), the stream
// header bytes, then the frame.
void RunMessages(const uint8_t* data, size_t size);

// real inputs: frames the driver wrote, with their headers
std::vector<std::vector<uint8_t>> MessageSeeds();

} // namespace vfw
