#pragma once
#include <cstdint>

// Plain per-pixel reference of the packed 8-bit frontends, kept apart from
// the library code it checks.
namespace zltest::packed {

enum class Algo { RGB, YUV, Matrix };

struct Matrix {
    const char* name;
    // forward: Y, Cb, Cr weights of R, G, B; luma offset
    int yR, yG, yB, yOff, cbR, cbG, cbB, crR, crG, crB;
    // inverse: luma gain, V into R, U into G, V into G, U into B
    int gY, vR, uG, vG, uB;
};

// Rec601_Full, Rec709_Full, Rec601_Limited, Rec709_Limited
extern const Matrix kMatrices[4];

struct Layout {
    int bpp = 4;           // 3 or 4 bytes per host pixel
    int planes = 3;        // coded planes: 1, 3 or 4
    int pos[4] = {0, 1, 2, 3}; // byte of R, G, B (Y, U, V) and of the fourth byte
    Algo algo = Algo::RGB;
    int matrix = -1;       // index into kMatrices for Algo::Matrix
};

// Samples of the coded planes for one host pixel (entries >= planes unused).
void RefEncode(const Layout& l, const uint8_t* px, uint8_t out[4]);
// Every byte of one host pixel from the coded samples.
void RefDecode(const Layout& l, const uint8_t in[4], uint8_t* px);

// Whether decoding the encoded samples gives the host pixel back (apart
// from an uncoded fourth byte).
inline bool IsLossless(const Layout& l) {
    return l.algo == Algo::RGB || (l.algo == Algo::YUV && l.planes >= 3);
}

} // namespace zltest::packed
