// Test files for the VEGAS plug-in: frames compressed by the core, written
// with the plug-ins' AVI writer, and the host side of the COM calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zephlane.h>

#include "host/VegasHost.h"

namespace vegastest {

struct Clip {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    uint32_t fourcc = 0;
    uint16_t bitCount = 24;
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> frames;
};

// count made-up frames of the size, compressed into the format from the
// core's counterpart layout of it
Clip MakeClip(int32_t width, int32_t height, int32_t format, uint32_t fourcc, int count);

struct Audio {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 48000;
    uint16_t bits = 16;
    uint16_t blockAlignOverride = 0xFFFF;  // written as nBlockAlign when not 0xFFFF
    std::vector<uint32_t> chunkFrames;
};
// byte at a position of the audio stream
uint8_t AudioByte(uint64_t position);

struct Layout {
    uint32_t rate = 25;
    uint32_t scale = 1;
    std::vector<bool> empty;  // frame i written as an empty chunk
    std::vector<Audio> audio;
    uint32_t videoFourcc = 0;  // 0: the clip's
    uint64_t plannedTotal = 0;  // the writer's planned size, 0: its default
};

void WriteAvi(const std::string& path, const Clip& clip, const Layout& layout);

// The core's decode of frame i into a frame type, planes one after another.
std::vector<uint8_t> ReferenceDecode(const Clip& clip, size_t frame, const ZephlaneFrameTypeEx& type);

// a token of this process over memory
SfMemoryToken Token(void* data, uint32_t size);

} // namespace vegastest
