// VEGAS render speed: the same frames rendered through the plug-in's render
// job (fake host, AVI file) and compressed by zephlane_compress with each
// frame written to a plain file; rounds alternate the order, medians of the
// time per frame.
//   zl_vegas_render_bench [--natural DIR] [--size WxH] [--frames N] [--rounds N] [--out DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "HostBench.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "RenderHost.h"
#include "RenderTemplates.h"
#include "VegasPlatform.h"
#include "zephlane.h"

namespace {

using namespace hostbench;

// Seconds on the steady clock, which no clock adjustment can move backwards; its origin is
// arbitrary, so only the difference of two calls means anything.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Takes the top-left w by h corner of a picture that may be larger. A smaller picture, another
// magic or a maximum other than 255 is refused before bgrx is touched; a file whose pixels end
// early also gives false, but by then bgrx has been overwritten.
bool ReadPpm(const std::string& path, int w, int h, std::vector<uint8_t>& bgrx) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int pw = 0, ph = 0, maxval = 0;
    if (!(in >> magic >> pw >> ph >> maxval) || magic != "P6" || maxval != 255 || pw < w || ph < h)
        return false;
    // One whitespace byte separates the header from the pixels, and the extraction of maxval
    // leaves it in the stream; unread, it would shift every sample by one byte.
    in.get();
    std::vector<uint8_t> rgb(size_t(pw) * size_t(ph) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // The fill supplies the fourth byte of each pixel, since the loop below writes just the first
    // three.
    bgrx.assign(size_t(w) * size_t(h) * 4, 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Source rows advance by the file's width and target rows by the wanted one: cutting
            // 1280 columns from a picture 1920 wide, row 1 starts at byte 5760 of rgb and at byte
            // 5120 of bgrx.
            const uint8_t* s = &rgb[(size_t(y) * size_t(pw) + size_t(x)) * 3];
            uint8_t* d = &bgrx[(size_t(y) * size_t(w) + size_t(x)) * 4];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    // A read shorter than rgb sets the stream's fail state, which becomes the result here.
    return bool(in);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv, 30, 5);
    const int width = options.width, height = options.height, count = options.frames, rounds = options.rounds;
    const std::string& natural = options.natural;
    const std::string& out = options.out;
    vegastest::FakeVideo video;
    // Numbers run from 00 to 07 and the first picture that cannot be read ends the search, so a
    // gap hides the ones after it.
    for (int k = 0; k < 8 && !natural.empty(); ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "/natural-%dx%d-%02d.ppm", width, height, k);
        std::vector<uint8_t> f;
        if (!ReadPpm(natural + name, width, height, f))
            break;
        video.frames.push_back(std::move(f));
    }
    // Taken before the synthetic frame is added, because afterwards the list is never empty.
    bool photos = !video.frames.empty();
    if (!photos) {
        std::vector<uint8_t> f(size_t(width) * size_t(height) * 4);
        // A repeatable pattern that also varies slowly along the buffer: byte 512 is (3584 ^ 1)
        // cut to 8 bits, which is 1, where byte 0 is 0. This one frame then serves for the whole
        // clip.
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = uint8_t((i * 7) ^ (i >> 9));
        video.frames.push_back(f);
    }
    video.width = width;
    video.height = height;
    video.frameCount = count;
    std::printf("%d frames %dx%d (%s), %d rounds, 8-bit RGB\n", count, width, height, photos ? "photographs" : "synthetic",
                rounds);

    void* obj = nullptr;
    vegas::GetClassObject(vegas::FilterClassId, IID_SfClassFactory, &obj);
    // The factory pointer is taken out of obj first, since CreateInstance stores the render class
    // in the same variable.
    auto* factory = static_cast<SfClassFactory*>(obj);
    factory->CreateInstance(nullptr, IID_ISfRenderFileClass, &obj);
    factory->Release();
    auto* cls = static_cast<ISfRenderFileClass*>(obj);
    SfTemplateRecord* record = nullptr;
    cls->GetTemplate(&record, 1);  // 8-bit RGB
    record->includeAudio = 0;
    std::string renderPath = out + "/vegas_bench_render.avi", plainPath = out + "/vegas_bench_plain.bin";
    std::u16string renderName = vegas::Utf8ToUtf16(renderPath);

    // the direct path: the same input layout, flipped as the plug-in does
    zephlane_library_init();
    int32_t h = 0;
    zephlane_open(&h);
    ZephlaneFrameTypeEx in{width, height, ZEPHLANE_FORMAT_EXTENDED, 1, ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FRAME_FLAG_FLIP, 0, 0, 0};
    ZephlaneFrameTypeEx cmp{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, 101, 0, 0, 0, 0};
    const void* header = nullptr;
    int32_t headerSize = 0, maxSize = 0;
    if (zephlane_compress_begin(h, reinterpret_cast<ZephlaneFrameType*>(&in), reinterpret_cast<ZephlaneFrameType*>(&cmp),
                                &header, &headerSize, &maxSize) != 0)
        return 1;
    // Sized once for the largest frame the core announces and reused for each frame of the direct
    // path.
    std::vector<uint8_t> dest(static_cast<size_t>(maxSize));

    // Each call makes a renderer of its own; creating and releasing it stay outside the measured
    // time, which covers Render alone.
    auto viaPlugin = [&] {
        SfUnknown* streams[1] = {&video};
        ISfRenderFile* file = nullptr;
        cls->CreateRenderer(&file, renderName.c_str(), 1, streams, record);
        double t0 = Now();
        SfResult r = file->Render(nullptr, nullptr, nullptr);
        double t = Now() - t0;
        file->Release();
        if (r != SF_S_OK)
            std::exit(1);
        return t;
    };
    // Opening, writing and closing the plain file are inside the measured time, as the plug-in's
    // render also has a file to write.
    auto direct = [&] {
        double t0 = Now();
        FILE* f = std::fopen(plainPath.c_str(), "wb");
        for (int i = 0; i < count; ++i) {
            ZephlanePlanes planes{};
            int32_t size = 0;
            // The planes are set up again for each frame because the source buffer changes;
            // pictures repeat in a cycle, so with 4 of them frame 5 uses picture 1.
            zephlane_init_planes_common(h, reinterpret_cast<ZephlaneFrameType*>(&in), &planes,
                                        video.frames[size_t(i) % video.frames.size()].data());
            if (zephlane_compress(h, &planes, dest.data(), &size) != 0)
                std::exit(1);
            std::fwrite(dest.data(), 1, size_t(size), f);
        }
        std::fclose(f);
        return Now() - t0;
    };
    // One unrecorded run of each path, so that first-use costs stay out of the medians.
    viaPlugin();
    direct();
    std::vector<double> p, d, ratio;
    for (int round = 0; round < rounds; ++round) {
        double a, b;
        if (round % 2) {
            a = viaPlugin();
            b = direct();
        } else {
            b = direct();
            a = viaPlugin();
        }
        // Whole-run seconds become milliseconds per frame: 0.6 s for 30 frames gives 20 ms. The
        // ratio divides times of the same round, so above 1 the plug-in is the slower path.
        p.push_back(a * 1000 / count);
        d.push_back(b * 1000 / count);
        ratio.push_back(a / b);
    }
    std::printf("%-10s %12s %12s %8s\n", "route", "direct ms", "plug-in ms", "ratio");
    std::printf("%-10s %12.3f %12.3f %8.3f\n", "Z8RG", Median(d), Median(p), Median(ratio));
    zephlane_close(h);
    zephlane_library_close();
    // Every renderer was created from this record, so it is freed only after the last round.
    vegas::FreeTaskMem(record);
    cls->Release();
    std::remove(renderPath.c_str());
    std::remove(plainPath.c_str());
    return 0;
}
