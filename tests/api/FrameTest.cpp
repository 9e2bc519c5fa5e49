/*
 * Drives the codec through its C interface: synthetic frames are compressed, decompressed and
 * compared byte for byte, and damaged frames or calls in the wrong state must give exact error
 * codes. The helpers form a chain: a HostFrame is filled, Encode turns it into a Stream of header
 * and frames, Decode writes one of those frames into a second HostFrame, and SamePixels compares
 * the two. Everything runs on the one handle the fixture opens for each test, so a begun session
 * has to be ended before the next. Some tests read or patch fixed byte positions and depend on the
 * frame layout.
 */
#include <cmath>

#include "api/ApiTestUtil.h"

using namespace zltest;

namespace {

// Smooth content with some noise, like camera frames, so blocks code.
void FillNatural(HostFrame& f, uint64_t seed) {
    Rng rng(seed);
    for (int p = 0; p < 4; ++p) {
        auto& pl = f.planes.plane[p];
        // A layout with fewer than four planes leaves the others without data. Skip them before
        // the division by the stride below.
        if (!pl.data)
            continue;
        auto* b = static_cast<uint8_t*>(pl.data);
        // Taken from the plane itself, so planes of reduced height need no knowledge of the
        // format.
        const int32_t rows = pl.size / pl.stride;
        // The sum runs from 64 - 50 - 40 = -26 up to about 162. The inner cast to int matters:
        // converting a negative double straight to uint8_t is undefined, while -26 as an int wraps
        // to 230. The loop covers the full stride, padding included.
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < pl.stride; ++x)
                b[int64_t(y) * pl.stride + x] =
                    uint8_t(int(64 + 50 * std::sin(x * 0.05 + p) + 40 * std::cos(y * 0.07) + rng.Below(9)));
    }
}

// Sets every fourth byte (the X byte of 32-bit layouts) at the given position to 255.
void SetXBytes(HostFrame& f, int32_t w, int pos) {
    // The compressed RGB format has no place for the X byte, and the comparison is bytewise, so
    // the source must already hold the 255 expected from the decoder.
    auto& pl = f.planes.plane[0];
    const int32_t rows = pl.size / pl.stride;
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < w; ++x)
            static_cast<uint8_t*>(pl.data)[int64_t(y) * pl.stride + 4 * x + pos] = 255;
}

struct Stream {
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> frames;
};

// Compresses the frame `count` times with the given options.
bool Encode(int32_t h, const ZephlaneFrameTypeEx& in, const ZephlaneFrameTypeEx& comp, const HostFrame& f,
            Stream& s, int count = 1) {
    // The library gets a writable pointer to the compressed type, so it works on a copy and the
    // caller's const value stays as it was.
    ZephlaneFrameTypeEx c = comp;
    const void* hdr = nullptr;
    int32_t hs = 0, ms = 0;
    int32_t r = zephlane_compress_begin(h, AsType(in), AsType(c), &hdr, &hs, &ms);
    EXPECT_EQ(r, 0) << "compress begin";
    if (r)
        return false;
    // Copied because the pointer refers to the library's memory, while the Stream is used after
    // the session has ended.
    s.header.assign(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
    for (int i = 0; i < count; ++i) {
        // Sized to the maximum reported by begin. The 0xCD filling makes bytes the encoder never
        // wrote stand out; a zeroed buffer would let the check for the zero tail pass by accident.
        std::vector<uint8_t> out(size_t(ms), 0xCD);
        // If the call left size alone, -1 would fail the check for an even size below.
        int32_t size = -1;
        r = zephlane_compress(h, &f.planes, out.data(), &size);
        EXPECT_EQ(r, 0) << "compress";
        if (r)
            return false;
        EXPECT_LE(size, ms);
        EXPECT_EQ(size % 2, 0);
        out.resize(size_t(size));
        s.frames.push_back(std::move(out));
    }
    EXPECT_EQ(zephlane_compress_end(h), 0);
    return true;
}

bool Decode(int32_t h, const Stream& s, const ZephlaneFrameTypeEx& outType, HostFrame& out, size_t frame = 0) {
    ZephlaneFrameTypeEx o = outType;
    int32_t r = zephlane_decompress_begin(h, s.header.data(), int32_t(s.header.size()), AsType(o), nullptr);
    EXPECT_EQ(r, 0) << "decompress begin";
    if (r)
        return false;
    r = zephlane_decompress(h, s.frames[frame].data(), int32_t(s.frames[frame].size()), &out.planes);
    EXPECT_EQ(r, 0) << "decompress";
    // Ended even when the frame was refused, so the handle is free for the next call.
    EXPECT_EQ(zephlane_decompress_end(h), 0);
    return r == 0;
}

// Compares whole planes, so bytes between the end of a row and the stride count too. The size test
// before memcmp keeps null pointers of absent planes out of it.
bool SamePixels(const HostFrame& a, const HostFrame& b) {
    for (int p = 0; p < 4; ++p) {
        const auto& x = a.planes.plane[p];
        const auto& y = b.planes.plane[p];
        if (x.size != y.size || (x.size && std::memcmp(x.data, y.data, size_t(x.size)) != 0))
            return false;
    }
    return true;
}

// xPos is the index of the unused byte within a 4-byte pixel.
struct LosslessCase {
    int32_t host, comp;
    int xPos; // -1 when the layout has no X byte
};

// Each layout is paired with a compressed format that keeps all its channels; a route that
// converts or drops one could not come back exactly. Alpha layouts have -1 because alpha is coded
// and must return unchanged.
const LosslessCase kLossless[] = {
    {ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_RGB, 3},   {ZEPHLANE_FORMAT_BGR, ZEPHLANE_FORMAT_COMP_RGB, -1},
    {ZEPHLANE_FORMAT_RGB, ZEPHLANE_FORMAT_COMP_RGB, -1},   {ZEPHLANE_FORMAT_XRGB, ZEPHLANE_FORMAT_COMP_RGB, 0},
    {ZEPHLANE_FORMAT_RGBX, ZEPHLANE_FORMAT_COMP_RGB, 3},   {ZEPHLANE_FORMAT_XBGR, ZEPHLANE_FORMAT_COMP_RGB, 0},
    {ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_COMP_RGBA, -1}, {ZEPHLANE_FORMAT_RGBA, ZEPHLANE_FORMAT_COMP_RGBA, -1},
    {ZEPHLANE_FORMAT_ARGB, ZEPHLANE_FORMAT_COMP_RGBA, -1}, {ZEPHLANE_FORMAT_ABGR, ZEPHLANE_FORMAT_COMP_RGBA, -1},
    {ZEPHLANE_FORMAT_AYUV, ZEPHLANE_FORMAT_COMP_YUV444A, -1}, {ZEPHLANE_FORMAT_V408A, ZEPHLANE_FORMAT_COMP_YUV444A, -1},
    {ZEPHLANE_FORMAT_VUYA, ZEPHLANE_FORMAT_COMP_YUV444A, -1},
};

} // namespace

using Frames = ApiTest;

// Lossless routes come back bit-exactly at several sizes, thread counts,
// interlaced and progressive, flipped and not.
TEST_F(Frames, LosslessRoundTrips) {
    struct Size {
        int32_t w, hgt;
    };
    // With blocks of 28 rows, 4 rows fill part of one band and 58 rows leave a last band of only
    // 2.
    const Size sizes[] = {{4, 4}, {36, 58}, {1920, 1080}};
    for (const auto& c : kLossless) {
        for (const auto& sz : sizes) {
            for (int threads : {1, 8}) {
                for (int interlace : {0, 1}) {
                    for (uint32_t flip : {0u, 1u}) {
                        // Small sizes run all 8 combinations and the big one runs once, with 8
                        // threads, progressive and unflipped: 17 runs for each of the 13 routes.
                        if (sz.w == 1920 && (interlace || flip || threads == 1))
                            continue; // keep the big frame to one run per route
                        // The checks inside Encode and Decode report only their own place; the
                        // trace adds which combination failed.
                        SCOPED_TRACE(testing::Message() << zephlane_get_string(1, c.host) << " " << sz.w << "x"
                                                        << sz.hgt << " threads " << threads << " interlace "
                                                        << interlace << " flip " << flip);
                        ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, threads), 0);
                        HostFrame src, dst;
                        ASSERT_TRUE(MakeHostFrame(h, c.host, sz.w, sz.hgt, src));
                        ASSERT_TRUE(MakeHostFrame(h, c.host, sz.w, sz.hgt, dst));
                        // The seed leaves out threads, interlace and flip, so these variants all
                        // code the same picture.
                        FillNatural(src, uint64_t(c.host * 1000 + sz.w));
                        if (c.xPos >= 0)
                            SetXBytes(src, sz.w, c.xPos);
                        // Takes the whole buffer, alignment slack included, so a stray write
                        // beside the planes is noticed as well.
                        const std::vector<uint8_t> before = src.bytes;
                        Stream s;
                        ASSERT_TRUE(Encode(h, Ex(sz.w, sz.hgt, c.host, flip, 0, 0, interlace),
                                           Ex(0, 0, c.comp), src, s));
                        EXPECT_EQ(src.bytes, before) << "input changed";
                        // The flip flag goes to both ends, so the picture returns the way it went
                        // in. Interlacing is not passed here: the decoder has only the stream to
                        // learn it from.
                        ASSERT_TRUE(Decode(h, s, Ex(0, 0, c.host, flip), dst));
                        EXPECT_TRUE(SamePixels(src, dst));
                    }
                }
            }
        }
    }
}

// Streams do not depend on the thread count, and noise blocks are stored raw.
TEST_F(Frames, ThreadCountAndRawBlocks) {
    HostFrame src;
    ASSERT_TRUE(MakeHostFrame(h, ZEPHLANE_FORMAT_BGRX, 320, 200, src));
    FillNatural(src, 7);
    // the lower half is noise
    auto* b = static_cast<uint8_t*>(src.planes.plane[0].data);
    Rng rng(3);
    // Rows 100 to 199 of 200. The X bytes may stay random because this test compares streams and
    // never decodes.
    rng.Fill(b + 100 * src.planes.plane[0].stride, size_t(100 * src.planes.plane[0].stride));
    Stream one, eight;
    ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 1), 0);
    ASSERT_TRUE(Encode(h, Ex(320, 200, ZEPHLANE_FORMAT_BGRX), Ex(0, 0, 0), src, one));
    ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 8), 0);
    // Two frames in one session: their equality below shows that nothing carries over from one
    // frame to the next.
    ASSERT_TRUE(Encode(h, Ex(320, 200, ZEPHLANE_FORMAT_BGRX), Ex(0, 0, 0), src, eight, 2));
    EXPECT_EQ(one.frames[0], eight.frames[0]);
    EXPECT_EQ(eight.frames[0], eight.frames[1]);

    // frame structure: header copy, offset table, coder bytes, zero tail
    const auto& f = one.frames[0];
    ASSERT_GE(f.size(), 32u);
    EXPECT_EQ(std::memcmp(f.data(), one.header.data(), 32), 0);
    // Rounds up: (200 + 27) / 28 = 8 bands, the last with 4 rows. Three planes give n = 24 blocks.
    const int bands = (200 + 27) / 28, n = 3 * bands;
    // Little-endian read at any alignment. The casts come before the shifts because a byte of 128
    // or more shifted by 24 would overflow an int.
    auto rd = [&](size_t o) { return uint32_t(f[o]) | uint32_t(f[o + 1]) << 8 | uint32_t(f[o + 2]) << 16 | uint32_t(f[o + 3]) << 24; };
    // Start of the offset table, and the base to which the block offsets are relative. After a
    // first word come n offsets, then the coder count at byte 132 and one coder index per block.
    const size_t T = 32;
    EXPECT_EQ(f[T + 4 + 4 * n], 3); // coder count
    // Blocks are ordered plane by plane, so blocks 0 to 7 use coder 0, 8 to 15 coder 1 and 16 to
    // 23 coder 2.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(f[T + 5 + 4 * n + i], i / bands);
    EXPECT_EQ(rd(T), rd(T + 4));
    int raw = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t off = rd(T + 4 + 4 * i);
        // The last block has no following offset; 0 marks its length as unknown and skips the size
        // check.
        const uint32_t end = i + 1 < n ? rd(T + 8 + 4 * i) : 0;
        const uint8_t flags = f[T + off];
        EXPECT_EQ(f[T + off + 1], 3) << "median predictor";
        const int band = i % bands;
        if (flags & 1) {
            ++raw;
            // A raw block is two leading bytes and one byte per sample: 2 + 28 * 320 = 8962 for a
            // full band. Band 7 has just 200 - 196 = 4 rows.
            const int rows = std::min(28, 200 - band * 28);
            if (end) {
                EXPECT_EQ(end - off, uint32_t(2 + rows * 320));
            }
            // Noise starts at row 100, inside band 3 with rows 84 to 111, so bands 0 to 2 are
            // purely smooth.
            EXPECT_GE(band, 3) << "a smooth block went raw";
        }
    }
    // Without a raw block the size check above would never have run.
    EXPECT_GT(raw, 0);
    const uint32_t last = rd(T + 4 + 4 * (n - 1));
    (void)last;
    for (size_t i = f.size() - 15; i < f.size(); ++i)
        EXPECT_EQ(f[i], 0);
}

// Hand-made damage gives its code and never touches memory it should not.
TEST_F(Frames, CorruptFrames) {
    HostFrame src, dst;
    ASSERT_TRUE(MakeHostFrame(h, ZEPHLANE_FORMAT_BGRX, 64, 64, src));
    ASSERT_TRUE(MakeHostFrame(h, ZEPHLANE_FORMAT_BGRX, 64, 64, dst));
    FillNatural(src, 11);
    SetXBytes(src, 64, 3);
    Stream s;
    ASSERT_TRUE(Encode(h, Ex(64, 64, ZEPHLANE_FORMAT_BGRX), Ex(0, 0, 0), src, s));
    // All zero: the matching BGRX result below shows that size and layout then come from the
    // stream header.
    ZephlaneFrameType out{0, 0, 0};
    // One session serves all the damaged frames, so each refusal must also leave the decoder
    // usable for the next.
    ASSERT_EQ(zephlane_decompress_begin(h, s.header.data(), 32, &out, nullptr), 0);
    const std::vector<uint8_t>& good = s.frames[0];
    EXPECT_EQ(zephlane_decompress(h, good.data(), int32_t(good.size()), &dst.planes), 0);
    EXPECT_TRUE(SamePixels(src, dst));
    EXPECT_EQ(zephlane_decompress(h, good.data(), -4, &dst.planes), ZEPHLANE_INVALID_ARGUMENT);
    EXPECT_EQ(zephlane_decompress(h, good.data(), 3, &dst.planes), ZEPHLANE_CORRUPT_FRAME);
    // blocks that start past the end; a payload cut short inside the last
    // block decodes from zero bits instead
    for (size_t cut : {size_t(31), size_t(40), good.size() / 2}) {
        // A copy of exactly this length puts a read past the end outside the allocation, where a
        // memory checker can see it. 31 bytes miss the header by one, and 40 end inside the offset
        // table.
        std::vector<uint8_t> t(good.begin(), good.begin() + long(cut));
        EXPECT_EQ(zephlane_decompress(h, t.data(), int32_t(t.size()), &dst.planes), ZEPHLANE_CORRUPT_FRAME)
            << "cut at " << cut;
    }
    std::vector<uint8_t> bad = good;
    bad[28] = bad[29] = bad[30] = bad[31] = 0; // header copy block height 0: the stream's holds
    EXPECT_EQ(zephlane_decompress(h, bad.data(), int32_t(bad.size()), &dst.planes), 0);
    bad = good;
    // A height of 200 makes one band of the 64 rows instead of three, so 3 blocks are expected
    // where 9 were written.
    bad[28] = 200; // one band per plane: the block table no longer fits
    EXPECT_EQ(zephlane_decompress(h, bad.data(), int32_t(bad.size()), &dst.planes), ZEPHLANE_CORRUPT_FRAME);
    bad = good;
    bad[16] = 65; // another width
    EXPECT_EQ(zephlane_decompress(h, bad.data(), int32_t(bad.size()), &dst.planes), ZEPHLANE_FRAME_TYPE_MISMATCH);
    // an incomplete code set: set one code length of coder 0 to 1
    bad = good;
    const int bands = 3, n = 9;
    // Byte 82: the 32-byte header, 5 bytes for the first word and the coder count, then 5 for each
    // of 9 blocks, 4 of offset and 1 of coder index.
    const size_t lengths = 32 + 5 + 5 * n;
    (void)bands;
    bad[lengths] = 1;
    // A known filling over the whole buffer, so that one written byte changes the count below.
    std::fill(dst.bytes.begin(), dst.bytes.end(), uint8_t(0x5A));
    EXPECT_EQ(zephlane_decompress(h, bad.data(), int32_t(bad.size()), &dst.planes), ZEPHLANE_CORRUPT_FRAME);
    // refused tables: nothing is decoded or joined into the host frame
    EXPECT_EQ(std::count(dst.bytes.begin(), dst.bytes.end(), uint8_t(0x5A)), int64_t(dst.bytes.size()));
    // a coder count above the plane count
    bad = good;
    bad[32 + 4 + 4 * n] = 4;
    EXPECT_EQ(zephlane_decompress(h, bad.data(), int32_t(bad.size()), &dst.planes), ZEPHLANE_CORRUPT_FRAME);
    // a raw block whose payload is short: mark block 0 raw
    bad = good;
    // Block 0's offset is at byte 36, after the header and the first word. Two bytes are enough,
    // as the frame has only 3 * 64 * 64 = 12288 samples.
    const uint32_t off0 = uint32_t(bad[36]) | uint32_t(bad[37]) << 8;
    // Read as raw, the block would need 28 * 64 = 1792 payload bytes.
    bad[32 + off0] |= 1;
    EXPECT_EQ(zephlane_decompress(h, bad.data(), int32_t(bad.size()), &dst.planes), ZEPHLANE_CORRUPT_FRAME);
    // the good frame still decodes afterwards
    EXPECT_EQ(zephlane_decompress(h, good.data(), int32_t(good.size()), &dst.planes), 0);
    EXPECT_TRUE(SamePixels(src, dst));
    EXPECT_EQ(zephlane_decompress_end(h), 0);
}

// Calls in the wrong state are refused with their own code, and a refused call leaves an open
// session usable.
TEST_F(Frames, StateMachine) {
    HostFrame src;
    ASSERT_TRUE(MakeHostFrame(h, ZEPHLANE_FORMAT_BGRX, 16, 16, src));
    std::vector<uint8_t> out(1 << 20);
    int32_t size = 5;
    EXPECT_EQ(zephlane_compress(h, &src.planes, out.data(), &size), ZEPHLANE_INVALID_STATE);
    EXPECT_EQ(zephlane_decompress(h, out.data(), 10, &src.planes), ZEPHLANE_INVALID_STATE);
    EXPECT_EQ(zephlane_decompress_end(h), ZEPHLANE_INVALID_STATE);
    ZephlaneFrameType in{16, 16, ZEPHLANE_FORMAT_BGRX};
    ASSERT_EQ(zephlane_compress_begin(h, &in, nullptr, nullptr, nullptr, nullptr), 0);
    // The open session is a compressing one, so the end call of the other direction must not close
    // it.
    EXPECT_EQ(zephlane_decompress_end(h), ZEPHLANE_INVALID_STATE);
    EXPECT_EQ(zephlane_compress(h, &src.planes, nullptr, &size), ZEPHLANE_INVALID_ARGUMENT);
    ZephlanePlanes small = src.planes;
    // A row of 16 BGRX pixels needs 64 bytes, so 60 is too short.
    small.plane[0].stride = 60;
    EXPECT_EQ(zephlane_compress(h, &small, out.data(), &size), ZEPHLANE_INVALID_FRAME_DATA);
    // A refused frame reports a size of 0, so a caller cannot mistake an old value for output.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(zephlane_compress(h, &src.planes, out.data(), &size), 0);
    // More than the 32-byte header copy alone.
    EXPECT_GT(size, 32);
    EXPECT_EQ(zephlane_compress_end(h), 0);
}
