// The exporter's entry, its instance suites and the export job's results.
#include "ExporterNames.h"
#include "ExporterParams.h"
#include "ExporterSession.h"
#include "MediaCoreFile.h"
#include "ZephlaneExporter.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Reads exactly the first four characters, so the string must have at least four. The cast matches
// setInt, which stores parameter values as int32_t.
int32_t Code(const char* s) { return int32_t(PrFourCC(s[0], s[1], s[2], s[3])); }

// A prefix test: rfind with position 0 can match at the very start of a line and nowhere else. It
// serves lines whose tail varies, such as the summary with its elapsed time.
bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0)
            return true;
    return false;
}

} // namespace

// Startup fills the info record, then each small selector is called with a null parameter and its
// log output compared line by line.
TEST(PremiereExporterEntry, StartupAndSmallSelectors) {
    ExporterSession s("entry.avi", 64, 32, false);
    ExportHost& h = s.host;
    exExporterInfoRec info{};
    // A marker value that startup must leave alone; the check for 5 below would catch a handler
    // that clears or rewrites the whole record.
    info.singleFrameOnly = 5;
    ASSERT_EQ(h.call(exSelStartup, &info), 0);
    // Unary plus yields a temporary, so the macro binds its reference to a copy and not to the
    // record's own field.
    EXPECT_EQ(+info.fileType, PrFourCC('A', 'V', 'I', 'V'));
    // The same code seen as bytes in memory: on a little-endian machine the last character comes
    // first, so AVIV reads as VIVA.
    EXPECT_EQ(std::memcmp(&info.fileType, "VIVA", 4), 0);
    EXPECT_EQ(Text(info.fileTypeName), "Zephlane AVI");
    EXPECT_EQ(Text(info.fileTypeDefaultExtension), "avi");
    EXPECT_EQ(+info.classID, PrFourCC('Z', 'P', 'L', 'N'));
    EXPECT_EQ(+info.doesNotSupportAudioOnly, 1);
    EXPECT_EQ(+info.canExportVideo, 1);
    EXPECT_EQ(+info.canExportAudio, 1);
    EXPECT_EQ(+info.interfaceVersion, 6);
    EXPECT_EQ(+info.singleFrameOnly, 5);

    s.log.clear();
    struct Small {
        int32_t selector;
        int32_t result;
        const char* name;
    };
    for (const Small& c : {Small{exSelParamButton, 0, "exSelParamButton"},
                           Small{exSelValidateOutputSettings, 0, "exSelValidateOutputSettings"},
                           Small{exSelQueryOutputFileList, -100, "exSelQueryOutputFileList"},
                           Small{exSelQueryStillSequence, -100, "exSelQueryStillSequence"},
                           Small{15, -100, "????"}, Small{-3, -100, "????"}}) {
        s.log.clear();
        EXPECT_EQ(h.call(c.selector, nullptr), c.result) << c.name;
        const auto lines = s.log.lines();
        // An assertion that ends the test, because the three indexed reads below need these lines
        // to exist.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "----------------------");
        EXPECT_EQ(lines[1], "[" + std::string(c.name) + "] (" + std::to_string(c.selector) + ")");
        EXPECT_EQ(lines[2], "    [" + std::string(ExportResultName(c.result)) + "] (" + std::to_string(c.result) + ")");
    }
    exQueryExportFileExtensionRec ext{};
    EXPECT_EQ(h.call(exSelQueryExportFileExtension, &ext), 0);
    EXPECT_EQ(Text(ext.outFileExtension), "avi");

    // a second startup replaces the error suite holder, releasing the first
    h.releasedNames.clear();
    ASSERT_EQ(h.call(exSelStartup, &info), 0);
    EXPECT_EQ(std::count(h.releasedNames.begin(), h.releasedNames.end(), kPrSDKErrorSuite), 1);
}

TEST(PremiereExporterEntry, InstanceSuitesOnDemandReleasedInReverse) {
    ExporterSession s("instance.avi", 64, 32, false);
    ExportHost& h = s.host;
    ASSERT_EQ(h.startup(), 0);
    // Startup acquires suites of its own, so the list is emptied here to leave just what the
    // instances ask for.
    h.acquiredNames.clear();
    ASSERT_EQ(h.beginInstance(), 0);
    EXPECT_TRUE(h.acquiredNames.empty());
    ASSERT_NE(h.instance, nullptr);
    h.releasedNames.clear();
    ASSERT_EQ(h.endInstance(), 0);
    // An instance that never used a suite has none to give back; the release list stays empty
    // instead of holding names that were never acquired.
    EXPECT_TRUE(h.releasedNames.empty());
    EXPECT_EQ(h.instance, nullptr);

    ASSERT_EQ(h.beginInstance(), 0);
    ASSERT_EQ(h.generateDefaults(), 0);
    // The list has not been cleared since before the first beginInstance, so it also shows that
    // neither begin acquired a suite: all three names come from generateDefaults.
    EXPECT_EQ(h.acquiredNames,
              (std::vector<std::string>{kPrSDKExportInfoSuite, kPrSDKExportParamSuite, kPrSDKTimeSuite}));
    ASSERT_EQ(h.endInstance(), 0);
    // This is not the mirror image of the acquisition order: the export info suite was acquired
    // first, yet goes back second, before the parameter suite. Code that changes how the suites
    // are held can alter this order.
    EXPECT_EQ(h.releasedNames,
              (std::vector<std::string>{kPrSDKTimeSuite, kPrSDKExportInfoSuite, kPrSDKExportParamSuite}));

    // without a basic suite the instance is still made, and ended
    exportStdParms bare{};
    bare.getSPBasicSuite = []() -> SPBasicSuite* { return nullptr; };
    exExporterInstanceRec rec{h.exporterID, 0, nullptr};
    // Calls the entry directly, since the host's own call would pass its complete stdParms. The
    // result is an error, yet privateData is set, so the instance exists and must still be ended
    // below.
    EXPECT_EQ(xSDKExport(exSelBeginInstance, &bare, &rec, nullptr), exportReturn_ErrMemory);
    EXPECT_NE(+rec.privateData, nullptr);
    EXPECT_EQ(xSDKExport(exSelEndInstance, &bare, &rec, nullptr), 0);
}

// An unknown codec is not turned into an ordinary export result: the exception reaches the
// plug-in's entry, which logs it as FATAL with the selector, sends one error event and returns 99.
TEST(PremiereExporterEntry, UnknownCodecMakesTheEntryReport) {
    ExporterSession s("fatal.avi", 64, 32);
    s.host.setInt(ZL_PARAM_CODEC, Code("QQQQ"));
    s.host.errorEvents.clear();
    EXPECT_EQ(s.exportFrames(2, false), 99);
    ASSERT_EQ(s.host.errorEvents.size(), 1u);
    EXPECT_EQ(Text(s.host.errorEvents[0].title), "ZephlaneExporter: Internal error");
    EXPECT_TRUE(HasLineStarting(s.log.lines(), "FATAL: Unhandled exception during [exSelExport] (9): "));
    // The codec is looked up before the output is opened, so a bad one leaves no file behind.
    EXPECT_EQ(s.host.opens, 0);
}

// Each cause of a failed export and its result.
struct FailureCase {
    // Serves as the output file's name and as the test's suffix, so it must be unique and made of
    // letters, digits and underscores.
    const char* name;
    int32_t result;
    // A plain function pointer, so the lambdas in the table cannot capture; everything they change
    // is reached through the session.
    void (*arrange)(ExporterSession&);
    // Compared as a prefix. An empty string matches whatever the line says, but the line itself
    // must still be there.
    const char* errorStart;   // the line after "ERROR or ABORT during export"
};

// Found by the test framework through argument-dependent lookup, so a failing case prints its name
// instead of the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PremiereExportFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PremiereExportFailure, Result) {
    const FailureCase& c = GetParam();
    ExporterSession s(std::string(c.name) + ".avi", 64, 32);
    s.addFrames(2);
    // Six shown frames, 2 + 1 + 3. Frame 1 first arrives in the second run, so the cases that
    // spoil it fail after frame 0 has already been handled successfully.
    s.host.runs = {{0, 2}, {1, 1}, {0, 3}};
    // Must follow addFrames, because several cases edit frames[1], and the session's setup, whose
    // parameter values they overwrite.
    c.arrange(s);
    s.host.errorEvents.clear();
    EXPECT_EQ(s.exportFrames(6, true), c.result);
    const auto lines = s.log.lines();
    const std::string head = "ERROR or ABORT during export: " + std::to_string(c.result) + " [" +
                             ExportResultName(c.result) + "]";
    auto it = std::find(lines.begin(), lines.end(), head);
    ASSERT_NE(it, lines.end());
    // Guards the dereference of the following line, which would otherwise be undefined if the head
    // were the last line logged.
    ASSERT_NE(it + 1, lines.end());
    EXPECT_EQ((it + 1)->rfind(c.errorStart, 0), 0u) << *(it + 1);
    // The summary is written for failed exports too, not just for successful ones.
    EXPECT_TRUE(HasLineStarting(lines, "Export finished in: "));
    // whatever failed, the file object and the renderer were given back
    EXPECT_EQ(s.host.renderers, s.host.renderersReleased);
    // Both checks also hold for an export that stopped early: with nothing opened the flag is
    // still false, and zero renderers made equals zero released.
    EXPECT_FALSE(s.host.fileOpen);
}

// Some numbers behind the causes: 16 row bytes fall short of the 256 that 64 four-byte pixels
// need. For the write case, six frames at 25 fps bring 11520 stereo 16-bit samples, 46080 bytes of
// audio alone, far over the budget of 5000. For rate_too_fine, 254016000000 ticks per second
// cannot be reduced against 1000003 and exceeds a 32-bit header field.
INSTANTIATE_TEST_SUITE_P(
    Causes, PremiereExportFailure,
    ::testing::Values(
        FailureCase{"resolution", 20,
                    [](ExporterSession& s) {
                        s.host.setInt(ZL_PARAM_CODEC, Code("Z8Y2"));
                        s.host.setInt(ZL_PARAM_WIDTH, 63);
                    },
                    "Width must be divisible by 2"},
        FailureCase{"open", 11, [](ExporterSession& s) { s.host.openResult = 5; },
                    "Failed to open output file object: 5"},
        FailureCase{"write", 14, [](ExporterSession& s) { s.host.writeBudget = 5000; }, ""},
        FailureCase{"header_change", 19,
                    [](ExporterSession& s) {
                        // the host renders a frame in a format whose stream would differ
                        s.host.setInt(ZL_PARAM_CODEC, Code("Z8Y4"));
                        s.host.setInt(ZL_PARAM_COLOR_SPACE, 2);
                        // Frame 0 keeps its format and is compressed first, so the stream's header
                        // is settled by the time this frame arrives.
                        s.host.frames[1].format = PrPixelFormat_VUYX_4444_8u;
                    },
                    ""},
        FailureCase{"no_row_bytes", 19, [](ExporterSession& s) { s.host.frames[1].rowBytes = 0; },
                    "Unusable rendered frame"},
        FailureCase{"short_rows", 19, [](ExporterSession& s) { s.host.frames[1].rowBytes = 16; }, "Zephlane error (-7)"},
        FailureCase{"unknown_pixel_format", 6,
                    [](ExporterSession& s) { s.host.frames[1].format = PrPixelFormat_NTSCDV25; },
                    "GetFormatInfo_by_pixelFormat"},
        FailureCase{"rate_too_fine", 6,
                    [](ExporterSession& s) {
                        // ticks per second and per frame without a common divisor
                        s.host.setTime(ZL_PARAM_FPS, 1000003);
                    },
                    "Frame rate does not fit the AVI stream header"},
        FailureCase{"sample_rate", 6, [](ExporterSession& s) { s.host.setFloat(ZL_PARAM_AUDIO_RATE, 1e300); },
                    "Invalid audio sample rate"},
        FailureCase{"loop", 4, [](ExporterSession& s) { s.host.loopResult = 4; }, "DoMultiPassExportLoop() failed: 4"},
        FailureCase{"get_audio", 27, [](ExporterSession& s) { s.host.getAudioResult = 27; }, "GetAudio() failed: 27"},
        FailureCase{"missing_suite", 6, [](ExporterSession& s) { s.host.refused.insert(kPrSDKSequenceAudioSuite); },
                    "Could not acquire suite: 'MediaCore Sequence Audio Suite'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both dimensions are wrong at once, and one message must carry both sentences, not just the first
// one found.
TEST(PremiereExportFailure, ResolutionEventsAndBothSentences) {
    ExporterSession s("resolution_both.avi", 64, 32);
    s.host.setInt(ZL_PARAM_CODEC, Code("Z8Y0"));
    s.host.setInt(ZL_PARAM_WIDTH, 1919);
    // 1078 is even but leaves 2 when divided by 4, so it passes a check for 2 and fails the one
    // for 4 that this codec and field type bring.
    s.host.setInt(ZL_PARAM_HEIGHT, 1078);
    s.host.setInt(ZL_PARAM_FIELD_TYPE, 1);
    s.host.errorEvents.clear();
    EXPECT_EQ(s.exportFrames(2, false), 20);
    ASSERT_EQ(s.host.errorEvents.size(), 1u);
    ASSERT_EQ(s.host.reportedEvents.size(), 1u);
    // The same message travels two ways, as an error event and as a reported event; type, title
    // and text must agree in both.
    for (const HostEvent& e : {s.host.errorEvents[0], s.host.reportedEvents[0]}) {
        EXPECT_EQ(e.type, 3u);
        EXPECT_EQ(Text(e.title), "ZephlaneExporter: Invalid video resolution");
        EXPECT_EQ(Text(e.text), "Width must be divisible by 2\nHeight must be divisible by 4");
    }
    EXPECT_EQ(s.host.opens, 0);
}

// Builds the job by hand instead of running the host's export loop, so the callback can be called
// again after it has failed.
TEST(PremiereExportFailure, CallbacksAfterAFailureDoNothing) {
    ExporterSession s("after_failure.avi", 64, 32);
    s.addFrames(1);
    s.host.frames[0].format = PrPixelFormat_NTSCDV25;
    ZephlaneExporter* job = nullptr;
    exDoExportRec rec{};
    rec.exporterPluginID = s.host.exporterID;
    rec.privateData = s.host.instance;
    rec.endTime = 4 * s.ticksPerFrame();
    rec.fileObject = 3;
    // Declared after the session and the record, so it is destroyed before them, while the
    // instance's suites it uses still exist.
    ZephlaneExporter exporter(static_cast<ExporterSuites*>(s.host.instance), &rec);
    job = &exporter;
    HostFrame& f = s.host.frames[0];
    // The callback does not let the exception escape into its caller: it keeps it in the job and
    // returns 99. In a full export the same pixel format ends as result 6, so 99 is just the
    // signal to stop.
    EXPECT_EQ(ExportLoopCallback(0, 0, 1, reinterpret_cast<PPixHand>(&f), job), 99);
    ASSERT_TRUE(job->m_exportLoopException);
    s.log.clear();
    EXPECT_EQ(ExportLoopCallback(0, 1, 1, reinterpret_cast<PPixHand>(&f), job), 99);
    // the line the failed frame began is finished by this one
    ASSERT_EQ(s.log.lines().size(), 1u);
    EXPECT_TRUE(s.log.lines()[0].ends_with("INTERNAL ERROR: ExportLoopCallback(): m_exportLoopException != null"));
    // Two calls leave a count of one: the second was turned away before it could count a chunk.
    EXPECT_EQ(job->m_videoChunkCount, 1u);
}

TEST(PremiereExportLog, PathLengthBoundsTheText) {
    // the host fills the whole buffer without a terminator
    ExporterSession s("bounded.avi", 64, 32);
    s.addFrames(1);
    s.host.runs = {{0, 2}};
    s.host.setInt(ZL_PARAM_EXPORT_LOG, 1);
    // Reports one character less than usual. The log must still appear under the full output path
    // plus .log, so the text's end has to come from the length and not from a search for a
    // terminator.
    s.host.pathLengthExtra = -1;
    ASSERT_EQ(s.exportFrames(2, false), 0);
    const std::vector<uint8_t> bytes = ReadBytes(s.host.outputPath + ".log");
    const std::string text(bytes.begin(), bytes.end());
    // without audio the Audio block holds its first line alone
    EXPECT_NE(text.find("\nAudio\n=====\nexportInfoP->exportAudio: 0\n\nInitializing compressor: "), std::string::npos)
        << text;
}

TEST(PremiereExportLog, UnusablePathsDisableTheLog) {
    // -1000 takes the length of a shorter path below zero, and 40000 puts it far beyond the text.
    for (int32_t extra : {-1000, 40000}) {
        ExporterSession s("nolog" + std::to_string(extra) + ".avi", 64, 32);
        s.addFrames(1);
        s.host.runs = {{0, 1}};
        s.host.setInt(ZL_PARAM_EXPORT_LOG, 1);
        s.host.pathLengthExtra = extra;
        // A log left by an earlier run would make the check for its absence fail.
        std::filesystem::remove(s.host.outputPath + ".log");
        // The export still succeeds: a log that cannot be named is dropped without becoming an
        // error.
        ASSERT_EQ(s.exportFrames(1, false), 0);
        EXPECT_FALSE(std::filesystem::exists(s.host.outputPath + ".log"));
    }
}

TEST(PremiereExportFile, SizeTellSeekAndWrite) {
    ExportHost host;
    host.outputPath = TempPath("mediacore.bin");
    // The lambda runs at once and keeps the untyped pointer local. It finds the suite through
    // ExportHost::current(), so the host must already have been constructed.
    const auto* suite = [] {
        const void* p = nullptr;
        ExportHost::current().basic()->AcquireSuite(kPrSDKExportFileSuite, 2, &p);
        return static_cast<const PrSDKExportFileSuite*>(p);
    }();
    ASSERT_EQ(suite->Open(3), 0);
    {
        fileio::MediaCoreFile f(suite, 3, true);
        // The host's file object is already open when it is wrapped, so opening by name is
        // refused.
        EXPECT_FALSE(f.open("x", fileio::kOpenWrite));
        EXPECT_EQ(f.write("abcdefgh", 8), 8u);
        ASSERT_TRUE(f.seek(2));
        // Asked for after the seek on purpose: finding the size must not move the position, which
        // the next line expects to be still 2.
        EXPECT_EQ(f.size(), 8u);
        EXPECT_EQ(f.tell(), 2u);
        // Overwrites bytes 2 and 3 in place, turning abcdefgh into abXYefgh and leaving the
        // position at 4.
        EXPECT_EQ(f.write("XY", 2), 2u);
        char buffer[4];
        EXPECT_EQ(f.read(buffer, 4), 0u);
        host.writeBudget = 1;
        // One byte of budget cannot hold two, and the write reports 0, not 1. A partial write
        // would have replaced the e at position 4, which the final comparison would show.
        EXPECT_EQ(f.write("12", 2), 0u);
    }
    // Checked after the scope ends: the test never closes the file itself, so the one close comes
    // from the wrapper's destructor.
    EXPECT_EQ(host.closes, 1);
    const std::vector<uint8_t> bytes = ReadBytes(host.outputPath);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abXYefgh");
}

TEST(PremiereExporterTables, ChannelsSampleTypesAndNames) {
    struct Channel {
        int32_t type, channels;
        uint32_t mask;
    };
    // Where a mask exists it has one bit per channel: 3 is two bits, 63 is six. Mono and the
    // 32-channel type have 0.
    for (const Channel& c : {Channel{1, 1, 0}, Channel{2, 2, 3}, Channel{3, 6, 63}, Channel{4, 32, 0}}) {
        EXPECT_EQ(GetNumberOfAudioChannels(c.type), c.channels);
        EXPECT_EQ(GetAudioChannelMask(c.type), c.mask);
    }
    // The two lookups treat unknown types differently: the channel count throws, while the mask
    // answers 0.
    EXPECT_THROW(GetNumberOfAudioChannels(5), std::runtime_error);
    EXPECT_EQ(GetAudioChannelMask(0), 0u);
    struct Wave {
        int32_t type;
        uint16_t tag, bits;
    };
    // Tag 1 is integer PCM and 3 is IEEE float. Types 5 and 6 both have 32 bits, so the tag alone
    // tells them apart; type 2 has no wave format and gives zeros.
    for (const Wave& w : {Wave{1, 1, 8}, Wave{3, 1, 16}, Wave{4, 1, 24}, Wave{5, 1, 32}, Wave{6, 3, 32}, Wave{2, 0, 0}}) {
        EXPECT_EQ(SampleTypeToWaveFormat(w.type).formatTag, w.tag) << w.type;
        EXPECT_EQ(SampleTypeToWaveFormat(w.type).bitsPerSample, w.bits) << w.type;
    }
    EXPECT_STREQ(AudioSampleTypeName(16), "kPrAudioSampleType_AudioPeakData");
    EXPECT_STREQ(AudioSampleTypeName(-1), "kPrAudioSampleType_Max");
    EXPECT_STREQ(AudioSampleTypeName(0), "Unknown_Sample_Type");
    EXPECT_STREQ(ExportResultName(29), "exportReturn_ParamButtonCancel");
    EXPECT_STREQ(ExportResultName(30), "????");
    EXPECT_STREQ(ExportSelectorName(14), "exSelValidateOutputSettings");
    EXPECT_EQ(ReplaceAlphaFormat(PrPixelFormat_ARGB_4444_16u), PrPixelFormat_XRGB_4444_16u);
    EXPECT_EQ(ReplaceAlphaFormat(PrPixelFormat_VUYA_4444_8u_709), PrPixelFormat_VUYX_4444_8u_709);
    // This float format has no replacement here and must come back unchanged.
    EXPECT_EQ(ReplaceAlphaFormat(PrPixelFormat_BGRA_4444_32f), PrPixelFormat_BGRA_4444_32f);
    // Values outside -1 to 1 show that interleaving copies the samples without clamping or scaling
    // them.
    const float left[] = {1.5f, -2.0f};
    const float right[] = {0.25f, 8.0f};
    const float* channels[] = {left, right};
    float out[4];
    InterleaveFloat32(channels, reinterpret_cast<uint32_t*>(out), 2, 2);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1.5f, 0.25f, -2.0f, 8.0f}));
}

// Other sample types: bytes per block and the 8-bit offset.
TEST(PremiereExportAudioTypes, EightBitIsUnsignedAndFloatUnchanged) {
    // Bytes for one stereo sample frame, twice the sample size: 2 for 8 bits, 6 for 24 and 8 for
    // both 32-bit types.
    struct Case {
        int32_t sampleType;
        uint32_t bytesPerFrame;
    };
    for (const Case& c : {Case{1, 2}, Case{4, 6}, Case{5, 8}, Case{6, 8}}) {
        ExporterSession s("type" + std::to_string(c.sampleType) + ".avi", 32, 16);
        s.addFrames(1);
        // 30 frames at 25 fps are 57600 sample frames: a full block of 25 video frames, 48000, and
        // a rest of 9600, hence the two entries expected below.
        s.host.runs = {{0, 30}};
        s.host.setInt(ZL_PARAM_AUDIO_SAMPLE_TYPE, c.sampleType);
        ASSERT_EQ(s.exportFrames(30, true), 0);
        WrittenAvi avi(s.host.outputPath);
        ASSERT_TRUE(avi.ok);
        ASSERT_NE(avi.audio, nullptr);
        const auto& entries = avi.entries(*avi.audio);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].size, 48000 * c.bytesPerFrame);
        const std::vector<uint8_t> first = avi.chunk(entries[0]);
        if (c.sampleType == 1) {
            // sample 0 of the left channel is -1.0: unsigned 0
            EXPECT_EQ(first[0], 0);
            // Byte 2 is the left sample of the second sample frame, as each frame takes two bytes.
            // Signed values are scaled by 128 and then shifted up by 128.
            EXPECT_EQ(first[2], uint8_t(std::lround(ExportHost::SampleValue(1, 0) * 128) + 128));
        } else if (c.sampleType == 6) {
            float v;
            // Offset 4 is the right channel of the first sample frame. The bytes are copied out
            // rather than read through a cast pointer, and compared exactly because float samples
            // undergo no conversion.
            std::memcpy(&v, &first[4], 4);
            EXPECT_EQ(v, ExportHost::SampleValue(0, 1));
        }
    }
}
