#pragma once
// Installs the driver under test as an application would and opens it
// through the Video Compression Manager.
#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <string>

namespace zltest {

struct VariantName {
    const char* fourcc;
    const char* shortName;
    const char* longName;
};
extern const VariantName kVariantNames[18];

inline DWORD Fcc(const char* s) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }
std::string Narrow(const WCHAR* w);

// the DLL named on the command line, registered as vidc.<fourcc> for every variant
bool InstallDriver(const std::string& dllPath);
HIC OpenCodec(const char* fourcc, bool lowerCase, UINT mode);
// the folder of the running program
std::string ProgramFolder();

} // namespace zltest
