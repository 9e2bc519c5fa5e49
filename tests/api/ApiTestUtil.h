#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestData.h"
#include "zephlane.h"

namespace zltest {

// Initialises the library for a test and opens one handle.
class ApiTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(zephlane_library_init(), 0);
        ASSERT_EQ(zephlane_open(&h), 0);
    }
    void TearDown() override {
        zephlane_close(h);
        zephlane_library_close();
    }
    int32_t h = 0;
};

inline ZephlaneFrameTypeEx Ex(int32_t w, int32_t hgt, int32_t format, uint32_t flags = 0, int32_t cs = 0,
                              int32_t range = 0, int32_t interlace = 0) {
    return ZephlaneFrameTypeEx{w, hgt, ZEPHLANE_FORMAT_EXTENDED, 1, format, flags, cs, range, interlace};
}

inline const ZephlaneFrameType* AsType(const ZephlaneFrameTypeEx& e) {
    return reinterpret_cast<const ZephlaneFrameType*>(&e);
}
inline ZephlaneFrameType* AsType(ZephlaneFrameTypeEx& e) { return reinterpret_cast<ZephlaneFrameType*>(&e); }

// A route of a parameterised test: host layout, compressed format, frame size.
struct RouteCase {
    const char* name;
    int32_t host, comp, w, h;
};
inline void PrintTo(const RouteCase& r, std::ostream* os) { *os << r.name; }

// a test name made of a case's name: every character but letters and digits
// becomes '_'
inline std::string CaseName(const char* name) {
    std::string s;
    for (const char* p = name; *p; ++p)
        s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

// A host frame in the codec's default plane layout.
struct HostFrame {
    std::vector<uint8_t> bytes;
    ZephlanePlanes planes{};
    int64_t Total() const {
        int64_t t = 0;
        for (const auto& p : planes.plane)
            t += p.size;
        return t;
    }
};

inline bool MakeHostFrame(int32_t handle, int32_t format, int32_t w, int32_t hgt, HostFrame& f) {
    ZephlaneFrameType t{w, hgt, format};
    ZephlanePlanes sizes{};
    if (zephlane_init_planes_common(handle, &t, &sizes, nullptr) != 0)
        return false;
    int64_t total = 0;
    for (const auto& p : sizes.plane)
        total += p.size;
    f.bytes.assign(size_t(total) + 64, 0);
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(f.bytes.data()) + 31) & ~uintptr_t(31));
    return zephlane_init_planes_common(handle, &t, &f.planes, base) == 0;
}

} // namespace zltest
