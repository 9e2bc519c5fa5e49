#pragma once
#include <array>
#include "imgproc/PackedCases.h"

namespace zltest::packed {

// values[k] placed at byte pos[k] of one host pixel; bytes past bpp are 0.
std::array<int, 4> HostPixel(const Layout& l, std::array<int, 4> values);

// One host pixel through ToInternal: the coded samples (0 past the plane
// count). The pixel is converted alone (per-pixel path) and as part of an
// aligned row (kernel path); both must agree.
std::array<int, 4> EncodeExample(const PackedCase& c, std::array<int, 4> hostPixel);

// Samples of the coded planes through FromInternal: the host pixel bytes.
std::array<int, 4> DecodeExample(const PackedCase& c, std::array<int, 4> samples);

} // namespace zltest::packed
