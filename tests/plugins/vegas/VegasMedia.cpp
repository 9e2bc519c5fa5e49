#include "VegasMedia.h"

#include <algorithm>
#include <stdexcept>

#include "AviWriter.h"
#include "FileIO.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vegastest {

namespace {
void Check(int32_t r, const char* what) {
    if (r != 0)
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(r));
}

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
    Check(zephlane_library_init(), "init");
    int32_t handle = 0;
    Check(zephlane_open(&handle), "open");
    int32_t counterpart = format;
    Check(zephlane_get_param(0, ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, &counterpart, 4), "counterpart");
    ZephlaneFrameType input{width, height, counterpart};
    ZephlaneFrameType compressed{0, 0, format};
    const void* header = nullptr;
    int32_t headerSize = 0, maxSize = 0;
    Check(zephlane_compress_begin(handle, &input, &compressed, &header, &headerSize, &maxSize), "begin");
    clip.header.assign(static_cast<const uint8_t*>(header), static_cast<const uint8_t*>(header) + headerSize);
    ZephlanePlanes planes{};
    std::vector<uint8_t> buffer = Planar(handle, &input, planes);
    std::vector<uint8_t> out(static_cast<size_t>(maxSize));
    for (int k = 0; k < count; ++k) {
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = uint8_t((i * 7 + size_t(k) * 31) ^ (i >> 7) ^ (i / size_t(width)));
        int32_t size = 0;
        Check(zephlane_compress(handle, &planes, out.data(), &size), "compress");
        clip.frames.emplace_back(out.begin(), out.begin() + size);
    }
    zephlane_close(handle);
    zephlane_library_close();
    return clip;
}

uint8_t AudioByte(uint64_t position) { return uint8_t((position * 37) ^ (position >> 8)); }

void WriteAvi(const std::string& path, const Clip& clip, const Layout& layout) {
    fileio::NativeFile file;
    if (!file.open(path, fileio::kOpenRead | fileio::kOpenWrite))
        throw std::runtime_error("cannot create " + path);
    AviWriter writer(file);
    if (layout.plannedTotal)
        writer.setLimits(AviWriter::kFirstRiffLimit, AviWriter::kAvixLimit, layout.plannedTotal);
    uint64_t video = writer.addStream(FourCC("vids"));
    uint32_t fourcc = layout.videoFourcc ? layout.videoFourcc : clip.fourcc;
    writer.stream(video).setupVideo(clip.width, clip.height, clip.bitCount, fourcc, layout.rate, layout.scale,
                                    uint32_t(clip.width * clip.height * 4), clip.header.data(),
                                    uint32_t(clip.header.size()));
    writer.setVideoInfo(uint32_t(clip.width), uint32_t(clip.height), 1000000 * layout.scale / layout.rate);
    std::vector<uint64_t> audio;
    for (const Audio& a : layout.audio) {
        uint64_t i = writer.addStream(FourCC("auds"));
        AviStream& s = writer.stream(i);
        s.setupAudio(a.tag, a.channels, a.rate, a.bits, a.channels == 2 ? 3 : 0);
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
            bool empty = f < layout.empty.size() && layout.empty[f];
            writer.writeChunk(video, clip.frames[f].data(), empty ? 0 : uint32_t(clip.frames[f].size()), 1, true);
        }
        for (size_t k = 0; k < layout.audio.size(); ++k) {
            const Audio& a = layout.audio[k];
            if (f >= a.chunkFrames.size())
                continue;
            uint32_t block = a.channels * ((a.bits + 7u) / 8u);
            std::vector<uint8_t> chunk(size_t(a.chunkFrames[f]) * block);
            for (auto& b : chunk)
                b = AudioByte(positions[k]++);
            writer.writeChunk(audio[k], chunk.data(), uint32_t(chunk.size()), a.chunkFrames[f], true);
        }
    }
    writer.finalize();
    file.close();
}

std::vector<uint8_t> ReferenceDecode(const Clip& clip, size_t frame, const ZephlaneFrameTypeEx& type) {
    Check(zephlane_library_init(), "init");
    int32_t handle = 0;
    Check(zephlane_open(&handle), "open");
    ZephlaneFrameTypeEx out = type;
    Check(zephlane_decompress_begin(handle, clip.header.data(), int32_t(clip.header.size()),
                                    reinterpret_cast<ZephlaneFrameType*>(&out), nullptr),
          "decompress begin");
    ZephlanePlanes planes{};
    std::vector<uint8_t> pixels = Planar(handle, reinterpret_cast<const ZephlaneFrameType*>(&out), planes);
    Check(zephlane_decompress(handle, clip.frames[frame].data(), int32_t(clip.frames[frame].size()), &planes),
          "decompress");
    zephlane_close(handle);
    zephlane_library_close();
    return pixels;
}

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
