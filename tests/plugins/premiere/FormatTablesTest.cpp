/*
 * Checks the tables of subtypes and pixel formats that InitFormatInfos builds from the host's
 * suites, and the lookups, texts and format lists derived from them. The tables are global, so the
 * fixture rebuilds them before each test from a fresh fake host with default settings. A test that
 * changes the host afterwards has to call InitFormatInfos again to see the effect. Some checks
 * address rows by index and so depend on the order of the tables. The expected decode lists are
 * worked out by asking the core about each row, not written down here.
 */
#include "FakeHost.h"
#include "PremiereFormats.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

// Only std::runtime_error is turned into text; another exception type escapes and fails the test.
// The fixed text for no exception makes a missing throw show up as a plain string mismatch.
std::string ThrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no exception>";
}

// The size test has to come first: with a tail longer than the string the unsigned subtraction
// would wrap and compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Keeps the order of the rows, so comparing two results checks the order as well as the content.
std::vector<PrPixelFormat> Formats(const std::vector<FormatInfo>& list) {
    std::vector<PrPixelFormat> v;
    for (const auto& f : list)
        v.push_back(f.pixelFormat);
    return v;
}

class PremiereFormatTables : public ::testing::Test {
protected:
    void SetUp() override { InitFormatInfos(host.basic()); }
    FakeHost host;
};

TEST_F(PremiereFormatTables, TablesAndLookups) {
    ASSERT_EQ(SubTypeInfos.size(), 17u);
    ASSERT_EQ(FormatInfos.size(), 17u);
    InitFormatInfos(host.basic());   // rebuilt, not appended
    EXPECT_EQ(SubTypeInfos.size(), 17u);
    // Comparing addresses proves that the lookup returns a reference to the table's own row and
    // not to a copy.
    EXPECT_EQ(&GetSubTypeInfo_by_subType(PrFourCC('Z', '8', 'R', 'G')), &SubTypeInfos[1]);
    EXPECT_EQ(GetSubTypeInfo_by_zepTypeComp(ZEPHLANE_FORMAT_COMP_10_YUV420).subType, PrFourCC('Z', '0', 'Y', '0'));
    EXPECT_EQ(ThrownText([] { GetSubTypeInfo_by_subType(PrFourCC('Z', '9', 'R', 'G')); }),
              "GetSubTypeInfo_by_subType(): type not found: Z9RG");
    // Only the end of the message is compared: the core's own string for the code, then the
    // number.
    EXPECT_TRUE(EndsWith(ThrownText([] { GetSubTypeInfo_by_zepTypeComp(122); }),
                         std::string(zephlane_get_string(1, 122)) + " (122)"));
    EXPECT_EQ(ThrownText([] { GetFormatInfo_by_pixelFormat(PrPixelFormat_BGRA_4444_32f); }),
              "GetFormatInfo_by_pixelFormat(): pixel format not found: PrPixelFormat_BGRA_4444_32f [BGra]");
    EXPECT_EQ(GetFormatInfo_by_pixelFormat(PrPixelFormat_BGRA_4444_16u).zepType, ZEPHLANE_FORMAT_BGRA64);
}

TEST_F(PremiereFormatTables, NamesAndTexts) {
    EXPECT_EQ(KnownPixelFormats().size(), 73u);
    std::set<PrPixelFormat> distinct(KnownPixelFormats().begin(), KnownPixelFormats().end());
    // A set drops duplicates, so an equal count means that no pixel format is listed twice.
    EXPECT_EQ(distinct.size(), 73u);
    EXPECT_STREQ(PixelFormatName(0), "PrPixelFormat_Any");
    EXPECT_STREQ(PixelFormatName(PrMakePixelFormat('b', 'a', 'd', 'f')), "PrPixelFormat_Invalid");
    EXPECT_STREQ(PixelFormatName(0x12345678), "????");
    for (const FormatInfo& f : FormatInfos)
        EXPECT_STRNE(PixelFormatName(f.pixelFormat), "????");
    EXPECT_EQ(PixelFormatText(PrPixelFormat_UYVY_422_8u_709), "uyv7");
    EXPECT_EQ(CodeText(PrFourCC('A', 'V', 'I', 'V')), "AVIV");
    // Bytes that are not printable appear as numbers in brackets, the highest byte first, so 1
    // ends in [1].
    EXPECT_EQ(CodeText(1), "[0][0][0][1]");
    EXPECT_EQ(ColorSpaceName(1), "Rec.601");
    EXPECT_EQ(ColorSpaceName(2), "Rec.709");
    EXPECT_EQ(ColorSpaceName(0), zephlane_get_string(3, 0));
    // The text takes 104 as the format, 2 as the colour space, 1 as the limited range and 0 as
    // progressive.
    ZephlaneFrameTypeEx t{1920, 1080, 254, 1, 104, 0, 2, 1, 0};
    EXPECT_EQ(ExtendedTypeText(t), std::string("1920 x 1080, ") + zephlane_get_string(1, 104) + ", 0x0, " +
                                       zephlane_get_string(3, 2) + ", Limited, Progressive");
    // Range and interlace values without a name are printed as plain numbers.
    t.range = 7;
    t.interlace = 9;
    EXPECT_TRUE(EndsWith(ExtendedTypeText(t), ", 7, 9"));
}

TEST_F(PremiereFormatTables, TopLeftComesFromTheHost) {
    for (const FormatInfo& f : FormatInfos)
        EXPECT_TRUE(f.isTopLeft());
    EXPECT_EQ(FormatInfos[8].frameType(0, 0).flags, 0u);
    host.topLeft = false;
    // The host's answer is stored while the tables are built, so changing topLeft has no effect on
    // the rows until they are rebuilt.
    InitFormatInfos(host.basic());
    for (const FormatInfo& f : FormatInfos)
        EXPECT_FALSE(f.isTopLeft());
    EXPECT_EQ(FormatInfos[8].frameType(0, 0).flags, ZEPHLANE_FRAME_FLAG_FLIP);
    // The flip flag is combined with the row's own flags and does not replace them: row 15 keeps
    // the one for 16-bit samples whose maximum is 32768.
    EXPECT_EQ(FormatInfos[15].frameType(0, 0).flags, ZEPHLANE_FRAME_FLAG_FLIP | ZEPHLANE_FRAME_FLAG_16U_MAX_32768);
    EXPECT_EQ(FormatInfos[0].frameType(0, 0).range, ZEPHLANE_RANGE_LIMITED);
    EXPECT_EQ(FormatInfos[8].frameType(0, 0).range, ZEPHLANE_RANGE_FULL);
}

// SetUp has already built the tables with a top-down host, so isTopLeft() being false here shows
// that the rows were replaced before the exception. The equal suite counts show that the throw
// leaves no acquired suite behind.
TEST_F(PremiereFormatTables, MissingImageSuiteThrowsWithTablesBuilt) {
    host.refused.insert(kPrSDKImageProcessingSuite);
    EXPECT_THROW(InitFormatInfos(host.basic()), std::runtime_error);
    EXPECT_EQ(FormatInfos.size(), 17u);
    EXPECT_FALSE(FormatInfos[0].isTopLeft());
    EXPECT_EQ(host.acquired, host.released);
}

// The rows of a list the core accepts for the stream on their own.
std::vector<PrPixelFormat> Accepted(const CompressedClip& clip, const std::vector<PrPixelFormat>& rows) {
    std::vector<PrPixelFormat> out;
    zephlane_library_init();
    int32_t handle = 0;
    zephlane_open(&handle);
    for (PrPixelFormat pf : rows) {
        // The query runs with a frame size of 0 by 0, so the answer is about the pixel format
        // alone.
        ZephlaneFrameTypeEx output = GetFormatInfo_by_pixelFormat(pf).frameType(0, 0);
        // The core takes the extended type through a pointer to the basic struct, hence the cast;
        // a result of 0 means the format is accepted.
        if (zephlane_decompress_query(handle, clip.header.data(), int32_t(clip.header.size()),
                                      reinterpret_cast<ZephlaneFrameType*>(&output), nullptr) == 0)
            out.push_back(pf);
    }
    zephlane_close(handle);
    zephlane_library_close();
    return out;
}

TEST_F(PremiereFormatTables, DecodeListsPreferTheStreamsFormats) {
    const TestFrames frames = LoadFrames(64, 32, 1);
    const std::vector<PrPixelFormat> all = Formats(FormatInfos);
    for (const SubTypeInfo& s : SubTypeInfos) {
        // The list is built from a stream's header, so each subtype needs a really compressed
        // frame to supply one.
        const CompressedClip clip = Compress(frames, s.zepTypeComp);
        const std::vector<PrPixelFormat> preferred = Accepted(clip, s.preferredFormats);
        const std::vector<PrPixelFormat> list =
            Formats(BuildDecodeFormatList(clip.header.data(), int32_t(clip.header.size())));
        // the preferred rows the core takes, in table order; else every row it takes
        std::vector<PrPixelFormat> want;
        // Walks the whole table and not the preferred list, because the result must be in table
        // order even if the subtype names its formats in another.
        for (PrPixelFormat pf : all)
            if (std::find(preferred.begin(), preferred.end(), pf) != preferred.end())
                want.push_back(pf);
        if (want.empty())
            want = Accepted(clip, all);
        EXPECT_EQ(list, want) << s.zepTypeComp;
    }
    // an 8-bit 4:2:2 stream offers packed 4:2:2 only
    const CompressedClip yuv = Compress(frames, ZEPHLANE_FORMAT_COMP_YUV422);
    const auto list = Formats(BuildDecodeFormatList(yuv.header.data(), int32_t(yuv.header.size())));
    // The loop below would pass on an empty list without checking anything.
    ASSERT_FALSE(list.empty());
    for (PrPixelFormat pf : list)
        EXPECT_EQ(GetFormatInfo_by_pixelFormat(pf).zepType == ZEPHLANE_FORMAT_YUY2 ||
                      GetFormatInfo_by_pixelFormat(pf).zepType == ZEPHLANE_FORMAT_UYVY,
                  true);
    // a stream without a subtype (Bayer) gets the unfiltered list
    const CompressedClip bayer = Compress(frames, ZEPHLANE_FORMAT_COMP_12_BAYER);
    EXPECT_EQ(Formats(BuildDecodeFormatList(bayer.header.data(), int32_t(bayer.header.size()))), Accepted(bayer, all));
    // a header the core refuses gives an empty list
    std::vector<uint8_t> broken = yuv.header;
    // XOR with 0xFF inverts all eight bits, so the byte changes whatever it was before.
    broken[0] ^= 0xFF;
    EXPECT_TRUE(BuildDecodeFormatList(broken.data(), int32_t(broken.size())).empty());
}

TEST_F(PremiereFormatTables, CompressListsAndTheDump) {
    // Builds the list for a compressed format without a frame size. The checks below look for one
    // expected member and leave the rest of the list open.
    auto compressible = [](int32_t format) {
        ZephlaneFrameTypeEx c{0, 0, 254, 1, format, 0, 0, 0, 0};
        return Formats(BuildCompressFormatList(c));
    };
    const auto rgb = compressible(ZEPHLANE_FORMAT_COMP_RGB);
    EXPECT_NE(std::find(rgb.begin(), rgb.end(), PrPixelFormat_BGRX_4444_8u), rgb.end());
    const auto rgba16 = compressible(ZEPHLANE_FORMAT_COMP_12_RGBA);
    EXPECT_NE(std::find(rgba16.begin(), rgba16.end(), PrPixelFormat_BGRA_4444_16u), rgba16.end());
    // The recorder has to exist before the dump, since it sees only the lines logged during its
    // lifetime.
    LogRecorder log;
    LogFormatInfos(host.basic());
    const auto lines = log.lines();
    // 4 headings with their rulers, 73 pixel formats, 61 core formats, 17 subtypes, 17 rows
    int blocks = 0, pixel = 0;
    for (const auto& l : lines) {
        blocks += l == "----";
        // rfind with position 0 tests for a prefix. The second condition is needed because subtype
        // lines start with a bracket too.
        pixel += l.rfind("[", 0) == 0 && l.find(" -  PrPixelFormat_") != std::string::npos;
    }
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(pixel, 73);
    EXPECT_TRUE(log.contains("[bgra] :   1 1 -  PrPixelFormat_BGRA_4444_8u (err: 0 0 0) - 512"));
    // The name is padded to at least 15 characters and never cut: one of 13 gets two spaces, one
    // of 20 stays as it is.
    EXPECT_TRUE(log.contains("[Z8RG] : (101) " + [] {
        std::string n = zephlane_get_string(1, 101);
        n.resize(std::max<size_t>(n.size(), 15), ' ');
        return n;
    }() + " : 'Zephlane 8-bit RGB'"));
}

} // namespace
