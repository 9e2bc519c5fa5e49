#pragma once
// Per-instance session log: one file under the user's profile folder,
// opened with the first entry, every entry prefixed with the local time.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "GlobalCodecSettings.h"

#if defined(__GNUC__)
#define ZL_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define ZL_PRINTF_LIKE(f, a)
#endif

namespace vfw {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class LogFile {
public:
    virtual ~LogFile() = default;
    // unbuffered: the bytes are in the file when this returns
    virtual void Write(std::string_view text) = 0;
};

// What the log needs of the system; tests replace it.
class LogEnvironment {
public:
    virtual ~LogEnvironment() = default;
    virtual LocalTime Now() = 0;
    // the user's profile folder; false when unknown
    virtual bool ProfileFolder(std::u16string& path) = 0;
    // creates the folder; an existing one is fine
    virtual void CreateFolder(const std::u16string& path) = 0;
    // creates the file only when no file of that name exists (never truncates);
    // null on failure, with *exists telling whether the name was taken
    virtual std::unique_ptr<LogFile> CreateNew(const std::u16string& path, bool* exists) = 0;
    // full path of the running program
    virtual std::string ProgramPath() = 0;
};

// The system's environment (Windows builds only).
LogEnvironment& Win32LogEnvironment();

// "zephlane_" and the time as YYYYMMDD_HHMMSS.
std::string LogBaseName(const LocalTime& t);
// folder + "\" + base + "_" + two digits + ".log"
std::u16string LogFileName(const std::u16string& folder, std::string_view base, int n);

class SessionLog {
public:
    // The settings are the instance's; their EnableCodecLog switches entries.
    SessionLog(LogEnvironment& env, const GlobalCodecSettings& settings, std::string versionText,
               std::string variantName);
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // One entry from a literal format; texts made at run time go in as arguments.
    void Printf(const char* format, ...) ZL_PRINTF_LIKE(2, 3);
    // One entry holding the text as it is.
    void Write(std::string_view text);
    // Closing lines when a file is open, then the file is closed.
    void Close();

    const std::string& BaseName() const { return baseName_; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::u16string& FileName() const { return fileName_; }

private:
    bool Enabled() const { return settings_.EnableCodecLog != 0; }
    std::string TimeText();
    bool OpenFile(const std::string& time);
    void Entry(const std::string& time, std::string_view text);

    LogEnvironment& env_;
    const GlobalCodecSettings& settings_;
    std::string versionText_, variantName_, baseName_;
    std::u16string fileName_;
    std::unique_ptr<LogFile> file_;
};

// Figures of one ended session.
struct SessionStatistics {
    bool decompress = false;
    int32_t frames = 0;
    uint64_t rawBytes = 0, compressedBytes = 0;
    uint64_t totalMicros = 0;
    int32_t width = 0, height = 0;
};
// Writes the "Compress end:" or "Decompress end:" block. Figures whose divisor
// is zero (no frames, no time, no compressed bytes) are written as 0.00.
void LogSessionStatistics(SessionLog& log, const SessionStatistics& s);

// The settings block written whenever settings reach the engine.
void LogSettingsBlock(SessionLog& log, const char* reason, const GlobalCodecSettings& g, const EncodeState& e,
                      uint32_t processorCount);
// "RGB", "YUV 4:2:2, YUV 4:2:0"... from a decode-conversion mask.
std::string ConversionList(int32_t mask, int candidates);

// Display text of a stream format.
std::string CompressedFormatDisplayName(int32_t format, bool fullRange, bool interlaced, int32_t colorMatrix);
// The three inputs taken from a 32-byte stream header.
std::string StreamHeaderDisplayName(const uint8_t* header);
// Display text of a bitmap header of `available` readable bytes (null: "N/A").
// isCodecFourCC tells the codec's FourCCs, whose stream header is described too.
std::string DescribeBitmapInfo(const void* header, size_t available, bool (*isCodecFourCC)(uint32_t));

} // namespace vfw
