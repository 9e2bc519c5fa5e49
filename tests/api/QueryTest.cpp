/*
 * Exercises the calls that negotiate a stream before frame data flows: compress and decompress
 * queries, header creation, parameters, plane layout and the plane check. Most expectations are
 * exact numbers or status codes, so a change in defaults, in the order of checks or in the header
 * layout shows up here. The tests use the fixture's handle h; a begin that succeeds has to be
 * matched by an end before the handle is idle again. Headers for the decompress tests come from
 * the encoder and are then altered byte by byte.
 */
#include "api/ApiTestUtil.h"

using namespace zltest;

using Query = ApiTest;

TEST_F(Query, CompressQueryFillsDefaults) {
    ZephlaneFrameType in{1920, 1080, ZEPHLANE_FORMAT_BGRX};
    ZephlaneFrameType c{0, 0, 0};
    uint32_t hs = 0;
    int32_t ms = 0;
    // Zero fields in the output record mean "choose for me": the query replaces them with the
    // input's size and the default compressed format.
    ASSERT_EQ(zephlane_compress_query(h, &in, &c, &hs, &ms), 0);
    EXPECT_EQ(c.width, 1920);
    EXPECT_EQ(c.height, 1080);
    EXPECT_EQ(c.format, ZEPHLANE_FORMAT_COMP_RGB);
    EXPECT_EQ(hs, 32u);
    // The bound is a fixed 262144 bytes plus one byte per sample of three full-size planes: 262144
    // + 6220800 = 6482944.
    EXPECT_EQ(ms, 262144 + 3 * 1920 * 1080);

    // RGB to 4:2:0 without colour fields: BT.709 limited; asked for 601 full
    ZephlaneFrameTypeEx c2 = Ex(0, 0, ZEPHLANE_FORMAT_COMP_YUV420);
    // The plain input record and the extended output record mix freely, and the header-size
    // pointer may be null.
    ASSERT_EQ(zephlane_compress_query(h, &in, AsType(c2), nullptr, &ms), 0);
    EXPECT_EQ(c2.colorSpace, 2);
    EXPECT_EQ(c2.range, 1);
    // With both chroma planes at quarter size the samples come to 1.5 per pixel: 262144 + 3110400
    // = 3372544.
    EXPECT_EQ(ms, 262144 + 1920 * 1080 * 3 / 2);
    ZephlaneFrameTypeEx c3 = Ex(0, 0, ZEPHLANE_FORMAT_COMP_YUV420, 0, 1, 2);
    ASSERT_EQ(zephlane_compress_query(h, &in, AsType(c3), nullptr, nullptr), 0);
    EXPECT_EQ(c3.colorSpace, 1);
    EXPECT_EQ(c3.range, 2);
}

TEST_F(Query, CompressQueryFailures) {
    struct Case {
        ZephlaneFrameTypeEx in;
        bool plainIn;
        ZephlaneFrameTypeEx out;
        bool hasOut;
        int32_t expect;
    };
    const ZephlaneFrameTypeEx none{};
    // 65536 x 65536 and 2^30 x 4 are both 2^32 pixels, which wraps to 0 in 32 bits, so they catch
    // a size check done in too narrow a type. The I420 to RGB pair shows the order of refusal:
    // without a colour space the format is refused, with colour space 1 on the output the colour
    // space is.
    const Case cases[] = {
        {Ex(2, 2, ZEPHLANE_FORMAT_BGRX), false, none, false, ZEPHLANE_INVALID_FORMAT},
        {Ex(0, 8, ZEPHLANE_FORMAT_BGRX), false, none, false, ZEPHLANE_INVALID_FORMAT},
        {Ex(-8, 8, ZEPHLANE_FORMAT_BGRX), false, none, false, ZEPHLANE_INVALID_FORMAT},
        {Ex(65536, 65536, ZEPHLANE_FORMAT_BGRX), false, none, false, ZEPHLANE_INVALID_FORMAT},
        {Ex(1 << 30, 4, ZEPHLANE_FORMAT_BGRX), false, none, false, ZEPHLANE_INVALID_FORMAT},
        {ZephlaneFrameTypeEx{8, 8, ZEPHLANE_FORMAT_EXTENDED, 2, ZEPHLANE_FORMAT_BGRX, 0, 0, 0, 0}, false, none,
         false, ZEPHLANE_INVALID_EX_FORMAT_VERSION},
        {Ex(64, 64, ZEPHLANE_FORMAT_YUY2), false, Ex(0, 0, ZEPHLANE_FORMAT_COMP_YUV422, 0, 1), true,
         ZEPHLANE_INVALID_FORMAT},
        {Ex(64, 64, ZEPHLANE_FORMAT_BGRX), false, Ex(0, 0, ZEPHLANE_FORMAT_COMP_RGB, ZEPHLANE_FRAME_FLAG_FLIP),
         true, ZEPHLANE_FLIP_NOT_SUPPORTED},
        {Ex(64, 64, ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FRAME_FLAG_16U_MAX_32768), false, none, false,
         ZEPHLANE_16U_MAX_32768_NOT_SUPPORTED},
        {Ex(64, 64, ZEPHLANE_FORMAT_BGRX, 0, 1), false, none, false, ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED},
        {Ex(64, 64, ZEPHLANE_FORMAT_BGRX, 0, 0, 1), false, none, false, ZEPHLANE_RANGE_NOT_SUPPORTED},
        {Ex(64, 64, ZEPHLANE_FORMAT_BGRX), false, Ex(32, 0, 0), true, ZEPHLANE_INVALID_FORMAT},
        {Ex(64, 64, ZEPHLANE_FORMAT_I420), false, Ex(0, 0, ZEPHLANE_FORMAT_COMP_RGB), true, ZEPHLANE_INVALID_FORMAT},
        {Ex(64, 64, ZEPHLANE_FORMAT_I420), false, Ex(0, 0, ZEPHLANE_FORMAT_COMP_RGB, 0, 1), true,
         ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED},
        {Ex(63, 64, ZEPHLANE_FORMAT_YV12), false, none, false, ZEPHLANE_INVALID_FORMAT},
        {Ex(64, 64, 99), false, none, false, ZEPHLANE_INVALID_FORMAT},
    };
    int i = 0;
    for (const auto& c : cases) {
        ZephlaneFrameTypeEx out = c.out;
        // A copy of the whole record, so that the memcmp after the call notices a partial fill as
        // well as a complete one.
        ZephlaneFrameTypeEx before = out;
        EXPECT_EQ(zephlane_compress_query(h, AsType(c.in), c.hasOut ? AsType(out) : nullptr, nullptr, nullptr),
                  c.expect)
            << "case " << i;
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << "case " << i << ": output written on failure";
        ++i;
    }
    EXPECT_EQ(zephlane_compress_query(h, nullptr, nullptr, nullptr, nullptr), ZEPHLANE_INVALID_ARGUMENT);
}

TEST_F(Query, StreamHeaderBytes) {
    ZephlaneFrameType in{1920, 1080, ZEPHLANE_FORMAT_BGRX};
    const void* hdr = nullptr;
    int32_t hs = 0, ms = 0;
    ASSERT_EQ(zephlane_compress_begin(h, &in, nullptr, &hdr, &hs, &ms), 0);
    ASSERT_EQ(hs, 32);
    // Multi-byte fields are little-endian: 0x80 0x07 is 0x0780 = 1920 and 0x38 0x04 is 0x0438 =
    // 1080. The width appears twice, at bytes 16 and 24. Byte 4 starts the header length, byte 8
    // is the version, byte 9 the compressed format, byte 10 the code-length limit, byte 11 the
    // colour space and byte 28 the block height.
    const uint8_t expect[32] = {'Z', 'P', 'L', 'N', 32, 0, 0, 0, 7, 101, 12, 2, 0, 0, 0x22, 0,
                                0x80, 0x07, 0, 0, 0x38, 0x04, 0, 0, 0x80, 0x07, 0, 0, 28, 0, 0, 0};
    EXPECT_EQ(std::memcmp(hdr, expect, 32), 0);
    // The stream from the first begin is still open, so a second begin is refused, and that
    // refusal leaves the first one to be ended normally.
    EXPECT_EQ(zephlane_compress_begin(h, &in, nullptr, nullptr, nullptr, nullptr), ZEPHLANE_INVALID_STATE);
    EXPECT_EQ(zephlane_compress_end(h), 0);
    EXPECT_EQ(zephlane_compress_end(h), ZEPHLANE_INVALID_STATE);

    // YUV stream: colour space and the full-range bit are kept
    ZephlaneFrameTypeEx c = Ex(0, 0, ZEPHLANE_FORMAT_COMP_YUV420, 0, 1, 2);
    ASSERT_EQ(zephlane_compress_begin(h, &in, AsType(c), &hdr, &hs, nullptr), 0);
    const uint8_t* b = static_cast<const uint8_t*>(hdr);
    EXPECT_EQ(b[9], 105);
    EXPECT_EQ(b[11], 1);
    // Bit 2 of byte 12 carries full range; it is masked out because the other bits of that byte
    // have their own meanings.
    EXPECT_EQ(b[12] & 4, 4);
    ASSERT_EQ(zephlane_compress_end(h), 0);
}

namespace {

// Gives the stream header for a BGRX source, with comp 0 taking the default compressed format. The
// handle must be idle on entry and is idle again on return. The bytes are copied before
// compress_end, so the result does not depend on how long the library keeps its own header.
std::vector<uint8_t> BgrxHeader(int32_t handle, int32_t w, int32_t hgt, int32_t comp = 0) {
    ZephlaneFrameType in{w, hgt, ZEPHLANE_FORMAT_BGRX};
    ZephlaneFrameType c{0, 0, comp};
    const void* hdr = nullptr;
    int32_t hs = 0;
    EXPECT_EQ(zephlane_compress_begin(handle, &in, &c, &hdr, &hs, nullptr), 0);
    std::vector<uint8_t> out(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
    zephlane_compress_end(handle);
    return out;
}

} // namespace

TEST_F(Query, DecompressQueryAcceptance) {
    std::vector<uint8_t> hdr = BgrxHeader(h, 64, 48);
    ZephlaneFrameType out{0, 0, 0}, comp{0, 0, 0};
    ASSERT_EQ(zephlane_decompress_query(h, hdr.data(), 32, &out, &comp), 0);
    EXPECT_EQ(out.format, ZEPHLANE_FORMAT_BGRX);
    EXPECT_EQ(comp.format, ZEPHLANE_FORMAT_COMP_RGB);
    EXPECT_EQ(comp.width, 64);

    EXPECT_EQ(zephlane_decompress_query(h, hdr.data(), 31, nullptr, nullptr), ZEPHLANE_INVALID_COMPRESSED_FORMAT);
    EXPECT_EQ(zephlane_decompress_query(h, hdr.data(), -1, nullptr, nullptr), ZEPHLANE_INVALID_COMPRESSED_FORMAT);
    std::vector<uint8_t> bad = hdr;
    // The length field now claims one byte more than the 32 passed in.
    bad[4] = 33;
    EXPECT_EQ(zephlane_decompress_query(h, bad.data(), 32, nullptr, nullptr), ZEPHLANE_INVALID_COMPRESSED_FORMAT);
    bad = hdr;
    bad[8] = 8;
    EXPECT_EQ(zephlane_decompress_query(h, bad.data(), 32, nullptr, nullptr), ZEPHLANE_INVALID_COMPRESSED_FORMAT);
    // version 0 with bit 0 of the flags clear: coder mode 1, whose code
    // tables follow the 32 bytes; query and begin take complete codes only
    struct Tables {
        const char* name;
        std::vector<uint8_t> tail;
        int32_t result;
    };
    // A code is complete when its lengths fill the code space exactly: 256 codes of length 8 give
    // 256 x 1/256 = 1. Three tables are needed, so two good ones are not enough.
    const Tables tables[] = {
        {"none", {}, ZEPHLANE_INVALID_COMPRESSED_FORMAT},
        {"three complete", {0x88, 0xFF, 0x88, 0xFF, 0x88, 0xFF}, 0}, // 0x88 0xFF: 256 lengths of 8
        {"two, the third reads zeros", {0x88, 0xFF, 0x88, 0xFF}, ZEPHLANE_INVALID_COMPRESSED_FORMAT},
        {"over-full third", {0x88, 0xFF, 0x88, 0xFF, 0x87, 0xFF}, ZEPHLANE_INVALID_COMPRESSED_FORMAT},
        {"under-full third", {0x88, 0xFF, 0x88, 0xFF, 0x88, 0xFE, 9}, ZEPHLANE_INVALID_COMPRESSED_FORMAT},
    };
    for (const Tables& t : tables) {
        SCOPED_TRACE(t.name);
        bad = hdr;
        bad[8] = 0;
        bad.insert(bad.end(), t.tail.begin(), t.tail.end());
        // The length field covers the tables too, and must be set after the insert: six table
        // bytes make it 38.
        bad[4] = uint8_t(bad.size());
        const int32_t n = int32_t(bad.size());
        EXPECT_EQ(zephlane_decompress_query(h, bad.data(), n, nullptr, nullptr), t.result);
        EXPECT_EQ(zephlane_decompress_begin(h, bad.data(), n, nullptr, nullptr), t.result);
        // Ends the stream of the one case that begins; the status is ignored because the other
        // cases have nothing to end.
        zephlane_decompress_end(h);
    }
    bad = hdr;
    std::memset(&bad[16], 0, 4); // width 0
    EXPECT_EQ(zephlane_decompress_query(h, bad.data(), 32, nullptr, nullptr), ZEPHLANE_INVALID_COMPRESSED_FORMAT);

    // other height: -5, but the compressed record is written first
    ZephlaneFrameType wrong{64, 50, 0};
    ZephlaneFrameType comp2{0, 0, 0};
    // The requested height 50 disagrees with the stream's 48. The zero fields of an output record
    // would have matched.
    EXPECT_EQ(zephlane_decompress_query(h, hdr.data(), 32, &wrong, &comp2), ZEPHLANE_INVALID_FORMAT);
    EXPECT_EQ(comp2.format, ZEPHLANE_FORMAT_COMP_RGB);
    ZephlaneFrameTypeEx cs1 = Ex(0, 0, 0, 0, 1);
    EXPECT_EQ(zephlane_decompress_query(h, hdr.data(), 32, AsType(cs1), nullptr), ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED);
    ZephlaneFrameTypeEx flip = Ex(0, 0, ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FRAME_FLAG_FLIP);
    EXPECT_EQ(zephlane_decompress_query(h, hdr.data(), 32, AsType(flip), nullptr), 0);

    // 4:2:0 of height 30: progressive fine, interlaced refused
    std::vector<uint8_t> h420 = BgrxHeader(h, 64, 30, ZEPHLANE_FORMAT_COMP_YUV420);
    EXPECT_EQ(zephlane_decompress_query(h, h420.data(), 32, nullptr, nullptr), 0);
    // Bit 1 of byte 12 marks interlaced content. Height 30 splits into two fields of 15 lines,
    // which cannot be halved for 4:2:0 chroma.
    h420[12] |= 2;
    EXPECT_EQ(zephlane_decompress_query(h, h420.data(), 32, nullptr, nullptr), ZEPHLANE_INVALID_FORMAT);
    // a code-length limit that is not the format's
    bad = hdr;
    bad[10] = 14;
    EXPECT_EQ(zephlane_decompress_query(h, bad.data(), 32, nullptr, nullptr), ZEPHLANE_INVALID_FORMAT);
}

TEST_F(Query, Parameters) {
    int32_t v = ZEPHLANE_FORMAT_COMP_10_RGB;
    // Questions about a format alone are answered for handle 0. The value goes both ways: the
    // format goes in and the answer replaces it.
    EXPECT_EQ(zephlane_get_param(0, ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, &v, 4), 0);
    EXPECT_EQ(v, ZEPHLANE_FORMAT_B48R);
    struct YuvCase {
        int32_t in, out;
    };
    // Unknown id 300 is answered with 0 and success, whereas the flip question further down
    // reports an unknown format as an error.
    for (YuvCase c : {YuvCase{4, 1}, {103, 1}, {1, 0}, {300, 0}, {54, 0}}) {
        v = c.in;
        EXPECT_EQ(zephlane_get_param(0, ZEPHLANE_PARAM_IS_YUV_FORMAT, &v, 4), 0);
        EXPECT_EQ(v, c.out) << c.in;
    }
    EXPECT_EQ(zephlane_get_param(0, ZEPHLANE_PARAM_IS_YUV_FORMAT, &v, 2), ZEPHLANE_INVALID_PARAM_SIZE);
    // The null pointer is reported ahead of the unknown parameter id, and that id ahead of the
    // size of 0.
    EXPECT_EQ(zephlane_get_param(h, 5, nullptr, 0), ZEPHLANE_INVALID_ARGUMENT);
    EXPECT_EQ(zephlane_get_param(h, 5, &v, 0), ZEPHLANE_INVALID_PARAM);
    v = 99;
    EXPECT_EQ(zephlane_get_param(h, ZEPHLANE_PARAM_SUPPORTS_FLIP, &v, 4), ZEPHLANE_INVALID_FORMAT);
    // The failed call still clears the value, so 99 cannot be mistaken for a yes.
    EXPECT_EQ(v, 0);
    v = ZEPHLANE_FORMAT_BGRX;
    EXPECT_EQ(zephlane_get_param(h, ZEPHLANE_PARAM_SUPPORTS_FLIP, &v, 4), 0);
    EXPECT_EQ(v, 1);
    v = ZEPHLANE_FORMAT_B64A;
    EXPECT_EQ(zephlane_get_param(h, ZEPHLANE_PARAM_SUPPORTS_16U_MAX_32768, &v, 4), 0);
    EXPECT_EQ(v, 1);
    v = ZEPHLANE_FORMAT_COMP_10_RGB;
    EXPECT_EQ(zephlane_get_param(h, ZEPHLANE_PARAM_SUPPORTS_16U_MAX_32768, &v, 4), 0);
    EXPECT_EQ(v, 0);

    EXPECT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 3), 0);
    EXPECT_EQ(zephlane_get_param(h, ZEPHLANE_PARAM_NUM_THREADS, &v, 4), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 1000), 0);
    EXPECT_EQ(zephlane_get_param(h, ZEPHLANE_PARAM_NUM_THREADS, &v, 4), 0);
    // Too large a thread count is clamped to 64 and reported as success, not refused.
    EXPECT_EQ(v, 64);
    EXPECT_EQ(zephlane_set_param_value(h, 77, 1), ZEPHLANE_INVALID_PARAM);
    int32_t one = 1;
    EXPECT_EQ(zephlane_set_param(h, ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS, &one, 2), ZEPHLANE_INVALID_PARAM_SIZE);
    EXPECT_EQ(zephlane_set_param(h, ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS, nullptr, 4), ZEPHLANE_INVALID_ARGUMENT);

    // family switches only while idle
    ZephlaneFrameType in{64, 64, ZEPHLANE_FORMAT_BGRX};
    ASSERT_EQ(zephlane_compress_begin(h, &in, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS, 0), ZEPHLANE_INVALID_STATE);
    // The thread count, unlike the family switches, may change while a stream is open.
    EXPECT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 2), 0);
    ASSERT_EQ(zephlane_compress_end(h), 0);
    EXPECT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS, 0), 0);
    // With the family switched off, the same input that began a stream above is refused.
    EXPECT_EQ(zephlane_compress_query(h, &in, nullptr, nullptr, nullptr), ZEPHLANE_INVALID_FORMAT);
}

TEST_F(Query, InitPlanesAndDataCheck) {
    struct Case {
        int32_t format, w, hgt;
        int32_t stride[4];
        int32_t size[4];
    };
    // The BGR row shows the rounding: 1918 x 3 = 5754 bytes goes up to 5756, the next multiple of
    // 4. Array entries left out are zero, so the loop also checks that unused planes get stride 0
    // and size 0.
    const Case cases[] = {
        {ZEPHLANE_FORMAT_BGRX, 1920, 1080, {7680}, {7680 * 1080}},
        {ZEPHLANE_FORMAT_BGR, 1918, 4, {5756}, {5756 * 4}},
        {ZEPHLANE_FORMAT_YV12, 1920, 1080, {1920, 960, 960}, {1920 * 1080, 960 * 540, 960 * 540}},
    };
    for (const auto& c : cases) {
        ZephlaneFrameType t{c.w, c.hgt, c.format};
        ZephlanePlanes p{};
        // A null base asks for strides and sizes only, which is why the data pointers stay null.
        ASSERT_EQ(zephlane_init_planes_common(h, &t, &p, nullptr), 0) << c.format;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.plane[i].data, nullptr);
            EXPECT_EQ(p.plane[i].stride, c.stride[i]) << c.format << " plane " << i;
            EXPECT_EQ(p.plane[i].size, c.size[i]) << c.format << " plane " << i;
        }
    }
    ZephlaneFrameType big{65536, 65536, ZEPHLANE_FORMAT_BGRX};
    ZephlanePlanes p{};
    EXPECT_EQ(zephlane_init_planes_common(h, &big, &p, nullptr), ZEPHLANE_INVALID_FORMAT);
    ZephlaneFrameType comp{64, 64, ZEPHLANE_FORMAT_COMP_RGB};
    EXPECT_EQ(zephlane_init_planes_common(h, &comp, &p, nullptr), ZEPHLANE_INVALID_FORMAT);

    // data check: minimum stride and size pass, one byte less fails
    std::vector<uint8_t> buf(64 * 4 * 8 + 64);
    // Rounds the address up to a multiple of 16. That skips at most 15 bytes, and the 64 spare
    // ones leave room for the 2048-byte frame.
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(buf.data()) + 15) & ~uintptr_t(15));
    ZephlaneFrameType t{64, 8, ZEPHLANE_FORMAT_BGRX};
    ZephlanePlanes q{};
    q.plane[0] = {base, 256, 256 * 8};
    EXPECT_EQ(zephlane_check_data_format(h, &t, &q), 0);
    q.plane[0].size -= 1;
    EXPECT_EQ(zephlane_check_data_format(h, &t, &q), ZEPHLANE_INVALID_FRAME_DATA);
    q.plane[0] = {base, -256, 256 * 8};
    EXPECT_EQ(zephlane_check_data_format(h, &t, &q), ZEPHLANE_INVALID_FRAME_DATA);
    // One 64-pixel row needs 256 bytes, so a stride of 252 would make rows overlap.
    q.plane[0] = {base, 252, 256 * 8};
    EXPECT_EQ(zephlane_check_data_format(h, &t, &q), ZEPHLANE_INVALID_FRAME_DATA);
    q.plane[0] = {nullptr, 256, 256 * 8};
    EXPECT_EQ(zephlane_check_data_format(h, &t, &q), ZEPHLANE_INVALID_FRAME_DATA);
    // a padded stride must still fit the last row inside the plane
    q.plane[0] = {base, 512, 256 * 8};
    EXPECT_EQ(zephlane_check_data_format(h, &t, &q), ZEPHLANE_INVALID_FRAME_DATA);
    // The last row needs no padding after it: 7 x 512 + 256 = 3840 is enough, while the 2048 tried
    // before is not.
    q.plane[0] = {base, 512, 512 * 7 + 256};
    EXPECT_EQ(zephlane_check_data_format(h, &t, &q), 0);
    EXPECT_EQ(zephlane_check_data_format(h, &comp, &q), ZEPHLANE_INVALID_FORMAT);
}
