// Opening the driver, the variant list and the instance's own messages.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "TestInstance.h"

namespace vfw {
namespace {

// The variants as hosts show them and stored files name them, written out
// apart from the driver's table so that any change to that table fails here.
struct VariantCase {
    // The order of the rows is checked as well as their content.
    int32_t id;
    const char* fourcc;
    const char* shortName;
    const char* longName;
};

constexpr VariantCase kVariants[] = {
    {0, "ZPLN", "Zephlane Gen.", "Zephlane Decoder (Generic)"},
    {101, "Z8RG", "Zephlane RGB", "Zephlane - RGB"},
    {102, "Z8RA", "Zephlane RGBA", "Zephlane - RGBA"},
    {106, "Z8YA", "Zephlane YUVA", "Zephlane - YUVA 4:4:4:4"},
    {103, "Z8Y4", "Zephlane YUV444", "Zephlane - YUV 4:4:4"},
    {104, "Z8Y2", "Zephlane YUV422", "Zephlane - YUV 4:2:2"},
    {105, "Z8Y0", "Zephlane YUV420", "Zephlane - YUV 4:2:0"},
    {107, "Z8G0", "Zephlane YUV400", "Zephlane - YUV 4:0:0 (Greyscale)"},
    {109, "Z0RG", "ZPLN 10b RGB", "Zephlane 10-bit RGB"},
    {110, "Z0RA", "ZPLN 10b RGBA", "Zephlane 10-bit RGBA"},
    {118, "Z0Y4", "ZPLN 10b YUV444", "Zephlane 10-bit YUV 4:4:4"},
    {108, "Z0Y2", "ZPLN 10b YUV422", "Zephlane 10-bit YUV 4:2:2"},
    {123, "Z0Y0", "ZPLN 10b YUV420", "Zephlane 10-bit YUV 4:2:0"},
    {115, "Z0G0", "ZPLN 10b YUV400", "Zephlane 10-bit YUV 4:0:0 (Greyscale)"},
    {111, "Z2RG", "ZPLN 12b RGB", "Zephlane 12-bit RGB"},
    {112, "Z2RA", "ZPLN 12b RGBA", "Zephlane 12-bit RGBA"},
    {113, "Z4RG", "ZPLN 14b RGB", "Zephlane 14-bit RGB"},
    {114, "Z4RA", "ZPLN 14b RGBA", "Zephlane 14-bit RGBA"},
};

// Eleven 32-bit values, 44 bytes. The first is the state's version, the second the number of
// encode threads and the fourth the compression method, as the tests below show.
constexpr int32_t kDefaultState[11] = {202, 1, 1, 4, 2, -1, 0, 2, 0, 1, 0};

// Widens byte by byte, which is right only for ASCII; the names above are all ASCII.
std::u16string Wide(const char* s) {
    std::u16string w;
    for (; *s; ++s)
        w += char16_t(*s);
    return w;
}

// the answer of a message the driver answers itself
Lresult Answer(VfwCodecInstance* in, uint32_t msg, const void* p1 = nullptr, Lparam p2 = 0) {
    DriverAnswer a = Dispatch(in, msg, reinterpret_cast<Lparam>(p1), p2);
    // A message handed on to the About box or the default procedure fails here, even if its result
    // happens to match.
    EXPECT_EQ(a.action, DriverAction::Answer);
    return a.result;
}

TEST(VfwVariants, ListInOrderWithDefaultStates) {
    const auto list = BuildCodecVariants();
    ASSERT_EQ(list.size(), std::size(kVariants));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(kVariants[i].fourcc);
        EXPECT_EQ(list[i].id, kVariants[i].id);
        EXPECT_EQ(list[i].fourcc, Fcc(kVariants[i].fourcc));
        EXPECT_STREQ(list[i].shortName, kVariants[i].shortName);
        // ICINFO's szName holds 16 characters including the terminator, and names such as "ZPLN
        // 10b YUV444" use all 15 that remain.
        EXPECT_LE(std::strlen(list[i].shortName), 15u);
        EXPECT_STREQ(list[i].longName, kVariants[i].longName);
        // Compares the whole state at once. These are the built-in values, with one thread, before
        // an open loads anything.
        EXPECT_EQ(std::memcmp(&list[i].state, kDefaultState, 44), 0);
    }
}

uint32_t LowerFourCC(uint32_t fourcc) {
    uint32_t out = 0;
    // Lowers each of the four bytes in place. Digits are unchanged, so Z8RG becomes z8rg.
    for (int i = 0; i < 32; i += 8)
        out |= uint32_t(std::tolower(int(fourcc >> i & 0xFF))) << i;
    return out;
}

TEST(VfwOpen, EveryVariantOpensByItsFourCCInEitherCase) {
    for (const CodecVariant& v : BuildCodecVariants()) {
        SCOPED_TRACE(v.shortName);
        for (uint32_t handler : {v.fourcc, LowerFourCC(v.fourcc)}) {
            Lresult error = 0;
            Instance in = OpenHandler(kFccVidc, handler, &error);
            ASSERT_TRUE(in);
            EXPECT_EQ(error, kIcerrOk);
            EXPECT_EQ(in->variant.id, v.id);
            IcInfo info;
            // The fill pattern exposes fields that the driver fails to write, which zeros could
            // hide.
            std::memset(&info, 0xAB, sizeof info);
            info.szDriver[0] = u'x';
            // 568 is six 32-bit fields (24 bytes) plus names of 16, 128 and 128 two-byte
            // characters (32 + 256 + 256).
            ASSERT_EQ(Answer(in.get(), kIcmGetinfo, &info, sizeof info), 568);
            EXPECT_EQ(info.dwSize, 568u);
            EXPECT_EQ(info.fccType, kFccVidc);
            // The answer is the variant's own spelling, even when the handler was opened in lower
            // case.
            EXPECT_EQ(info.fccHandler, v.fourcc);
            EXPECT_EQ(info.dwFlags, 0u);
            // One byte for each part of version 2.4.1, with a zero in the lowest.
            EXPECT_EQ(info.dwVersion, 0x02040100u);
            EXPECT_EQ(info.dwVersionICM, 0x104u);
            EXPECT_EQ(std::u16string(info.szName), Wide(v.shortName));
            EXPECT_EQ(std::u16string(info.szDescription), Wide(v.longName));
            EXPECT_EQ(info.szDriver[0], u'x'); // left as passed
            int32_t state[11];
            ASSERT_EQ(Answer(in.get(), kIcmGetstate, state, sizeof state), kIcerrOk);
            // loaded from an empty registry: one thread per processor (the
            // generic decoder loads nothing)
            int32_t expected[11];
            std::memcpy(expected, kDefaultState, 44);
            if (v.fourcc != kFccGeneric)
                expected[1] = int32_t(ProcessorCount());
            EXPECT_EQ(std::memcmp(state, expected, 44), 0);
        }
    }
}

TEST(VfwOpen, RefusedOpensAndTheGenericDecoder) {
    Lresult error = 0;
    EXPECT_FALSE(OpenHandler(MakeFourCC('v', 'i', 'd', 's'), Fcc("Z8RG"), &error));
    // The helper sets the record's error to 12345 before the call, so this value was written by
    // the refusal.
    EXPECT_EQ(error, kIcerrBadFormat);
    EXPECT_FALSE(OpenHandler(kFccVidc, Fcc("Z8RX"), &error));
    EXPECT_EQ(error, kIcerrBadFormat);
    // An open without a record still succeeds and gives the generic decoder.
    Instance generic(OpenInstance(nullptr));
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->variant.id, 0);
    EXPECT_EQ(generic->variant.fourcc, kFccGeneric);
    // A first parameter of -1 only asks whether there is a dialog and opens none. The generic
    // decoder has nothing to configure.
    EXPECT_EQ(Answer(generic.get(), kIcmConfigure, reinterpret_cast<const void*>(-1)), kIcerrUnsupported);
    Instance rgb = Open("Z8RG");
    EXPECT_EQ(Answer(rgb.get(), kIcmConfigure, reinterpret_cast<const void*>(-1)), kIcerrOk);
    EXPECT_EQ(Answer(rgb.get(), kIcmAbout, reinterpret_cast<const void*>(-1)), 0);
    // Without -1 Dispatch does not answer the message itself but returns an action that leaves the
    // About box to its caller.
    EXPECT_EQ(Dispatch(rgb.get(), kIcmAbout, 0, 0).action, DriverAction::About);
}

TEST(VfwInstance, InfoAndStateSizes) {
    Instance in = Open("Z8Y2");
    IcInfo info{};
    // A null pointer asks for the size, here and for the state below.
    EXPECT_EQ(Answer(in.get(), kIcmGetinfo, nullptr, 0), 568);
    // One byte short is refused outright: the answer is 0 and dwSize keeps its zero, so no partial
    // record is written.
    EXPECT_EQ(Answer(in.get(), kIcmGetinfo, &info, 567), 0);
    EXPECT_EQ(info.dwSize, 0u);
    int32_t state[12] = {};
    EXPECT_EQ(Answer(in.get(), kIcmGetstate, nullptr, 0), 44);
    // The state is refused the same way, but with an error code in place of 0.
    EXPECT_EQ(Answer(in.get(), kIcmGetstate, state, 43), kIcerrBadSize);
    EXPECT_EQ(state[0], 0);
}

TEST(VfwInstance, SetStateCopiesWhatIsGivenAndClamps) {
    struct Case {
        const char* what;
        std::vector<int32_t> given;
        Lparam size;
        Lresult result;
        // An accepted state answers 44 however many bytes came in, and values not given keep their
        // defaults. A wrong version or fewer than four bytes answers 0 and the state reads as
        // after the open. In the fourth value 1 and -1 become 4, while 0 and 2 pass. In the fifth
        // -1 and 4 become 2, while 3 passes. In the eighth 7 becomes 2, while 1 passes.
        std::vector<int32_t> expected;
    } cases[] = {
        {"two values", {202, 3}, 8, 44, {202, 3, 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"another version", {201, 3}, 8, 0, {202, int32_t(ProcessorCount()), 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"too short", {202, 3}, 3, 0, {202, int32_t(ProcessorCount()), 1, 4, 2, -1, 0, 2, 0, 1, 0}},
        {"left predictor", {202, 2, 0, 1, -1, 5, 1, 7, 1, 0, 9}, 44, 44, {202, 2, 0, 4, 2, 5, 1, 2, 1, 0, 9}},
        {"unsigned clamps", {202, 2, 0, -1, 4, 5, 1, 1, 1, 0, 9}, 44, 44, {202, 2, 0, 4, 2, 5, 1, 1, 1, 0, 9}},
        {"predictors that pass", {202, 1, 1, 0, 3}, 20, 44, {202, 1, 1, 0, 3, -1, 0, 2, 0, 1, 0}},
        {"longer than a state", {202, 1, 1, 2, 2, -1, 0, 1, 0, 1, 0, 77}, 48, 44, {202, 1, 1, 2, 2, -1, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh instance for each case, since a state once set would carry over into the next.
        Instance in = Open("Z8RG");
        // The size is in bytes and given apart from the vector, so "too short" can pass 3 of its 8
        // bytes.
        EXPECT_EQ(Answer(in.get(), kIcmSetstate, c.given.data(), c.size), c.result);
        int32_t state[11];
        ASSERT_EQ(Answer(in.get(), kIcmGetstate, state, 44), kIcerrOk);
        EXPECT_EQ(std::vector<int32_t>(state, state + 11), c.expected);
        // The corrected value must reach the engine too, not only the state that is read back.
        EXPECT_EQ(in->engine.GetEncodeState().CompMethod, c.expected[3]);
    }
}

TEST(VfwInstance, SetStateResetAndIgnoredClientConfig) {
    Instance in = Open("Z8RG");
    const int32_t changed[2] = {202, 5};
    ASSERT_EQ(Answer(in.get(), kIcmSetstate, changed, 8), 44);
    // A null state is the request to reset, and it answers 0 and not 44.
    EXPECT_EQ(Answer(in.get(), kIcmSetstate, nullptr, 0), 0);
    // the reset loads the registry: without a value, one thread per processor
    EXPECT_EQ(in->variant.state.NumEncodeThreads, int32_t(ProcessorCount()));
    in->settings.IgnoreClientConfig = 1;
    // With client settings ignored the host still gets the answer of an accepted state, so it sees
    // no error.
    EXPECT_EQ(Answer(in.get(), kIcmSetstate, changed, 8), 44);
    EXPECT_EQ(Answer(in.get(), kIcmSetstate, nullptr, 0), 0);
    EXPECT_EQ(in->variant.state.NumEncodeThreads, int32_t(ProcessorCount()));
}

TEST(VfwDispatch, AnswersWithoutAndBesideAnInstance) {
    Instance in = Open("Z8RG");
    // These messages need no instance, and the loop expects the same answer with one and without.
    struct Case {
        uint32_t msg;
        Lresult result;
    } plain[] = {{kDrvLoad, 1},   {kDrvEnable, 1},  {kDrvDisable, 1},        {kDrvFree, 1},
                 {kDrvConfigure, 1}, {kDrvQueryconfigure, 0}, {kDrvInstall, 1}, {kDrvRemove, 1},
                 {kIcmDecompressGetPalette, kIcerrBadFormat}, {0x4010, kIcerrUnsupported},
                 {0x7FFF, kIcerrUnsupported}};
    for (const Case& c : plain) {
        EXPECT_EQ(Answer(in.get(), c.msg), c.result) << c.msg;
        EXPECT_EQ(Answer(nullptr, c.msg), c.result) << c.msg;
    }
    // messages of an instance answer 0 without one
    for (uint32_t msg = 0x4004; msg <= 0x400E; ++msg)
        EXPECT_EQ(Answer(nullptr, msg), 0) << msg;
    for (uint32_t msg : {kIcmGetstate, kIcmSetstate, kIcmGetinfo, kIcmConfigure, kIcmAbout})
        EXPECT_EQ(Answer(nullptr, msg), 0) << msg;
    EXPECT_EQ(Dispatch(in.get(), 0xF0, 0, 0).action, DriverAction::DefaultProc);
    // The last number below DRV_USER (0x4000). Unknown messages down here go to the default
    // procedure, whereas unknown ones above, such as 0x4010, are answered as unsupported.
    EXPECT_EQ(Dispatch(in.get(), 0x3FFF, 0, 0).action, DriverAction::DefaultProc);
    EXPECT_EQ(Answer(nullptr, kDrvClose), 1);

    // Twice the size of the answer, so the fifth byte shows whether more than four were written.
    uint8_t quality[8];
    std::memset(quality, 0xEE, sizeof quality);
    EXPECT_EQ(Answer(nullptr, kIcmGetdefaultquality, quality), kIcerrOk);
    uint32_t q = 0;
    std::memcpy(&q, quality, 4);
    EXPECT_EQ(q, 7500u);
    EXPECT_EQ(quality[4], 0xEE);
    EXPECT_EQ(Answer(nullptr, kIcmGetdefaultquality, nullptr), kIcerrUnsupported);
}

TEST(VfwInstance, Construction) {
    Instance in = Open("Z8Y0");
    // A match at position 0 means that the name starts with this prefix.
    EXPECT_EQ(in->log.BaseName().rfind("zephlane_", 0), 0u);
    EXPECT_EQ(in->log.BaseName().size(), 24u); // zephlane_YYYYMMDD_HHMMSS
    EXPECT_STREQ(in->compressStage.name, "compress");
    EXPECT_STREQ(in->decompressStage.name, "decompress");
    EXPECT_FALSE(in->compressStage.timer.disabled);
    EXPECT_EQ(in->compressStage.timer.count, 0);
    EXPECT_FALSE(in->sessionActive);
    EXPECT_EQ(in->status.state, kTrayIdle);
    EXPECT_EQ(in->settings.DecompSettings_YUV420, 9);
    // Read from the engine and not from the settings, so it shows that the engine has its values
    // once the instance is built.
    EXPECT_EQ(in->engine.GetGlobalSettings().DecompSettings_YUV400, 25);
    // Compared only up to the bracket; what follows it may change without failing the test.
    EXPECT_TRUE(std::string(VersionText()).starts_with("Zephlane lossless video codec 2.4.1 ("));
}

} // namespace
} // namespace vfw
