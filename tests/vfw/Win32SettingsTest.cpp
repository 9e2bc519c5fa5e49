// The Win32 registry store and log environment, under the current user of a
// Wine prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "SessionLogFile.h"
#include "SettingsStore.h"

using namespace vfw;

namespace {

// Runs the settings functions and the session log on the real Win32 registry and file system. The
// registry tests prepare values with direct API calls, go through Win32Registry() and read the
// result back with other direct calls, so store and check do not share code. The log test opens
// two logs at once, closes them, reads the files as raw bytes and deletes them. This constant is
// the FourCC "Z8Y2" with its first character in the low byte.
constexpr uint32_t kZ8Y2 = 'Z' | '8' << 8 | 'Y' << 16 | '2' << 24;

// A missing key gives an empty set. RegEnumValueA uses the name length as both input and output,
// so it must be set again for each index. The loop ends at the first failing call, normally when
// the values run out.
std::set<std::string> ValueNames(const char* path) {
    std::set<std::string> names;
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD n = sizeof name, type = 0, size = 0;
        if (RegEnumValueA(k, i, name, &n, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        EXPECT_EQ(type, DWORD(REG_DWORD)) << name;
        EXPECT_EQ(size, 4u) << name;
        names.insert(name);
    }
    RegCloseKey(k);
    return names;
}

// Creates the key if it is missing. It returns void because ASSERT_EQ requires that, and a failed
// assertion leaves only this helper, not the calling test.
void SetRaw(const char* path, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
}

// Deletes the whole Zephlane tree before and after each test, so that leftovers cannot pass for
// stored settings. Settings that the current user already had there are lost as well.
class Win32Settings : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zephlane"); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zephlane"); }
};

TEST_F(Win32Settings, LoadCreatesKeysAndTakesOnlyFourByteValues) {
    EncodeState e = DefaultEncodeState();
    LoadVariantSettings(Win32Registry(), kZ8Y2, e);
    EXPECT_EQ(e.NumEncodeThreads, int32_t(ProcessorCount()));
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zephlane\\Z8Y2", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);

    // CompMethod tells three outcomes apart: 2 comes from the legacy binary, 3 would mean that the
    // short variant value was used, and 4, the default, that neither was.
    const BYTE two[2] = {3, 0}, four[4] = {2, 0, 0, 0}, eight[8] = {3, 0, 0, 0, 0, 0, 0, 0};
    SetRaw("Software\\Zephlane", "CompMethod", REG_BINARY, four, 4);         // legacy, binary of 4: taken
    SetRaw("Software\\Zephlane\\Z8Y2", "CompMethod", REG_BINARY, two, 2);    // short: ignored
    SetRaw("Software\\Zephlane\\Z8Y2", "NumEncodeThreads", REG_QWORD, eight, 8); // long: ignored
    const DWORD one = 1;
    SetRaw("Software\\Zephlane\\Z8Y2", "Interlaced", REG_DWORD, &one, 4);
    e = DefaultEncodeState();
    LoadVariantSettings(Win32Registry(), kZ8Y2, e);
    EXPECT_EQ(e.CompMethod, 2);
    EXPECT_EQ(e.NumEncodeThreads, int32_t(ProcessorCount()));
    EXPECT_EQ(e.Interlaced, 1);
}

TEST_F(Win32Settings, SaveLeavesExactlyTheRecord) {
    const DWORD one = 1;
    for (const char* legacy : {"AdaptiveCoding", "NumThreads", "AutoThreads", "CompressMode", "EnableRGBA",
                               "CompMethod", "CoderType", "InputColorSpace", "Interlaced", "ColorMatrix",
                               "FullRangeYUV", "InterpolateDownscale"})
        SetRaw("Software\\Zephlane", legacy, REG_DWORD, &one, 4);
    SaveGlobalSettings(Win32Registry(), DefaultGlobalSettings());
    SaveVariantSettings(Win32Registry(), kZ8Y2, DefaultEncodeState());
    EXPECT_EQ(ValueNames("Software\\Zephlane"),
              (std::set<std::string>{"Version", "NumDecodeThreads", "AutoDecodeThreads", "DecompSettings_YUV400",
                                     "DecompSettings_YUV420", "DecompSettings_YUV422", "DecompSettings_YUV444",
                                     "SuggestRGB", "NotificationSettings", "EnableCodecLog",
                                     "IgnoreClientConfig"}));
    // Nine values are the eleven fields of EncodeState without the coder mode and the reserved
    // field, which are not stored.
    EXPECT_EQ(ValueNames("Software\\Zephlane\\Z8Y2").size(), 9u);
    // Starting from zeros means that the 25 can only come from the registry. The thread count is 1
    // because the saved default record holds 1; a load puts in the processor count when no value
    // is stored.
    GlobalCodecSettings g{};
    LoadGlobalSettings(Win32Registry(), g);
    EXPECT_EQ(g.DecompSettings_YUV400, 25);
    EXPECT_EQ(g.NumDecodeThreads, 1);
    EXPECT_FALSE(ReadAdobeLogEnabled(Win32Registry()));
    WriteAdobeLogEnabled(Win32Registry(), true);
    EXPECT_TRUE(ReadAdobeLogEnabled(Win32Registry()));
}

// Reads at most 65536 bytes without converting line ends. Because the open does not share write
// access, a log that is still open for writing would come back as "<missing>", so logs must be
// closed first.
std::string Slurp(const std::u16string& name) {
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string data(1 << 16, '\0');
    DWORD n = 0;
    ReadFile(h, data.data(), DWORD(data.size()), &n, nullptr);
    CloseHandle(h);
    data.resize(n);
    return data;
}

TEST(Win32SessionLog, TwoLogsOfOneSecondAndTextMode) {
    LogEnvironment& env = Win32LogEnvironment();
    std::u16string profile;
    ASSERT_TRUE(env.ProfileFolder(profile));
    GlobalCodecSettings g = DefaultGlobalSettings();
    g.EnableCodecLog = 1;
    // the same base name for both, as two instances of one second would get
    std::u16string names[2];
    {
        SessionLog a(env, g, "V", "A"), b(env, g, "V", "B");
        if (a.BaseName() != b.BaseName())
            GTEST_SKIP() << "the clock ticked between the two";
        a.Write("first\n");
        b.Write("second\n");
        names[0] = a.FileName();
        names[1] = b.FileName();
        a.Close();
        b.Close();
    }
    const std::u16string folder = profile + u"\\zephlane\\";
    ASSERT_EQ(names[0].substr(0, folder.size()), folder);
    EXPECT_EQ(names[0].substr(names[0].size() - 7), u"_00.log");
    EXPECT_EQ(names[1].substr(names[1].size() - 7), u"_01.log");
    const std::string a = Slurp(names[0]), b = Slurp(names[1]);
    // Write was given a bare line feed, while the file holds a carriage return before it. This is
    // the text mode the test is named after.
    EXPECT_NE(a.find("Codec variant: A\r\n"), std::string::npos) << a;
    EXPECT_NE(a.find("] first\r\n"), std::string::npos);
    EXPECT_EQ(a.find("second"), std::string::npos);
    EXPECT_NE(b.find("] second\r\n"), std::string::npos);
    EXPECT_NE(b.find("] Log closed\r\n"), std::string::npos);
    // an existing name is never opened again
    bool exists = false;
    EXPECT_EQ(env.CreateNew(names[0], &exists), nullptr);
    EXPECT_TRUE(exists);
    EXPECT_EQ(Slurp(names[0]), a);
    for (auto& n : names)
        DeleteFileW(reinterpret_cast<const wchar_t*>(n.c_str()));
}

} // namespace
