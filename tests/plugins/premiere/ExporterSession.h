// An exporter instance on the fake host, from startup to shutdown, and the
// checks of the AVI files it writes.
#pragma once

#include "AviReader.h"
#include "ExportHost.h"
#include "FakeHost.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

PR_EXPORT int32_t xSDKExport(int32_t selector, exportStdParms* stdParms, void* param1, void* param2);

struct ExporterSession {
    explicit ExporterSession(const std::string& file, int32_t width = 640, int32_t height = 360,
                             bool setUp = true);
    ~ExporterSession();

    // BGRA frames of natural photographs, rendered in that pixel format.
    void addFrames(int count, PrPixelFormat format = PrPixelFormat_BGRA_4444_8u);
    // Runs of repeated frames over the frames, frameCount frames in all.
    void repeatRuns(uint32_t frameCount);
    PrTime ticksPerFrame() const { return host.ticksPerSecond / 25; }
    int32_t exportFrames(uint32_t frameCount, bool audio);

    ExportHost host;
    LogRecorder log;
    int32_t width;
    int32_t height;
    TestFrames photos;
};

// The written file: streams and chunk data.
struct WrittenAvi {
    explicit WrittenAvi(const std::string& path);
    bool ok = false;
    std::vector<uint8_t> bytes;
    AviReader reader;
    const AviStream* video = nullptr;
    const AviStream* audio = nullptr;
    const std::vector<AviFrameEntry>& entries(const AviStream& s) const {
        return s.useOpenDmlIndex ? s.openDmlIndex : s.idx1Index;
    }
    std::vector<uint8_t> chunk(const AviFrameEntry& e) const {
        return std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(e.position),
                                    bytes.begin() + std::ptrdiff_t(e.position + e.size));
    }
};

std::string Text(const std::u16string& s);
bool Contains(const std::vector<std::string>& lines, const std::string& line);
