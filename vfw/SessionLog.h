#pragma once
// The per-instance session log: one text file per instance while logging is
// enabled. Entries are plain text, or literal formats with runtime texts as
// arguments, never runtime texts as formats.
#include <cstdint>
#include <string>
#include <string_view>

#include "SessionLogFile.h"
#include "VfwAbi.h"

namespace vfw {

class VfwCodecInstance;

// The system every log is written to: the Win32 one on Windows, one that
// knows no profile folder (nothing written) elsewhere; tests may put their own.
LogEnvironment& SessionLogEnvironment();
void UseSessionLogEnvironment(LogEnvironment* env); // null: back to the default

bool SessionLogEnabled(const VfwCodecInstance& instance);
// one entry with its time prefix; opens the file at the first entry
void SessionLogWrite(VfwCodecInstance& instance, std::string_view text);
// the closing lines when a file is open, then the file is closed
void CloseSessionLog(VfwCodecInstance& instance);

// end the running session and write its statistics block
void LogCompressStatistics(VfwCodecInstance& instance);
void LogDecompressStatistics(VfwCodecInstance& instance);

// "N/A" for null; the stream header behind a codec header is described too
std::string DescribeBitmapInfo(const BitmapInfoHeader* h);

} // namespace vfw
