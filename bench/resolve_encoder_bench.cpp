// Resolve plug-in encoding speed: the same frames compressed by the plug-in
// through the fake host's messages and by zephlane_compress directly, the
// two paths frame by frame side by side; medians of the time per frame and
// of the plug-in / direct ratio of each frame pair.
//   zl_resolve_encoder_bench [--natural DIR] [--size WxH] [--frames N] [--rounds N]
#include "HostBench.h"
#include "TestSupport.h"

#include "zephlane.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace fakehost;
using namespace hostbench;
namespace M = resolve::PluginMsg;

namespace {

struct Route {
    const char* codec;
    int32_t hostFormat;
    int32_t compressed;
};

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv, 20, 11, "ZL_NATURAL_DIR");
    const int width = options.width, height = options.height, count = options.frames, rounds = options.rounds;
    RgbFrames frames = LoadFrames(width, height, count);
    std::printf("%d frames %dx%d (%s), %d rounds\n", count, width, height,
                frames.natural ? "photographs" : "synthetic", rounds);

    Host host;
    if (!host.load(ZL_RESOLVE_PLUGIN, 1)) {
        std::fprintf(stderr, "cannot load %s\n", ZL_RESOLVE_PLUGIN);
        return 1;
    }
    Registration reg = Register(host);
    host.recordPackets = false;
    host.resizeKeepsBytes = true; // no spoiling of the packet on the host's side: the plug-in's cost alone
    size_t lastPacket = 0;
    host.onPacket = [&](Object* packet) { lastPacket = packet->size; };

    const Route routes[] = {{"8-bit RGB", 22, 101}, {"8-bit YUV 422", 5, 104}, {"10-bit RGB", 28, 109},
                            {"8-bit RGBA", 20, 102}};
    std::printf("%-14s %12s %12s %8s\n", "codec", "direct ms", "plug-in ms", "ratio");
    int status = 0;
    for (const Route& r : routes) {
        const Registered* codec = reg.byName(r.codec);
        if (!codec)
            return 1;
        // host buffers, filled once
        std::vector<Object*> inputs;
        std::vector<std::vector<uint8_t>> raw;
        for (const auto& rgb : frames.frames) {
            raw.push_back(ToHostLayout(r.hostFormat, rgb, width, height));
            Object* b = host.make(Kind::Buffer);
            host.fill(b, raw.back().data(), raw.back().size());
            host.setUInt32(b, "width", {uint32_t(width)});
            host.setUInt32(b, "height", {uint32_t(height)});
            host.setInt64(b, "pts", 0);
            inputs.push_back(b);
        }

        void* encoder = nullptr;
        Send(host, M::CreateObject, codec->id.bytes, &encoder);
        Object* callback = host.make(Kind::Callback);
        Object* job = host.make(Kind::Buffer);
        host.setUInt32(job, "width", {uint32_t(width)});
        host.setUInt32(job, "height", {uint32_t(height)});
        host.setUInt8(job, "dataRange", {1});
        Send(host, M::CodecSetCallback, encoder, static_cast<void*>(callback));
        if (Send(host, M::CodecOpen, encoder, static_cast<void*>(job)) != 0)
            return 1;

        // the same work through the C interface: full range, default threads
        int32_t h = 0;
        zephlane_library_init();
        zephlane_open(&h);
        ZephlaneFrameTypeEx in{width, height, ZEPHLANE_FORMAT_EXTENDED, 1, r.hostFormat, 0, 0, ZEPHLANE_RANGE_FULL, 0};
        ZephlaneFrameTypeEx out{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, r.compressed, 0, 0, 0, 0};
        const void* header = nullptr;
        int32_t headerSize = 0, maxSize = 0;
        if (zephlane_compress_begin(h, reinterpret_cast<ZephlaneFrameType*>(&in), reinterpret_cast<ZephlaneFrameType*>(&out),
                                    &header, &headerSize, &maxSize) != 0)
            return 1;
        std::vector<uint8_t> dest(static_cast<size_t>(maxSize));

        std::vector<double> direct, plugin;
        // frame by frame, the two paths side by side, so that a busy machine
        // slows both alike; the ratio is taken per frame pair
        std::vector<double> ratios;
        auto pass = [&](bool pluginFirst) {
            for (size_t i = 0; i < raw.size(); ++i) {
                double t[2] = {0, 0}; // direct, plug-in
                for (int k = 0; k < 2; ++k) {
                    bool viaPlugin = (k == 0) == pluginFirst;
                    auto t0 = Clock::now();
                    if (viaPlugin) {
                        if (Send(host, M::CodecEncode, encoder, static_cast<void*>(inputs[i])) != 0)
                            std::exit(1);
                    } else {
                        ZephlanePlanes planes{};
                        int32_t size = 0;
                        zephlane_init_planes_common(h, reinterpret_cast<ZephlaneFrameType*>(&in), &planes,
                                                    raw[i].data());
                        if (zephlane_compress(h, &planes, dest.data(), &size) != 0)
                            std::exit(1);
                    }
                    t[viaPlugin] = Seconds(t0, Clock::now()) * 1000;
                }
                direct.push_back(t[0]);
                plugin.push_back(t[1]);
                ratios.push_back(t[1] / t[0]);
            }
        };
        pass(false); // warm-up
        direct.clear();
        plugin.clear();
        ratios.clear();
        for (int round = 0; round < rounds; ++round)
            pass(round % 2 != 0);
        // both wrote the same last frame
        ZephlanePlanes planes{};
        int32_t size = 0;
        zephlane_init_planes_common(h, reinterpret_cast<ZephlaneFrameType*>(&in), &planes, raw.back().data());
        zephlane_compress(h, &planes, dest.data(), &size);
        if (size_t(size) != lastPacket) {
            std::fprintf(stderr, "%s: packet of %zu bytes, core frame of %d\n", r.codec, lastPacket, size);
            status = 1;
        }
        std::printf("%-14s %12.3f %12.3f %8.3f\n", r.codec, Median(direct), Median(plugin), Median(ratios));
        zephlane_close(h);
        zephlane_library_close();
        int32_t refs;
        Send(host, M::Release, encoder, &refs);
        for (Object* b : inputs)
            host.release(b);
        host.release(callback);
        host.release(job);
    }
    return status;
}
