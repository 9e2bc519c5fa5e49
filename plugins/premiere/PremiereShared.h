// Small pieces shared by the Premiere importer and exporter: suite holders,
// printf-style formatting into a string, UTF-8/UTF-16 conversion, host text
// copies and the log switch.
#ifndef ZEPHLANE_PREMIERE_SHARED_H
#define ZEPHLANE_PREMIERE_SHARED_H

#include "host/PremiereHost.h"

#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// printf formatting into a string of any length; an encoding error gives "".
template <typename... Args>
std::string FormatStdString(const char* format, Args... args) {
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n < 0)
        return std::string();
    std::vector<char> buffer(size_t(n) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, args...);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return std::string(buffer.data());
}

// One host suite acquired through the basic suite; released when destroyed.
class SuiteHolder {
public:
    SuiteHolder(SPBasicSuite* basicSuite, const char* name, int32_t version, bool acquireNow);
    ~SuiteHolder();
    SuiteHolder(const SuiteHolder&) = delete;
    SuiteHolder& operator=(const SuiteHolder&) = delete;

    // The held suite, asking the host again when empty; throws when refused.
    const void* AcquireSuite();
    void ReleaseSuite();

    template <typename Suite>
    const Suite* Get() { return static_cast<const Suite*>(AcquireSuite()); }

    bool Holds() const { return suite_ != nullptr; }
    const char* Name() const { return name_; }
    int32_t Version() const { return version_; }

private:
    void Ask();

    SPBasicSuite* basicSuite_;
    const char* name_;
    int32_t version_;
    const void* suite_ = nullptr;
};

// Process-wide Error Suite holder, set by the initialisation selector.
void InstallErrorSuiteHolder(SPBasicSuite* basic);
void RemoveErrorSuiteHolder();
bool HasErrorSuiteHolder();
// Reports an internal error to the host's Error Suite when a holder is set.
void ReportErrorEvent(const std::string& title, const std::string& text);

// "8 bit", "16 bit", "24 bit", "32 bit", "32 bit float" or
// "Unknown sample type".
const char* SampleTypeName(int32_t sampleType);

std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
std::string WideToUtf8(const char16_t* text);

// Copies a zero-terminated text with its terminator into a host field of
// `capacity` units; a longer text is cut and still terminated.
void CopyWideString(const char16_t* source, char16_t* destination, size_t capacity);
template <size_t N>
void CopyWideString(const char16_t* source, char16_t (&destination)[N]) {
    CopyWideString(source, destination, N);
}

// Longest path a host hands over, in UTF-16 units with its terminator.
constexpr int32_t kMaxPathUnits = 32768;

// Reads EnableAdobeLog and switches the Premiere log on when it is set.
void LoadLogSettings();
// The rule applied to the value's bytes: read, at most 4 bytes, not zero.
bool EnableAdobeLogFromValue(bool readOk, const uint8_t* data, size_t size);

#endif
