// The exporter's parameters as the host's export dialog would show them.
#include "ExporterParams.h"
#include "ExporterSession.h"
#include "PremiereFormats.h"

namespace {

// The four characters are packed into one code and cast to signed, because the codec parameter's
// intValue and the choice lists hold int32_t. The string must have at least four characters, as
// s[0] to s[3] are read unchecked.
int32_t Code(const char* s) { return int32_t(PrFourCC(s[0], s[1], s[2], s[3])); }

} // namespace

// The session is created with setUp false, so the test makes the startup, beginInstance and
// generateDefaults calls itself and can alter the source first. The source size of 0 by 0 is what
// makes the 720 by 480 defaults below appear instead of a size taken from the clip.
TEST(PremiereExporterParams, TreeAndDefaults) {
    ExporterSession s("params.avi", 0, 0, false);
    // This must come after the constructor, which stores 0 here, and before generateDefaults. With
    // 3 in place the field type default is expected to be 1.
    s.host.source[3].value.mInt32 = 3;   // field order not given
    ASSERT_EQ(s.host.startup(), 0);
    ASSERT_EQ(s.host.beginInstance(), 0);
    ASSERT_EQ(s.host.generateDefaults(), 0);
    ExportHost& h = s.host;
    EXPECT_EQ(h.order, (std::vector<std::string>{ZL_PARAM_CODEC, ZL_PARAM_COLOR_SPACE, ZL_PARAM_RENDER_FORMAT,
                                                 ZL_PARAM_RESTRICTIONS, ZL_PARAM_WIDTH, ZL_PARAM_HEIGHT, ZL_PARAM_FPS,
                                                 ZL_PARAM_FIELD_TYPE, ZL_PARAM_ASPECT, ZL_PARAM_EXPORT_LOG,
                                                 ZL_PARAM_AUDIO_RATE, ZL_PARAM_AUDIO_CHANNELS,
                                                 ZL_PARAM_AUDIO_SAMPLE_TYPE}));
    EXPECT_EQ(h.groups, (std::vector<std::string>{"ADBETopParamGroup/ADBEVideoTabGroup",
                                                  "ADBEVideoTabGroup/ADBEVideoCodecGroup",
                                                  "ADBEVideoTabGroup/ADBEBasicVideoGroup",
                                                  "ADBETopParamGroup/ADBEAudioTabGroup",
                                                  "ADBEAudioTabGroup/ADBEBasicAudioGroup"}));
    EXPECT_EQ(h.param(ZL_PARAM_CODEC).values.value.intValue, Code("Z8RG"));
    EXPECT_EQ(h.param(ZL_PARAM_WIDTH).values.value.intValue, 720);
    EXPECT_EQ(h.param(ZL_PARAM_HEIGHT).values.value.intValue, 480);
    EXPECT_EQ(h.param(ZL_PARAM_WIDTH).values.rangeMax.intValue, 16384);
    EXPECT_EQ(h.param(ZL_PARAM_FIELD_TYPE).values.value.intValue, 1);
    // The frame rate parameter holds the duration of one frame in ticks, so its largest value is
    // the slowest rate: ticksPerSecond means one frame per second.
    EXPECT_EQ(h.param(ZL_PARAM_FPS).values.rangeMax.timeValue, h.ticksPerSecond);
    EXPECT_EQ(h.param(ZL_PARAM_FPS).type, exParamType_ticksFrameRate);
    EXPECT_EQ(h.param(ZL_PARAM_ASPECT).values.rangeMax.ratioValue.numerator, 20);
    EXPECT_EQ(h.param(ZL_PARAM_AUDIO_SAMPLE_TYPE).values.value.intValue, kPrAudioSampleType_16BitInt);
    EXPECT_EQ(h.param(ZL_PARAM_AUDIO_RATE).values.value.floatValue, 48000);
    EXPECT_EQ(h.paramsVersion, 2);

    // Names, descriptions and choice lists are compared only after this call, while the tree and
    // the default values above are already complete after generateDefaults.
    ASSERT_EQ(h.postProcess(), 0);
    EXPECT_EQ(Text(h.param(ZL_PARAM_CODEC).name), "Codec");
    EXPECT_EQ(Text(h.param(ZL_PARAM_CODEC).description), "The video codec to be used for encode.");
    EXPECT_EQ(Text(h.param(ZL_PARAM_BASIC_AUDIO_GROUP).name), "Basic Audio Settings");
    // every compressed format the core accepts is a codec choice
    const std::vector<int32_t> codecs = h.intChoices(ZL_PARAM_CODEC);
    EXPECT_FALSE(codecs.empty());
    EXPECT_EQ(codecs.front(), int32_t(SubTypeInfos.front().subType));
    EXPECT_EQ(h.choiceNames(ZL_PARAM_FPS).size(), 11u);
    EXPECT_EQ(Text(h.choiceNames(ZL_PARAM_FPS)[5]), "29.97 (NTSC)");
    // The value 2 is absent from the list, and the summary test relies on that gap when it passes
    // 2 as an unknown sample type.
    EXPECT_EQ(h.intChoices(ZL_PARAM_AUDIO_SAMPLE_TYPE), (std::vector<int32_t>{1, 3, 4, 5, 6}));
    EXPECT_EQ(Text(h.choiceNames(ZL_PARAM_ASPECT).at(0)), "Square pixels (1.0)");
    // Z8RG with the upper field first
    EXPECT_EQ(Text(h.choiceNames(ZL_PARAM_RESTRICTIONS).at(0)), "Height mod 2");
    // Z8RG: the colour space is hidden without entries
    EXPECT_TRUE(h.param(ZL_PARAM_COLOR_SPACE).choices.empty());
    EXPECT_EQ(h.param(ZL_PARAM_COLOR_SPACE).values.hidden, 1);
}

// A stored frame duration after post-processing.
struct FpsCase {
    const char* name;
    int64_t numerator;     // stored duration = denominator * t / numerator
    // The division inverts the rate because a duration is stored: 25/1 becomes 1 * t / 25.
    int64_t denominator;
    int64_t wantNumerator;
    int64_t wantDenominator;
};

void PrintTo(const FpsCase& c, std::ostream* os) { *os << c.name; }

class PremiereExporterFps : public ::testing::TestWithParam<FpsCase> {};

TEST_P(PremiereExporterFps, NearestListedRate) {
    const FpsCase& c = GetParam();
    ExporterSession s("fps.avi", 64, 32);
    const PrTime t = s.host.ticksPerSecond;
    // Multiplying before dividing keeps the fraction: 30000/1001 is stored as 1001 * t / 30000,
    // truncated once. The expected value is formed in the same order, so both sides truncate alike
    // and can be compared exactly.
    s.host.setTime(ZL_PARAM_FPS, c.denominator * t / c.numerator);
    ASSERT_EQ(s.host.postProcess(), 0);
    EXPECT_EQ(s.host.param(ZL_PARAM_FPS).values.value.timeValue, c.wantDenominator * t / c.wantNumerator);
}

// Nearness is measured between durations, not rates. The tie case is 49/1200 of a second, where
// 1/24 is 50/1200 and 1/25 is 48/1200, so both lie 1/1200 away although the rate itself is about
// 24.49. The 200 fps case shows that a rate far from the listed ones also ends on a listed rate.
INSTANTIATE_TEST_SUITE_P(
    Rates, PremiereExporterFps,
    ::testing::Values(FpsCase{"ntsc_stays", 30000, 1001, 30000, 1001}, FpsCase{"fps31_to_30", 31, 1, 30, 1},
                      FpsCase{"fps25_stays", 25, 1, 25, 1}, FpsCase{"fps200_to_120", 200, 1, 120, 1},
                      // exactly between 24 and 25: 24 is reached first in the list
                      FpsCase{"between_24_and_25", 2 * 24 * 25, 25 + 24, 24, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The constructor has already run postProcess once with good values. The test then overwrites four
// parameters with values that no list holds and runs it again, as if old settings had been loaded.
TEST(PremiereExporterParams, StoredValuesOutsideTheListsAreRepaired) {
    ExporterSession s("repair.avi", 64, 32);
    ExportHost& h = s.host;
    h.setRatio(ZL_PARAM_ASPECT, 10, 11);
    h.setFloat(ZL_PARAM_AUDIO_RATE, 47999);
    h.setInt(ZL_PARAM_AUDIO_CHANNELS, 9);
    h.setInt(ZL_PARAM_CODEC, Code("XXXX"));
    ASSERT_EQ(h.postProcess(), 0);
    // The ratio 10:11 is not replaced by a close match but by square pixels, 1:1.
    EXPECT_EQ(h.param(ZL_PARAM_ASPECT).values.value.ratioValue.numerator, 1);
    EXPECT_EQ(h.param(ZL_PARAM_ASPECT).values.value.ratioValue.denominator, 1);
    EXPECT_EQ(h.param(ZL_PARAM_AUDIO_RATE).values.value.floatValue, 48000);
    // Nine is no channel type in the list, so the value returns to stereo, which is 2.
    EXPECT_EQ(h.param(ZL_PARAM_AUDIO_CHANNELS).values.value.intValue, 2);
    EXPECT_EQ(h.param(ZL_PARAM_CODEC).values.value.intValue, Code("Z8RG"));
    // 2:2 is 1:1; a value that matches is left alone
    h.setRatio(ZL_PARAM_ASPECT, 2, 2);
    // The counter is read after setRatio, so a difference later can only come from a write made
    // during postProcess.
    const int changes = h.param(ZL_PARAM_ASPECT).changes;
    ASSERT_EQ(h.postProcess(), 0);
    EXPECT_EQ(h.param(ZL_PARAM_ASPECT).changes, changes);
    // The numerator is still 2, so the ratio was compared by value and not rewritten in lowest
    // terms.
    EXPECT_EQ(h.param(ZL_PARAM_ASPECT).values.value.ratioValue.numerator, 2);
}

// Codec and field order changes: the lists that follow them.
struct CodecCase {
    const char* codec;
    int32_t field;
    // The text expected as the first entry of the restrictions list, after both the codec and the
    // field order have been set.
    const char* restriction;
    // True when the codec offers the Rec.601 and Rec.709 choices; false when the colour space list
    // must be empty and hidden.
    bool colorSpaces;
};

void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.codec; }

class PremiereExporterCodecChange : public ::testing::TestWithParam<CodecCase> {};

TEST_P(PremiereExporterCodecChange, ListsFollow) {
    const CodecCase& c = GetParam();
    ExporterSession s("codec.avi", 64, 32);
    ExportHost& h = s.host;
    h.setInt(ZL_PARAM_CODEC, Code(c.codec));
    // Setting a value alone does not rebuild the lists here; the change is reported separately for
    // each parameter, the codec first and the field type after it.
    ASSERT_EQ(h.changed(ZL_PARAM_CODEC), 0);
    h.setInt(ZL_PARAM_FIELD_TYPE, c.field);
    ASSERT_EQ(h.changed(ZL_PARAM_FIELD_TYPE), 0);
    EXPECT_EQ(Text(h.choiceNames(ZL_PARAM_RESTRICTIONS).at(0)), c.restriction);
    const HostParam& cs = h.param(ZL_PARAM_COLOR_SPACE);
    if (c.colorSpaces) {
        EXPECT_EQ(h.intChoices(ZL_PARAM_COLOR_SPACE), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(Text(h.choiceNames(ZL_PARAM_COLOR_SPACE)[0]), "Rec.601");
        EXPECT_EQ(cs.values.hidden, 0);
    } else {
        EXPECT_TRUE(cs.choices.empty());
        EXPECT_EQ(cs.values.hidden, 1);
        // A hidden colour space still has the defined value 2, and the format list built below
        // takes that value as input.
        EXPECT_EQ(cs.values.value.intValue, 2);
    }
    // the renderable formats, with "Auto" first when there are two or more
    const SubTypeInfo& row = GetSubTypeInfo_by_subType(uint32_t(Code(c.codec)));
    // The expected formats come from the same function and the codec's own table row, so the test
    // checks that the dialog passes on the right codec and colour space. The argument after the
    // colour space is 1 for YUV codecs and 2 for the others.
    const std::vector<FormatInfo> formats = BuildCompressFormatList(
        {0, 0, 254, 1, row.zepTypeComp, 0, cs.values.value.intValue, row.isYUV() ? 1 : 2, 0});
    // With two formats A and B the expected list is 0, A, B. With a single format it is just A,
    // since there is nothing for "Auto" to choose between.
    std::vector<int32_t> want;
    if (formats.size() > 1)
        want.push_back(0);
    for (const FormatInfo& f : formats)
        want.push_back(f.pixelFormat);
    EXPECT_EQ(h.intChoices(ZL_PARAM_RENDER_FORMAT), want);
    // Without this check two empty lists would compare equal and the case would pass without
    // showing a single format.
    ASSERT_FALSE(want.empty());
    if (formats.size() > 1) {
        EXPECT_EQ(Text(h.choiceNames(ZL_PARAM_RENDER_FORMAT)[0]), "Auto");
    }
}

// An interlaced field holds every second line, so the height multiple doubles when field is not 0:
// Z8Y0 goes from mod 2 to mod 4, and Z8Y2 from no height rule to mod 2. The width rule stays the
// same.
INSTANTIATE_TEST_SUITE_P(Codecs, PremiereExporterCodecChange,
                         ::testing::Values(CodecCase{"Z8RG", 0, "None", false},
                                           CodecCase{"Z8Y0", 0, "Width mod 2 , Height mod 2", true},
                                           CodecCase{"Z8Y0", 1, "Width mod 2 , Height mod 4", true},
                                           CodecCase{"Z8Y2", 0, "Width mod 2", true},
                                           CodecCase{"Z8Y2", 2, "Width mod 2 , Height mod 2", true},
                                           CodecCase{"Z8RA", 1, "Height mod 2", false}),
                         [](const auto& info) {
                             // The codec alone would give duplicate test names, as Z8Y0 and Z8Y2
                             // occur twice; the field number makes them unique, as in Z8Y0_field1.
                             return std::string(info.param.codec) + "_field" + std::to_string(info.param.field);
                         });

// Both colour spaces are set and reported explicitly, so the outcome does not depend on which one
// the codec change selected. Each format list must hold the VUYX format of its own colour space
// and not the other one.
TEST(PremiereExporterParams, ColorSpaceChangeRebuildsRenderFormats) {
    ExporterSession s("cs.avi", 64, 32);
    ExportHost& h = s.host;
    h.setInt(ZL_PARAM_CODEC, Code("Z8Y4"));
    ASSERT_EQ(h.changed(ZL_PARAM_CODEC), 0);
    h.setInt(ZL_PARAM_COLOR_SPACE, 1);
    ASSERT_EQ(h.changed(ZL_PARAM_COLOR_SPACE), 0);
    const std::vector<int32_t> bt601 = h.intChoices(ZL_PARAM_RENDER_FORMAT);
    h.setInt(ZL_PARAM_COLOR_SPACE, 2);
    ASSERT_EQ(h.changed(ZL_PARAM_COLOR_SPACE), 0);
    const std::vector<int32_t> bt709 = h.intChoices(ZL_PARAM_RENDER_FORMAT);
    auto has = [](const std::vector<int32_t>& v, int32_t f) { return std::find(v.begin(), v.end(), f) != v.end(); };
    EXPECT_TRUE(has(bt601, PrPixelFormat_VUYX_4444_8u));
    EXPECT_FALSE(has(bt601, PrPixelFormat_VUYX_4444_8u_709));
    EXPECT_TRUE(has(bt709, PrPixelFormat_VUYX_4444_8u_709));
    EXPECT_FALSE(has(bt709, PrPixelFormat_VUYX_4444_8u));
    // an unrelated change touches nothing
    const int changes = h.param(ZL_PARAM_RENDER_FORMAT).changes;
    // The width has no influence on the render formats. An equal change counter proves that the
    // list was not even rebuilt with the same contents, which comparing the lists could not show.
    ASSERT_EQ(h.changed(ZL_PARAM_WIDTH), 0);
    EXPECT_EQ(h.param(ZL_PARAM_RENDER_FORMAT).changes, changes);
}

struct SummaryCase {
    const char* codec;
    int32_t width, height, aspectNum, aspectDen;
    // Frames per second as a fraction, turned into a duration before it is stored.
    int64_t fpsNum, fpsDen;
    int32_t field, colorSpace;
    double rate;
    int32_t channels, sampleType;
    const char* video;
    const char* audio;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.video; }

class PremiereExporterSummary : public ::testing::TestWithParam<SummaryCase> {};

// No postProcess call follows the setters, so values outside the lists reach the summary as they
// are. Otherwise 10:11 would be repaired to 1:1 and its text could not be tested.
TEST_P(PremiereExporterSummary, Texts) {
    const SummaryCase& c = GetParam();
    ExporterSession s("summary.avi", 64, 32);
    ExportHost& h = s.host;
    h.setInt(ZL_PARAM_CODEC, Code(c.codec));
    h.setInt(ZL_PARAM_WIDTH, c.width);
    h.setInt(ZL_PARAM_HEIGHT, c.height);
    h.setRatio(ZL_PARAM_ASPECT, c.aspectNum, c.aspectDen);
    h.setTime(ZL_PARAM_FPS, c.fpsDen * h.ticksPerSecond / c.fpsNum);
    h.setInt(ZL_PARAM_FIELD_TYPE, c.field);
    h.setInt(ZL_PARAM_COLOR_SPACE, c.colorSpace);
    h.setFloat(ZL_PARAM_AUDIO_RATE, c.rate);
    h.setInt(ZL_PARAM_AUDIO_CHANNELS, c.channels);
    h.setInt(ZL_PARAM_AUDIO_SAMPLE_TYPE, c.sampleType);
    exParamSummaryRec rec{};
    rec.exporterPluginID = h.exporterID;
    rec.privateData = h.instance;
    // The record carries the instance in privateData, so the texts are made from the parameters
    // set above.
    ASSERT_EQ(h.call(exSelGetParamSummary, &rec), 0);
    EXPECT_EQ(Text(rec.videoSummary), c.video);
    EXPECT_EQ(Text(rec.audioSummary), c.audio);
    // A zero first character means an empty bitrate text. The unary plus hands the macro a plain
    // value instead of a reference to the record's field.
    EXPECT_EQ(+rec.bitrateSummary[0], 0);
}

// The ratio 10:11 prints as 0.90909 and a whole ratio keeps one decimal, as in 2.0, whereas a
// whole rate prints bare, as in 25. The last case uses values with no name (field 7, channels 5,
// sample type 2), and leaves out the colour space because Z8RG has none, even though 2 is stored.
INSTANTIATE_TEST_SUITE_P(
    Texts, PremiereExporterSummary,
    ::testing::Values(
        SummaryCase{"Z8Y2", 1920, 1080, 1, 1, 30000, 1001, 0, 2, 48000, 2, 3,
                    "1920x1080 (1.0), 29.97 fps, Progressive, Rec.709", "48000 Hz, Stereo, 16 bit"},
        SummaryCase{"Z8Y0", 720, 576, 10, 11, 25, 1, 2, 1, 44100, 3, 6,
                    "720x576 (0.90909), 25 fps, Lower First, Rec.601", "44100 Hz, 5.1, 32 bit float"},
        SummaryCase{"Z8RG", 640, 360, 2, 1, 60, 1, 7, 2, 8000, 5, 2,
                    "640x360 (2.0), 60 fps, Unknown field type", "8000 Hz, Unknown channel type, Unknown sample type"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(PremiereExporterParams, OutputSettingsAlwaysAskFloatAudio) {
    ExporterSession s("output.avi", 640, 360);
    ExportHost& h = s.host;
    exQueryOutputSettingsRec rec{};
    rec.exporterPluginID = h.exporterID;
    rec.privateData = h.instance;
    rec.inExportVideo = 1;
    rec.inExportAudio = 1;
    // A value other than zero is planted here so that the final check proves the exporter writes
    // the field itself.
    rec.outBitratePerSecond = 99;
    ASSERT_EQ(h.call(exSelQueryOutputSettings, &rec), 0);
    EXPECT_EQ(+rec.outVideoWidth, 640);
    EXPECT_EQ(+rec.outVideoHeight, 360);
    // The rate is again a duration: the session's source runs at 25 frames per second.
    EXPECT_EQ(+rec.outVideoFrameRate, h.ticksPerSecond / 25);
    EXPECT_EQ(+rec.outVideoAspectNum, 1);
    EXPECT_EQ(+rec.outAudioSampleRate, 48000);
    // Float is expected although the session never selects it: the sample type parameter describes
    // the written file, not what is requested from the host.
    EXPECT_EQ(+rec.outAudioSampleType, kPrAudioSampleType_32BitFloat);
    EXPECT_EQ(+rec.outAudioChannelType, 2);
    EXPECT_EQ(+rec.outBitratePerSecond, 0u);
}
