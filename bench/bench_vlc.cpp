// Decoding 1920x1080 frames through the VLC module (VLC's core picks it and
// calls its decode callback; the host hands out one held picture) against
// zephlane_decompress into the same picture's planes.
#define MODULE_STRING "zephlane_bench"
#include <vlc_common.h>
#include <vlc_block.h>
#include <vlc_codec.h>
#include <vlc_modules.h>
#include <vlc_picture.h>

#include "Streams.h"

#include <zephlane.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <cstring>

extern "C" {
// C linkage makes these declarations match the unmangled symbols that the VLC core exports.
libvlc_int_t* libvlc_InternalCreate(void);
int libvlc_InternalInit(libvlc_int_t*, int, const char* const[]);
}

namespace {

using zlvlctest::Bytes;
using zlvlctest::Stream;

constexpr int kWidth = 1920, kHeight = 1080;

// Starts the core on the first call and hands the same instance to every later one. A failed start
// is remembered as null and not tried again, so callers test the result.
libvlc_int_t* Core()
{
    static libvlc_int_t* vlc = [] {
        // Set before the core starts, because its plugin scan reads this variable. The last
        // argument replaces a value inherited from the shell.
        setenv("VLC_PLUGIN_PATH", ZL_VLC_MODULE_DIR, 1);
        libvlc_int_t* v = libvlc_InternalCreate();
        const char* const argv[] = {"--no-plugins-cache", "--ignore-config", "--quiet"};
        return v != nullptr && libvlc_InternalInit(v, 3, argv) == VLC_SUCCESS ? v : nullptr;
    }();
    return vlc;
}

// Builds a stream once per format and keeps it. The entry goes in before it is filled, so
// MakeStream runs once whatever its outcome, and callers test for empty frames. Map nodes do not
// move, so returned references outlive later insertions.
const Stream& StreamOf(int32_t format)
{
    static std::map<int32_t, Stream> cache;
    auto it = cache.find(format);
    if (it == cache.end()) {
        it = cache.emplace(format, Stream{}).first;
        zlvlctest::MakeStream(format, kWidth, kHeight, 4, it->second);
    }
    return it->second;
}

struct Host {
    picture_t* picture = nullptr; // one picture, held across frames
    int queued = 0;
    // Allocates on the first request, when the decoder has filled in fmt_out. Each call adds a
    // reference that Queue drops again, so between frames only the reference owned by Host
    // remains.
    static picture_t* NewPicture(decoder_t* dec)
    {
        Host* h = static_cast<Host*>(dec->p_queue_ctx);
        if (h->picture == nullptr)
            h->picture = picture_NewFromFormat(&dec->fmt_out.video);
        return picture_Hold(h->picture);
    }
    static int Update(decoder_t*) { return 0; }
    static int Queue(decoder_t* dec, picture_t* pic)
    {
        ++static_cast<Host*>(dec->p_queue_ctx)->queued;
        picture_Release(pic);
        return 0;
    }
};

void Module(benchmark::State& state, int32_t format)
{
    const Stream& s = StreamOf(format);
    if (Core() == nullptr || s.frames.empty()) {
        state.SkipWithError("no VLC core or no stream");
        return;
    }
    Host host;
    decoder_t* dec = static_cast<decoder_t*>(vlc_object_create(Core(), sizeof(decoder_t)));
    es_format_Init(&dec->fmt_in, VIDEO_ES, zlvlctest::FourCC("ZPLN"));
    es_format_Init(&dec->fmt_out, VIDEO_ES, 0);
    dec->fmt_in.video.i_frame_rate = 25;
    dec->fmt_in.video.i_frame_rate_base = 1;
    // Must come from malloc, because es_format_Clean releases p_extra with free.
    dec->fmt_in.p_extra = std::malloc(s.header.size());
    std::memcpy(dec->fmt_in.p_extra, s.header.data(), s.header.size());
    dec->fmt_in.i_extra = s.header.size();
    // The callbacks and their context are in place before module_need, which already runs the
    // module's open function.
    dec->pf_vout_format_update = &Host::Update;
    dec->pf_vout_buffer_new = &Host::NewPicture;
    dec->pf_queue_video = &Host::Queue;
    dec->p_queue_ctx = &host;
    module_t* module = module_need(dec, "video decoder", nullptr, false);
    if (module == nullptr) {
        state.SkipWithError("module not picked");
        return;
    }
    // blocks over the stream's frames, released by the module to no effect
    std::vector<Bytes> frames = s.frames;
    block_t block;
    size_t i = 0;
    for (auto _ : state) {
        // Taken from a local copy of the frames, because block_Init wants writable bytes and the
        // cached stream is const.
        Bytes& f = frames[i++ % frames.size()];
        block_Init(&block, f.data(), f.size());
        block.pf_release = [](block_t*) {};
        // The index has already advanced here, so the first block is stamped 1001 and the
        // timestamps keep rising even when the frames repeat.
        block.i_pts = 1000 + int64_t(i);
        dec->pf_decode(dec, &block);
    }
    // Each decode call has to queue exactly one picture. Without this check a decoder that drops
    // frames would show up as a fast one.
    if (host.queued != int(state.iterations()))
        state.SkipWithError("pictures dropped");
    state.SetItemsProcessed(state.iterations());
    // The module is closed first, while the decoder's formats, context and picture still exist.
    module_unneed(dec, module);
    if (host.picture != nullptr)
        picture_Release(host.picture);
    es_format_Clean(&dec->fmt_in);
    es_format_Clean(&dec->fmt_out);
    vlc_object_release(dec);
}

// Decodes into a picture from the same allocator as Module uses, so strides and alignment match
// and the difference in time is the cost of going through VLC.
void CoreInterface(benchmark::State& state, int32_t format, vlc_fourcc_t chroma, int32_t output)
{
    const Stream& s = StreamOf(format);
    video_format_t fmt;
    video_format_Init(&fmt, chroma);
    fmt.i_width = fmt.i_visible_width = kWidth;
    fmt.i_height = fmt.i_visible_height = kHeight;
    picture_t* pic = picture_NewFromFormat(&fmt);
    int32_t h = 0;
    zephlane_library_init();
    zephlane_open(&h);
    ZephlaneFrameType out{kWidth, kHeight, output};
    if (pic == nullptr || s.frames.empty() ||
        zephlane_decompress_begin(h, s.header.data(), int32_t(s.header.size()), &out, nullptr) != 0) {
        state.SkipWithError("no stream or picture");
    } else {
        ZephlanePlanes planes{};
        // A plane's size is its pitch times its visible lines, so a 4:2:0 chroma plane counts 540
        // lines here and not 1080.
        for (int p = 0; p < pic->i_planes && p < 4; ++p)
            planes.plane[p] = {pic->p[p].p_pixels, pic->p[p].i_pitch, pic->p[p].i_pitch * pic->p[p].i_visible_lines};
        size_t i = 0;
        for (auto _ : state) {
            const auto& f = s.frames[i++ % s.frames.size()];
            if (zephlane_decompress(h, f.data(), int32_t(f.size()), &planes) != 0)
                state.SkipWithError("decompress failed");
        }
        state.SetItemsProcessed(state.iterations());
    }
    zephlane_close(h);
    zephlane_library_close();
    if (pic != nullptr)
        picture_Release(pic);
}

} // namespace

// Rates rest on wall clock time, since the CPU time of the calling thread would leave out work
// done on other threads.
BENCHMARK_CAPTURE(CoreInterface, Z8RG_RV32, 101, VLC_CODEC_RGB32, ZEPHLANE_FORMAT_BGRX)->UseRealTime();
BENCHMARK_CAPTURE(Module, Z8RG_RV32, 101)->UseRealTime();
BENCHMARK_CAPTURE(CoreInterface, Z8Y0_YV12, 105, VLC_CODEC_YV12, ZEPHLANE_FORMAT_YV12)->UseRealTime();
BENCHMARK_CAPTURE(Module, Z8Y0_YV12, 105)->UseRealTime();
BENCHMARK_CAPTURE(CoreInterface, Z0Y2_I2AL, 108, VLC_CODEC_I422_10L, ZEPHLANE_FORMAT_YUV422P_10)->UseRealTime();
BENCHMARK_CAPTURE(Module, Z0Y2_I2AL, 108)->UseRealTime();

BENCHMARK_MAIN();
