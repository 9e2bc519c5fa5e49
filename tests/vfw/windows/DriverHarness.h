#pragma once
// Installs the driver under test as an application would and opens it
// through the Video Compression Manager.
#include <windows.h>
#include <vfw.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../windows/ThreadCount.h"
#include "zephlane.h"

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
// reads the paths of the command line and installs the driver; false when
// none is named or it cannot be registered
bool SetUpFromCommandLine(int argc, char** argv);
// the DLL the tests run against, and the other SIMD build when given
const std::string& DriverPath();
const std::string& OtherDriverPath();
// the folder of the natural photographs, empty when none was given
const std::string& FramesFolder();
// the folder for files the tests write, empty when none was given
const std::string& OutputFolder();

// a photograph: 8-bit RGB, top row first
struct Photo {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};
// the n-th natural photograph of a size; fails the test when missing
Photo LoadPhoto(int32_t width, int32_t height, int n);

// a frame of a raw layout as the core lays it out, one buffer
struct RawFrame {
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    ZephlanePlanes planes{};
    std::vector<uint8_t> bytes;
    uint32_t Size() const { return uint32_t(bytes.size()); }
};
// lays out a frame of the format and fills it from the photograph's top-left
// corner; false for a format the core cannot lay out
bool MakeFrame(RawFrame& f, int32_t format, const Photo& photo, int32_t width, int32_t height);
// an empty frame of the layout
bool LayoutFrame(RawFrame& f, int32_t format, int32_t width, int32_t height);

// decodes a frame through the core's C interface
bool DecodeWithCore(const uint8_t* header, uint32_t headerSize, const void* frame, uint32_t size, RawFrame& out);
// compresses a frame through the core's C interface and decodes it again
bool RoundTripWithCore(const RawFrame& in, int32_t compressedFormat, RawFrame& out);

// Sets the encoder's thread count (0: one per processor) and compresses a
// greyscale frame, which starts the workers at that count and the icon;
// ends the session when end is set.
bool CompressWithThreads(HIC hic, int32_t threads, bool end);

BITMAPINFOHEADER Bitmap(DWORD fourcc, int bits, int32_t width, int32_t height, DWORD image);

// an output format: a bitmap header with room behind it
struct Format {
    alignas(8) uint8_t bytes[256] = {};
    BITMAPINFOHEADER* h() { return reinterpret_cast<BITMAPINFOHEADER*>(bytes); }
    const uint8_t* stream() const { return bytes + 40; }
};

} // namespace zltest
