// Test streams made with the core's C interface, and reference decodes into
// the layout the module's pictures must have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zlvlctest {

using Bytes = std::vector<uint8_t>;

uint32_t FourCC(const std::string& s);
std::string FourCCText(uint32_t v);

struct Stream {
    int32_t format = 0;
    int width = 0, height = 0;
    Bytes header;
    std::vector<Bytes> frames;
};

// false when no host layout compresses to that format
bool MakeStream(int32_t compressed, int width, int height, int frames, Stream& out);

// One decoded picture as the host saw it: each plane's visible rows, each
// row cut to the plane's visible pitch.
struct Picture {
    uint32_t chroma = 0;
    unsigned width = 0, height = 0;
    int64_t date = 0;
    bool progressive = false;
    struct Plane {
        int pitch = 0, lines = 0;
        Bytes rows;
    };
    std::vector<Plane> planes;
};

// Decodes a frame with zephlane_decompress into the default planes of the
// output format; the planes' rows as strides x rows, empty planes left out.
struct RefPlanes {
    struct Plane {
        int stride = 0, rows = 0;
        Bytes data;
    };
    std::vector<Plane> planes;
};
bool RefDecode(const Stream& s, size_t frame, int32_t output, RefPlanes& out);

// empty when the picture matches the reference byte for byte, else where not
std::string ComparePicture(const Picture& pic, const RefPlanes& ref);

} // namespace zlvlctest
