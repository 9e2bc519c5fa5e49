// 48-bit and 64-bit RGB(A) hosts through the C interface: every host to each
// of its 10-, 12- and 14-bit formats and back into every host the format
// reaches, in both sample ranges, top-down and bottom-up.
#include <algorithm>
#include <cmath>

#include "api/ApiTestUtil.h"
#include "imgproc/WideModel.h"

using namespace zltest;
using namespace widetest;

namespace {

// The X and A variants of one sample order share a layout number. Their planes count picks the RGB
// or RGBA coded formats, and tells the model check whether the fourth channel comes from the
// source or is a constant.
struct WideHost {
    int32_t format;
    int layout;
    int planes;
    bool max32768; // accepts samples limited to 0..32768
};

const WideHost kHosts[] = {
    {ZEPHLANE_FORMAT_B48R, 10, 3, false},  {ZEPHLANE_FORMAT_RGB48, 11, 3, false},
    {ZEPHLANE_FORMAT_BGR48, 12, 3, false}, {ZEPHLANE_FORMAT_B64X, 1, 3, true},
    {ZEPHLANE_FORMAT_RGBX64, 2, 3, true},  {ZEPHLANE_FORMAT_BGRX64, 3, 3, true},
    {ZEPHLANE_FORMAT_B64A, 1, 4, true},    {ZEPHLANE_FORMAT_RGBA64, 2, 4, true},
    {ZEPHLANE_FORMAT_BGRA64, 3, 4, true},
};

struct Coded {
    int32_t format;
    int bits;
};
const Coded kRgb[] = {{ZEPHLANE_FORMAT_COMP_10_RGB, 10}, {ZEPHLANE_FORMAT_COMP_12_RGB, 12}, {ZEPHLANE_FORMAT_COMP_14_RGB, 14}};
const Coded kRgba[] = {
    {ZEPHLANE_FORMAT_COMP_10_RGBA, 10}, {ZEPHLANE_FORMAT_COMP_12_RGBA, 12}, {ZEPHLANE_FORMAT_COMP_14_RGBA, 14}};

bool Is64(int32_t format) {
    for (const auto& h : kHosts)
        if (h.format == format)
            return h.max32768;
    return false;
}

// One host plane, `offset` bytes past a 16-byte boundary, rows `extra` bytes
// longer than the pixels.
struct Host {
    // Initializers run in the order the members are declared: stride needs width and layout, and
    // bytes needs stride, so those declarations must keep their order. The 64 spare bytes cover up
    // to 15 lost to alignment plus the offset, at most 12 in these tests. Because data and planes
    // point into bytes, a copied Host would still address the first one's buffer.
    Host(const WideHost& h, int32_t w, int32_t hgt, int offset = 0, int extra = 0)
        : kind(h), layout(LayoutOf(h.layout)), width(w), height(hgt), stride(w * layout.bytesPerPixel + extra),
          bytes(size_t(stride) * size_t(hgt) + 64, 0x5A) {
        data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(bytes.data()) + 15) & ~uintptr_t(15)) + offset;
        planes.plane[0] = {data, stride, stride * hgt};
    }
    uint8_t* Pixel(int x, int y) { return data + intptr_t(y) * stride + x * layout.bytesPerPixel; }
    Channels Get(int x, int y) { return ReadPixel(Pixel(x, y), layout); }

    // Smooth content with noise, every channel in its own pattern; in the
    // 0..32768 range a few samples lie above it.
    void Fill(bool max32768, uint64_t seed) {
        Rng rng(seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Channels c;
                for (int k = 0; k < 4; ++k) {
                    // The wave keeps s within 0.05 to 0.95. In the limited range that gives at
                    // most 31129, about 31330 with noise, so the clamp is not reached and values
                    // near the top come from the replacement draw.
                    double s = 0.5 + 0.45 * std::sin(x * 0.07 + k) * std::cos(y * 0.05 + 0.3 * k);
                    uint32_t v = uint32_t(s * (max32768 ? 32768.0 : 65535.0)) + rng.Below(200);
                    c[k] = std::min<uint32_t>(v, max32768 ? 32768 : 65535);
                    // About one sample in 97 is replaced after the clamp. In the limited range the
                    // replacement starts at 32769, so the narrowing also meets input above the
                    // nominal maximum.
                    if (rng.Below(97) == 0)
                        c[k] = max32768 ? 32769 + rng.Below(32767) : rng.Below(65536);
                }
                WritePixel(Pixel(x, y), layout, c);
            }
    }

    WideHost kind;
    HostLayout layout;
    int32_t width, height, stride;
    std::vector<uint8_t> bytes;
    uint8_t* data = nullptr;
    ZephlanePlanes planes{};
};

struct Stream {
    std::vector<uint8_t> header, frame;
};

// Copies the header and frame out, so the Stream stays usable when the handle moves on to other
// work. A refused begin returns at once with s unchanged and no call to end; after a successful
// begin, end runs even if the compression failed, and the caller gets the compression's code.
int32_t Compress(int32_t h, Host& src, int32_t comp, uint32_t flags, Stream& s) {
    ZephlaneFrameTypeEx in = Ex(src.width, src.height, src.kind.format, flags), c = Ex(0, 0, comp);
    const void* hdr = nullptr;
    int32_t hs = 0, ms = 0;
    int32_t r = zephlane_compress_begin(h, AsType(in), AsType(c), &hdr, &hs, &ms);
    if (r)
        return r;
    s.header.assign(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
    s.frame.assign(size_t(ms), 0);
    int32_t size = 0;
    r = zephlane_compress(h, &src.planes, s.frame.data(), &size);
    // The buffer was allocated with the ms bytes that begin asked for and is cut here to the
    // reported size. A negative size counts as zero, since the cast to size_t would turn it into a
    // huge length.
    s.frame.resize(size_t(size > 0 ? size : 0));
    zephlane_compress_end(h);
    return r;
}

// The width and height of dst are not passed on, so the caller must build dst with the size of the
// compressed source.
int32_t Decompress(int32_t h, const Stream& s, Host& dst, uint32_t flags) {
    ZephlaneFrameTypeEx out = Ex(0, 0, dst.kind.format, flags);
    int32_t r = zephlane_decompress_begin(h, s.header.data(), int32_t(s.header.size()), AsType(out), nullptr);
    if (r)
        return r;
    r = zephlane_decompress(h, s.frame.data(), int32_t(s.frame.size()), &dst.planes);
    zephlane_decompress_end(h);
    return r;
}

// The decoded frame holds the widened narrowing of every coded source sample.
void ExpectDecodedAsModel(Host& src, Host& dst, int bits, bool encMax, bool decMax) {
    const int coded = src.kind.planes;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            Channels in = src.Get(x, y), out = dst.Get(x, y);
            for (int k = 0; k < 4; ++k) {
                if (dst.layout.pos[k] < 0)
                    continue;
                // Channels past the coded count have no source value and must come out at the top
                // of the range: the fourth channel of an X host is 65535 in full range and 32768
                // in the limited one.
                uint32_t want = k < coded ? RefWiden(RefNarrow(in[k], bits, encMax), bits, decMax)
                                          : (decMax ? 0x8000u : 0xFFFFu);
                ASSERT_EQ(out[k], want) << "x " << x << " y " << y << " channel " << k;
            }
        }
    for (int y = 0; y < dst.height; ++y)
        for (int i = dst.width * dst.layout.bytesPerPixel; i < dst.stride; ++i)
            ASSERT_EQ(dst.data[intptr_t(y) * dst.stride + i], 0x5A) << "pitch byte of row " << y;
}

} // namespace

using WideFrames = ApiTest;

TEST_F(WideFrames, EveryHostRoundTripsThroughEachDepth) {
    constexpr int32_t kW = 61, kH = 21;
    ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 4), 0);
    for (const WideHost& from : kHosts) {
        for (const Coded& comp : from.planes == 4 ? kRgba : kRgb) {
            for (bool encMax : {false, true}) {
                if (encMax && !from.max32768)
                    continue;
                for (uint32_t flip : {0u, 1u}) {
                    SCOPED_TRACE(testing::Message() << zephlane_get_string(1, from.format) << " -> "
                                                    << zephlane_get_string(1, comp.format) << " range32768 "
                                                    << encMax << " flip " << flip);
                    Host src(from, kW, kH);
                    src.Fill(encMax, uint64_t(from.format * 100 + comp.bits));
                    const std::vector<uint8_t> before = src.bytes;
                    Stream s;
                    const uint32_t flags = flip | (encMax ? ZEPHLANE_FRAME_FLAG_16U_MAX_32768 : 0u);
                    ASSERT_EQ(Compress(h, src, comp.format, flags, s), 0);
                    EXPECT_EQ(src.bytes, before) << "input changed";

                    for (const WideHost& to : kHosts) {
                        if (to.planes != from.planes)
                            continue;
                        SCOPED_TRACE(testing::Message() << "into " << zephlane_get_string(1, to.format));
                        // A limited source can still go into a 48-bit host, but that host takes no
                        // range flag: RGBX64 coded with encMax and decoded to RGB48 is expected in
                        // full range.
                        const bool decMax = encMax && to.max32768;
                        // The 8 extra bytes give each row a pitch to check. The source has none,
                        // so the recompression below also compares two different strides.
                        Host dst(to, kW, kH, 0, 8);
                        ASSERT_EQ(Decompress(h, s, dst, flip | (decMax ? ZEPHLANE_FRAME_FLAG_16U_MAX_32768 : 0u)), 0);
                        ExpectDecodedAsModel(src, dst, comp.bits, encMax, decMax);
                        if (HasFatalFailure())
                            return;

                        // The coded bits are kept: the decoded frame codes to the same stream.
                        if (to.format == from.format) {
                            // For X hosts dst now holds the constant fourth channel where src held
                            // noise, so equal frames also show that this channel stays out of the
                            // stream.
                            Stream again;
                            ASSERT_EQ(Compress(h, dst, comp.format, flags, again), 0);
                            EXPECT_EQ(again.frame, s.frame);
                        }
                    }
                }
            }
        }
    }
}

// Only the 64-bit hosts take samples limited to 0..32768; every other host
// with a route is refused with 16U_MAX_32768_NOT_SUPPORTED.
TEST_F(WideFrames, RangeFlagOnlyFor64BitHosts) {
    int accepted = 0, refused = 0;
    for (int32_t fmt = 1; fmt <= 61; ++fmt) {
        ZephlaneFrameTypeEx plain = Ex(64, 16, fmt), limited = Ex(64, 16, fmt, ZEPHLANE_FRAME_FLAG_16U_MAX_32768);
        if (zephlane_compress_query(h, AsType(plain), nullptr, nullptr, nullptr) != 0)
            continue;
        const int32_t want = Is64(fmt) ? 0 : ZEPHLANE_16U_MAX_32768_NOT_SUPPORTED;
        EXPECT_EQ(zephlane_compress_query(h, AsType(limited), nullptr, nullptr, nullptr), want)
            << zephlane_get_string(1, fmt);
        (want ? refused : accepted)++;
    }
    // The counters follow the expected verdict and guard against a scan that skipped everything:
    // six rows of kHosts carry max32768, and the three 48-bit hosts must be among the refused.
    EXPECT_EQ(accepted, 6);
    EXPECT_GE(refused, 3);

    for (const WideHost& host : kHosts) {
        SCOPED_TRACE(zephlane_get_string(1, host.format));
        const int32_t want = host.max32768 ? 0 : ZEPHLANE_16U_MAX_32768_NOT_SUPPORTED;
        Host src(host, 16, 8);
        src.Fill(false, 1);
        Stream s;
        const int32_t comp = host.planes == 4 ? ZEPHLANE_FORMAT_COMP_12_RGBA : ZEPHLANE_FORMAT_COMP_12_RGB;
        EXPECT_EQ(Compress(h, src, comp, ZEPHLANE_FRAME_FLAG_16U_MAX_32768, s), want);
        // The decode check uses a stream coded without the flag, since the output range is chosen
        // at decompression. For 48-bit hosts this call also shows that a refused begin leaves the
        // handle usable.
        ASSERT_EQ(Compress(h, src, comp, 0, s), 0);
        Host dst(host, 16, 8);
        EXPECT_EQ(Decompress(h, s, dst, ZEPHLANE_FRAME_FLAG_16U_MAX_32768), want);
    }
}

// The range belongs to one compression or decompression: after a 0..32768
// stream the same handle codes and decodes full-range 65535 as 65535.
TEST_F(WideFrames, RangeDoesNotCarryOver) {
    for (const WideHost& host : kHosts) {
        if (!host.max32768)
            continue;
        SCOPED_TRACE(zephlane_get_string(1, host.format));
        const int32_t comp = host.planes == 4 ? ZEPHLANE_FORMAT_COMP_10_RGBA : ZEPHLANE_FORMAT_COMP_10_RGB;
        Host limited(host, 24, 9), full(host, 24, 9);
        limited.Fill(true, 5);
        // All four channels get 65535, which is also the constant an X host receives in its
        // uncoded channel at full range, so one comparison below fits both kinds of host.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 24; ++x)
                WritePixel(full.Pixel(x, y), full.layout, {65535, 65535, 65535, 65535});
        Stream s1, s2;
        // Both streams are compressed first and decoded afterwards, so in each direction a limited
        // run comes directly before a full-range run.
        ASSERT_EQ(Compress(h, limited, comp, ZEPHLANE_FRAME_FLAG_16U_MAX_32768, s1), 0);
        ASSERT_EQ(Compress(h, full, comp, 0, s2), 0);
        Host d1(host, 24, 9), d2(host, 24, 9);
        ASSERT_EQ(Decompress(h, s1, d1, ZEPHLANE_FRAME_FLAG_16U_MAX_32768), 0);
        ExpectDecodedAsModel(limited, d1, 10, true, true);
        ASSERT_EQ(Decompress(h, s2, d2, 0), 0);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(d2.Get(x, y), (Channels{65535, 65535, 65535, 65535})) << x << "," << y;
    }
}

// Rows that are only 4-byte aligned (pitch 8 x width + 4) are taken, and
// give the same stream as aligned ones.
TEST_F(WideFrames, FourByteAlignedRows) {
    constexpr int32_t kW = 45, kH = 13;
    for (const WideHost& host : kHosts) {
        if (!host.max32768)
            continue;
        for (bool max : {false, true}) {
            SCOPED_TRACE(testing::Message() << zephlane_get_string(1, host.format) << " range32768 " << max);
            const int32_t comp = host.planes == 4 ? ZEPHLANE_FORMAT_COMP_14_RGBA : ZEPHLANE_FORMAT_COMP_14_RGB;
            const uint32_t flags = max ? ZEPHLANE_FRAME_FLAG_16U_MAX_32768 : 0u;
            // With 8 bytes per pixel the pitch is 364, which is 12 past a multiple of 16, so rows
            // start 4, 0, 12 and 8 bytes past a 16-byte boundary in turn. The even host has a
            // pitch of 360, and its rows alternate between 0 and 8.
            Host odd(host, kW, kH, 4, 4), even(host, kW, kH);
            odd.Fill(max, 9);
            for (int y = 0; y < kH; ++y)
                std::memcpy(even.Pixel(0, y), odd.Pixel(0, y), size_t(8 * kW));
            ZephlaneFrameTypeEx t = Ex(kW, kH, host.format, flags);
            ASSERT_EQ(zephlane_check_data_format(h, AsType(t), &odd.planes), 0);
            Stream a, b;
            ASSERT_EQ(Compress(h, odd, comp, flags, a), 0);
            ASSERT_EQ(Compress(h, even, comp, flags, b), 0);
            EXPECT_EQ(a.frame, b.frame);
            Host dst(host, kW, kH, 12, 4);
            ASSERT_EQ(Decompress(h, a, dst, flags), 0);
            ExpectDecodedAsModel(odd, dst, 14, max, max);
        }
    }
}
