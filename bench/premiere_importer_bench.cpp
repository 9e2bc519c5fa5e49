// Premiere importer decoding speed: the same frames decoded by the
// asynchronous importer (announced all at once on the fake host, then
// collected, read from the AVI file and decoded into host frames) and by
// zephlane_decompress from memory into frames of their own as many as the
// host holds, both on a core handle with every processor; medians over the
// rounds of the frames per second and of the round's importer / direct ratio.
// A third line reads each chunk from the file before its direct decode, the
// share of the gap that the file reads account for.
//   zl_premiere_importer_bench [--natural DIR] [--size WxH] [--frames N] [--rounds N]
#include "AsyncImporter.h"
#include "FakeHost.h"
#include "TestMedia.h"
#include "HostBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace hostbench;

struct Route {
    const char* name;
    int32_t compressed;
    PrPixelFormat pixelFormat;
};

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 24, 9, "ZL_PREMIERE_FRAMES");
    const int width = options.width, height = options.height, count = options.frames, rounds = options.rounds;
    const TestFrames frames = LoadFrames(width, height, 4);
    const Route routes[] = {
        {"8-bit RGBA -> BGRA", ZEPHLANE_FORMAT_COMP_RGBA, PrPixelFormat_BGRA_4444_8u},
        {"8-bit YUV 4:2:2 -> UYVY 709", ZEPHLANE_FORMAT_COMP_YUV422, PrPixelFormat_UYVY_422_8u_709},
        {"10-bit RGB -> first offered", ZEPHLANE_FORMAT_COMP_10_RGB, 0},
    };
    std::printf("Premiere importer, %dx%d, %d frames a round, %d rounds, %u processors\n", width, height, count, rounds,
                std::thread::hardware_concurrency());
    FakeHost host;
    host.recyclePPix = true;
    imImportInfoRec info{};
    xImportEntry(imInit, host.stdParms(), &info, nullptr);
    bool slow = false;
    for (const Route& route : routes) {
        CompressedClip clip = Compress(frames, route.compressed);
        std::vector<std::vector<uint8_t>> sequence;
        for (int i = 0; i < count; ++i)
            sequence.push_back(clip.frames[size_t(i) % clip.frames.size()]);
        clip.frames = sequence;
        const std::string path = TempPath("bench.avi");
        WriteClip(path, clip, {});

        // the importer: open, describe, and its asynchronous reader
        imFileOpenRec8 open{};
        const std::u16string wide = Utf8ToWide(path);
        open.fileinfo.filepath = wide.c_str();
        imFileRef ref = nullptr;
        imFileInfoRec8 rec{};
        imFileAccessRec8 access{};
        imAsyncImporterCreationRec create{};
        if (xImportEntry(imOpenFile8, host.stdParms(), &ref, &open) != imNoErr ||
            (rec.privatedata = open.privatedata, xImportEntry(imGetInfo8, host.stdParms(), &access, &rec)) != imNoErr ||
            (create.inPrivateData = open.privatedata,
             xImportEntry(imCreateAsyncImporter, host.stdParms(), &create, nullptr)) != imNoErr) {
            std::printf("%s: the importer refused the clip\n", route.name);
            return 1;
        }
        auto* async = static_cast<ZephlaneAsyncImporter*>(create.outAsyncPrivateData);
        const VideoInfo& video = *async->m_videoInfo;
        const PrTime tick = video.m_fpsDen * video.m_ticksPerSecond / video.m_fpsNum;
        const PrPixelFormat pixelFormat = route.pixelFormat ? route.pixelFormat : video.decodeFormats.at(0).pixelFormat;
        const FormatInfo& fi = GetFormatInfo_by_pixelFormat(pixelFormat);

        // direct: one handle, all frames from memory into one buffer
        zephlane_library_init();
        int32_t handle = 0;
        zephlane_open(&handle);
        ZephlaneFrameTypeEx out = fi.frameType(0, 0);
        zephlane_decompress_begin(handle, clip.header.data(), int32_t(clip.header.size()),
                                  reinterpret_cast<ZephlaneFrameType*>(&out), nullptr);
        const int32_t stride = HostRowBytes(pixelFormat, width);
        std::vector<std::vector<uint8_t>> buffers(size_t(count), std::vector<uint8_t>(size_t(stride) * size_t(height)));

        // the chunks' places in the file, for the reading direct path
        const std::vector<AviFrameEntry>& index = video.frameIndex();
        fileio::NativeFile file;
        file.open(path, fileio::kOpenRead | fileio::kOpenShareRead);
        std::vector<uint8_t> chunk;
        std::vector<double> direct, importer, ratio, reading;
        for (int r = 0; r < rounds + 1; ++r) {
            auto t0 = Clock::now();
            for (size_t i = 0; i < clip.frames.size(); ++i) {
                ZephlanePlanes planes{};
                planes.plane[0] = {buffers[i].data(), stride, int32_t(buffers[i].size())};
                zephlane_decompress(handle, clip.frames[i].data(), int32_t(clip.frames[i].size()), &planes);
            }
            auto t1 = Clock::now();
            imFrameFormat format{0, 0, pixelFormat};
            for (int i = 0; i < count; ++i) {
                aiAsyncRequest request{};
                request.inPrivateData = async;
                request.inSourceRec.inFrameTime = i * tick;
                request.inSourceRec.inNumFrameFormats = 1;
                request.inSourceRec.inFrameFormats = &format;
                create.outAsyncEntry(aiInitiateAsyncRead, &request);
            }
            for (int i = 0; i < count; ++i) {
                PPixHand frame = nullptr;
                imSourceVideoRec source{};
                source.inPrivateData = async;
                source.inFrameTime = i * tick;
                source.inNumFrameFormats = 1;
                source.inFrameFormats = &format;
                source.outFrame = &frame;
                if (create.outAsyncEntry(aiGetFrame, &source) != aiNoError || !frame) {
                    std::printf("%s: frame %d failed\n", route.name, i);
                    return 1;
                }
                host.dispose(frame);
            }
            auto t2 = Clock::now();
            for (size_t i = 0; i < index.size(); ++i) {
                chunk.resize(std::max<size_t>(chunk.size(), index[i].size));
                file.seek(index[i].position);
                file.read(chunk.data(), index[i].size);
                ZephlanePlanes planes{};
                planes.plane[0] = {buffers[i].data(), stride, int32_t(buffers[i].size())};
                zephlane_decompress(handle, chunk.data(), int32_t(index[i].size), &planes);
            }
            auto t3 = Clock::now();
            if (r == 0)
                continue;   // warm-up
            reading.push_back(count / Seconds(t2, t3));
            direct.push_back(count / Seconds(t0, t1));
            importer.push_back(count / Seconds(t1, t2));
            ratio.push_back(Seconds(t0, t1) / Seconds(t1, t2));
        }
        zephlane_close(handle);
        zephlane_library_close();
        create.outAsyncEntry(aiClose, async);
        xImportEntry(imCloseFile, host.stdParms(), &ref, open.privatedata);
        std::filesystem::remove(path);
        const double median = Median(ratio);
        std::printf("%-28s direct %7.1f fps   importer %7.1f fps   importer/direct %.2fx   (direct reading the file %.1f fps)\n",
                    route.name, Median(direct), Median(importer), median, Median(reading));
        slow |= median < 0.8;
    }
    xImportEntry(imShutdown, host.stdParms(), nullptr, nullptr);
    return slow ? 2 : 0;
}
