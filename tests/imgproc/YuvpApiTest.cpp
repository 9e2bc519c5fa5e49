// Round trips of the packed and 10-bit YUV hosts through the C interface.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "api/ApiTestUtil.h"
#include "imgproc/YuvpReference.h"
#include "support/TestData.h"

namespace {

using zltest::Ex;
using zltest::Get16;
using zltest::GuardedBuffer;
using zltest::Put16;
using zltest::Put32;
using zltest::Rng;

// One encoded frame as Encode leaves it and Decode takes it. The header and the frame bytes are
// separate copies, so a Stream stays usable after the compression session that produced it has
// ended.
struct Stream {
    std::vector<uint8_t> header, frame;
};

// Host planes in guarded buffers: the default pitch plus `extra` bytes, the
// padding filled with a marker that decoding must leave alone.
class Frame {
public:
    // Asks the library for the default layout of the format, then allocates its own planes with a
    // pitch widened by extra. If the layout call fails, ok stays false and no plane is allocated,
    // so callers test ok before touching rows.
    Frame(int32_t handle, int32_t format, int32_t w, int32_t h, int32_t extra, uint8_t fill) {
        ZephlaneFrameType t{w, h, format};
        ZephlanePlanes sizes{};
        ok = zephlane_init_planes_common(handle, &t, &sizes, nullptr) == 0;
        // The first plane of size zero ends the list, which also keeps the division by the stride
        // below to planes that exist.
        for (int i = 0; ok && i < 4 && sizes.plane[i].size; ++i) {
            // This is the default pitch without extra. Comparisons of planar rows rely on it to
            // know where the samples stop and the added padding starts.
            rowBytes[i] = sizes.plane[i].stride;
            rows[i] = sizes.plane[i].size / sizes.plane[i].stride;
            const int32_t pitch = rowBytes[i] + extra;
            // Each plane gets a different buffer offset, 4 * i bytes, so plane 1 is placed at 4
            // and plane 2 at 8 and the codec does not see equally aligned planes.
            bufs.push_back(std::make_unique<GuardedBuffer>(size_t(pitch) * rows[i], size_t(4 * i)));
            std::memset(bufs.back()->data(), fill, bufs.back()->size());
            planes.plane[i] = ZephlanePlane{bufs.back()->data(), pitch, pitch * rows[i]};
            ++count;
        }
    }
    // Rows count in memory order from the start of the buffer. For a flipped frame, row 0 is
    // therefore the bottom row of the picture.
    uint8_t* Row(int p, int32_t r) const {
        return static_cast<uint8_t*>(planes.plane[p].data) + ptrdiff_t(r) * planes.plane[p].stride;
    }
    bool Intact() const {
        for (auto& b : bufs)
            if (!b->Intact())
                return false;
        return true;
    }
    // Concatenates whole planes, padding included. Two results can be compared directly only when
    // both frames have the same format, size and pitch and started from the same fill.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        for (int p = 0; p < count; ++p)
            out.insert(out.end(), Row(p, 0), Row(p, 0) + planes.plane[p].size);
        return out;
    }

    bool ok = false;
    int count = 0;
    int32_t rowBytes[4] = {}, rows[4] = {};
    ZephlanePlanes planes{};

private:
    std::vector<std::unique_ptr<GuardedBuffer>> bufs;
};

// Runs one complete compression session for a single frame. A failed begin returns without calling
// end, while a failed compress still ends the session so that the handle can be used again.
bool Encode(int32_t h, const ZephlaneFrameTypeEx& in, int32_t comp, const ZephlanePlanes& planes, Stream& s) {
    ZephlaneFrameTypeEx c = Ex(0, 0, comp);
    const void* hdr = nullptr;
    int32_t hs = 0, ms = 0;
    const int32_t r = zephlane_compress_begin(h, zltest::AsType(in), zltest::AsType(c), &hdr, &hs, &ms);
    EXPECT_EQ(r, 0) << "compress begin";
    if (r)
        return false;
    // The header arrives as a pointer the caller did not allocate, so its bytes are copied before
    // any further call on the handle.
    s.header.assign(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
    // The size reported by begin serves as the capacity of the output buffer. The resize after
    // compression cuts the buffer to the bytes really produced, with a negative size clamped to
    // zero before the cast to size_t.
    s.frame.assign(size_t(ms), 0);
    int32_t size = 0;
    const int32_t c2 = zephlane_compress(h, &planes, s.frame.data(), &size);
    EXPECT_EQ(c2, 0) << "compress";
    zephlane_compress_end(h);
    s.frame.resize(size_t(std::max(size, 0)));
    return c2 == 0;
}

// Mirrors Encode: begin receives the stored header together with the wanted host format, and the
// session is ended even if decompressing the frame fails. The format that begin reports in comp is
// not examined.
bool Decode(int32_t h, const Stream& s, const ZephlaneFrameTypeEx& out, const ZephlanePlanes& planes) {
    ZephlaneFrameTypeEx o = out;
    ZephlaneFrameType comp{};
    const int32_t r = zephlane_decompress_begin(h, s.header.data(), int32_t(s.header.size()), zltest::AsType(o), &comp);
    EXPECT_EQ(r, 0) << "decompress begin";
    if (r)
        return false;
    const int32_t d = zephlane_decompress(h, s.frame.data(), int32_t(s.frame.size()), &planes);
    EXPECT_EQ(d, 0) << "decompress";
    zephlane_decompress_end(h);
    return d == 0;
}

enum class Kind { Yuy2, Px1x, V210, V410, Planar10, Planar16 };

// Pairs a host format with the coded format that keeps its samples unchanged. Kind selects how
// FillHost writes a row and how the tests read it back, so hosts with the same sample layout share
// one value.
struct HostCase {
    int32_t host, native;
    Kind kind;
    // Zero marks a host without chroma, and the luma-only test skips such entries. Elsewhere hsub
    // divides a luma column to find its chroma column, so it must not be zero there.
    int hsub, vsub;  // chroma subsampling of the host
    bool flip;
};

// Several hosts may share a native format: P210, V210, YUV422P_10 and YUV422P_16 all map to the
// 10-bit 4:2:2 one. A new row needs a Kind that both FillHost and Written handle correctly.
const HostCase kHosts[] = {
    {ZEPHLANE_FORMAT_YUY2, ZEPHLANE_FORMAT_COMP_YUV422, Kind::Yuy2, 2, 1, false},
    {ZEPHLANE_FORMAT_UYVY, ZEPHLANE_FORMAT_COMP_YUV422, Kind::Yuy2, 2, 1, false},
    {ZEPHLANE_FORMAT_P210, ZEPHLANE_FORMAT_COMP_10_YUV422, Kind::Px1x, 2, 1, false},
    {ZEPHLANE_FORMAT_P010, ZEPHLANE_FORMAT_COMP_10_YUV420, Kind::Px1x, 2, 2, false},
    {ZEPHLANE_FORMAT_V210, ZEPHLANE_FORMAT_COMP_10_YUV422, Kind::V210, 2, 1, true},
    {ZEPHLANE_FORMAT_V410, ZEPHLANE_FORMAT_COMP_10_YUV444, Kind::V410, 1, 1, true},
    {ZEPHLANE_FORMAT_Y16_10, ZEPHLANE_FORMAT_COMP_10_YUV400, Kind::Planar10, 0, 0, false},
    {ZEPHLANE_FORMAT_YUV444P_10, ZEPHLANE_FORMAT_COMP_10_YUV444, Kind::Planar10, 1, 1, false},
    {ZEPHLANE_FORMAT_YUV422P_10, ZEPHLANE_FORMAT_COMP_10_YUV422, Kind::Planar10, 2, 1, false},
    {ZEPHLANE_FORMAT_YUV420P_10, ZEPHLANE_FORMAT_COMP_10_YUV420, Kind::Planar10, 2, 2, false},
    {ZEPHLANE_FORMAT_Y16, ZEPHLANE_FORMAT_COMP_10_YUV400, Kind::Planar16, 0, 0, false},
    {ZEPHLANE_FORMAT_YUV444P_16, ZEPHLANE_FORMAT_COMP_10_YUV444, Kind::Planar16, 1, 1, false},
    {ZEPHLANE_FORMAT_YUV422P_16, ZEPHLANE_FORMAT_COMP_10_YUV422, Kind::Planar16, 2, 1, false},
    {ZEPHLANE_FORMAT_YUV420P_16, ZEPHLANE_FORMAT_COMP_10_YUV420, Kind::Planar16, 2, 2, false},
};

// Fills the bytes that hold the frame's pixels with valid host content (every
// sample representable in the coded format), and random bytes elsewhere.
void FillHost(const HostCase& c, Frame& f, int32_t w, int32_t h, bool fullRange, Rng& rng) {
    // Randomises whole rows first, padding included. The switch below then overwrites the pixel
    // bytes, so whatever it leaves untouched stays random, and an encoder that let padding into
    // the picture would disturb the round trip.
    for (int p = 0; p < f.count; ++p)
        for (int32_t r = 0; r < f.rows[p]; ++r)
            rng.Fill(f.Row(p, r), size_t(f.planes.plane[p].stride));
    auto s10 = [&] { return uint16_t(rng.Below(1024)); };
    for (int32_t r = 0; r < h; ++r)
        switch (c.kind) {
        // These samples have 8 bits, so any random byte is already a valid sample.
        case Kind::Yuy2: break;
        case Kind::Px1x:
            for (int32_t x = 0; x < w; ++x)
                Put16(f.Row(0, r) + 2 * x, uint16_t(s10() << 6));
            // The samples sit in the top ten bits, so 1023 becomes 0xFFC0 and the low six bits are
            // zero, as a 10-bit stream could not carry them. P010 has fewer chroma rows than luma
            // rows, hence the row check. A chroma row holds w / 2 interleaved pairs, which makes 2
            // * (w / 2) words.
            if (r < f.rows[1])
                for (int32_t x = 0; x < 2 * (w / 2); ++x)
                    Put16(f.Row(1, r) + 2 * x, uint16_t(s10() << 6));
            break;
        case Kind::V210: {
            std::vector<uint16_t> y(w), u(w / 2), v(w / 2);
            for (auto* p : {&y, &u, &v})
                for (auto& s : *p)
                    s = s10();
            zltest::PackV210Row(f.Row(0, r), w, y.data(), u.data(), v.data());
            break;
        }
        case Kind::V410:
            // Three 10-bit samples start at bits 2, 12 and 22. Bits 0 and 1 stay zero because no
            // coded sample could bring them back.
            for (int32_t x = 0; x < w; ++x)
                Put32(f.Row(0, r) + 4 * x, uint32_t(s10()) << 2 | uint32_t(s10()) << 12 | uint32_t(s10()) << 22);
            break;
        case Kind::Planar10:
        case Kind::Planar16:
            for (int p = 0; p < f.count; ++p)
                if (r < f.rows[p])
                    for (int32_t x = 0; x < f.rowBytes[p] / 2; ++x) {
                        // A 16-bit word is made by widening a 10-bit sample, so it converts back
                        // without loss. The fullRange choice must agree with the range passed to
                        // Encode, since the two widenings are different mappings.
                        const uint16_t v = s10();
                        Put16(f.Row(p, r) + 2 * x, c.kind == Kind::Planar16 ? zltest::Widen16(v, fullRange) : v);
                    }
            break;
        }
}

// Bytes of a row that the decoder writes.
int32_t Written(const HostCase& c, int p, int32_t w, const Frame& f) {
    switch (c.kind) {
    case Kind::Yuy2: return zltest::WrittenBytes(zltest::Host::YUY2, p, w);
    case Kind::Px1x: return zltest::WrittenBytes(zltest::Host::P210, p, w);
    case Kind::V210: return zltest::WrittenBytes(zltest::Host::V210, p, w);
    case Kind::V410: return zltest::WrittenBytes(zltest::Host::V410, p, w);
    default: return f.rowBytes[p];
    }
}

using YuvpApi = zltest::ApiTest;

// Every host to its native format and back: bit-exact in the bytes that hold
// pixels, nothing written past them, at the default and at padded pitches,
// flipped where the host allows it, on 1 and 8 threads, over several bands.
TEST_F(YuvpApi, EveryHostRoundTripsToItsNativeFormat) {
    // One generator runs through the whole nest of loops, so the pixels of a case depend on the
    // cases before it. Adding or reordering cases changes the data of later ones, but a run is
    // repeatable.
    Rng rng(81);
    for (const HostCase& c : kHosts)
        for (int threads : {1, 8})
            for (auto [w, hgt] : {std::pair{36, 60}, {100, 30}})
                for (int32_t extra : {0, 4, 36})
                    for (bool flip : {false, true}) {
                        if (flip && !c.flip)
                            continue;
                        // Ties full range to one of the three paddings, so both ranges are
                        // exercised without another loop. It affects only the Planar16 hosts,
                        // which pass range 2 for full and 1 otherwise.
                        const bool full = extra == 4;
                        SCOPED_TRACE(testing::Message() << zephlane_get_string(1, c.host) << " " << w << "x" << hgt
                                                        << " extra " << extra << " flip " << flip << " threads " << threads);
                        ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, threads), 0);
                        // The input starts at 0 and the output at 0x6B, so a row the decoder
                        // failed to write cannot match the input by being equally blank.
                        Frame in(h, c.host, w, hgt, extra, 0), out(h, c.host, w, hgt, extra, 0x6B);
                        ASSERT_TRUE(in.ok && out.ok);
                        FillHost(c, in, w, hgt, full, rng);
                        const std::vector<uint8_t> before = in.Bytes();
                        const uint32_t flags = flip ? ZEPHLANE_FRAME_FLAG_FLIP : 0;
                        const int32_t range = c.kind == Kind::Planar16 ? (full ? 2 : 1) : 0;
                        Stream s;
                        ASSERT_TRUE(Encode(h, Ex(w, hgt, c.host, flags, 0, range), c.native, in.planes, s));
                        EXPECT_EQ(in.Bytes(), before) << "encoding changed the caller's frame";
                        // No range is named here although encoding received one, yet the 16-bit
                        // words must come back identical in both cases.
                        ASSERT_TRUE(Decode(h, s, Ex(w, hgt, c.host, flags), out.planes));
                        for (int p = 0; p < in.count; ++p) {
                            const int32_t n = Written(c, p, w, in);
                            for (int32_t r = 0; r < in.rows[p]; ++r) {
                                // Rows are compared at the same memory position even when flipped,
                                // because the flag is given to both encoding and decoding and the
                                // two reversals cancel.
                                ASSERT_EQ(0, std::memcmp(out.Row(p, r), in.Row(p, r), size_t(n))) << "plane " << p << " row " << r;
                                // For planar hosts n equals the default pitch, so this covers
                                // exactly the extra bytes and is empty when extra is 0.
                                for (int32_t b = n; b < out.planes.plane[p].stride; ++b)
                                    ASSERT_EQ(out.Row(p, r)[b], 0x6B) << "plane " << p << " row " << r << " byte " << b;
                            }
                        }
                        ASSERT_TRUE(out.Intact());
                    }
}

// Luma-only coding: decoding writes the neutral chroma (128, 512 in 10-bit
// words, 0x8000 in the high bits of 16-bit words) and keeps the luma.
TEST_F(YuvpApi, LumaOnlyStreamsFillChromaWithTheNeutralValue) {
    Rng rng(82);
    for (const HostCase& c : kHosts) {
        if (c.hsub == 0)
            continue;
        // The luma-only target has to keep the bit depth of the host, otherwise the exact luma
        // comparisons below could not hold.
        const int32_t comp = c.kind == Kind::Yuy2 ? ZEPHLANE_FORMAT_COMP_YUV400 : ZEPHLANE_FORMAT_COMP_10_YUV400;
        const int32_t w = 50, hgt = 60;
        SCOPED_TRACE(zephlane_get_string(1, c.host));
        ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 8), 0);
        Frame in(h, c.host, w, hgt, 8, 0), out(h, c.host, w, hgt, 8, 0x6B);
        FillHost(c, in, w, hgt, false, rng);
        Stream s;
        ASSERT_TRUE(Encode(h, Ex(w, hgt, c.host, 0, 0, c.kind == Kind::Planar16 ? 1 : 0), comp, in.planes, s));
        ASSERT_TRUE(Decode(h, s, Ex(w, hgt, c.host), out.planes));
        for (int32_t r = 0; r < hgt; ++r)
            switch (c.kind) {
            case Kind::Yuy2: {
                // Chroma lies at bytes 1 and 3 of each four-byte group in YUY2 and at 0 and 2 in
                // UYVY. The expression 1 - u then gives the first luma byte of the group.
                const int u = c.host == ZEPHLANE_FORMAT_YUY2 ? 1 : 0;
                for (int32_t k = 0; k < w / 2; ++k) {
                    ASSERT_EQ(out.Row(0, r)[4 * k + u], 128);
                    ASSERT_EQ(out.Row(0, r)[4 * k + u + 2], 128);
                    ASSERT_EQ(out.Row(0, r)[4 * k + 1 - u], in.Row(0, r)[4 * k + 1 - u]);
                }
                break;
            }
            case Kind::Px1x:
                ASSERT_EQ(0, std::memcmp(out.Row(0, r), in.Row(0, r), 2 * w));
                if (r < in.rows[1]) {
                    // The expected word is the 10-bit neutral value moved to the top bits: 512 <<
                    // 6 is 0x8000.
                    for (int32_t x = 0; x < 2 * (w / 2); ++x)
                        ASSERT_EQ(Get16(out.Row(1, r) + 2 * x), 0x8000);
                }
                break;
            case Kind::V210:
            case Kind::V410: {
                std::vector<uint16_t> y(w), u(w), v(w), y2(w), u2(w), v2(w);
                // Unpacks one row into 10-bit samples. For V210 it reads only the first two words
                // of each 16-byte group, giving two luma samples and one chroma pair per six
                // pixels. The other entries keep their initial zeros.
                auto split = [&](const uint8_t* row, uint16_t* Y, uint16_t* U, uint16_t* V) {
                    for (int32_t x = 0; x < w; ++x)
                        if (c.kind == Kind::V410) {
                            const uint32_t wd = zltest::Get32(row + 4 * x);
                            Y[x] = (wd >> 12) & 1023, U[x] = (wd >> 2) & 1023, V[x] = wd >> 22;
                        }
                    // A width of 50 gives (50 + 5) / 6 = 9 groups. The last one, g = 8, writes
                    // Y[48] and Y[49], which just fits the vector.
                    if (c.kind == Kind::V210)
                        for (int32_t g = 0; g < (w + 5) / 6; ++g) {
                            const uint32_t w0 = zltest::Get32(row + 16 * g), w1 = zltest::Get32(row + 16 * g + 4);
                            Y[6 * g] = (w0 >> 10) & 1023, U[3 * g] = w0 & 1023, V[3 * g] = (w0 >> 20) & 1023;
                            Y[6 * g + 1] = w1 & 1023;
                        }
                };
                split(in.Row(0, r), y.data(), u.data(), v.data());
                split(out.Row(0, r), y2.data(), u2.data(), v2.data());
                // V210 is checked at the first pixel of each group, the positions split has
                // filled. Pixel 6 * g divided by hsub 2 gives 3 * g, the index under which split
                // stored the chroma.
                for (int32_t x = 0; x < w; x += c.kind == Kind::V210 ? 6 : 1) {
                    ASSERT_EQ(y2[x], y[x]);
                    ASSERT_EQ(u2[x / c.hsub], 512);
                    ASSERT_EQ(v2[x / c.hsub], 512);
                }
                break;
            }
            case Kind::Planar10:
            case Kind::Planar16:
                ASSERT_EQ(0, std::memcmp(out.Row(0, r), in.Row(0, r), 2 * w));
                for (int p = 1; p <= 2; ++p)
                    if (r < in.rows[p]) {
                        for (int32_t x = 0; x < in.rowBytes[p] / 2; ++x)
                            ASSERT_EQ(Get16(out.Row(p, r) + 2 * x), c.kind == Kind::Planar16 ? 0x8000 : 512);
                    }
                break;
            }
        ASSERT_TRUE(out.Intact());
    }
}

// The 4:2:2 hosts through the 4:2:0 format on frames of several bands and
// threads: the same chroma whichever host carried it, decoded into every
// 4:2:2 host alike (the 16-bit host's words widened after interpolation).
void YuvpApi_FourTwoTwoThroughFourTwoZero(int32_t h, int threads);
// The fixture supplies the handle h that the free function needs. Failed assertions return from
// that function only, so the loop in the test still goes on to the next thread count.
class YuvpApiConvert : public zltest::ApiTest {
protected:
    void FourTwoTwoThroughFourTwoZero(int threads) { YuvpApi_FourTwoTwoThroughFourTwoZero(h, threads); }
};
TEST_F(YuvpApiConvert, FourTwoTwoHostsThroughFourTwoZeroAgree) {
    for (int threads : {1, 8})
        FourTwoTwoThroughFourTwoZero(threads);
}

void YuvpApi_FourTwoTwoThroughFourTwoZero(int32_t h, int threads) {
    SCOPED_TRACE(testing::Message() << "threads " << threads);
    Rng rng(83);
    const int32_t w = 48, hgt = 88;
    ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, threads), 0);
    // one set of samples, carried by each 4:2:2 host
    zltest::Samples s = zltest::Samples::Random(w, hgt, w / 2, hgt, 10, rng);
    const int32_t hosts[] = {ZEPHLANE_FORMAT_YUV422P_10, ZEPHLANE_FORMAT_YUV422P_16, ZEPHLANE_FORMAT_P210,
                             ZEPHLANE_FORMAT_V210};
    std::vector<std::vector<uint8_t>> frames;
    std::vector<Stream> streams;
    for (int32_t host : hosts) {
        Frame in(h, host, w, hgt, 4, 0);
        for (int32_t r = 0; r < hgt; ++r) {
            if (host == ZEPHLANE_FORMAT_V210) {
                // Width 48 is a multiple of six, so V210 rows consist of full groups. Chroma rows
                // are w / 2 samples apart in the shared arrays.
                zltest::PackV210Row(in.Row(0, r), w, &s.y[size_t(r) * w], &s.u[size_t(r) * (w / 2)], &s.v[size_t(r) * (w / 2)]);
                continue;
            }
            // The 16-bit planar host and P210 both carry the sample shifted up by six, which
            // matches range 1 given to Encode for the planar one. Every host thus holds the same
            // 10-bit values.
            const int shift = host == ZEPHLANE_FORMAT_YUV422P_10 ? 0 : 6;
            for (int32_t x = 0; x < w; ++x)
                Put16(in.Row(0, r) + 2 * x, uint16_t(s.Y(x, r) << shift));
            for (int32_t k = 0; k < w / 2; ++k)
                if (host == ZEPHLANE_FORMAT_P210) {
                    Put16(in.Row(1, r) + 4 * k, uint16_t(s.U(k, r) << 6));
                    Put16(in.Row(1, r) + 4 * k + 2, uint16_t(s.V(k, r) << 6));
                } else {
                    Put16(in.Row(1, r) + 2 * k, uint16_t(s.U(k, r) << shift));
                    Put16(in.Row(2, r) + 2 * k, uint16_t(s.V(k, r) << shift));
                }
        }
        Stream st;
        ASSERT_TRUE(Encode(h, Ex(w, hgt, host, 0, 0, host == ZEPHLANE_FORMAT_YUV422P_16 ? 1 : 0),
                           ZEPHLANE_FORMAT_COMP_10_YUV420, in.planes, st));
        streams.push_back(st);
    }
    // all four streams decode to the same YUV422P_10 frame
    std::vector<uint8_t> first;
    // The first stream sets the reference for the rest. Output frames start zeroed and share one
    // pitch, so bytes that decoding leaves alone compare equal too.
    for (const Stream& st : streams) {
        Frame out(h, ZEPHLANE_FORMAT_YUV422P_10, w, hgt, 0, 0);
        ASSERT_TRUE(Decode(h, st, Ex(w, hgt, ZEPHLANE_FORMAT_YUV422P_10), out.planes));
        if (first.empty())
            first = out.Bytes();
        else
            ASSERT_EQ(out.Bytes(), first);
    }
    // and into the 16-bit host each word is that frame's sample shifted up
    Frame ten(h, ZEPHLANE_FORMAT_YUV422P_10, w, hgt, 0, 0), sixteen(h, ZEPHLANE_FORMAT_YUV422P_16, w, hgt, 2, 0);
    ASSERT_TRUE(Decode(h, streams[0], Ex(w, hgt, ZEPHLANE_FORMAT_YUV422P_10), ten.planes));
    ASSERT_TRUE(Decode(h, streams[1], Ex(w, hgt, ZEPHLANE_FORMAT_YUV422P_16), sixteen.planes));
    // The two frames have different pitches, so they are compared sample by sample through Row.
    // The largest sample, 1023, becomes 0xFFC0 and still fits the word. Interpolating after
    // widening could round differently and fail here.
    for (int p = 0; p < 3; ++p)
        for (int32_t r = 0; r < hgt; ++r)
            for (int32_t x = 0; x < ten.rowBytes[p] / 2; ++x)
                ASSERT_EQ(Get16(sixteen.Row(p, r) + 2 * x), uint16_t(Get16(ten.Row(p, r) + 2 * x) << 6))
                    << "plane " << p << " row " << r;
    ASSERT_TRUE(sixteen.Intact());
}

} // namespace
