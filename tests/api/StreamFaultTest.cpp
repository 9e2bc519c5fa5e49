// Streams and frames from outside: damaged headers and frames, sizes near
// 2^31, and one handle taking streams of other shapes in turn.
#include <functional>
#include <string>

#include "api/ApiTestUtil.h"

using namespace zltest;

namespace {

// Stores the low byte first whatever the machine's byte order, matching the header fields:
// 0x80000000 becomes 0, 0, 0, 0x80.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The stream header the encoder writes for host -> compressed at w x hgt.
std::vector<uint8_t> StreamHeader(int32_t handle, int32_t host, int32_t comp, int32_t w, int32_t hgt,
                                  int32_t interlace = 0) {
    ZephlaneFrameTypeEx in = Ex(w, hgt, host, 0, 0, 0, interlace), c = Ex(0, 0, comp);
    const void* hdr = nullptr;
    int32_t hs = 0;
    // EXPECT is used because ASSERT cannot leave a function that returns a value. If begin fails
    // and leaves hdr and hs alone, the result is an empty vector, so callers that index into it
    // check the size first.
    EXPECT_EQ(zephlane_compress_begin(handle, AsType(in), AsType(c), &hdr, &hs, nullptr), 0);
    std::vector<uint8_t> out(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
    zephlane_compress_end(handle);
    return out;
}

// One compressed frame of smooth content.
std::vector<uint8_t> CompressOne(int32_t handle, int32_t host, int32_t comp, int32_t w, int32_t hgt,
                                 std::vector<uint8_t>* header = nullptr) {
    ZephlaneFrameTypeEx in = Ex(w, hgt, host), c = Ex(0, 0, comp);
    const void* hdr = nullptr;
    int32_t hs = 0, ms = 0, size = 0;
    // Opens and closes its own stream, so the handle has to be idle on entry. The header is copied
    // out while that stream is still open.
    EXPECT_EQ(zephlane_compress_begin(handle, AsType(in), AsType(c), &hdr, &hs, &ms), 0);
    if (header)
        header->assign(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
    HostFrame f;
    EXPECT_TRUE(MakeHostFrame(handle, host, w, hgt, f));
    // Neighbouring bytes rise by 1 or 2, with an extra step every 512 bytes, and wrap at 256; the
    // content is the same on each run.
    for (size_t i = 0; i < f.bytes.size(); ++i)
        f.bytes[i] = uint8_t(i * 7 / 5 + (i >> 9));
    // ms is the largest size a frame may take, so the buffer is allocated for that and cut to the
    // real size after compression.
    std::vector<uint8_t> out(static_cast<size_t>(ms));
    EXPECT_EQ(zephlane_compress(handle, &f.planes, out.data(), &size), 0);
    out.resize(size_t(size));
    zephlane_compress_end(handle);
    return out;
}

// A frame of a coder mode without tables (0 or 3): every block of the three
// full-size planes stored raw at the stream's bit depth.
std::vector<uint8_t> RawFrame(const std::vector<uint8_t>& header, int32_t bits) {
    const int32_t w = int32_t(Get32(&header[16])), hgt = int32_t(Get32(&header[20]));
    const int32_t bh = int32_t(Get32(&header[28]));
    // Rounds up so that a short last band gets its own block: 40 rows at block height 28 give (40
    // + 27) / 28 = 2 bands, hence 6 blocks. The block height must not be 0 here, since it divides.
    const int32_t bands = (hgt + bh - 1) / bh, n = 3 * bands;
    std::vector<uint8_t> f(header.begin(), header.begin() + 32);
    const size_t T = f.size();
    f.resize(T + 4 + 4 * size_t(n));
    // Offsets count from T, the end of the header copy, not from the start of the frame. With 6
    // blocks the leading word and the table take 4 + 24 = 28 bytes, so the first block is at
    // offset 28.
    uint32_t offset = 4 + 4 * uint32_t(n);
    Put32(&f[T], offset);
    Rng rng{uint64_t(bits)};
    for (int32_t i = 0; i < n; ++i) {
        // Blocks run plane by plane, so i % bands is the band inside the plane. For 40 rows, band
        // 0 has 28 rows and band 1 the remaining 12.
        const int32_t rows = std::min(bh, hgt - (i % bands) * bh);
        // Samples are packed without gaps and the block is rounded up to whole bytes: 12 rows of
        // 48 samples at 10 bits are 5760 bits, or 720 bytes.
        const size_t raw = (size_t(rows) * size_t(w) * size_t(bits) + 7) / 8;
        Put32(&f[T + 4 + 4 * size_t(i)], offset);
        f.push_back(1); // raw
        f.push_back(3); // median
        for (size_t k = 0; k < raw; ++k)
            f.push_back(rng.Byte());
        // The 2 counts the pair of bytes in front of the samples. For 48 x 40 at 8 bits the first
        // block takes 2 + 1344 bytes, so the second starts at 28 + 1346 = 1374.
        offset += uint32_t(2 + raw);
    }
    // Adds 15 or 16 zero bytes, whichever makes the total even.
    f.resize((f.size() + 16) & ~size_t(1), 0);
    return f;
}

// Host planes of exactly the layout's size, so that a write past them is a
// heap overflow under AddressSanitizer; the canary catches it elsewhere.
struct ExactFrame {
    std::vector<uint8_t> bytes;
    // These point into bytes, so a copied ExactFrame would still refer to the original's memory.
    ZephlanePlanes planes{};
    static constexpr size_t kCanary = 256;
    // Lays the planes out twice: first with a null base to learn the sizes, then over the real
    // buffer once its length is known. The order matters, because assign may move the storage that
    // planes points to.
    bool Make(int32_t handle, int32_t format, int32_t w, int32_t hgt) {
        ZephlaneFrameType t{w, hgt, format};
        ZephlanePlanes sizes{};
        if (zephlane_init_planes_common(handle, &t, &sizes, nullptr) != 0)
            return false;
        size_t total = 0;
        for (const auto& p : sizes.plane)
            total += size_t(p.size);
        bytes.assign(total + kCanary, 0xA5);
        return zephlane_init_planes_common(handle, &t, &planes, bytes.data()) == 0;
    }
    // Meaningful only after Make has succeeded; on an empty vector the start of the range would
    // lie before the buffer.
    bool CanaryIntact() const {
        return std::all_of(bytes.end() - kCanary, bytes.end(), [](uint8_t b) { return b == 0xA5; });
    }
};

} // namespace

using StreamFaults = ApiTest;

// Sizes near 2^31 are refused by the queries without overflowing.
TEST_F(StreamFaults, SizesNear2To31AreRefused) {
    const int32_t hosts[] = {ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_YV12, ZEPHLANE_FORMAT_V210,
                             ZEPHLANE_FORMAT_B64A, ZEPHLANE_FORMAT_GBRP_14, ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG};
    for (int32_t host : hosts) {
        // The sides are 2^31 - 16, 2^31 - 128 and 2^30. All are multiples of 16, so an odd size
        // cannot be the reason for refusal. A BGRX row of 2^30 pixels is 2^32 bytes, which wraps
        // to 0 in 32 bits.
        for (int32_t side : {2147483632, 2147483520, 1 << 30}) {
            SCOPED_TRACE(testing::Message() << zephlane_get_string(ZEPHLANE_STRING_FORMAT, host) << " " << side);
            ZephlaneFrameType in{side, side, host};
            // Starts at 1 so that the check below can tell whether a refused query wrote to it.
            int32_t ms = 1;
            EXPECT_EQ(zephlane_compress_query(h, &in, nullptr, nullptr, &ms), ZEPHLANE_INVALID_FORMAT);
            EXPECT_EQ(ms, 1);
            // Holds the host format on the way in and its default compressed counterpart on the
            // way out.
            int32_t comp = host;
            ASSERT_EQ(zephlane_get_param(h, ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, &comp, 4), 0);
            // A valid 64 x 64 header is made first and patched, since the encoder refuses the
            // large size itself. Bytes 16 and 24 both hold the width, so both are changed to keep
            // the header consistent.
            std::vector<uint8_t> hdr = StreamHeader(h, host, comp, 64, 64);
            Put32(&hdr[16], uint32_t(side));
            Put32(&hdr[24], uint32_t(side));
            Put32(&hdr[20], uint32_t(side));
            EXPECT_EQ(zephlane_decompress_query(h, hdr.data(), 32, nullptr, nullptr), ZEPHLANE_INVALID_FORMAT);
            EXPECT_EQ(zephlane_decompress_begin(h, hdr.data(), 32, nullptr, nullptr), ZEPHLANE_INVALID_FORMAT);
        }
    }
}

// The decompress query and begin give one answer for every damaged header.
TEST_F(StreamFaults, DamagedHeadersQueryAndBeginAlike) {
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // Builds an edit that replaces the block height at byte 28. It captures v by value because the
    // edit runs long after this call has returned.
    auto bh = [](uint32_t v) { return Edit([v](std::vector<uint8_t>& b) { Put32(&b[28], v); }); };
    struct Case {
        const char* name;
        int32_t host, comp, interlace;
        Edit edit;
        int32_t expect;
        int32_t output = 0; // 0: no output record
    };
    const int32_t kBgrx = ZEPHLANE_FORMAT_BGRX, kBayer = ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG;
    const int32_t k420 = ZEPHLANE_FORMAT_COMP_YUV420, kRgb = ZEPHLANE_FORMAT_COMP_RGB;
    // The block-height rows map the rule by format. Progressive 4:2:0 and Bayer refuse odd values,
    // interlaced RGB refuses 3 but takes 2, and interlaced 4:2:0 takes 8 but neither 2 nor 6. A
    // value of 0 or one above the frame height is accepted, up to 2^31 - 2, while 2^31 and above
    // are refused. Colour space 3 has two answers: the colour-space code without an output record,
    // the format code when BGRX is asked for.
    const Case cases[] = {
        {"as written", kBgrx, k420, 0, bh(28), 0},
        {"colour space 2", kBgrx, k420, 0, [](auto& b) { b[11] = 2; }, 0},
        {"colour space 3", kBgrx, k420, 0, [](auto& b) { b[11] = 3; }, ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED},
        {"colour space 3 on RGB", kBgrx, kRgb, 0, [](auto& b) { b[11] = 3; }, ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED},
        {"colour space 3 to BGRX", kBgrx, k420, 0, [](auto& b) { b[11] = 3; }, ZEPHLANE_INVALID_FORMAT, kBgrx},
        {"colour space 2 to BGRX", kBgrx, k420, 0, [](auto& b) { b[11] = 2; }, 0, kBgrx},
        {"block height 0", kBgrx, k420, 0, bh(0), 0},
        {"block height 1 on RGB", kBgrx, kRgb, 0, bh(1), 0},
        {"odd block height on 4:2:0", kBgrx, k420, 0, bh(27), ZEPHLANE_INVALID_FORMAT},
        {"block height 2 on 4:2:0", kBgrx, k420, 0, bh(2), 0},
        {"block height 2 on interlaced 4:2:0", kBgrx, k420, 1, bh(2), ZEPHLANE_INVALID_FORMAT},
        {"block height 6 on interlaced 4:2:0", kBgrx, k420, 1, bh(6), ZEPHLANE_INVALID_FORMAT},
        {"block height 8 on interlaced 4:2:0", kBgrx, k420, 1, bh(8), 0},
        {"block height 2 on interlaced RGB", kBgrx, kRgb, 1, bh(2), 0},
        {"block height 3 on interlaced RGB", kBgrx, kRgb, 1, bh(3), ZEPHLANE_INVALID_FORMAT},
        {"odd block height on Bayer", kBayer, ZEPHLANE_FORMAT_COMP_12_BAYER, 0, bh(13), ZEPHLANE_INVALID_FORMAT},
        {"block height above the frame", kBgrx, k420, 0, bh(1000), 0},
        {"block height 2^31 - 2", kBgrx, k420, 0, bh(0x7FFFFFFEu), 0},
        {"block height 2^31", kBgrx, kRgb, 0, bh(0x80000000u), ZEPHLANE_INVALID_FORMAT},
        {"block height 2^32 - 2", kBgrx, k420, 0, bh(0xFFFFFFFEu), ZEPHLANE_INVALID_FORMAT},
        {"code-length limit", kBgrx, kRgb, 0, [](auto& b) { b[10] = 11; }, ZEPHLANE_INVALID_FORMAT},
        {"version 8", kBgrx, kRgb, 0, [](auto& b) { b[8] = 8; }, ZEPHLANE_INVALID_COMPRESSED_FORMAT},
        {"length field", kBgrx, kRgb, 0, [](auto& b) { b[4] = 31; }, ZEPHLANE_INVALID_COMPRESSED_FORMAT},
        {"magic", kBgrx, kRgb, 0, [](auto& b) { b[0] = 'z'; }, ZEPHLANE_INVALID_COMPRESSED_FORMAT},
        {"height 0", kBgrx, kRgb, 0, [](auto& b) { Put32(&b[20], 0); }, ZEPHLANE_INVALID_COMPRESSED_FORMAT},
        {"width 2^31", kBgrx, kRgb, 0, [](auto& b) { Put32(&b[16], 0x80000000u); },
         ZEPHLANE_INVALID_COMPRESSED_FORMAT},
        {"odd width on 4:2:0", kBgrx, k420, 0, [](auto& b) { b[16] = 63; }, ZEPHLANE_INVALID_FORMAT},
        {"unknown format", kBgrx, kRgb, 0, [](auto& b) { b[9] = 99; }, ZEPHLANE_INVALID_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh header for each case keeps one edit from leaking into the next.
        std::vector<uint8_t> hdr = StreamHeader(h, c.host, c.comp, 64, 32, c.interlace);
        // The edits write as far as byte 31 and the calls below are told 32 bytes, so a shorter
        // header must stop the test here.
        ASSERT_EQ(hdr.size(), 32u);
        c.edit(hdr);
        ZephlaneFrameType o{0, 0, c.output};
        // Query and begin share this record, so begin also sees whatever the query filled in.
        ZephlaneFrameType* out = c.output ? &o : nullptr;
        EXPECT_EQ(zephlane_decompress_query(h, hdr.data(), 32, out, nullptr), c.expect);
        EXPECT_EQ(zephlane_decompress_begin(h, hdr.data(), 32, out, nullptr), c.expect);
        // Only a begin that succeeded has a stream to end, and leaving it open would disturb the
        // next case's StreamHeader call.
        if (c.expect == 0) {
            EXPECT_EQ(zephlane_decompress_end(h), 0);
        }
    }
}

// Damage in a frame of a 4:2:0 stream gives its code; the good frame still
// decodes afterwards.
TEST_F(StreamFaults, DamagedFrames) {
    const int32_t w = 64, hgt = 64;
    std::vector<uint8_t> hdr;
    const std::vector<uint8_t> good =
        CompressOne(h, ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV420, w, hgt, &hdr);
    const size_t T = 32;
    // Three planes of (64 + 27) / 28 = 3 bands give 9 blocks. The table then ends at byte 32 + 4 +
    // 36 = 72, where the first block starts.
    const int32_t n = 3 * ((hgt + 27) / 28);
    // Reads entry i of the block table; the value counts from T.
    auto offset = [&](const std::vector<uint8_t>& f, int32_t i) { return Get32(&f[T + 4 + 4 * size_t(i)]); };
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* name;
        Edit edit;
        int32_t expect;
    };
    // A frame repeats the stream header in its first 32 bytes. Fields that disagree with the
    // stream give a type mismatch, while a bad block height or a bad block table gives a corrupt
    // frame. Entry 1 set to entry 0 plus 1 leaves block 0 a single byte long. The last entry set
    // to the frame size points 32 bytes past the end, since offsets start at T.
    const Case cases[] = {
        {"as written", [](auto&) {}, 0},
        {"copy block height 0: the stream's holds", [](auto& f) { Put32(&f[28], 0); }, 0},
        {"copy block height odd", [](auto& f) { Put32(&f[28], 27); }, ZEPHLANE_CORRUPT_FRAME},
        {"copy block height 2^31", [](auto& f) { Put32(&f[28], 0x80000000u); }, ZEPHLANE_CORRUPT_FRAME},
        {"copy colour space 3", [](auto& f) { f[11] = 3; }, ZEPHLANE_FRAME_TYPE_MISMATCH},
        {"copy colour space 1", [](auto& f) { f[11] = 1; }, ZEPHLANE_FRAME_TYPE_MISMATCH},
        {"copy interlaced", [](auto& f) { f[12] |= 2; }, ZEPHLANE_FRAME_TYPE_MISMATCH},
        {"copy coder mode 3", [](auto& f) { f[14] = uint8_t((f[14] & 0x0F) | 0x30); }, ZEPHLANE_FRAME_TYPE_MISMATCH},
        {"copy height", [](auto& f) { f[20] = 62; }, ZEPHLANE_FRAME_TYPE_MISMATCH},
        {"copy version 8", [](auto& f) { f[8] = 8; }, ZEPHLANE_FRAME_TYPE_MISMATCH},
        {"block shorter than its header", [&](auto& f) { Put32(&f[T + 8], offset(f, 0) + 1); },
         ZEPHLANE_CORRUPT_FRAME},
        {"last block past the end", [&](auto& f) { Put32(&f[T + 4 + 4 * size_t(n - 1)], uint32_t(f.size())); },
         ZEPHLANE_CORRUPT_FRAME},
        {"coder count above the planes", [&](auto& f) { f[T + 4 + 4 * size_t(n)] = 4; }, ZEPHLANE_CORRUPT_FRAME},
    };
    ExactFrame out;
    ASSERT_TRUE(out.Make(h, ZEPHLANE_FORMAT_BGRX, w, hgt));
    ZephlaneFrameType o{0, 0, ZEPHLANE_FORMAT_BGRX};
    // One stream stays open across all cases, so a damaged frame must not end it or spoil its
    // state.
    ASSERT_EQ(zephlane_decompress_begin(h, hdr.data(), 32, &o, nullptr), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> f = good;
        c.edit(f);
        EXPECT_EQ(zephlane_decompress(h, f.data(), int32_t(f.size()), &out.planes), c.expect);
        // Decoding the good frame right after each damaged one shows that the failure left nothing
        // behind. The canary check that follows covers both calls.
        EXPECT_EQ(zephlane_decompress(h, good.data(), int32_t(good.size()), &out.planes), 0);
        EXPECT_TRUE(out.CanaryIntact());
    }
    EXPECT_EQ(zephlane_decompress_end(h), 0);
}

// One handle takes streams of every bit depth in turn, each followed by a
// stream of every coder mode at every bit depth: coders of another bit
// depth never decode a block, and every frame stays inside its planes.
TEST_F(StreamFaults, CoderModesAfterEveryBitDepthOnOneHandle) {
    struct Depth {
        int32_t host, comp, bits;
    };
    // Each host format has the bit depth of its compressed partner and three full-size planes,
    // which is the shape RawFrame builds.
    const Depth depths[] = {
        {ZEPHLANE_FORMAT_YV24, ZEPHLANE_FORMAT_COMP_YUV444, 8},
        {ZEPHLANE_FORMAT_GBRP_10, ZEPHLANE_FORMAT_COMP_10_RGB, 10},
        {ZEPHLANE_FORMAT_GBRP_12, ZEPHLANE_FORMAT_COMP_12_RGB, 12},
        {ZEPHLANE_FORMAT_GBRP_14, ZEPHLANE_FORMAT_COMP_14_RGB, 14},
    };
    // The height is not a multiple of the block height 28, so the last band is a short one of 12
    // rows.
    const int32_t w = 48, hgt = 40;
    ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 2), 0);
    for (const Depth& first : depths) {
        for (const Depth& second : depths) {
            // The encoder's own headers carry mode 2 in the high half of byte 14. Modes 0 and 3
            // are built by hand from raw blocks. With 4 first and 4 second depths this makes 48
            // combinations.
            for (int mode : {0, 2, 3}) {
                SCOPED_TRACE(testing::Message() << first.bits << "-bit stream, then " << second.bits
                                                << "-bit stream of coder mode " << mode);
                // the first stream leaves coders of its depth in the engine
                CompressOne(h, first.host, first.comp, w, hgt);
                std::vector<uint8_t> hdr, frame;
                if (mode == 2) {
                    frame = CompressOne(h, second.host, second.comp, w, hgt, &hdr);
                } else {
                    hdr = StreamHeader(h, second.host, second.comp, w, hgt);
                    // Replaces the high half of byte 14 and keeps the low half: mode 3 turns 0x22
                    // into 0x32. This has to come before RawFrame, which copies the header into
                    // the frame; a differing mode there would be a type mismatch.
                    hdr[14] = uint8_t((hdr[14] & 0x0F) | mode << 4);
                    frame = RawFrame(hdr, second.bits);
                }
                ExactFrame out;
                ASSERT_TRUE(out.Make(h, second.host, w, hgt));
                ZephlaneFrameType o{0, 0, second.host};
                ASSERT_EQ(zephlane_decompress_begin(h, hdr.data(), 32, &o, nullptr), 0);
                // Success and intact bounds are what is checked here; the decoded samples are not
                // compared.
                EXPECT_EQ(zephlane_decompress(h, frame.data(), int32_t(frame.size()), &out.planes), 0);
                EXPECT_TRUE(out.CanaryIntact());
                EXPECT_EQ(zephlane_decompress_end(h), 0);
            }
        }
    }
}
