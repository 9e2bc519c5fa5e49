/*
 * Runs both logs against a made-up environment: fixed time, thread id 42, a temporary profile
 * folder and a console held in a string. That makes file names and whole log texts predictable, so
 * they are compared literally. In tests of the finished text, the log lives in an inner scope,
 * because its destructor writes the closing lines and these must be there before the comparison.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "PluginLog.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Appends to a string owned by the test, which must outlive the log. It takes no lock, so it
// relies on the log to pass on one write at a time.
class MemorySink : public pluginlog::Sink {
public:
    explicit MemorySink(std::string* out) : out_(out) {}
    void write(std::string_view text) override { out_->append(text); }

private:
    std::string* out_;
};

std::tm FixedTime() {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so these values stand for March 2026.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 7;
    return t;
}

// The folder is captured by value, so the environment stays usable after the caller's path is
// gone. The percent signs in the application path would show up any use of the text as a format
// string. Without a console string, openConsole stays as the environment sets it by default.
pluginlog::Environment TestEnvironment(const fs::path& profile, std::string* console = nullptr) {
    pluginlog::Environment e;
    e.localTime = FixedTime;
    e.threadId = [] { return uint64_t(42); };
    e.profileFolder = [profile] { return profile; };
    e.applicationPath = [] { return std::string("/host/app%s%n"); };
    if (console)
        e.openConsole = [console] { return std::make_unique<MemorySink>(console); };
    return e;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#ifdef _WIN32
const std::string kEol = "\r\n";
#else
const std::string kEol = "\n";
#endif

// Files get the platform's line ends while the console text keeps plain newlines, so just the file
// comparison goes through this.
std::string Eol(std::string s) {
    std::string out;
    for (char c : s)
        out += c == '\n' ? kEol : std::string(1, c);
    return out;
}

// The thread id is padded with spaces on the left, and that padding is part of the expected line.
const std::string kPrefix = "[2026-03-04 05:06:07] [   42] [         0] ";

TEST(PluginLog, SwitchedOffCreatesNothing) {
    zltest::TempFolder home;
    std::string console;
    {
        PluginLog log(TestEnvironment(home.path(), &console));
        // The console is asked for, yet the first argument switches the whole log off. Not even
        // the folders may be created.
        log.configure(false, true, "vegas", "zephlane_vegas");
        log.open();
        log.print("hello");
        EXPECT_TRUE(log.filePath().empty());
    }
    EXPECT_TRUE(fs::is_empty(home.path()));
    EXPECT_TRUE(console.empty());
}

// Each line of a message gets its own prefix. A newline at the end adds no empty line, an empty
// message gives one line with just the prefix, and several arguments are joined without
// separators: n=, 5 and x become n=5 x.
TEST(PluginLog, FileNameLinesAndSplitting) {
    zltest::TempFolder home;
    std::string console;
    fs::path path;
    {
        PluginLog log(TestEnvironment(home.path(), &console));
        log.configure(true, true, "resolve", "zephlane_resolve");
        log.open();
        path = log.filePath();
        log.print("a\nb");
        log.print("c\n");
        log.print("");
        log.print("100%s %n");
        log.print("n=", 5, " x");
    }
    EXPECT_EQ(path, home.path() / "zephlane" / "resolve" / "zephlane_resolve_20260304_050607_00.log");
    std::string expected = kPrefix + "Log opened\n" + kPrefix + "Application: /host/app%s%n\n" + kPrefix + "a\n" +
                           kPrefix + "b\n" + kPrefix + "c\n" + kPrefix + "\n" + kPrefix + "100%s %n\n" + kPrefix +
                           "n=5 x\n" + kPrefix + "Log closed\n";
    EXPECT_EQ(console, expected);
    EXPECT_EQ(ReadAll(path), Eol(expected));
}

// With numbers 00 to 09 taken the log must pick 10, and with 00 to 99 taken it must pick 100, so
// the number grows past two digits. The second case also overwrites the log left by the first. The
// check on number 00 shows that a file already there is not touched.
TEST(PluginLog, TakesTheNextFreeNumber) {
    zltest::TempFolder home;
    fs::path folder = home.path() / "zephlane" / "vegas";
    fs::create_directories(folder);
    struct Case {
        int existing;
        const char* expected;
    } cases[] = {{10, "_10.log"}, {100, "_100.log"}};
    for (const Case& c : cases) {
        for (int n = 0; n < c.existing; ++n) {
            std::string num = std::to_string(n);
            if (n < 10)
                num.insert(num.begin(), '0');
            std::ofstream(folder / ("zephlane_vegas_20260304_050607_" + num + ".log")) << "x";
        }
        PluginLog log(TestEnvironment(home.path()));
        log.configure(true, false, "vegas", "zephlane_vegas");
        log.open();
        EXPECT_EQ(log.filePath(), folder / (std::string("zephlane_vegas_20260304_050607") + c.expected));
        EXPECT_EQ(ReadAll(folder / "zephlane_vegas_20260304_050607_00.log"), "x");
    }
}

// An empty profile path leaves no place for the file; open and print must then pass quietly.
TEST(PluginLog, NoProfileFolderMeansNoLog) {
    pluginlog::Environment e = TestEnvironment(fs::path());
    PluginLog log(e);
    log.configure(true, false, "vegas", "zephlane_vegas");
    log.open();
    log.print("x");
    EXPECT_TRUE(log.filePath().empty());
}

// Four threads send two-line messages. The console string is read after the threads are joined and
// the log is gone, so reading needs no lock.
TEST(PluginLog, LinesFromThreadsDoNotInterleave) {
    zltest::TempFolder home;
    std::string console;
    {
        PluginLog log(TestEnvironment(home.path(), &console));
        log.configure(true, true, "vegas", "zephlane_vegas");
        log.open();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&log] {
                for (int i = 0; i < 200; ++i)
                    log.print("0123456789\nabcdefghij");
            });
        for (auto& t : threads)
            t.join();
    }
    size_t lines = 0, pos = 0;
    while (pos < console.size()) {
        size_t end = console.find('\n', pos);
        std::string line = console.substr(pos, end - pos);
        ASSERT_EQ(line.rfind(kPrefix, 0), 0u);
        std::string body = line.substr(kPrefix.size());
        // Skips the two opening lines and the closing one, which is the line that ends the text.
        if (lines >= 2 && pos + line.size() + 1 < console.size()) {
            ASSERT_TRUE(body == "0123456789" || body == "abcdefghij") << body;
        }
        ++lines;
        pos = end + 1;
    }
    // 2 opening lines, 4 x 200 x 2 = 1600 message lines and 1 closing line make 1603.
    EXPECT_EQ(lines, 2u + 4 * 200 * 2 + 1);
}

// Messages before setEnabled(true) are dropped and create nothing. Unlike PluginLog, a message
// with a newline inside gets a single prefix, and the thread id isn't padded.
TEST(PremiereLog, OffUntilEnabledThenOnePrefixPerMessage) {
    zltest::TempFolder home;
    fs::path path;
    {
        PremiereLog log("zephlane_pr_importer", TestEnvironment(home.path()));
        log.print("Module init");
        EXPECT_TRUE(fs::is_empty(home.path()));
        log.setEnabled(true);
        log.print("a\nb");
        log.print("", "%d", 3);
        path = log.filePath();
    }
    EXPECT_EQ(path, home.path() / "zephlane" / "adobe" / "zephlane_pr_importer_20260304_050607_00.log");
    const std::string p = "[2026-03-04 05:06:07] [42] ";
    EXPECT_EQ(ReadAll(path), Eol(p + "Log opened\n" + p + "Application: /host/app%s%n\n" + p + "a\nb\n" + p + "%d3\n" +
                                 p + "Module destroy\n" + p + "Log closed\n"));
}

// The file is made by the first message, so four threads may try it at once. A second file would
// get the next number and raise the count of entries above 1.
TEST(PremiereLog, FirstMessagesFromManyThreadsMakeOneFile) {
    zltest::TempFolder home;
    {
        PremiereLog log("zephlane_pr_exporter", TestEnvironment(home.path()));
        log.setEnabled(true);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&log] { log.print("x"); });
        for (auto& t : threads)
            t.join();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "zephlane" / "adobe"), fs::directory_iterator()), 1);
}

} // namespace
