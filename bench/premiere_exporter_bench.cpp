// Premiere exporter speed: the same frames exported through the plug-in on
// the fake host (its export loop, its file object on a real file) and
// compressed by zephlane_compress on a handle of its own with every frame
// written to a plain file; rounds in alternating order, medians of the
// frames per second and of the round's exporter / direct time ratio.
// The frames are compressed straight from the host's frames in both paths.
//   zl_premiere_exporter_bench [--natural DIR] [--size WxH] [--frames N] [--rounds N]
#include "ExportHost.h"
#include "ExporterParams.h"
#include "TestMedia.h"
#include "HostBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// The benchmark calls the plug-in through this one entry point, handed to the fake host as
// host.entry below.
PR_EXPORT int32_t xSDKExport(int32_t selector, exportStdParms* stdParms, void* param1, void* param2);

namespace {

using namespace hostbench;

// One row describes the same job twice: codec and pixelFormat configure the exporter, while
// coreFormat, compressed, colorSpace and range configure the direct handle. Both halves must
// agree, or the time ratio compares different work.
struct Route {
    const char* name;
    const char* codec;
    int32_t compressed;
    PrPixelFormat pixelFormat;
    int32_t coreFormat;
    int32_t colorSpace;
    int32_t range;
};

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 24, 9, "ZL_PREMIERE_FRAMES");
    const int width = options.width, height = options.height, count = options.frames, rounds = options.rounds;
    const TestFrames frames = LoadFrames(width, height, 4);
    const Route routes[] = {
        {"BGRX -> 8-bit RGB", "Z8RG", ZEPHLANE_FORMAT_COMP_RGB, PrPixelFormat_BGRX_4444_8u, ZEPHLANE_FORMAT_BGRX, 2, 2},
        {"BGRA -> 8-bit RGBA", "Z8RA", ZEPHLANE_FORMAT_COMP_RGBA, PrPixelFormat_BGRA_4444_8u, ZEPHLANE_FORMAT_BGRA, 2, 2},
    };
    // The standard lets hardware_concurrency return 0 when the processor count is unknown, so a 0
    // here is not an error.
    std::printf("Premiere exporter, %dx%d, %d frames a round, %d rounds, %u processors\n", width, height, count, rounds,
                std::thread::hardware_concurrency());

    ExportHost host;
    host.entry = xSDKExport;
    host.outputPath = TempPath("bench_export.avi");
    const std::string plainPath = TempPath("bench_plain.bin");
    host.source[0].value.mInt32 = width;
    host.source[1].value.mInt32 = height;
    // Duration of one frame in host ticks, here 25 frames per second. The export's end time below
    // uses the same division, so change both together.
    host.source[2].value.mInt64 = host.ticksPerSecond / 25;
    host.source[8].value.mInt32 = kPrAudioChannelType_Stereo;
    host.source[9].value.mFloat64 = 48000;
    // The calls run in this order and the first nonzero result skips the rest.
    if (host.startup() != 0 || host.beginInstance() != 0 || host.generateDefaults() != 0 || host.postProcess() != 0) {
        std::printf("the exporter refused its parameters\n");
        return 1;
    }
    bool slow = false;
    for (const Route& route : routes) {
        // The exporter instance is kept across routes; just the codec and render format are
        // switched here.
        host.setInt(ZL_PARAM_CODEC, int32_t(PrFourCC(route.codec[0], route.codec[1], route.codec[2], route.codec[3])));
        host.setInt(ZL_PARAM_RENDER_FORMAT, route.pixelFormat);
        host.frames.clear();
        // Both formats hold 4 bytes a pixel, so the same pictures and the same row size of width *
        // 4 serve either route.
        for (const auto& bgra : frames.bgra)
            host.frames.push_back({route.pixelFormat, width * 4, bgra});
        host.runs.clear();
        // Cycles through the loaded pictures until count is reached: with 4 pictures, i = 5 uses
        // picture 1. The direct path walks this same list, so both compress the same sequence.
        for (int i = 0; i < count; ++i)
            host.runs.push_back({size_t(i) % host.frames.size(), 1});
        const PrTime end = PrTime(count) * (host.ticksPerSecond / 25);

        // direct: the same input and compressed types on a handle of its own,
        // opened for each round as the exporter opens one for each export
        zephlane_library_init();
        std::vector<double> direct, exporter, ratio;
        // One extra round is run because round 0 is thrown away, leaving exactly the requested
        // number of samples.
        for (int r = 0; r < rounds + 1; ++r) {
            double d = 0, e = 0;
            for (int pass = 0; pass < 2; ++pass) {
                const bool directFirst = r % 2 == 0;
                // Even rounds run direct first, odd rounds the exporter. For r = 1, pass 0
                // compares true with false and exports, then pass 1 compares false with false and
                // goes direct. Swapping keeps either path from always profiting from running
                // second.
                if ((pass == 0) == directFirst) {
                    // The clock covers opening, setup and closing too, since the exporter's time
                    // also spans a whole export.
                    auto t0 = Clock::now();
                    int32_t handle = 0;
                    zephlane_open(&handle);
                    ZephlaneFrameTypeEx input{width, height, 254, 1, route.coreFormat, 0, 2, 2, 0};
                    ZephlaneFrameTypeEx compressed{0, 0, 254, 1, route.compressed, 0, route.colorSpace, route.range, 0};
                    const void* header = nullptr;
                    int32_t headerSize = 0, maxSize = 0;
                    zephlane_compress_begin(handle, reinterpret_cast<ZephlaneFrameType*>(&input),
                                            reinterpret_cast<ZephlaneFrameType*>(&compressed), &header, &headerSize,
                                            &maxSize);
                    // One buffer of the reported maximum size serves all frames; the minimum of 1
                    // keeps data() non-null.
                    std::vector<uint8_t> buffer(size_t(std::max(maxSize, 1)));
                    FILE* f = std::fopen(plainPath.c_str(), "wb");
                    for (const HostRun& run : host.runs) {
                        ZephlanePlanes planes{};
                        // Taken by reference so that no pixel copy is added to the direct time.
                        std::vector<uint8_t>& pixels = host.frames[run.frame].pixels;
                        planes.plane[0] = {pixels.data(), width * 4, int32_t(pixels.size())};
                        int32_t size = 0;
                        zephlane_compress(handle, &planes, buffer.data(), &size);
                        std::fwrite(buffer.data(), 1, size_t(size), f);
                    }
                    // Closing inside the timed span counts the flush of stdio's buffer.
                    std::fclose(f);
                    zephlane_compress_end(handle);
                    zephlane_close(handle);
                    d = Seconds(t0, Clock::now());
                } else {
                    auto t0 = Clock::now();
                    if (host.exportFile(0, end, false) != 0) {
                        std::printf("%s: the export failed\n", route.name);
                        return 1;
                    }
                    e = Seconds(t0, Clock::now());
                }
            }
            if (r == 0)
                continue;   // warm-up
            // A round of 24 frames in 0.5 s gives 48 fps. The ratio divides times, not rates, so
            // 0.55 s against 0.5 s is 1.1 and above 1 means a slower exporter.
            direct.push_back(count / d);
            exporter.push_back(count / e);
            ratio.push_back(e / d);
        }
        zephlane_library_close();
        // The median of per-round ratios can differ from the quotient of the two printed fps
        // medians.
        const double q = Median(ratio);
        std::printf("%-22s exporter %8.1f fps   zephlane_compress + write %8.1f fps   exporter/direct time %.3f\n",
                    route.name, Median(exporter), Median(direct), q);
        // Once set by one route, the flag stays set for the final message.
        slow = slow || q > 1.10;
    }
    host.endInstance();
    host.shutdown();
    std::remove(host.outputPath.c_str());
    std::remove(plainPath.c_str());
    // A slow result is only printed; the exit code stays 0, and 1 is kept for refused parameters
    // or a failed export.
    if (slow)
        std::printf("the exporter is more than 10%% slower than the direct path\n");
    return 0;
}
