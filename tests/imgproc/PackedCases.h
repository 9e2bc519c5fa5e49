#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>
#include "imgproc/ImgProcFrontend.h"
#include "imgproc/PackedReference.h"

namespace zltest::packed {

using SplitFn = void (*)(const uint8_t* src, int32_t byteCount, uint8_t* p0, uint8_t* p1, uint8_t* p2,
                         uint8_t* p3);
using JoinFn = void (*)(uint8_t* dst, int32_t byteCount, const uint8_t* p0, const uint8_t* p1,
                        const uint8_t* p2, const uint8_t* p3);

// One packed 8-bit frontend instance: its library object, its row kernels,
// and the layout the reference needs to check them.
struct PackedCase {
    std::string name; // host layout, plane count, algorithm: "BGRX_3_RGB", "RGBA_4_709L", "V308_1_YUV"
    Layout layout;
    const zl::ImgProcFrontend* frontend = nullptr;
    SplitFn split = nullptr;
    JoinFn join = nullptr;
    bool partTwo = false; // reversed three-plane and four-plane instances
};

// Every instance of the 24-bit and 32-bit templates.
const std::vector<PackedCase>& AllPackedCases();
const PackedCase& FindPackedCase(const std::string& name);

// gtest parameter name
inline std::string CaseName(const PackedCase& c) { return c.name; }
inline void PrintTo(const PackedCase& c, std::ostream* os) { *os << c.name; }

} // namespace zltest::packed
