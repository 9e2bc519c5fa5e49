/*
 * Checks the importer's entry point from the host's side: what selected calls answer, what they
 * log and what they leave in the host's records. A FakeHost supplies the callbacks, an
 * ImporterSession sends the selectors, and a LogRecorder captures what is logged, so the place
 * where a recorder is created decides which lines a check sees. The Error Suite holder lives
 * outside the session object: imInit sets it, imShutdown drops it, and an escaped exception is
 * reported to the host only while it is held.
 */
#include "ImporterSession.h"
#include "PremiereFormats.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(PremiereImporterEntry, SmallSelectorsAnswerAndLog) {
    FakeHost host;
    ImporterSession s(host);
    ASSERT_EQ(s.Init(), imNoErr);
    struct Case {
        int32_t selector;
        int32_t result;
        const char* entry;
        const char* exit;
    } cases[] = {
        {imImportImage, imUnsupported, "[imImportImage] (5)", "    [imUnsupported] (3)"},
        {imGetPrefs8, imUnsupported, "[imGetPrefs8] (38)", "    [imUnsupported] (3)"},
        {65, imUnsupported, "[imSelectClipFrameDescriptor] (65)", "    [imUnsupported] (3)"},
        {67, imUnsupported, "[????] (67)", "    [imUnsupported] (3)"},
        {1000, imUnsupported, "[????] (1000)", "    [imUnsupported] (3)"},
        {-1, imUnsupported, "[????] (-1)", "    [imUnsupported] (3)"},
        {imGetSupports8, malSupports8, "[imGetSupports8] (36)", "    [malSupports8] (101)"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps lines of earlier selectors out of the exact
        // three-line comparison below.
        LogRecorder log;
        EXPECT_EQ(s.Call(c.selector, nullptr, nullptr), c.result) << c.selector;
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"----------------------", c.entry, c.exit}));
    }
}

TEST(PremiereImporterEntry, InitAndShutdownHoldTheErrorSuite) {
    FakeHost host;
    LogRecorder log;
    ImporterSession s(host);
    ASSERT_EQ(s.Init(), imNoErr);
    EXPECT_EQ(s.priority, 200);
    EXPECT_EQ(s.avoidAudioConform, 1);
    EXPECT_TRUE(HasErrorSuiteHolder());
    EXPECT_EQ(FormatInfos.size(), 17u);
    log.clear();
    ASSERT_EQ(s.Init(), imNoErr);   // replaces the holder, releasing the first
    EXPECT_TRUE(log.contains("Releasing suite: r: 0, v: 3, n: 'Premiere Error Suite'"));
    log.clear();
    EXPECT_EQ(s.Call(imShutdown, nullptr, nullptr), imNoErr);
    EXPECT_FALSE(HasErrorSuiteHolder());
    EXPECT_TRUE(log.contains("Releasing suite: r: 0, v: 3, n: 'Premiere Error Suite'"));
    // Shutdown was already sent by hand, so the flag is cleared to keep the session's destructor
    // from sending it again.
    s.initialised = false;
    // After two inits and one shutdown the counts match only if the replaced holder gave back its
    // suite as well as the last one.
    EXPECT_EQ(host.acquired, host.released);
}

TEST(PremiereImporterEntry, IndFormat) {
    FakeHost host;
    ImporterSession s(host);
    imIndFormatRec rec;
    // The fill pattern makes untouched bytes recognisable: a refused index must leave the whole
    // record as it was, and an accepted one must leave flags alone.
    std::memset(&rec, 0x5A, sizeof rec);
    const imIndFormatRec before = rec;
    {
        LogRecorder log;
        EXPECT_EQ(s.Call(imGetIndFormat, reinterpret_cast<void*>(uintptr_t(1)), &rec), imBadFormatIndex);
        EXPECT_TRUE(log.contains("index 1: imBadFormatIndex"));
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
    }
    LogRecorder log;
    EXPECT_EQ(s.Call(imGetIndFormat, nullptr, &rec), imNoErr);
    EXPECT_TRUE(log.contains("index 0: AVIV"));
    // Read as bytes, the code 'AVIV' appears reversed, because the integer keeps its first letter
    // in the high byte and memory is little-endian.
    const uint8_t* type = reinterpret_cast<const uint8_t*>(&rec.filetype);
    EXPECT_EQ(std::string(type, type + 4), "VIVA");
    EXPECT_EQ(+rec.canWriteTimecode, 0);
    EXPECT_STREQ(rec.FormatName, "Zephlane AVI");
    EXPECT_STREQ(rec.FormatShortName, "Zephlane AVI");
    EXPECT_EQ(std::memcmp(rec.PlatformExtension, "avi\0\0", 5), 0);
    EXPECT_EQ(+rec.flags, before.flags);
}

TEST(PremiereImporterEntry, SubTypeNames) {
    FakeHost host;
    ImporterSession s(host);
    ASSERT_EQ(s.Init(), imNoErr);
    LogRecorder log;
    imSubTypeDescriptionRec* records = nullptr;
    // The file type travels as an integer inside the first pointer parameter, and the handler
    // stores the address of its new array in records.
    EXPECT_EQ(s.Call(imGetSubTypeNames, reinterpret_cast<void*>(uintptr_t(PrFourCC('A', 'V', 'I', 'V'))), &records),
              imNoErr);
    ASSERT_NE(records, nullptr);
    static_assert(sizeof(imSubTypeDescriptionRec) == 516);
    EXPECT_TRUE(log.contains("filetype: AVIV"));
    EXPECT_TRUE(log.contains("Adding subtype: 'Z8RA' : 'Zephlane 8-bit RGBA'"));
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(records[i].subType, SubTypeInfos[i].subType);
        EXPECT_EQ(std::u16string(records[i].subTypeName), SubTypeInfos[i].subTypeName);
    }
    EXPECT_EQ(std::u16string(records[16].subTypeName), u"Zephlane 14-bit RGB");
    // The caller owns the array and releases it with free, so the handler has to allocate it with
    // malloc or a relative, not with new.
    std::free(records);
}

TEST(PremiereImporterEntry, EscapedExceptionAnswers99AndReportsToTheHost) {
    FakeHost host;
    ImporterSession s(host);
    ASSERT_EQ(s.Init(), imNoErr);
    ZephlaneImporter empty(host.stdParms());   // opened nothing, parsed nothing
    imIndPixelFormatRec rec{&empty, 0, nullptr};
    {
        LogRecorder log;
        EXPECT_EQ(s.Call(imGetIndPixelFormat, nullptr, &rec), 99);
        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        // The fatal line must be the last one: the exception skips the usual exit line with the
        // result name.
        EXPECT_EQ(lines.back(), "FATAL: Unhandled exception during [imGetIndPixelFormat] (27): m_videoInfo is NULL");
        EXPECT_FALSE(log.contains("    [imNoErr] (0)"));
    }
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].type, 3u);
    EXPECT_EQ(host.events[0].title, u"ZephlaneImporter: Internal error");
    EXPECT_EQ(host.events[0].text, u"FATAL: Unhandled exception during [imGetIndPixelFormat] (27): m_videoInfo is NULL");

    imImportAudioRec7 audio{};
    audio.privateData = &empty;
    EXPECT_EQ(s.Call(imImportAudio7, nullptr, &audio), 99);
    EXPECT_EQ(host.events.back().text, u"FATAL: Unhandled exception during [imImportAudio7] (25): m_audioInfo is NULL");

    // without an Error Suite holder the host gets no event
    EXPECT_EQ(s.Call(imShutdown, nullptr, nullptr), imNoErr);
    // With the holder gone the call still answers 99, but the event count stays at the two
    // reported earlier.
    s.initialised = false;
    EXPECT_EQ(s.Call(imGetIndPixelFormat, nullptr, &rec), 99);
    EXPECT_EQ(host.events.size(), 2u);
}

} // namespace
