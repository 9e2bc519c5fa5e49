/*
 * Drives one exporter instance through its life on the fake host and reads back the file it wrote.
 * The constructor describes a 25 fps source and, unless told otherwise, makes the four setup calls
 * in order; the destructor undoes them. In between, a test adds frames, arranges them into runs
 * and exports. WrittenAvi then parses the result.
 */
#include "ExporterSession.h"

#include "ExporterParams.h"
#include "Riff.h"

#include <fstream>

ExporterSession::ExporterSession(const std::string& file, int32_t w, int32_t h, bool setUp)
    : width(w), height(h) {
    host.entry = xSDKExport;
    host.outputPath = TempPath(file);
    const PrTime t = host.ticksPerSecond;
    host.source[0].value.mInt32 = w;
    host.source[1].value.mInt32 = h;
    host.source[2].value.mInt64 = t / 25;
    host.source[3].value.mInt32 = 0;
    host.source[8].value.mInt32 = kPrAudioChannelType_Stereo;
    host.source[9].value.mFloat64 = 48000;
    if (!setUp)
        return;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(host.startup(), 0);
    EXPECT_EQ(host.beginInstance(), 0);
    EXPECT_EQ(host.generateDefaults(), 0);
    EXPECT_EQ(host.postProcess(), 0);
}

ExporterSession::~ExporterSession() {
    // The instance is null when setup was skipped or failed.
    if (host.instance)
        host.endInstance();
    host.shutdown();
}

void ExporterSession::addFrames(int count, PrPixelFormat format) {
    photos = LoadFrames(width, height, count);
    for (const auto& bgra : photos.bgra) {
        HostFrame f;
        f.format = format;
        // Four bytes per pixel are assumed, so format must be of that size.
        f.rowBytes = width * 4;
        f.pixels = bgra;
        host.frames.push_back(std::move(f));
    }
}

void ExporterSession::repeatRuns(uint32_t frameCount) {
    // runs of 1, 3, 1, 5, 2 ... frames, cycling through the photographs
    static const uint32_t lengths[] = {1, 3, 1, 5, 2, 1, 1, 4};
    host.runs.clear();
    uint32_t n = 0;
    for (size_t i = 0; n < frameCount; ++i) {
        // For six frames the runs are 1, 3, 1 and a last one cut from 5 to 1. At least one frame
        // must have been added, because the index is taken modulo their count.
        const uint32_t len = std::min(lengths[i % 8], frameCount - n);
        host.runs.push_back({i % host.frames.size(), len});
        n += len;
    }
}

int32_t ExporterSession::exportFrames(uint32_t frameCount, bool audio) {
    return host.exportFile(0, PrTime(frameCount) * ticksPerFrame(), audio);
}

WrittenAvi::WrittenAvi(const std::string& path) {
    bytes = ReadBytes(path);
    fileio::MemoryFile file(bytes);
    ok = reader.parse(file, false);
    if (!ok)
        return;
    for (size_t i : reader.findStreams(FourCC("vids")))
        video = &reader.stream(i);
    for (size_t i : reader.findStreams(FourCC("auds")))
        audio = &reader.stream(i);
}

std::string Text(const std::u16string& s) {
    std::string t;
    for (char16_t c : s)
        t.push_back(c < 128 ? char(c) : '?');
    return t;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}
