/*
 * Connects a codec instance to its log file and chooses the environment that logs are written
 * through. Ending a session stops the tray notifier, marks the session inactive and copies the
 * instance's counters into a statistics record for the log. Bitmap descriptions are passed on with
 * the codec's own FourCC test.
 */
#include "SessionLog.h"

#include <algorithm>
#include <cstdint>

#include "TrayNotifier.h"
#include "VfwCodecInstance.h"
#include "VfwFormatTable.h"

namespace vfw {

namespace {

class NoProfileEnvironment final : public LogEnvironment {
public:
    LocalTime Now() override { return {}; }
    // Returning false makes SessionLog give up before it creates a folder or file, so entries are
    // dropped quietly.
    bool ProfileFolder(std::u16string&) override { return false; }
    void CreateFolder(const std::u16string&) override {}
    std::unique_ptr<LogFile> CreateNew(const std::u16string&, bool* exists) override {
        if (exists)
            *exists = false;
        return nullptr;
    }
    std::string ProgramPath() override { return {}; }
};

LogEnvironment* g_env = nullptr;

LogEnvironment& DefaultEnvironment() {
#if defined(_WIN32)
    return Win32LogEnvironment();
#else
    static NoProfileEnvironment none;
    return none;
#endif
}

void EndWithStatistics(VfwCodecInstance& in, bool decompress) {
    StopTrayNotifier(in);
    in.sessionActive = false;
    // Each direction has its own timer, but the byte counters below are shared, so they must
    // belong to the session being ended.
    const StageTimer& t = decompress ? in.decompressStage.timer : in.compressStage.timer;
    SessionStatistics s;
    s.decompress = decompress;
    // The 64-bit count is limited to what the 32-bit field can hold.
    s.frames = int32_t(std::clamp<int64_t>(t.count, 0, INT32_MAX));
    s.rawBytes = in.rawBytes;
    s.compressedBytes = in.compressedBytes;
    // A negative total would turn into a huge unsigned time, so it counts as 0.
    s.totalMicros = t.total > 0 ? uint64_t(t.total) : 0;
    s.width = in.status.width;
    s.height = in.status.height;
    LogSessionStatistics(in.log, s);
}

} // namespace

LogEnvironment& SessionLogEnvironment() { return g_env ? *g_env : DefaultEnvironment(); }
void UseSessionLogEnvironment(LogEnvironment* env) { g_env = env; }

bool SessionLogEnabled(const VfwCodecInstance& instance) { return instance.settings.EnableCodecLog != 0; }

void SessionLogWrite(VfwCodecInstance& instance, std::string_view text) { instance.log.Write(text); }

void CloseSessionLog(VfwCodecInstance& instance) { instance.log.Close(); }

void LogCompressStatistics(VfwCodecInstance& instance) { EndWithStatistics(instance, false); }
void LogDecompressStatistics(VfwCodecInstance& instance) { EndWithStatistics(instance, true); }

std::string DescribeBitmapInfo(const BitmapInfoHeader* h) {
    if (!h)
        return "N/A";
    // the header's own size tells how many bytes the application handed over
    const size_t available = std::max<size_t>(h->biSize, sizeof(BitmapInfoHeader));
    // A biSize below 40 is raised to 40, the fixed header's size; a biSize of 72 lets the 32 bytes
    // behind it be read as well.
    return DescribeBitmapInfo(static_cast<const void*>(h), available, IsCodecFourCC);
}

} // namespace vfw
