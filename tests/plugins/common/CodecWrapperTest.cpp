/*
 * Drives the C++ wrapper against the real codec library. Refused calls must throw an error whose
 * text holds the code, the library's own wording, the call and its arguments. A full compress and
 * decompress run passes one frame through both directions in the order begin, plane layout, frame,
 * end. Expected texts are put together from zephlane_get_string, so the tests fix the layout and
 * the numbers of a message but not the library's wording.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZephlaneCodec.h"

namespace {

// Returned as std::string so that EXPECT_EQ compares the text and not two char pointers.
std::string Message(const ZephlaneError& e) { return e.what(); }

// The expected text looks names up by table: 2 for error codes, 1 for formats. The numbers -5, 1
// and 101 are the values of the constants used in the test, written out so that a changed constant
// shows up here. A null third argument appears as the word null.
TEST(ZephlaneCodec, RefusedQueryNamesCodeCallAndArguments) {
    ZephlaneCodec codec;
    ZephlaneFrameType input{0, 16, ZEPHLANE_FORMAT_BGRX};
    ZephlaneFrameType compressed{0, 0, ZEPHLANE_FORMAT_COMP_RGB};
    try {
        codec.compressQuery(&input, &compressed, nullptr);
        FAIL() << "no exception";
    } catch (const ZephlaneError& e) {
        EXPECT_EQ(e.code(), ZEPHLANE_INVALID_FORMAT);
        EXPECT_EQ(Message(e), std::string("Zephlane error (-5): ") + zephlane_get_string(2, -5) +
                                  ": compressQuery({0,16," + zephlane_get_string(1, 1) + "(1)}, {0,0," +
                                  zephlane_get_string(1, 101) + "(101)}, null)");
    }
}

// The extended type travels through a pointer to the plain one. Its format field, 254 in the text,
// is what tells the wrapper to print the longer structure, with the base fields in inner braces
// and the rest behind them.
TEST(ZephlaneCodec, RefusedBeginShowsExtendedTypeAndOutValue) {
    ZephlaneCodec codec;
    ZephlaneFrameTypeEx input{64, 32, ZEPHLANE_FORMAT_EXTENDED, 2, ZEPHLANE_FORMAT_BGRX, 0, 1, 0, 0};
    ZephlaneFrameType compressed{0, 0, 0};
    // A recognisable start value: the message prints the variable's address and its content, so
    // the 7 at the end shows that the refused call left it alone.
    int32_t maxSize = 7;
    try {
        codec.compressBegin(reinterpret_cast<ZephlaneFrameType*>(&input), &compressed, &maxSize);
        FAIL() << "no exception";
    } catch (const ZephlaneError& e) {
        EXPECT_EQ(e.code(), ZEPHLANE_INVALID_EX_FORMAT_VERSION);
        std::string m = Message(e);
        std::string ft = std::string("{{64,32,") + zephlane_get_string(1, 254) + "(254)},2," +
                         zephlane_get_string(1, 1) + "(1),0," + zephlane_get_string(3, 1) + "(1),0,0}";
        EXPECT_EQ(m.rfind("Zephlane error (-17): ", 0), 0u) << m;
        // The search ends after the two zeros, which leaves open how the compressed type's format
        // is printed.
        EXPECT_NE(m.find(": compressBegin(" + ft + ", {0,0,"), std::string::npos) << m;
        char ptr[32];
        snprintf(ptr, sizeof ptr, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&maxSize)));
        EXPECT_NE(m.find(std::string("}, {0x") + ptr + ",7})"), std::string::npos) << m;
    }
}

// Null pointers print as null even when a size comes with them. Addresses take 16 upper-case hex
// digits, and a buffer size prints as unsigned 32 bits, so -1 becomes 4294967295.
TEST(ZephlaneCodec, ArgumentTexts) {
    EXPECT_EQ(FrameTypeToString(nullptr), "null");
    EXPECT_EQ(PlanesToString(nullptr), "null");
    EXPECT_EQ(BufferToString(nullptr, 5), "null");
    EXPECT_EQ(PointerToString(nullptr), "null");
    EXPECT_EQ(OutValueToString(nullptr), "null");
    EXPECT_EQ(PointerToString(reinterpret_cast<void*>(uintptr_t(0xABCDEF))), "0x0000000000ABCDEF");
    EXPECT_EQ(BufferToString(reinterpret_cast<void*>(uintptr_t(0x10)), -1), "{0x0000000000000010,4294967295}");
    ZephlanePlanes planes{};
    // Just the first plane is filled. The text still lists all four, and a null address inside a
    // plane prints as zeros, not as null.
    planes.plane[0] = {reinterpret_cast<void*>(uintptr_t(0x20)), 64, 4096};
    EXPECT_EQ(PlanesToString(&planes), "{{0x0000000000000020,64,4096},{0x0000000000000000,0,0},"
                                       "{0x0000000000000000,0,0},{0x0000000000000000,0,0}}");
    EXPECT_EQ(ParamToString(1), std::string(zephlane_get_string(4, 1)) + "(1)");
    EXPECT_EQ(FormatNameWithId(300), std::string(zephlane_get_string(1, 300)) + "(300)");
}

// One 64 by 32 frame goes through the whole life of a codec object, with calls out of turn tried
// in between.
TEST(ZephlaneCodec, RoundTripAndStateErrors) {
    ZephlaneCodec codec;
    ZephlaneFrameType input{64, 32, ZEPHLANE_FORMAT_BGRX};
    ZephlaneFrameType compressed{0, 0, 0};
    int32_t maxSize = 0;
    // The compressed type goes in with format 0 and comes back with the default counterpart of
    // BGRX. maxSize comes back as the room one compressed frame may need.
    ZephlaneStreamHeader header = codec.compressBegin(&input, &compressed, &maxSize);
    ASSERT_EQ(header.size, 32);
    EXPECT_EQ(compressed.format, ZEPHLANE_FORMAT_COMP_RGB);
    // With a null base the call serves to learn the plane size. The 64 extra bytes leave room for
    // moving the start to a multiple of 32, which takes 31 at most.
    ZephlanePlanes sizes = codec.initPlanesCommon(&input, nullptr);
    std::vector<uint8_t> pixels(size_t(sizes.plane[0].size) + 64);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    // Rounds the address up to a multiple of 32: 0x1008 + 31 is 0x1027, and clearing the low five
    // bits gives 0x1020.
    void* base = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(pixels.data()) + 31) & ~uintptr_t(31));
    ZephlanePlanes planes = codec.initPlanesCommon(&input, base);
    std::vector<uint8_t> frame(static_cast<size_t>(maxSize));
    int32_t size = codec.compress(&planes, frame.data());
    EXPECT_GT(size, 0);
    // A second begin is refused while compression is open, and the open run must survive that so
    // compressEnd still works.
    try {
        codec.compressBegin(&input, &compressed, &maxSize);
        FAIL();
    } catch (const ZephlaneError& e) {
        EXPECT_EQ(e.code(), ZEPHLANE_INVALID_STATE);
    }
    codec.compressEnd();

    std::vector<uint8_t> stream(static_cast<const uint8_t*>(header.data),
                                static_cast<const uint8_t*>(header.data) + header.size);
    ZephlaneFrameType output{0, 0, ZEPHLANE_FORMAT_BGRX};
    codec.decompressBegin(stream.data(), 32, &output);
    std::vector<uint8_t> decoded(pixels.size());
    void* outBase = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(decoded.data()) + 31) & ~uintptr_t(31));
    ZephlanePlanes outPlanes = codec.initPlanesCommon(&output, outBase);
    codec.decompress(frame.data(), size, &outPlanes);
    // Compares the first byte of each four-byte pixel. The input's stride serves both buffers, as
    // both hold the same format and size.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(static_cast<uint8_t*>(outBase)[y * planes.plane[0].stride + 4 * x],
                      static_cast<uint8_t*>(base)[y * planes.plane[0].stride + 4 * x]);
    // The frame is cut to 20 bytes. The test asks for a negative code without fixing which one.
    try {
        codec.decompress(frame.data(), 20, &outPlanes);
        FAIL();
    } catch (const ZephlaneError& e) {
        EXPECT_LT(e.code(), 0);
        EXPECT_NE(std::string(e.what()).find("decompress({0x"), std::string::npos);
    }
    codec.decompressEnd();
    // Decompression has already ended, so a second end throws. The query after it gets 31 bytes,
    // one short of the 32-byte header.
    EXPECT_THROW(codec.decompressEnd(), ZephlaneError);
    EXPECT_THROW(codec.decompressQuery(stream.data(), 31, nullptr), ZephlaneError);
    // The value works both ways: the format goes in and its counterpart comes back in the same
    // variable.
    int32_t value = ZEPHLANE_FORMAT_BGRX;
    codec.getParam(ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, value);
    EXPECT_EQ(value, ZEPHLANE_FORMAT_COMP_RGB);
}

// Counts are taken relative to the start value, since other holders may exist. After b is gone, a
// must still answer getParam, so b's end may not shut the library down for a.
TEST(ZephlaneCodec, EachWrapperHoldsItsOwnLibraryReference) {
    int32_t before = zephlane_library_ref_count();
    {
        ZephlaneCodec a;
        {
            ZephlaneCodec b;
            EXPECT_EQ(zephlane_library_ref_count(), before + 2);
            EXPECT_NE(a.handle(), b.handle());
        }
        EXPECT_EQ(zephlane_library_ref_count(), before + 1);
        int32_t threads = 0;
        a.getParam(ZEPHLANE_PARAM_NUM_THREADS, threads);
        EXPECT_GT(threads, 0);
    }
    EXPECT_EQ(zephlane_library_ref_count(), before);
}

} // namespace
