/*
 * Checks the helpers the importer shares: the suite holder, string formatting, UTF-8 and UTF-16
 * conversion, the bounded wide copy and the log setting. The holder tests run against a FakeHost
 * that counts acquisitions and releases and can refuse suites by name. A LogRecorder made before
 * the holder catches the lines logged during construction, so the exact log text is checked along
 * with the counts.
 */
#include "FakeHost.h"
#include "PremiereShared.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// rfind with position 0 can match only at the start of a line, so each line adds 1 or 0.
int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

TEST(PremiereSuiteHolder, AcquiresOnceAndReleasesOnce) {
    FakeHost host;
    LogRecorder log;
    {
        SuiteHolder holder(host.basic(), kPrSDKTimeSuite, 1, true);
        EXPECT_TRUE(holder.Holds());
        const void* first = holder.AcquireSuite();
        // A second request has to give the same pointer without a new log line, which the count of
        // 1 below confirms.
        EXPECT_EQ(first, holder.AcquireSuite());
        EXPECT_EQ(CountPrefix(log.lines(), "Acquiring suite: r: 0, v: 1, n: 'Premiere Time Suite', ptr: "), 1);
        holder.ReleaseSuite();
        // The repeated release must do nothing, and neither may the destructor at the end of the
        // scope: the count of release lines is still 1 after it.
        holder.ReleaseSuite();
        EXPECT_EQ(log.lines().back(), "Releasing suite: r: 0, v: 1, n: 'Premiere Time Suite'");
    }
    EXPECT_EQ(CountPrefix(log.lines(), "Releasing suite:"), 1);
    EXPECT_EQ(host.acquired, 1);
    EXPECT_EQ(host.released, 1);
}

TEST(PremiereSuiteHolder, RefusedThenGrantedLater) {
    FakeHost host;
    LogRecorder log;
    host.refused.insert(kPrSDKAudioSuite);
    SuiteHolder holder(host.basic(), kPrSDKAudioSuite, 1, true);
    EXPECT_FALSE(holder.Holds());
    try {
        // The constructor swallows the refusal and leaves the holder empty; only an explicit
        // request throws.
        holder.AcquireSuite();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not acquire suite: 'Premiere Audio Suite', ver: 1");
    }
    host.refused.clear();
    // The failed attempts are not remembered: once the host grants the suite, the same holder
    // obtains it.
    EXPECT_NE(holder.AcquireSuite(), nullptr);
    // construction, the refused retry and the granted retry
    EXPECT_EQ(CountPrefix(log.lines(), "Acquiring suite: r: 1, v: 1, n: 'Premiere Audio Suite', ptr: "), 2);
    EXPECT_EQ(CountPrefix(log.lines(), "Acquiring suite: r: 0, v: 1, n: 'Premiere Audio Suite', ptr: "), 1);
}

TEST(PremiereSuiteHolder, ExporterFormLeavesHoldersEmpty) {
    FakeHost host;
    LogRecorder log;
    SuiteHolder holder(host.basic(), kPrSDKTimeSuite, 1, false);
    EXPECT_FALSE(holder.Holds());
    EXPECT_TRUE(log.lines().empty());
}

TEST(PremiereFormatStdString, LongerThanAnyFixedBuffer) {
    std::string big(5000, 'x');
    EXPECT_EQ(FormatStdString("<%s>", big.c_str()), "<" + big + ">");
    EXPECT_EQ(FormatStdString("%.2f MiB", 1.5), "1.50 MiB");
    // The last argument holds conversion signs of its own, which must come out as plain text and
    // not be read as a format again.
    EXPECT_EQ(FormatStdString("FATAL: Unhandled exception during [%s] (%d): %s", "imInit", 0, "%s%n"),
              "FATAL: Unhandled exception during [imInit] (0): %s%n");
}

TEST(PremiereUtf, ConversionsBothWays) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"Zephlane AVI", u"Zephlane AVI"},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"C:\\clips\\%s%n%x.avi", u"C:\\clips\\%s%n%x.avi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(WideToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // malformed input gives the replacement character, as the system does
    EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\uFFFDb");
    // A three-byte sequence cut off after two bytes gives two replacement characters, one for each
    // byte.
    EXPECT_EQ(Utf8ToWide("\xE2\x82"), u"\uFFFD\uFFFD");
    // A high surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(PremiereCopyWideString, CopiesWithTerminatorAndStaysInside) {
    char16_t field[8];
    std::fill(std::begin(field), std::end(field), u'#');
    CopyWideString(u"avi", field);
    EXPECT_EQ(std::u16string(field), u"avi");
    // "avi" and its terminator fill units 0 to 3; the rest of the field is left as it was.
    EXPECT_EQ(field[4], u'#');
    CopyWideString(u"a text longer than eight", field);
    // Eight units hold seven characters and the terminator, so the text is cut after "a text ".
    EXPECT_EQ(std::u16string(field), u"a text ");
}

TEST(PremiereLogSettings, EnableAdobeLogValue) {
    struct Case {
        bool ok;
        std::vector<uint8_t> data;
        bool on;
    } cases[] = {
        {true, {1, 0, 0, 0}, true},   {true, {0, 0, 0, 0}, false}, {false, {1, 0, 0, 0}, false},
        {true, {0, 0, 0, 1}, true},   {true, {2}, true},           {true, {}, false},
        {true, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    // A nonzero byte in any place turns the log on, for one byte of data as for four. A failed
    // read, no data or eight bytes leave it off, even where the first byte is 1.
    for (const Case& c : cases)
        EXPECT_EQ(EnableAdobeLogFromValue(c.ok, c.data.data(), c.data.size()), c.on);
}

} // namespace
