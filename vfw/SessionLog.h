#pragma once
// The per-instance session log: one text file per instance while logging is
// enabled. Entries are plain text, never formats.
#include <cstdint>
#include <string>
#include <string_view>

#include "VfwAbi.h"

namespace vfw {

class VfwCodecInstance;

// "zephlane_" and the local time, into the instance's base name
void FormLogBaseName(char (&out)[64]);
bool SessionLogEnabled(const VfwCodecInstance& instance);
// one entry with its time prefix; opens the file at the first entry
void SessionLogWrite(VfwCodecInstance& instance, std::string_view text);
// the closing lines, then the file is closed
void CloseSessionLog(VfwCodecInstance& instance);

// end the running session and write its statistics block
void LogCompressStatistics(VfwCodecInstance& instance);
void LogDecompressStatistics(VfwCodecInstance& instance);

std::string CompressedFormatDisplayName(int32_t format, bool fullRange, bool interlaced, int32_t colorMatrix);
std::string DescribeBitmapInfo(const BitmapInfoHeader* h);

} // namespace vfw
