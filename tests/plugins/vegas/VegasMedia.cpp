/*
 * Builds small AVI files and the pixels and sound that should come back out of them. MakeClip
 * compresses a generated pattern into a stream header and frames, WriteAvi interleaves those
 * frames with generated audio in a file, and ReferenceDecode decodes one frame straight from the
 * clip for comparison. AudioByte is the rule behind the sound, so a test can work out the expected
 * byte for a stream position. Token describes a block of this process's memory in the form the
 * host uses.
 */
#include "VegasMedia.h"

#include <algorithm>
#include <stdexcept>

#include "../common/CoreFrames.h"
#include "AviWriter.h"
#include "FileIO.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vegastest {

namespace {
using coreframes::Check;

// Works in two passes: the layout gives the plane sizes, then one buffer of their sum is divided
// among the planes in order. The pointers in planes lead into the returned vector, so the caller
// has to keep that vector, without resizing it, for as long as it uses them.
std::vector<uint8_t> Planar(int32_t handle, const ZephlaneFrameType* type, ZephlanePlanes& planes) {
    ZephlanePlanes layout{};
    Check(zephlane_init_planes_common(handle, type, &layout, nullptr), "layout");
    size_t total = 0;
    for (const ZephlanePlane& p : layout.plane)
        total += size_t(p.size);
    std::vector<uint8_t> buffer(total);
    planes = layout;
    size_t offset = 0;
    for (ZephlanePlane& p : planes.plane) {
        // A plane without data gets null, not a pointer to the start of the next one.
        p.data = p.size ? buffer.data() + offset : nullptr;
        offset += size_t(p.size);
    }
    return buffer;
}
} // namespace

Clip MakeClip(int32_t width, int32_t height, int32_t format, uint32_t fourcc, int count) {
    Clip clip;
    clip.width = width;
    clip.height = height;
    clip.format = format;
    clip.fourcc = fourcc;
    coreframes::CompressFrames(
        width, height, format, count,
        [&](int k, std::vector<uint8_t>& buffer) {
            // The frame number shifts the pattern, so neighbouring frames differ and a reader that
            // returns the wrong one is noticed.
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = uint8_t((i * 7 + size_t(k) * 31) ^ (i >> 7) ^ (i / size_t(width)));
        },
        clip.header, clip.frames);
    return clip;
}

// The position counts bytes from the start of one stream. The shifted part keeps the pattern from
// repeating every 256 bytes: position 0 gives 0, but position 256 gives 1.
uint8_t AudioByte(uint64_t position) { return uint8_t((position * 37) ^ (position >> 8)); }

void WriteAvi(const std::string& path, const Clip& clip, const Layout& layout) {
    fileio::NativeFile file;
    if (!file.open(path, fileio::kOpenRead | fileio::kOpenWrite))
        throw std::runtime_error("cannot create " + path);
    AviWriter writer(file);
    if (layout.plannedTotal)
        writer.setLimits(AviWriter::kFirstRiffLimit, AviWriter::kAvixLimit, layout.plannedTotal);
    uint64_t video = writer.addStream(FourCC("vids"));
    // A layout can label the stream with another code than the frames were made with; 0 keeps the
    // clip's own.
    uint32_t fourcc = layout.videoFourcc ? layout.videoFourcc : clip.fourcc;
    writer.stream(video).setupVideo(clip.width, clip.height, clip.bitCount, fourcc, layout.rate, layout.scale,
                                    uint32_t(clip.width * clip.height * 4), clip.header.data(),
                                    uint32_t(clip.header.size()));
    // The result is the frame time in whole microseconds, 33366 for 30000/1001. The rate is a
    // divisor, so it must not be 0.
    writer.setVideoInfo(uint32_t(clip.width), uint32_t(clip.height), 1000000 * layout.scale / layout.rate);
    std::vector<uint64_t> audio;
    for (const Audio& a : layout.audio) {
        uint64_t i = writer.addStream(FourCC("auds"));
        AviStream& s = writer.stream(i);
        s.setupAudio(a.tag, a.channels, a.rate, a.bits, a.channels == 2 ? 3 : 0);
        // 0xFFFF means no override, which leaves 0 usable as a deliberate alignment. Bytes 12 and
        // 13 of the wave format hold the block alignment, low byte first, and have to be changed
        // before writeHeader.
        if (a.blockAlignOverride != 0xFFFF) {
            s.format[12] = uint8_t(a.blockAlignOverride);
            s.format[13] = uint8_t(a.blockAlignOverride >> 8);
        }
        audio.push_back(i);
    }
    writer.writeHeader();
    size_t steps = clip.frames.size();
    for (const Audio& a : layout.audio)
        steps = std::max(steps, a.chunkFrames.size());
    std::vector<uint64_t> positions(layout.audio.size(), 0);
    for (size_t f = 0; f < steps; ++f) {
        if (f < clip.frames.size()) {
            // An empty frame is still written, as a chunk of length 0, so the frames after it keep
            // their numbers.
            bool empty = f < layout.empty.size() && layout.empty[f];
            writer.writeChunk(video, clip.frames[f].data(), empty ? 0 : uint32_t(clip.frames[f].size()), 1, true);
        }
        for (size_t k = 0; k < layout.audio.size(); ++k) {
            const Audio& a = layout.audio[k];
            if (f >= a.chunkFrames.size())
                continue;
            // The chunk size follows the real sample size, 20 bits taking 3 bytes, and ignores any
            // alignment override in the header.
            uint32_t block = a.channels * ((a.bits + 7u) / 8u);
            std::vector<uint8_t> chunk(size_t(a.chunkFrames[f]) * block);
            for (auto& b : chunk)
                b = AudioByte(positions[k]++);
            writer.writeChunk(audio[k], chunk.data(), uint32_t(chunk.size()), a.chunkFrames[f], true);
        }
    }
    // The writer still works on the open file here, so this has to come before the close.
    writer.finalize();
    file.close();
}

std::vector<uint8_t> ReferenceDecode(const Clip& clip, size_t frame, const ZephlaneFrameTypeEx& type) {
    std::vector<uint8_t> pixels;
    // The decoder asks for its output buffer through the callback. Storing it in pixels keeps the
    // memory behind planes alive until decoding is done.
    coreframes::DecodeFrame(clip.header, clip.frames[frame], type,
                            [&](int32_t handle, const ZephlaneFrameType* out, ZephlanePlanes& planes) {
                                pixels = Planar(handle, out, planes);
                            });
    return pixels;
}

// The token holds just the address, so the block must outlive its use.
SfMemoryToken Token(void* data, uint32_t size) {
    SfMemoryToken t{};
    t.base = uint64_t(uintptr_t(data));
    t.dataSize = t.dataSize2 = size;
    t.kind = kSfTokenProcessMemory;
#ifdef _WIN32
    t.processId = GetCurrentProcessId();
#else
    t.processId = uint32_t(getpid());
#endif
    return t;
}

} // namespace vegastest
