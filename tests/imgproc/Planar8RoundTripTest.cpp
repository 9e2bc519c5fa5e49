// Planar 8-bit and grey routes through the C interface: native round trips,
// subsampling routes from planar and packed hosts, and grey decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imgproc/ChromaResampleReference.h"
#include "support/TestData.h"
#include "zephlane.h"

namespace {

using zltest::Rng;

// Format numbers as the C interface takes them. The COMP_ values are used as coded formats; ANY as
// the target leaves the choice to the codec, which reports it in comp.format.
enum : int32_t {
    BGRX = 1, YUY2 = 4, YV12 = 6, YV24 = 7, Y8 = 9, I420 = 10, I444 = 29, V308 = 44, VUYX = 49,
    COMP_YUV444 = 103, COMP_YUV422 = 104, COMP_YUV420 = 105, COMP_YUV400 = 107, ANY = 255,
};

// Plane shapes of the layouts used here: {count, bytes per pixel of plane 0,
// chroma x and y subsampling}.
struct Shape {
    int planes, bpp, sx, sy;
};
// An unlisted format gives zero planes, so a HostFrame of it has no rows and loops over its planes
// do nothing. The subsampling fields apply to planes 1 and 2 only, which is why YUY2 has 1, 1
// despite its shared chroma.
Shape ShapeOf(int32_t f) {
    switch (f) {
    case Y8: return {1, 1, 1, 1};
    case I420: case YV12: return {3, 1, 2, 2};
    case I444: case YV24: return {3, 1, 1, 1};
    case BGRX: case VUYX: return {1, 4, 1, 1};
    case V308: return {1, 3, 1, 1};
    case YUY2: return {1, 2, 1, 1};
    }
    return {0, 0, 1, 1};
}

// A host frame with padded rows; the padding holds a fixed byte so that
// writes past a row's samples show.
struct HostFrame {
    static constexpr uint8_t kPad = 0x3C;
    int32_t format, width, height;
    std::vector<uint8_t> data[4];
    // Planes the format lacks keep zero rows, so loops can run over all four indices without
    // asking for the format.
    int32_t stride[4] = {}, rowBytes[4] = {}, rows[4] = {};

    // Adding the plane index to the padding gives each planar plane its own amount: I420 at width
    // 70 gets strides 77, 43 and 44. BGRX at width 70 has 280 bytes per row, rounded up to 288,
    // plus 16 = 304.
    HostFrame(int32_t f, int32_t w, int32_t h, int pad = 7) : format(f), width(w), height(h) {
        Shape s = ShapeOf(f);
        for (int i = 0; i < s.planes; ++i) {
            rowBytes[i] = i == 0 ? w * s.bpp : w / s.sx;
            rows[i] = i == 0 ? h : h / s.sy;
            // packed hosts want aligned strides; planar ones take any
            stride[i] = s.bpp > 1 ? (rowBytes[i] + 15) / 16 * 16 + 16 : rowBytes[i] + pad + i;
            data[i].assign(size_t(stride[i]) * size_t(rows[i]), kPad);
        }
    }
    uint8_t* Row(int i, int r) { return data[i].data() + size_t(r) * size_t(stride[i]); }
    const uint8_t* Row(int i, int r) const { return data[i].data() + size_t(r) * size_t(stride[i]); }
    // Smooth content with noise, so that prediction has something to do.
    void Fill(Rng& rng) {
        // x counts bytes, not pixels, so packed formats get one ramp across their channels. Plane
        // 1 at x 10, row 4 gets (20 + 12 + 50) / 2 = 41 plus noise; larger sums wrap at 256.
        for (int i = 0; i < 4; ++i)
            for (int r = 0; r < rows[i]; ++r)
                for (int x = 0; x < rowBytes[i]; ++x)
                    Row(i, r)[x] = uint8_t((x * (i + 1) + r * 3 + i * 50) / 2 + rng.Below(9));
    }
    ZephlanePlanes Planes() {
        // The descriptors point into data, so the frame must stay alive and keep its buffers while
        // they are in use. Planes without data stay zeroed, and size counts the padding too.
        ZephlanePlanes p = {};
        for (int i = 0; i < 4; ++i)
            if (!data[i].empty())
                p.plane[i] = {data[i].data(), stride[i], int32_t(data[i].size())};
        return p;
    }
    // Compares rowBytes only, so the two frames may have different strides. oi picks the plane of
    // the other frame, which lets U and V be matched between layouts that store them in opposite
    // order. That plane must be at least as large as this one.
    bool RowsEqual(int i, const HostFrame& o, int oi) const {
        for (int r = 0; r < rows[i]; ++r)
            if (std::memcmp(Row(i, r), o.Row(oi, r), size_t(rowBytes[i])) != 0)
                return false;
        return true;
    }
    // The last row is padded like the others, so a write just past the final sample of a plane
    // shows as well.
    bool PaddingIntact() const {
        for (int i = 0; i < 4; ++i)
            for (int r = 0; r < rows[i]; ++r)
                for (int x = rowBytes[i]; x < stride[i]; ++x)
                    if (Row(i, r)[x] != kPad)
                        return false;
        return true;
    }
};

// Owns copies of the header and frame bytes, so it stays usable after compression has ended and
// can be decoded several times into different layouts.
struct Stream {
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> frames;
    int32_t compressedFormat = 0;
};

class Planar8RoundTrip : public testing::Test {
protected:
    // The library is initialised before the handle is opened, and TearDown closes the two in
    // reverse order. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(zephlane_library_init(), 0);
        ASSERT_EQ(zephlane_open(&handle_), 0);
    }
    void TearDown() override {
        zephlane_close(handle_);
        zephlane_library_close();
    }

    // Runs begin, compress and end for a single frame. The checks are EXPECT because ASSERT needs
    // a function returning void; if begin fails, the caller gets a stream with format 0 and no
    // frames.
    Stream Compress(HostFrame& in, int32_t target, int threads = 1, bool interlaced = false) {
        Stream s;
        EXPECT_EQ(zephlane_set_param_value(handle_, ZEPHLANE_PARAM_NUM_THREADS, threads), 0);
        // The extended struct is passed through a pointer to the basic type. It has 254 where
        // ZephlaneFrameType has its format and the real format two fields later; the last value
        // carries the interlaced flag.
        ZephlaneFrameTypeEx input = {in.width, in.height, 254, 1, in.format, 0, 0, 0, interlaced ? 1 : 0};
        ZephlaneFrameType comp = {0, 0, target};
        const void* header = nullptr;
        int32_t headerSize = 0, maxSize = 0;
        int32_t rc = zephlane_compress_begin(handle_, reinterpret_cast<const ZephlaneFrameType*>(&input), &comp,
                                             &header, &headerSize, &maxSize);
        EXPECT_EQ(rc, 0) << "begin " << in.format << " -> " << target;
        if (rc != 0)
            return s;
        // Read after begin, which writes the format really used: with ANY as the target this is
        // the codec's own choice.
        s.compressedFormat = comp.format;
        // begin hands out only a pointer to the header, so the bytes are copied before the
        // compression is ended.
        s.header.assign(static_cast<const uint8_t*>(header), static_cast<const uint8_t*>(header) + headerSize);
        // maxSize from begin sizes the output buffer; compress then reports the bytes used, and
        // the buffer is cut to that length.
        std::vector<uint8_t> out(static_cast<size_t>(maxSize));
        int32_t size = 0;
        ZephlanePlanes planes = in.Planes();
        EXPECT_EQ(zephlane_compress(handle_, &planes, out.data(), &size), 0);
        out.resize(size_t(size));
        s.frames.push_back(out);
        EXPECT_EQ(zephlane_compress_end(handle_), 0);
        return s;
    }

    // Decodes frame 0 straight into the planes of out, whose format need not be the one that was
    // compressed. The result is true only if both begin and the frame call returned 0.
    bool Decompress(const Stream& s, HostFrame& out, int threads = 1) {
        EXPECT_EQ(zephlane_set_param_value(handle_, ZEPHLANE_PARAM_NUM_THREADS, threads), 0);
        ZephlaneFrameType output = {out.width, out.height, out.format};
        ZephlaneFrameType comp = {};
        int32_t rc = zephlane_decompress_begin(handle_, s.header.data(), int32_t(s.header.size()), &output, &comp);
        EXPECT_EQ(rc, 0) << "decompress begin into " << out.format;
        if (rc != 0 || s.frames.empty())
            return false;
        ZephlanePlanes planes = out.Planes();
        rc = zephlane_decompress(handle_, s.frames[0].data(), int32_t(s.frames[0].size()), &planes);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(zephlane_decompress_end(handle_), 0);
        return rc == 0;
    }

    int32_t handle_ = 0;
};

// Coded format expected for a target of ANY: the one with the host's own subsampling, so that no
// chroma is resampled and the round trip can be exact.
int32_t Native(int32_t f) {
    switch (f) {
    case I444: case YV24: return COMP_YUV444;
    case I420: case YV12: return COMP_YUV420;
    default: return COMP_YUV400;
    }
}

TEST_F(Planar8RoundTrip, NativeFormatsRoundTripAndLeaveTheInputAlone) {
    Rng rng(21);
    // Width 70 gives 4:2:0 an odd chroma width of 35. The interlaced height of 120 splits into two
    // fields of 60 rows, each with 30 whole chroma rows.
    const struct { int w, h; bool interlaced; } sizes[] = {{96, 92, false}, {64, 28, false}, {70, 120, true}};
    for (int32_t f : {I444, YV24, I420, YV12, Y8}) {
        for (auto sz : sizes) {
            for (int threads : {1, 8}) {
                SCOPED_TRACE("format " + std::to_string(f) + " " + std::to_string(sz.w) + "x" +
                             std::to_string(sz.h) + (sz.interlaced ? " interlaced" : "") + " threads " +
                             std::to_string(threads));
                HostFrame in(f, sz.w, sz.h);
                in.Fill(rng);
                // The copy includes the padding, so comparing data below covers the whole input
                // buffers and not just the samples.
                HostFrame before = in;
                Stream s = Compress(in, ANY, threads, sz.interlaced);
                ASSERT_EQ(s.compressedFormat, Native(f));
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ(in.data[i], before.data[i]) << "input plane " << i << " changed";
                HostFrame out(f, sz.w, sz.h);
                ASSERT_TRUE(Decompress(s, out, threads));
                for (int i = 0; i < ShapeOf(f).planes; ++i)
                    EXPECT_TRUE(out.RowsEqual(i, in, i)) << "plane " << i;
                EXPECT_TRUE(out.PaddingIntact());
            }
        }
    }
}

TEST_F(Planar8RoundTrip, YV12AndI420GiveTheSameStream) {
    Rng rng(22);
    for (auto [yv, i4] : {std::pair{YV12, I420}, std::pair{YV24, I444}}) {
        SCOPED_TRACE(std::to_string(yv));
        // b has padding 3 instead of 7, so equal streams also show that the host stride has no
        // influence on the coded bytes.
        HostFrame a(i4, 66, 60), b(yv, 66, 60, 3);
        a.Fill(rng);
        for (int r = 0; r < a.rows[0]; ++r)
            std::memcpy(b.Row(0, r), a.Row(0, r), size_t(a.rowBytes[0]));
        for (int r = 0; r < a.rows[1]; ++r) {
            std::memcpy(b.Row(2, r), a.Row(1, r), size_t(a.rowBytes[1])); // U
            std::memcpy(b.Row(1, r), a.Row(2, r), size_t(a.rowBytes[2])); // V
        }
        Stream sa = Compress(a, ANY), sb = Compress(b, ANY);
        ASSERT_EQ(sa.frames.size(), 1u);
        ASSERT_EQ(sb.frames.size(), 1u);
        EXPECT_EQ(sa.header, sb.header);
        EXPECT_EQ(sa.frames[0], sb.frames[0]);
        // decoding puts U and V where each layout keeps them
        HostFrame da(i4, 66, 60), db(yv, 66, 60);
        // Each stream goes into the other layout, so the chroma order has to follow from the
        // output format and not from the host that was compressed.
        ASSERT_TRUE(Decompress(sb, da));
        ASSERT_TRUE(Decompress(sa, db));
        EXPECT_TRUE(da.RowsEqual(1, a, 1));
        EXPECT_TRUE(da.RowsEqual(2, a, 2));
        EXPECT_TRUE(db.RowsEqual(2, a, 1));
        EXPECT_TRUE(db.RowsEqual(1, a, 2));
    }
}

// Reference chroma of a whole plane: 4:4:4 -> 4:2:0 and back, 4:2:2 and back.
std::vector<uint8_t> Down420(const uint8_t* s, int sp, int w, int h) {
    // The result has no padding: 70 x 92 becomes 35 x 46. sp is separate from w so that padded
    // planes, or every second row of one, can be the source.
    std::vector<uint8_t> d(size_t(w / 2) * (h / 2));
    zltest::ref::HV121(s, d.data(), sp, w / 2, w, 0, h);
    return d;
}
std::vector<uint8_t> Down422(const uint8_t* s, int sp, int w, int h) {
    // Only the width is halved; all h rows stay.
    std::vector<uint8_t> d(size_t(w / 2) * h);
    zltest::ref::H121(s, d.data(), sp, w / 2, w, 0, h);
    return d;
}
std::vector<uint8_t> Up420(const std::vector<uint8_t>& c, int w, int h) {
    std::vector<uint8_t> d(size_t(w) * h);
    // With an output pitch of 2 * w the widened rows land on the even rows: for h 92 the 46 coded
    // rows go to rows 0 to 90. V4Tap then fills the odd rows from them in place, so it has to run
    // second.
    zltest::ref::H4Tap(c.data(), d.data(), w / 2, 2 * w, w / 2, 0, h / 2);
    zltest::ref::V4Tap(d.data(), w, w, h / 2, 0, h / 2, 255);
    return d;
}
std::vector<uint8_t> Up422(const std::vector<uint8_t>& c, int w, int h) {
    std::vector<uint8_t> d(size_t(w) * h);
    // One pass is enough here, since 4:2:2 has a chroma row for every luma row.
    zltest::ref::H4Tap(c.data(), d.data(), w / 2, w, w / 2, 0, h);
    return d;
}

bool PlaneEquals(const HostFrame& f, int i, const std::vector<uint8_t>& want, int w) {
    // want has no padding and a pitch of w, so w must be the sample width of the plane and want
    // must hold rows * w bytes.
    for (int r = 0; r < f.rows[i]; ++r)
        if (std::memcmp(f.Row(i, r), want.data() + size_t(r) * w, size_t(w)) != 0)
            return false;
    return true;
}

TEST_F(Planar8RoundTrip, PlanarSubsamplingRoutes) {
    Rng rng(23);
    const int w = 70, h = 92;
    for (int threads : {1, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        HostFrame in(I444, w, h);
        in.Fill(rng);
        HostFrame before = in;

        Stream s420 = Compress(in, COMP_YUV420, threads);
        Stream s422 = Compress(in, COMP_YUV422, threads);
        ASSERT_EQ(s420.compressedFormat, COMP_YUV420);
        ASSERT_EQ(s422.compressedFormat, COMP_YUV422);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(in.data[i], before.data[i]);

        HostFrame q(I420, w, h); // the coded 4:2:0 planes themselves
        ASSERT_TRUE(Decompress(s420, q, threads));
        EXPECT_TRUE(q.RowsEqual(0, in, 0));
        // One output keeps V first and the other U first, so the upsampling is seen with both
        // chroma orders.
        HostFrame back420(YV24, w, h), back422(I444, w, h);
        ASSERT_TRUE(Decompress(s420, back420, threads));
        ASSERT_TRUE(Decompress(s422, back422, threads));
        EXPECT_TRUE(back420.RowsEqual(0, in, 0));
        EXPECT_TRUE(back422.RowsEqual(0, in, 0));
        for (int c = 1; c <= 2; ++c) {
            // The expected planes are computed from the input and not from q. A wrong q then
            // points at the downsampling, while a good q with a wrong back420 points at the way
            // back.
            auto d420 = Down420(in.Row(c, 0), in.stride[c], w, h);
            EXPECT_TRUE(PlaneEquals(q, c, d420, w / 2)) << "coded chroma " << c;
            // YV24 keeps V in plane 1 and U in plane 2
            EXPECT_TRUE(PlaneEquals(back420, 3 - c, Up420(d420, w, h), w)) << "4:2:0 chroma " << c;
            EXPECT_TRUE(PlaneEquals(back422, c, Up422(Down422(in.Row(c, 0), in.stride[c], w, h), w, h), w))
                << "4:2:2 chroma " << c;
        }
        EXPECT_TRUE(back420.PaddingIntact() && back422.PaddingIntact() && q.PaddingIntact());
    }
}

TEST_F(Planar8RoundTrip, InterlacedPlanarSubsampling) {
    // Each field's chroma is resampled from that field's rows only.
    Rng rng(24);
    // The height must be a multiple of 4 here: 120 rows give 60 per field, and 4:2:0 halves those
    // to 30.
    const int w = 64, h = 120;
    HostFrame in(I444, w, h);
    in.Fill(rng);
    Stream s = Compress(in, COMP_YUV420, 8, true);
    ASSERT_EQ(s.compressedFormat, COMP_YUV420);
    HostFrame q(I420, w, h);
    ASSERT_TRUE(Decompress(s, q, 8));
    HostFrame back(I444, w, h);
    ASSERT_TRUE(Decompress(s, back, 8));
    for (int c = 1; c <= 2; ++c) {
        for (int field = 0; field < 2; ++field) {
            // Starting at row field with twice the stride walks one field: field 1 sees rows 1, 3,
            // 5 and so on up to 119.
            auto d = Down420(in.Row(c, field), 2 * in.stride[c], w, h / 2);
            auto u = Up420(d, w, h / 2);
            // Row y of a field sits at frame row 2 * y + field, so y 3 of field 1 is chroma row 7.
            // q has h / 4 = 30 chroma rows per field, the 4:4:4 output 60.
            for (int y = 0; y < h / 4; ++y)
                ASSERT_EQ(0, std::memcmp(q.Row(c, 2 * y + field), d.data() + size_t(y) * (w / 2), size_t(w / 2)))
                    << "coded chroma " << c << " field " << field << " row " << y;
            for (int y = 0; y < h / 2; ++y)
                ASSERT_EQ(0, std::memcmp(back.Row(c, 2 * y + field), u.data() + size_t(y) * w, size_t(w)))
                    << "chroma " << c << " field " << field << " row " << y;
        }
    }
}

TEST_F(Planar8RoundTrip, GreyDecodeFillsChromaWith128) {
    Rng rng(25);
    const int w = 64, h = 48;
    for (int32_t f : {I420, I444, YV12, YV24}) {
        SCOPED_TRACE(std::to_string(f));
        HostFrame in(f, w, h);
        in.Fill(rng);
        HostFrame before = in;
        // The target drops the chroma although the host supplies it, so the decoder has nothing
        // but luma to work from.
        Stream s = Compress(in, COMP_YUV400, 8);
        ASSERT_EQ(s.compressedFormat, COMP_YUV400);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(in.data[i], before.data[i]);
        // The cast gives both entries one type, which a braced range needs. For Y8 the chroma loop
        // below runs zero times.
        for (int32_t g : {f, int32_t(Y8)}) {
            HostFrame out(g, w, h, 11);
            ASSERT_TRUE(Decompress(s, out, 8));
            EXPECT_TRUE(out.RowsEqual(0, in, 0));
            EXPECT_TRUE(out.PaddingIntact());
            for (int c = 1; c < ShapeOf(g).planes; ++c) {
                // The size is taken from f and not g, which holds because the chroma loop is
                // entered only when g is f.
                const int cw = f == I420 || f == YV12 ? 32 : 64, ch = cw == 32 ? 24 : 48;
                ASSERT_EQ(out.rows[c], ch);
                ASSERT_EQ(out.rowBytes[c], cw);
                for (int r = 0; r < ch; ++r)
                    for (int x = 0; x < cw; ++x)
                        ASSERT_EQ(out.Row(c, r)[x], 128) << "plane " << c << " row " << r;
            }
        }
    }
    // a Y8 stream decoded into a 4:2:0 host
    HostFrame y(Y8, w, h);
    y.Fill(rng);
    // ANY must settle on grey here without being told, since the host has no chroma planes.
    Stream s = Compress(y, ANY);
    ASSERT_EQ(s.compressedFormat, COMP_YUV400);
    HostFrame out(YV12, w, h, 5);
    ASSERT_TRUE(Decompress(s, out));
    EXPECT_TRUE(out.RowsEqual(0, y, 0));
    EXPECT_TRUE(out.PaddingIntact());
    for (int c = 1; c <= 2; ++c)
        for (int r = 0; r < 24; ++r)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(out.Row(c, r)[x], 128);
}

// Packed hosts reach 4:2:2 and 4:2:0 through the same converters: decoding
// into the planar layouts shows the coded planes, which must be the 4:4:4
// planes of the same host resampled.
TEST_F(Planar8RoundTrip, PackedHostsThroughTheConverters) {
    Rng rng(26);
    const int w = 70, h = 92;
    for (int32_t f : {BGRX, VUYX, V308}) {
        for (int threads : {1, 8}) {
            SCOPED_TRACE("format " + std::to_string(f) + " threads " + std::to_string(threads));
            HostFrame in(f, w, h);
            in.Fill(rng);
            HostFrame before = in;
            Stream s444 = Compress(in, COMP_YUV444, threads);
            Stream s422 = Compress(in, COMP_YUV422, threads);
            Stream s420 = Compress(in, COMP_YUV420, threads);
            ASSERT_EQ(in.data[0], before.data[0]);
            ASSERT_EQ(s422.compressedFormat, COMP_YUV422);
            ASSERT_EQ(s420.compressedFormat, COMP_YUV420);
            HostFrame full(I444, w, h), q(I420, w, h);
            // The 4:4:4 stream of the same host serves as the reference, so the colour conversion
            // of BGRX need not be recomputed: it is the same on both sides, and the comparisons
            // below are about resampling.
            ASSERT_TRUE(Decompress(s444, full, threads));
            ASSERT_TRUE(Decompress(s420, q, threads));
            EXPECT_TRUE(q.RowsEqual(0, full, 0));
            HostFrame b422(I444, w, h), b420(I444, w, h);
            ASSERT_TRUE(Decompress(s422, b422, threads));
            ASSERT_TRUE(Decompress(s420, b420, threads));
            EXPECT_TRUE(b422.RowsEqual(0, full, 0));
            EXPECT_TRUE(b420.RowsEqual(0, full, 0));
            for (int c = 1; c <= 2; ++c) {
                auto d420 = Down420(full.Row(c, 0), full.stride[c], w, h);
                EXPECT_TRUE(PlaneEquals(q, c, d420, w / 2)) << c;
                EXPECT_TRUE(PlaneEquals(b420, c, Up420(d420, w, h), w)) << c;
                auto d422 = Down422(full.Row(c, 0), full.stride[c], w, h);
                EXPECT_TRUE(PlaneEquals(b422, c, Up422(d422, w, h), w)) << c;
            }
            // and back into the packed host itself
            HostFrame packed(f, w, h);
            // 4:2:0 has lost chroma detail, so the result cannot be compared with in; success and
            // untouched padding are what is checked.
            ASSERT_TRUE(Decompress(s420, packed, threads));
            EXPECT_TRUE(packed.PaddingIntact());
        }
    }
}

// YUY2 codes 4:2:2 directly and 4:2:0 through the 4:2:2 converters.
TEST_F(Planar8RoundTrip, Yuy2ThroughThe422Converters) {
    Rng rng(27);
    const int w = 70, h = 92;
    HostFrame in(YUY2, w, h);
    in.Fill(rng);
    Stream s422 = Compress(in, COMP_YUV422, 8);
    Stream s420 = Compress(in, COMP_YUV420, 8);
    ASSERT_EQ(s420.compressedFormat, COMP_YUV420);
    HostFrame rt(YUY2, w, h);
    ASSERT_TRUE(Decompress(s422, rt, 8));
    // The stream keeps the host's own subsampling, so all 140 bytes of each row must come back
    // exactly.
    EXPECT_TRUE(rt.RowsEqual(0, in, 0));
    // the coded 4:2:0 chroma is the vertical [1 2 1] of the host's chroma
    HostFrame q(I420, w, h);
    ASSERT_TRUE(Decompress(s420, q, 8));
    for (int c = 0; c < 2; ++c) {
        std::vector<uint8_t> chroma(size_t(w / 2) * h), want(size_t(w / 2) * (h / 2));
        // Gathers one chroma channel into a plane of 35 x 92 without padding. U sits at byte 4k +
        // 1 and V at 4k + 3: for c 1 and k 2 that is byte 11.
        for (int r = 0; r < h; ++r)
            for (int k = 0; k < w / 2; ++k)
                chroma[size_t(r) * (w / 2) + k] = in.Row(0, r)[4 * k + 1 + 2 * c]; // Y0 U Y1 V
        // No horizontal filter is applied, because the host already has one U and one V for two
        // pixels.
        zltest::ref::V121(chroma.data(), want.data(), w / 2, w / 2, w / 2, 0, h);
        EXPECT_TRUE(PlaneEquals(q, 1 + c, want, w / 2)) << c;
        // decoded back to YUY2: even chroma rows as coded, odd rows interpolated
        std::vector<uint8_t> up(size_t(w / 2) * h);
        // The coded rows must be in place on the even rows before V4Tap runs, because it works
        // inside up and fills the rows between them.
        for (int y = 0; y < h / 2; ++y)
            std::memcpy(up.data() + size_t(2 * y) * (w / 2), want.data() + size_t(y) * (w / 2), size_t(w / 2));
        zltest::ref::V4Tap(up.data(), w / 2, w / 2, h / 2, 0, h / 2, 255);
        HostFrame back(YUY2, w, h);
        ASSERT_TRUE(Decompress(s420, back, 8));
        // Compares only the channel selected by c; the luma bytes in between are not looked at.
        for (int r = 0; r < h; ++r)
            for (int k = 0; k < w / 2; ++k)
                ASSERT_EQ(back.Row(0, r)[4 * k + 1 + 2 * c], up[size_t(r) * (w / 2) + k]) << r << "," << k;
    }
}

} // namespace
