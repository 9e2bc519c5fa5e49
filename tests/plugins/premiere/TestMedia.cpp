/*
 * Makes the clips the importer tests read and the reference frames they are compared with.
 * LoadFrames gives BGRA pictures, Compress turns them into a CompressedClip through the core, and
 * WriteClip stores that clip together with the tracks from MakeAudio in an AVI file, usually at a
 * place given by TempPath. ReferenceDecode takes the same CompressedClip straight to pixels
 * without the file in between, so a difference from the importer's frame points to the reading
 * side. Pictures and sound depend only on their arguments and the photograph folder, which keeps
 * runs repeatable.
 */
#include "TestMedia.h"

#include "../common/CoreFrames.h"
#include "AviWriter.h"
#include "FileIO.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Reads a binary PPM with 8-bit samples. A header with comment lines is refused, because the
// numbers are read straight after the magic. w and h may have changed even when the result is
// false, so they count only after success.
bool ReadPpm(const std::string& path, int32_t& w, int32_t& h, std::vector<uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string magic;
    int maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Exactly one whitespace byte stands between the header and the pixels. Skipping all
    // whitespace here could swallow a first pixel byte that happens to be 10 or 32.
    in.get();
    if (magic != "P6" || maxval != 255 || w <= 0 || h <= 0)
        return false;
    rgb.resize(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return bool(in);
}


} // namespace

TestFrames LoadFrames(int32_t width, int32_t height, int count) {
    TestFrames t;
    t.width = width;
    t.height = height;
    const char* dir = std::getenv("ZL_PREMIERE_FRAMES");
    for (int k = 0; k < count; ++k) {
        std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
        bool natural = false;
        if (dir) {
            // photographs of the size itself, else crops of the 640x360 ones
            char name[64];
            int32_t w = 0, h = 0;
            std::vector<uint8_t> rgb;
            // The photographs repeat after four frames: frame 5 uses number 01 again.
            std::snprintf(name, sizeof name, "/natural-%dx%d-%02d.ppm", width, height, k % 4);
            bool found = ReadPpm(std::string(dir) + name, w, h, rgb);
            if (!found) {
                std::snprintf(name, sizeof name, "/natural-640x360-%02d.ppm", k % 4);
                found = ReadPpm(std::string(dir) + name, w, h, rgb);
            }
            // The crop starts at the top left corner. A size larger than the photograph in either
            // direction falls through to the made-up pattern.
            if (found && w >= width && h >= height) {
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        const uint8_t* s = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
                        uint8_t* d = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
                        // PPM stores red first and the frame blue first, so the outer two bytes
                        // change places.
                        d[0] = s[2];
                        d[1] = s[1];
                        d[2] = s[0];
                        d[3] = uint8_t(s[1] ^ s[0] ^ uint8_t(x + y));   // an alpha with detail
                    }
                natural = true;
            }
        }
        // The pattern differs by frame and by position: in frame 1, byte 0 is 31 and byte 512 is
        // (3584 + 31) ^ 1 = 3614, stored as 30.
        if (!natural)
            for (size_t i = 0; i < bgra.size(); ++i)
                bgra[i] = uint8_t((i * 7 + size_t(k) * 31) ^ (i >> 9));
        t.bgra.push_back(std::move(bgra));
    }
    return t;
}

CompressedClip Compress(const TestFrames& frames, int32_t compressedFormat) {
    CompressedClip clip;
    clip.width = frames.width;
    clip.height = frames.height;
    clip.format = compressedFormat;
    // from the core's own counterpart layout of the format, its samples
    // taken from the photograph's bytes
    coreframes::CompressFrames(
        frames.width, frames.height, compressedFormat, int(frames.bgra.size()),
        [&](int k, std::vector<uint8_t>& buffer) {
            // A layout that needs more bytes than the photograph has starts again at its first
            // byte; the modulo needs a frame that is not empty.
            const std::vector<uint8_t>& f = frames.bgra[size_t(k)];
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = f[i % f.size()];
        },
        clip.header, clip.frames);
    return clip;
}

// The shifted part keeps the bytes from repeating every 256 positions: position 44 gives 92,
// position 300 gives 93. A read that is off by a whole 256 bytes therefore shows up.
uint8_t AudioByte(uint64_t position) { return uint8_t((position * 37) ^ (position >> 8)); }

TestAudio MakeAudio(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, std::vector<uint32_t> chunkFrames,
                    uint32_t channelMask) {
    AviStream s;
    // stereo without a mask of its own: front left and right, a plain format
    s.setupAudio(tag, channels, rate, bits, channelMask == 0 && channels == 2 ? 3 : channelMask);
    TestAudio a;
    a.format = s.format;
    // Bits are rounded up to whole bytes for each sample: stereo with 16 bits takes 4 bytes a
    // sample frame, with 24 bits 6.
    const uint32_t block = channels * ((bits + 7u) / 8u);
    // Runs on across the chunks, so a byte's expected value follows from its offset in the whole
    // track, wherever the chunk borders lie.
    uint64_t position = 0;
    for (uint32_t frames : chunkFrames) {
        std::vector<uint8_t> chunk(size_t(frames) * block);
        for (auto& b : chunk)
            b = AudioByte(position++);
        a.chunks.push_back(std::move(chunk));
        a.lengthFrames += frames;
    }
    return a;
}

void WriteClip(const std::string& path, const CompressedClip& clip, const ClipLayout& layout) {
    fileio::NativeFile file;
    if (!file.open(path, fileio::kOpenRead | fileio::kOpenWrite))
        throw std::runtime_error("cannot create " + path);
    {
        // Lives in a scope of its own so that the writer is gone before the file it works on is
        // closed.
        AviWriter writer(file);
        uint64_t video = 0;
        if (layout.withVideo) {
            video = writer.addStream(FourCC("vids"));
            writer.stream(video).setupVideo(clip.width, clip.height, 32, FourCC("ZPLN"), layout.rate, layout.scale,
                                            uint32_t(clip.width * clip.height * 4), clip.header.data(),
                                            uint32_t(clip.header.size()));
            // Microseconds per frame: 25/1 gives 40000. The product is computed in 32 bits, so
            // scale may be at most 4294.
            writer.setVideoInfo(uint32_t(clip.width), uint32_t(clip.height), 1000000 * layout.scale / layout.rate);
        }
        std::vector<uint64_t> audio;
        for (const TestAudio& a : layout.audio) {
            uint64_t i = writer.addStream(FourCC("auds"));
            AviStream& s = writer.stream(i);
            s.setupAudio(1, 2, 48000, 16, 3);
            // The values above only set the stream up; the track's own format bytes then replace
            // the format, so odd or extended formats reach the file unchanged.
            s.format = a.format;
            audio.push_back(i);
        }
        // Comes after the last addStream, since the header describes the streams.
        writer.writeHeader();
        // One step writes a video chunk and one chunk of each track. The longest stream sets the
        // number of steps, and shorter ones simply stop taking part.
        size_t steps = layout.withVideo ? clip.frames.size() : 0;
        for (const TestAudio& a : layout.audio)
            steps = std::max(steps, a.chunks.size());
        for (size_t f = 0; f < steps; ++f) {
            if (layout.withVideo && f < clip.frames.size()) {
                // emptyFrames may be shorter than the clip; frames beyond its end are stored in
                // full. An empty one is still written as a chunk that counts for one frame, so
                // later frames keep their numbers.
                const bool empty = f < layout.emptyFrames.size() && layout.emptyFrames[f];
                const auto& data = clip.frames[f];
                writer.writeChunk(video, data.data(), empty ? 0 : uint32_t(data.size()), 1, true);
            }
            for (size_t k = 0; k < layout.audio.size(); ++k) {
                const TestAudio& a = layout.audio[k];
                if (f >= a.chunks.size())
                    continue;
                // Bytes 12 and 13 are the block alignment, low byte first: with 4 there, a chunk
                // of 1920 bytes counts as 480 sample frames. A shorter format, or an alignment of
                // 0, counts single bytes instead of dividing by zero.
                const uint32_t block = a.format.size() >= 14 ? uint32_t(a.format[12] | a.format[13] << 8) : 1;
                const uint32_t size = uint32_t(a.chunks[f].size());
                writer.writeChunk(audio[k], a.chunks[f].data(), size, size / std::max<uint32_t>(block, 1), true);
            }
        }
        writer.finalize();
    }
    file.close();
}

namespace {

// The process's folder of clips, removed when the process ends.
struct TempFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zl_premiere_" + std::to_string(::getpid()));
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

} // namespace

std::string TempPath(const std::string& name) {
    // Built at the first call and destroyed at normal process exit, which removes the clips. The
    // process id in its name keeps test programs running side by side out of each other's files.
    static TempFolder folder;
    std::filesystem::create_directories(folder.dir);
    return (folder.dir / name).string();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReferenceDecode(const CompressedClip& clip, size_t frame, const ZephlaneFrameTypeEx& output,
                                     int32_t stride) {
    // Bytes the decoder doesn't write, such as padding at the end of a row, stay 0xEE; a
    // comparison of whole buffers needs the same fill there. The stride must be positive, as it
    // sets the buffer's size.
    std::vector<uint8_t> pixels(size_t(stride) * size_t(clip.height), 0xEE);
    coreframes::DecodeFrame(clip.header, clip.frames[frame], output,
                            [&](int32_t, const ZephlaneFrameType*, ZephlanePlanes& planes) {
                                planes.plane[0] = {pixels.data(), stride, int32_t(pixels.size())};
                            });
    return pixels;
}
