// Registry settings and session logs of the driver as applications meet them.
#include <windows.h>
#include <shlobj.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "DriverHarness.h"

namespace {

using namespace zltest;

// Only the current user's hive is looked at. An open that fails for whatever reason counts as a
// missing key, so a false here does not tell absence from denied access.
bool KeyExists(const char* path) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// Stores a value under the top Zephlane key, creating the key when the fixture has just deleted
// it. A failed ASSERT leaves only this helper, so the calling test runs on with the failure
// recorded.
void SetDword(const char* name, DWORD v) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zephlane", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(k);
}

// The path comes back without a trailing backslash, so callers add their own separator before a
// pattern or a file name.
std::string LogFolder() {
    char profile[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, 0, profile)))
        return {};
    return std::string(profile) + "\\zephlane";
}

// Bare file names, without the folder. A folder that does not exist yet gives an empty set,
// because the search handle is then invalid.
std::set<std::string> LogFiles() {
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((LogFolder() + "\\*.log").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled fd with the first match, so it must be stored before the
    // next one is asked for.
    do
        names.insert(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// Tests read a log while the driver instance still has it open, so the open must share write
// access or it would be refused. At most 65536 bytes are returned, and "<missing>" makes a text
// comparison fail visibly.
std::string Slurp(const std::string& name) {
    HANDLE h = CreateFileA((LogFolder() + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string data(1 << 16, '\0');
    DWORD n = 0;
    ReadFile(h, data.data(), DWORD(data.size()), &n, nullptr);
    CloseHandle(h);
    data.resize(n);
    return data;
}

// every "[YYYY-MM-DD HH:MM:SS] " prefix as "[T] "
std::string MaskTimes(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // The stamp takes 21 characters: '[' at 0, '-' at 5, ':' at 14 and ']' at 20. Something
        // must follow the bracket for a match; the space there is left for the other branch to
        // copy.
        if (s[i] == '[' && i + 21 < s.size() && s[i + 20] == ']' && s[i + 5] == '-' && s[i + 14] == ':') {
            out += "[T]";
            i += 21;
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::string ProgramPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Expected text for default settings, comparable only with a log that went through MaskTimes. The
// processor count stands in both the encode and the decode part, and every line ends in CR LF.
std::string SettingsBlock(const char* reason, int procs) {
    const std::string p = std::to_string(procs);
    std::string s;
    for (const std::string& line : std::vector<std::string>{
             "--------------------------", std::string("Setting codec preferences (") + reason + "):",
             "    Encode:", "        Auto threads:  YES", "        Threads:       " + p,
             "        Color space:               Rec.709", "        Full range YUV:            NO",
             "        Assume interlaced:         NO", "        Interpolate downsampling:  YES",
             "        Compression method:        Dynamic", "    Decode:", "        Auto threads:  YES",
             "        Threads:       " + p, "        Allow YUV 4:4:4 conv. to: RGB",
             "        Allow YUV 4:2:2 conv. to: RGB", "        Allow YUV 4:2:0 conv. to: RGB, YUV 4:2:2",
             "        Allow YUV 4:0:0 conv. to: RGB, YUV 4:2:2, YUV 4:2:0", "        Suggest RGB first:  NO",
             "--------------------------"})
        s += "[T] " + line + "\r\n";
    return s;
}

// Gives each test a registry without Zephlane settings and a record of the logs already there.
// Tests wipe the current user's real settings under that key, before and after they run.
class VfwSettingsDriver : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zephlane");
        // Must be taken before a test opens a codec, or that codec's log would count as old and be
        // neither found nor deleted.
        before_ = LogFiles();
    }
    // Runs after a failed ASSERT too, so settings do not leak into the next test. Logs from before
    // the test are kept.
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zephlane");
        for (const std::string& f : NewLogs())
            DeleteFileA((LogFolder() + "\\" + f).c_str());
    }
    // Lists the folder anew at each call, so the result depends on when it is called. Names come
    // in ascending order, as the set keeps them.
    std::vector<std::string> NewLogs() const {
        std::vector<std::string> n;
        for (const std::string& f : LogFiles())
            if (!before_.count(f))
                n.push_back(f);
        return n;
    }
    // the new logs of one variant (the manager also opens the generic
    // decoder, without an ICOPEN, when it loads the driver)
    std::vector<std::string> NewLogsOf(const std::string& longName) const {
        std::vector<std::string> n;
        // The search text includes the line end, so a variant whose name merely begins with
        // longName does not match. It runs on the raw log, where "] " closes the time stamp.
        for (const std::string& f : NewLogs())
            if (Slurp(f).find("] Codec variant: " + longName + "\r\n") != std::string::npos)
                n.push_back(f);
        return n;
    }
    std::set<std::string> before_;
};

TEST_F(VfwSettingsDriver, OpenCreatesKeysAndWritesItsLog) {
    ASSERT_FALSE(KeyExists("Software\\Zephlane"));
    {
        HIC hic = OpenCodec("Z8Y2", false, ICMODE_COMPRESS);
        ASSERT_TRUE(hic);
        EXPECT_TRUE(KeyExists("Software\\Zephlane"));
        EXPECT_TRUE(KeyExists("Software\\Zephlane\\Z8Y2"));
        ICClose(hic);
    }
    EXPECT_TRUE(NewLogs().empty()); // logging is off by default
    {
        HIC hic = OpenCodec("ZPLN", false, ICMODE_DECOMPRESS);
        ASSERT_TRUE(hic);
        // The generic decoder opens without getting a settings key of its own, unlike Z8Y2 above.
        EXPECT_FALSE(KeyExists("Software\\Zephlane\\ZPLN"));
        ICClose(hic);
    }

    // Set before the open, since the log is expected to exist as soon as the open has returned.
    SetDword("EnableCodecLog", 1);
    SYSTEMTIME st;
    GetLocalTime(&st);
    HIC hic = OpenCodec("Z8Y2", false, ICMODE_COMPRESS);
    ASSERT_TRUE(hic);
    std::vector<std::string> logs = NewLogsOf("Zephlane - YUV 4:2:2");
    ASSERT_EQ(logs.size(), 1u);
    const std::string& name = logs[0];
    // zephlane_YYYYMMDD_HHMMSS_00.log, of the local time of the open
    ASSERT_EQ(name.size(), std::strlen("zephlane_20240913_130455_00.log")) << name;
    EXPECT_EQ(name.substr(0, 9), "zephlane_");
    char day[16];
    // Only the date is compared, so seconds that pass between reading the clock and the open do
    // not matter.
    std::snprintf(day, sizeof day, "%04d%02d%02d", st.wYear, st.wMonth, st.wDay);
    EXPECT_EQ(name.substr(9, 8), day);
    // Positions in the name: date at 9 to 16, time at 18 to 23, number at 25 and 26, extension
    // from 27. The number's last digit is left unchecked.
    EXPECT_EQ(name.substr(24, 2), "_0");
    EXPECT_EQ(name.substr(27), ".log");

    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const int procs = int(si.dwNumberOfProcessors);
    // The DLL is loaded into this process, so the test's own pointer size gives the driver's
    // bitness.
    const std::string bits = sizeof(void*) == 8 ? "(64 bit)" : "(32 bit)";
    const std::string opening = "[T] Log opened - Zephlane lossless video codec 2.4.1 " + bits +
                                "\r\n[T] Codec variant: Zephlane - YUV 4:2:2\r\n[T] Application: " +
                                ProgramPath() + "\r\n";
    // Read with the instance still open: the lines must have reached the file by now, not just at
    // the close. Full equality also rules out extra lines.
    EXPECT_EQ(MaskTimes(Slurp(name)), opening + SettingsBlock("init from global config", procs));

    // A null state asks for a reset, which appends a second block with the same values but another
    // reason.
    EXPECT_EQ(ICSendMessage(hic, ICM_SETSTATE, 0, 0), 0);
    EXPECT_EQ(MaskTimes(Slurp(name)), opening + SettingsBlock("init from global config", procs) +
                                          SettingsBlock("client app reset-request to global config", procs));
    ICClose(hic);
    EXPECT_EQ(MaskTimes(Slurp(name)), opening + SettingsBlock("init from global config", procs) +
                                          SettingsBlock("client app reset-request to global config", procs) +
                                          "[T] --------------------------\r\n[T] Log closed\r\n");
}

TEST_F(VfwSettingsDriver, TwoInstancesAtOnceWriteTwoLogs) {
    SetDword("EnableCodecLog", 1);
    HIC a = OpenCodec("Z8RG", false, ICMODE_COMPRESS);
    HIC b = OpenCodec("Z8RG", false, ICMODE_COMPRESS);
    ASSERT_TRUE(a && b);
    const std::vector<std::string> logs = NewLogsOf("Zephlane - RGB");
    ASSERT_EQ(logs.size(), 2u);
    // the same second gives the next number; never the same file
    if (logs[0].substr(0, 24) == logs[1].substr(0, 24)) {
        EXPECT_LT(logs[0].substr(24), logs[1].substr(24));
    }
    ICClose(a);
    ICClose(b);
    // Both instances are closed first, because the closing line is expected in each file.
    for (const std::string& f : logs) {
        const std::string text = MaskTimes(Slurp(f));
        EXPECT_EQ(text.rfind("[T] Log opened - ", 0), 0u) << f;
        // The first "Log opened" starts at character 4, so a search from 20 finds only a second
        // one.
        EXPECT_EQ(text.find("Log opened", 20), std::string::npos) << f; // one instance per file
        EXPECT_NE(text.find("[T] Log closed\r\n"), std::string::npos) << f;
    }
}

TEST_F(VfwSettingsDriver, StoredValuesReachTheInstance) {
    HKEY k;
    // Creating the subkey also creates its parent, Software\Zephlane.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zephlane\\Z8Y0", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &k, nullptr),
              ERROR_SUCCESS);
    const DWORD three = 3, five = 5;
    const BYTE shortValue[2] = {2, 0};
    RegSetValueExA(k, "CompMethod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), 4);
    RegSetValueExA(k, "NumEncodeThreads", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), 4);
    // Deliberately not a DWORD: two bytes of binary data under a name whose neighbours are 4-byte
    // values.
    RegSetValueExA(k, "ColorMatrix", 0, REG_BINARY, shortValue, 2);
    RegCloseKey(k);
    // Goes to the parent key, while the values above sit in the variant's own key; the instance
    // has to pick up both.
    SetDword("Interlaced", 1); // legacy fallback
    HIC hic = OpenCodec("Z8Y0", false, ICMODE_COMPRESS);
    ASSERT_TRUE(hic);
    int32_t state[11] = {};
    ASSERT_EQ(ICGetState(hic, state, sizeof state), ICERR_OK);
    // Against the defaults, slot 1 holds the 5 threads, slot 3 the method 3 and slot 6 the
    // interlaced flag from the parent key.
    const int32_t expected[11] = {202, 5, 1, 3, 2, -1, 1, 2, 0, 1, 0};
    // Compared as vectors so that a failure prints the elements, which memcmp would not.
    EXPECT_EQ(std::vector<int32_t>(state, state + 11), std::vector<int32_t>(expected, expected + 11));
    ICClose(hic);
}

} // namespace
