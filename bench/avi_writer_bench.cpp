// AVI writer benchmark: writes 2000 compressed 1080p frames into an AVI file
// (OpenDML, several RIFF segments) and the same bytes with plain writes to a
// file beside it, each followed by fsync, alternating, and prints both
// speeds and the writer's share of the plain write.
//   zl_avi_writer_bench [FOLDER] [--frames N] [--rounds N] [--keep]
// --keep leaves the last AVI file in the folder.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "AviWriter.h"
#include "ZephlaneCodec.h"

namespace {

using Clock = std::chrono::steady_clock;

// A few distinct frames of a moving synthetic scene, compressed.
std::vector<std::vector<uint8_t>> CompressedFrames(int count, std::vector<uint8_t>* header) {
    const int w = 1920, h = 1080;
    ZephlaneCodec codec;
    ZephlaneFrameType input{w, h, ZEPHLANE_FORMAT_BGRX};
    ZephlaneFrameType compressed{0, 0, ZEPHLANE_FORMAT_COMP_RGB};
    int32_t maxSize = 0;
    // Has to precede compress: it also reports the largest compressed size, from which the output
    // buffer is allocated.
    ZephlaneStreamHeader sh = codec.compressBegin(&input, &compressed, &maxSize);
    // Copies the header bytes, because sh holds just a pointer and the codec ends with this
    // function.
    header->assign(static_cast<const uint8_t*>(sh.data), static_cast<const uint8_t*>(sh.data) + sh.size);
    // The first call passes no buffer and serves to learn the plane size. The second call, with
    // the aligned address, yields the planes that are compressed.
    ZephlanePlanes sizes = codec.initPlanesCommon(&input, nullptr);
    std::vector<uint8_t> pixels(size_t(sizes.plane[0].size) + 64);
    // Moves the start up to a multiple of 32, at most 31 bytes, which the 64 extra bytes cover.
    auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pixels.data()) + 31) & ~uintptr_t(31));
    ZephlanePlanes planes = codec.initPlanesCommon(&input, base);
    std::vector<uint8_t> out(static_cast<size_t>(maxSize));
    std::vector<std::vector<uint8_t>> frames;
    uint32_t noise = 12345;
    for (int f = 0; f < count; ++f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Takes bits 16 to 18 of the generator as noise from 0 to 7. The generator runs on
                // from frame to frame, so no two frames get the same noise pattern.
                noise = noise * 1103515245u + 12345u;
                uint8_t* p = base + size_t(y) * size_t(planes.plane[0].stride) + size_t(x) * 4;
                int n = int((noise >> 16) & 7);
                // The gradient shifts with f. At x = 1919 and f = 7 it is 1940 / 8 = 242, at most
                // 249 with noise, so this channel does not wrap.
                p[0] = uint8_t((x + 3 * f) / 8 + n);
                // This one wraps modulo 256: at y = 1079 and x = 1919 the sum 1558 / 5 = 311 is
                // stored as 55 before noise.
                p[1] = uint8_t((y + x / 4) / 5 + n);
                p[2] = uint8_t(((x - f) ^ y) / 16 + n);
                p[3] = 255;
            }
        int32_t size = codec.compress(&planes, out.data());
        // Keeps just the bytes compress reported, so out can be reused for the next frame.
        frames.emplace_back(out.begin(), out.begin() + size);
    }
    return frames;
}

// Returns the seconds from the opened file to the end of fsync and stores the file size in bytes.
// A file that cannot be opened ends the program.
double WriteAvi(const std::string& path, const std::vector<std::vector<uint8_t>>& frames, int count,
                const std::vector<uint8_t>& header, uint64_t* bytes) {
    fileio::PosixFile file;
    if (!file.open(path, fileio::kOpenRead | fileio::kOpenWrite)) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    auto t0 = Clock::now();
    {
        // The inner block ends the writer's life before the file's size is read and the file is
        // closed beneath it.
        AviWriter avi(file);
        uint64_t v = avi.addStream(FourCC("vids"));
        avi.stream(v).setupVideo(1920, 1080, 24, FourCC("Z8RG"), 25, 1, 1920 * 1080 * 3, header.data(),
                                 uint32_t(header.size()));
        // 40000 microseconds per frame is the same rate as the 25 frames per second given to the
        // stream.
        avi.setVideoInfo(1920, 1080, 40000);
        // The stream must be set up before the header is written, the chunks follow it, and
        // finalize comes after the last chunk.
        avi.writeHeader();
        for (int i = 0; i < count; ++i) {
            // Goes round the few compressed frames: with 8 of them and a count of 2000, each is
            // written 250 times.
            const auto& f = frames[size_t(i) % frames.size()];
            avi.writeChunk(v, f.data(), uint32_t(f.size()), 1, true);
        }
        avi.finalize();
    }
    *bytes = file.size();
    file.close();
    // The file object is closed by now, so a new descriptor is opened for the flush. fsync works
    // on the file's data, not on what this descriptor wrote.
    int fd = ::open(path.c_str(), O_RDONLY);
    fsync(fd);
    ::close(fd);
    // The clock is read after fsync, so the time includes getting the data to the disk and not
    // just into the page cache.
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Takes the same steps as WriteAvi, with the same open flags, reopening and fsync, so that the two
// times differ by the container work alone.
double WritePlain(const std::string& path, const std::vector<std::vector<uint8_t>>& frames, int count,
                  uint64_t* bytes) {
    fileio::PosixFile file;
    if (!file.open(path, fileio::kOpenRead | fileio::kOpenWrite)) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto& f = frames[size_t(i) % frames.size()];
        // A short write ends the program, since a time for fewer bytes would make the comparison
        // meaningless.
        if (file.write(f.data(), uint32_t(f.size())) != f.size()) {
            std::fprintf(stderr, "write failed\n");
            std::exit(1);
        }
    }
    *bytes = file.size();
    file.close();
    int fd = ::open(path.c_str(), O_RDONLY);
    fsync(fd);
    ::close(fd);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Sorts its own copy, so the caller's order stays. With an even number of values it returns the
// upper middle one, index 2 of 4. The list must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = ".";
    int count = 2000, rounds = 3;
    bool keep = false;
    // The arguments may come in any order. Whatever is not recognised as an option is taken as the
    // folder, and the last one wins.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else
            folder = argv[i];
    }
    // A count of 0 would divide by zero in the mean, and 0 rounds would leave Median an empty
    // list.
    if (count < 1 || rounds < 1)
        return 2;
    std::vector<uint8_t> header;
    auto frames = CompressedFrames(8, &header);
    uint64_t payload = 0;
    // Adds up the sizes in the same cyclic order the two writers use, so this is the number of
    // frame bytes each of them gets.
    for (int i = 0; i < count; ++i)
        payload += frames[size_t(i) % frames.size()].size();
    std::string avi = folder + "/zl_bench_writer.avi", plain = folder + "/zl_bench_plain.bin";
    std::vector<double> aviTimes, plainTimes;
    uint64_t aviBytes = 0, plainBytes = 0;
    // Both files are written in each round, so a slow change in the disk's speed affects both
    // medians alike.
    for (int r = 0; r < rounds; ++r) {
        plainTimes.push_back(WritePlain(plain, frames, count, &plainBytes));
        // Removed before the AVI file is written, so the two do not take up disk space together
        // and the next round starts with a new file.
        std::remove(plain.c_str());
        aviTimes.push_back(WriteAvi(avi, frames, count, header, &aviBytes));
        // With --keep only the last round's file stays: of 3 rounds, the files of r = 0 and r = 1
        // are still removed.
        if (!keep || r + 1 < rounds)
            std::remove(avi.c_str());
    }
    double ta = Median(aviTimes), tp = Median(plainTimes);
    std::printf("%d frames of 1920x1080 Z8RG, %.1f MB of frames (mean %.0f KB), %d rounds, medians with fsync\n", count,
                double(payload) / 1e6, double(payload) / count / 1e3, rounds);
    // MB are 10^6 bytes here, and the speed uses the size of the whole file.
    std::printf("plain write : %8.3f s  %8.1f MB/s  file %.1f MB\n", tp, double(plainBytes) / 1e6 / tp,
                double(plainBytes) / 1e6);
    // The overhead is the size difference relative to the plain file: 200.1 MB against 200 MB
    // would print 0.05%. The speed counts the container's bytes too.
    std::printf("AviWriter   : %8.3f s  %8.1f MB/s  file %.1f MB (%.4f%% container overhead)\n", ta,
                double(aviBytes) / 1e6 / ta, double(aviBytes) / 1e6,
                100.0 * double(aviBytes - plainBytes) / double(plainBytes));
    std::printf("AviWriter time / plain write time: %.3f\n", ta / tp);
    return 0;
}
