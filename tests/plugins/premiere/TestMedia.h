// Clips for the importer's tests: frames (natural photographs or made up),
// compressed by the core, written into AVI files by the plug-ins' AVI writer.
#pragma once

#include "host/PremiereHost.h"

#include <zephlane.h>

#include <cstdint>
#include <string>
#include <vector>

// BGRA frames, top row first.
struct TestFrames {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::vector<uint8_t>> bgra;
};

// Natural photographs made by the test fixture (ZL_PREMIERE_FRAMES), cut to
// the size; made-up frames when there are none.
TestFrames LoadFrames(int32_t width, int32_t height, int count);

struct CompressedClip {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> frames;
};

// Compresses the frames into a compressed format, from the core's default
// host layout of that format.
CompressedClip Compress(const TestFrames& frames, int32_t compressedFormat);

struct TestAudio {
    std::vector<uint8_t> format;           // the 'strf' bytes
    std::vector<std::vector<uint8_t>> chunks;
    uint32_t lengthFrames = 0;             // the stream header's dwLength
};

// PCM or float audio of the given shape; chunk sizes in sample frames. Each
// sample byte is made from its position so reads can be checked.
TestAudio MakeAudio(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, std::vector<uint32_t> chunkFrames,
                    uint32_t channelMask = 0);
uint8_t AudioByte(uint64_t position);

struct ClipLayout {
    uint32_t rate = 25;
    uint32_t scale = 1;
    std::vector<bool> emptyFrames;          // frame i stored as an empty chunk
    std::vector<TestAudio> audio;
    bool withVideo = true;
};

void WriteClip(const std::string& path, const CompressedClip& clip, const ClipLayout& layout);

std::string TempPath(const std::string& name);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Decodes a frame with the core's C interface into a buffer of the given
// layout and stride: the reference the importer's frames are compared with.
std::vector<uint8_t> ReferenceDecode(const CompressedClip& clip, size_t frame, const ZephlaneFrameTypeEx& output,
                                     int32_t stride);
