/*
 * Computes, one pixel at a time, the plane samples a packed host pixel should split into and the
 * host bytes those samples should join back into. RefEncode picks the bytes through l.pos and
 * transforms them as l.algo says; RefDecode goes the other way and writes through the same
 * positions. Both read kMatrices at l.matrix, so that index must be 0 to 3 whenever algo is
 * Matrix.
 */
#include "imgproc/PackedReference.h"

namespace zltest::packed {

// Weights are scaled by 8192. The luma weights of a full row sum to 8192, so white gives 255;
// those of a limited row sum to 7036, so white gives 219 + 16 = 235.
const Matrix kMatrices[4] = {
    {"Rec601_Full", 2449, 4809, 934, 0, -1376, -2702, 4080, 4080, -3415, -662, 8192, 11530, -2829, -5872, 14573},
    {"Rec709_Full", 1742, 5859, 591, 0, -934, -3144, 4080, 4080, -3705, -373, 8192, 12952, -1540, -3849, 15261},
    {"Rec601_Limited", 2104, 4130, 802, 16, -1213, -2383, 3598, 3598, -3012, -584, 9539, 13075, -3208, -6659,
     16525},
    {"Rec709_Limited", 1496, 5032, 508, 16, -823, -2773, 3598, 3598, -3267, -329, 9539, 14686, -1746, -4365,
     17305},
};

namespace {

// Nearest integer of s / 8192, halves up: floor((s + 4096) / 8192)
// (>> of a negative value rounds towards minus infinity).
int Round13(int s) { return (s + 4096) >> 13; }

uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

} // namespace

void RefEncode(const Layout& l, const uint8_t* px, uint8_t out[4]) {
    const int a = px[l.pos[0]], b = px[l.pos[1]], c = px[l.pos[2]];
    switch (l.algo) {
    case Algo::RGB: // a = R, b = G, c = B
        // The mask wraps the differences: R 10, G 20, B 5 gives 241, 20, 246, and decoding gets R
        // back as (246 + 20) & 255 = 10.
        out[0] = uint8_t((c - b) & 0xFF);
        out[1] = uint8_t(b);
        out[2] = uint8_t((a - b) & 0xFF);
        break;
    case Algo::YUV:
        out[0] = uint8_t(a);
        out[1] = uint8_t(b);
        out[2] = uint8_t(c);
        break;
    case Algo::Matrix: {
        const Matrix& m = kMatrices[l.matrix];
        const int y = Round13(m.yR * a + m.yG * b + m.yB * c) + m.yOff;
        const int cb = Round13(m.cbR * a + m.cbG * b + m.cbB * c) + 128;
        const int cr = Round13(m.crR * a + m.crG * b + m.crB * c) + 128;
        // the matrices keep every result inside a byte
        out[0] = uint8_t(y);
        out[1] = uint8_t(cb);
        out[2] = uint8_t(cr);
        break;
    }
    }
    if (l.planes == 4)
        out[3] = px[l.pos[3]];
}

void RefDecode(const Layout& l, const uint8_t in[4], uint8_t* px) {
    int a = 0, b = 0, c = 0; // values for positions 0, 1, 2
    switch (l.algo) {
    case Algo::RGB:
        a = (in[2] + in[1]) & 0xFF;
        b = in[1];
        c = (in[0] + in[1]) & 0xFF;
        break;
    case Algo::YUV:
        a = in[0];
        b = l.planes >= 3 ? in[1] : 128;
        c = l.planes >= 3 ? in[2] : 128;
        break;
    case Algo::Matrix: {
        const Matrix& m = kMatrices[l.matrix];
        const int luma = m.gY * (in[0] - m.yOff);
        const int u = l.planes >= 3 ? in[1] - 128 : 0;
        const int v = l.planes >= 3 ? in[2] - 128 : 0;
        // Decoded values can overshoot a byte: Rec601_Limited luma 255 without chroma gives 9539 *
        // 239 / 8192, about 278, clamped to 255.
        a = Clamp(Round13(luma + m.vR * v));
        b = Clamp(Round13(luma + m.uG * u + m.vG * v));
        c = Clamp(Round13(luma + m.uB * u));
        break;
    }
    }
    px[l.pos[0]] = uint8_t(a);
    px[l.pos[1]] = uint8_t(b);
    px[l.pos[2]] = uint8_t(c);
    if (l.bpp == 4)
        px[l.pos[3]] = l.planes == 4 ? in[3] : 255;
}

} // namespace zltest::packed
