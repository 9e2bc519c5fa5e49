#include "SessionLog.h"

#include <cstdio>
#include <ctime>

#include "TrayNotifier.h"
#include "VfwCodecInstance.h"

namespace vfw {

void FormLogBaseName(char (&out)[64]) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    std::snprintf(out, sizeof out, "zephlane_%s", stamp);
}

bool SessionLogEnabled(const VfwCodecInstance& instance) { return instance.settings.EnableCodecLog != 0; }

// Log files are not written yet: entries are dropped.
void SessionLogWrite(VfwCodecInstance&, std::string_view) {}

void CloseSessionLog(VfwCodecInstance& instance) {
    if (instance.logFile) {
        std::fclose(instance.logFile);
        instance.logFile = nullptr;
    }
}

void LogCompressStatistics(VfwCodecInstance& instance) {
    StopTrayNotifier(instance);
    instance.sessionActive = false;
}

void LogDecompressStatistics(VfwCodecInstance& instance) {
    StopTrayNotifier(instance);
    instance.sessionActive = false;
}

std::string CompressedFormatDisplayName(int32_t, bool, bool, int32_t) { return "UNKNOWN"; }

std::string DescribeBitmapInfo(const BitmapInfoHeader* h) { return h ? "" : "N/A"; }

} // namespace vfw
