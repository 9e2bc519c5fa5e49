/*
 * Checks the file classes through their shared File interface and the helpers that throw when a
 * transfer falls short. NativeFile is tried on real files in a temporary folder, and MemoryFile
 * with artificial limits that force failures. Results on disk are read back through standard
 * streams, so a fault in the classes under test can't hide itself. On Windows, the ownership of a
 * borrowed handle is checked too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "FileIO.h"
#include "TempFolder.h"

namespace {

using namespace fileio;

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string, not
// an error.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces earlier content. The temporary stream closes at the end of the statement, so the text
// is in the file before the next step opens it.
void WriteText(const std::filesystem::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

TEST(FileIO, OpenModes) {
    zltest::TempFolder dir;
    std::string existing = (dir.path() / "existing").string();
    std::string missing = (dir.path() / "missing").string();
    // kOpenWrite empties the file, so writing XY at 1 leaves a zero byte in front; the length 3 is
    // given because the literal would otherwise end at that zero. kOpenExisting keeps the content,
    // turning hello into hXYlo, and refuses a missing file.
    struct Case {
        // A pointer, so that the loop can tell the missing file's cases by address.
        const std::string* name;
        uint32_t flags;
        bool opens;
        std::string contentAfter;  // of the file opened, after writing "XY" at 1 when opened for writing
    } cases[] = {
        {&existing, 0, false, ""},
        {&existing, kOpenShareRead, false, ""},
        {&missing, kOpenRead, false, ""},
        {&existing, kOpenRead, true, "hello"},
        {&existing, kOpenRead | kOpenShareRead, true, "hello"},
        {&existing, kOpenRead | kOpenWrite, true, std::string("\0XY", 3)},
        {&existing, kOpenWrite, true, std::string("\0XY", 3)},
        {&missing, kOpenWrite, true, std::string("\0XY", 3)},
        {&existing, kOpenExisting, true, "hXYlo"},
        {&missing, kOpenExisting, false, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from the same state, as an earlier one may have changed the first file
        // or created the second.
        WriteText(existing, "hello");
        std::filesystem::remove(missing);
        NativeFile f;
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(f.open(*c.name, c.flags), c.opens);
        if (!c.opens) {
            // A refused open may neither create a file nor empty one.
            EXPECT_FALSE(std::filesystem::exists(missing));
            EXPECT_EQ(ReadAll(existing), "hello");
            continue;
        }
        if (c.name == &missing) {
            EXPECT_TRUE(std::filesystem::exists(missing));
        }
        // kOpenExisting gives both reading and writing, so it takes part in this block and the
        // next.
        if (c.flags & (kOpenWrite | kOpenExisting)) {
            ASSERT_TRUE(f.seek(1));
            EXPECT_EQ(f.write("XY", 2), 2u);
            EXPECT_EQ(f.tell(), 3u);
        }
        if (c.flags & (kOpenRead | kOpenExisting)) {
            char buf[8] = {};
            ASSERT_TRUE(f.seek(0));
            // Asks for 8 bytes where the longest content has 5, so the count must be the file
            // size: a short read is a normal result here.
            uint32_t got = f.read(buf, 8);
            EXPECT_EQ(got, f.size());
        }
        // Closed first, so that ReadAll sees the finished content and no open handle stands in its
        // way.
        f.close();
        EXPECT_EQ(ReadAll(*c.name), c.contentAfter);
    }
}

// Both classes run through the same steps. The unreachable offset is 2^63 for the real file, which
// is too large for a signed 64-bit position, and 1001 for the memory file, just past its limit of
// 1000.
TEST(FileIO, WriteAtRestoresPositionAndFailsUnreachable) {
    zltest::TempFolder dir;
    NativeFile nf;
    ASSERT_TRUE(nf.open((dir.path() / "f").string(), kOpenRead | kOpenWrite));
    MemoryFile mf;
    ASSERT_TRUE(mf.open("", kOpenWrite));
    mf.setSeekLimit(1000);
    struct Case {
        File* f;
        uint64_t unreachable;
    } cases[] = {{&nf, uint64_t(1) << 63}, {&mf, 1001}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.f->write("abcdef", 6), 6u);
        EXPECT_EQ(c.f->writeAt("XY", 2, 1), 2u);
        EXPECT_EQ(c.f->tell(), 6u);
        // A failed writeAt reports 0 bytes and leaves position and size as they were.
        EXPECT_EQ(c.f->writeAt("XY", 2, c.unreachable), 0u);
        EXPECT_EQ(c.f->tell(), 6u);
        EXPECT_EQ(c.f->size(), 6u);
        EXPECT_THROW(WriteAtExact(*c.f, "Q", 1, c.unreachable), WriteAtError);
        EXPECT_THROW(SeekExact(*c.f, c.unreachable), SeekError);
        char buf[6];
        ASSERT_TRUE(c.f->seek(0));
        ReadExact(*c.f, buf, 6);
        EXPECT_EQ(std::string(buf, 6), "aXYdef");
        // The six bytes are used up, so even one more byte can't be delivered in full.
        EXPECT_THROW(ReadExact(*c.f, buf, 1), ReadError);
        EXPECT_EQ(c.f->bufferAlignment(), 4096u);
        EXPECT_EQ(c.f->transferAlignment(), 4096u);
    }
}

// Catching by the base type shows that a WriteAtError is handled wherever write errors are. The
// large numbers check that offsets and sizes print as unsigned 64-bit values, and the last text
// that a message isn't treated as a format string.
TEST(FileIO, ErrorFamilyAndTexts) {
    try {
        throw WriteAtError(12, 4, 0);
    } catch (const WriteError& e) {
        EXPECT_STREQ(e.what(), "Write at error: offset: 12, size: 4, written: 0");
        EXPECT_NE(dynamic_cast<const Error*>(&e), nullptr);
        EXPECT_NE(dynamic_cast<const std::runtime_error*>(&e), nullptr);
    }
    EXPECT_STREQ(SeekError(18446744073709551615ull).what(), "Seek error: offset: 18446744073709551615");
    EXPECT_STREQ(ReadError(8, 3).what(), "Read error: size: 8, read: 3");
    EXPECT_STREQ(WriteError(5000000000ull, 7).what(), "Write error: size: 5000000000, written: 7");
    EXPECT_STREQ(Error("plain %s").what(), "plain %s");
}

TEST(FileIO, MemoryFileWriteBudget) {
    MemoryFile f;
    ASSERT_TRUE(f.open("", kOpenRead | kOpenWrite));
    // The budget of 5 is spent as 3, then 2 of the 4 asked for, then nothing.
    f.setWriteBudget(5);
    EXPECT_EQ(f.write("abc", 3), 3u);
    EXPECT_EQ(f.write("defg", 4), 2u);
    EXPECT_EQ(f.write("h", 1), 0u);
    EXPECT_THROW(WriteExact(f, "i", 1), WriteError);
    // Seeking past the end is allowed and doesn't lengthen the data.
    ASSERT_TRUE(f.seek(10));
    EXPECT_EQ(f.read(nullptr, 0), 0u);
    EXPECT_EQ(f.data().size(), 5u);
}

#ifdef _WIN32
TEST(FileIO, WinFileOverABorrowedHandle) {
    zltest::TempFolder dir;
    std::wstring name = (dir.path() / "borrowed").wstring();
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    {
        // A borrowed handle outlives the object, so the direct write below lands right behind abc.
        WinFile f(h, false);
        EXPECT_EQ(f.write("abc", 3), 3u);
    }
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "d", 1, &done, nullptr));
    {
        // An explicit close does close a borrowed handle, unlike the destructor, so the next write
        // fails.
        WinFile f(h, false);
        f.close();
    }
    EXPECT_FALSE(WriteFile(h, "e", 1, &done, nullptr));
    HANDLE h2 = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h2, INVALID_HANDLE_VALUE);
    {
        // An owned handle is closed by the destructor. It was opened without sharing, so ReadAll
        // could not open the file otherwise.
        WinFile owner(h2, true);
        EXPECT_EQ(owner.size(), 4u);
    }
    EXPECT_EQ(ReadAll(dir.path() / "borrowed"), "abcd");
}
#endif

} // namespace
