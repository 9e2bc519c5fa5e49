// The codec driver opened and closed in a loop with no other instance open:
// the Video Compression Manager loads and frees the DLL every time, and
// the process must not grow by what a load leaves behind.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "DriverHarness.h"
#include "LoadCycles.h"

namespace {

using namespace zltest;

std::string FileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

// --cycles=N on the command line, else 5000
int CycleCount() {
    for (const std::string& a : testing::internal::GetArgvs())
        if (a.rfind("--cycles=", 0) == 0)
            return std::max(std::atoi(a.c_str() + 9), 1200);
    return 5000;
}

TEST(DriverLoadCycles, EveryCloseUnloadsAndLeavesNothingBehind) {
    const std::string dll = FileName(DriverPath());
    ASSERT_EQ(GetModuleHandleA(dll.c_str()), nullptr) << "the driver is loaded before the first open";
    // the system libraries the driver uses stay loaded, as in an application
    // with a window, so that the loop loads and frees only the driver
    for (const char* system : {"shell32.dll", "comctl32.dll"})
        ASSERT_TRUE(LoadLibraryA(system)) << system;
    // Every cycle asks the driver about a format, every 8th runs a session
    // with one worker and the icon. (Wine's ICGetInfo keeps a registry key
    // open per call, so it is not used here.)
    const BITMAPINFOHEADER y8 = Bitmap(0x20203859, 8, 64, 32, 64 * 32);
    auto cycle = [&](int i) {
        HIC hic = OpenCodec("Z8G0", false, ICMODE_COMPRESS);
        if (!hic) {
            ADD_FAILURE() << "open " << i << " failed";
            return false;
        }
        bool ok = ICCompressQuery(hic, &y8, nullptr) == ICERR_OK;
        if (i % 8 == 0)
            ok = ok && CompressWithThreads(hic, 2, true);
        ok = ICClose(hic) == ICERR_OK && ok;
        if (!ok)
            ADD_FAILURE() << "cycle " << i << " failed";
        else if (GetModuleHandleA(dll.c_str()))
            ADD_FAILURE() << "the driver is still loaded after close " << i;
        return ok && !GetModuleHandleA(dll.c_str());
    };
    const int cycles = CycleCount();
    const std::vector<CycleSample> s = RunCycles(dll, cycles, {200, 1000, std::min(2000, (1000 + cycles) / 2), cycles}, cycle);
    ASSERT_EQ(s.size(), 4u) << "stopped before cycle " << cycles;
    EXPECT_EQ(GrowthReport(s, 256 * 1024), "");
}

} // namespace
