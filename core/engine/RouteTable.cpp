// The route table: every (host layout, compressed format) chain, both ways.
#include "engine/RouteTable.h"

#include "engine/FormatIdentity.h"
#include "engine/FormatTables.h"
#include "engine/ProcessingObjects.h"
#include "engine/Settings.h"

namespace zl {

using namespace fmt;

namespace {

// An encode converter and the converter of its decode mirror.
struct ConverterPair {
    // Both stay null when the frontend's planes are coded as they are.
    ImgProcConverter* encode = nullptr;
    ImgProcConverter* decode = nullptr;
};

class RouteAdder {
public:
    // Keeps a reference, so the map must outlive the adder.
    explicit RouteAdder(RouteMap& m) : map_(m) {}
    // Inserts the encode route (host, compressed) and its decode mirror.
    void operator()(int32_t host, int32_t compressed, ImgProcFrontend& f, ConverterPair c = {}) {
        // The backend recorded is the coded side of the chain. For BGRX to YUV420 the frontend
        // delivers 4:4:4, so the backend has to be the converter's 4:2:0 destination. Without a
        // converter the frontend's own backend is used.
        map_[{host, compressed}] =
            RouteEntry{ROUTE_ENCODE, &f, c.encode, c.encode ? c.encode->dstBackend : f.activeBackend};
        // The decode converter runs the other way, so the coded side is its source. The key is
        // reversed as well, with the compressed format first.
        map_[{compressed, host}] =
            RouteEntry{ROUTE_DECODE, &f, c.decode, c.decode ? c.decode->srcBackend : f.activeBackend};
    }

private:
    RouteMap& map_;
};


// Registers five coded forms for one channel order. The matrix m affects the YUV forms, while the
// RGB route ignores it.
template <class Set>
void AddPackedRgb(RouteAdder& add, int32_t host, Set& s, MatrixIndex m, ProcessingObjects& o) {
    add(host, COMP_RGB, s.rgb);
    add(host, COMP_YUV444, *s.yuv.Get(m));
    // The frontend still produces full 4:4:4 here, and the converter reduces the chroma
    // afterwards. That is why the YUV444, YUV422 and YUV420 routes share one frontend object.
    add(host, COMP_YUV422, *s.yuv.Get(m), {&o.c444to422, &o.c422to444});
    add(host, COMP_YUV420, *s.yuv.Get(m), {&o.c444to420, &o.c420to444});
    // The luma frontend yields a single plane, so no converter is needed.
    add(host, COMP_YUV400, *s.luma.Get(m));
}

template <class Set>
void AddPackedRgba(RouteAdder& add, int32_t host, Set& s, MatrixIndex m) {
    add(host, COMP_RGBA, s.rgba);
    add(host, COMP_YUV444A, *s.yuva.Get(m));
}

// The two frontends have separate template types because their plane counts differ. No matrix is
// passed, as the host pixels are YUV already.
template <class F3, class F1>
void AddPackedYuv(RouteAdder& add, int32_t host, F3& yuv, F1& luma, ProcessingObjects& o) {
    add(host, COMP_YUV444, yuv);
    add(host, COMP_YUV422, yuv, {&o.c444to422, &o.c422to444});
    add(host, COMP_YUV420, yuv, {&o.c444to420, &o.c420to444});
    add(host, COMP_YUV400, luma);
}

// The 156 encode routes with their mirrors.
void AddAllRoutes(RouteAdder& add, ProcessingObjects& o, MatrixIndex m, bool r) {
    // Encode converter first, decode converter second. Swapping them would record the wrong
    // backend and convert in the wrong direction.
    const ConverterPair c16{&o.c16_422to420, &o.c16_420to422};

    AddPackedRgb(add, BGRX, o.bgrx, m, o);
    AddPackedRgb(add, XRGB, o.xrgb, m, o);
    AddPackedRgb(add, RGBX, o.rgbx, m, o);
    AddPackedRgb(add, XBGR, o.xbgr, m, o);
    AddPackedRgb(add, BGR, o.bgr, m, o);
    AddPackedRgb(add, RGB, o.rgb, m, o);
    AddPackedRgba(add, BGRA, o.bgra, m);
    AddPackedRgba(add, ARGB, o.argb, m);
    AddPackedRgba(add, RGBA, o.rgba, m);
    AddPackedRgba(add, ABGR, o.abgr, m);

    add(AYUV, COMP_YUV444A, o.ayuv);
    add(V408A, COMP_YUV444A, o.v408a);
    add(VUYA, COMP_YUV444A, o.vuya);
    AddPackedYuv(add, VUYX, o.vuyx.yuv, o.vuyx.luma, o);
    AddPackedYuv(add, V408X, o.v408x.yuv, o.v408x.luma, o);
    AddPackedYuv(add, V308, o.v308, o.v308Luma, o);
    add(YUY2, COMP_YUV422, o.yuy2);
    // The host is 4:2:2 already, so only the vertical chroma step changes, unlike the 4:4:4 hosts
    // above.
    add(YUY2, COMP_YUV420, o.yuy2, {&o.c422to420, &o.c420to422});
    add(YUY2, COMP_YUV400, o.yuy2Luma);
    add(UYVY, COMP_YUV422, o.uyvy);
    add(UYVY, COMP_YUV420, o.uyvy, {&o.c422to420, &o.c420to422});
    add(UYVY, COMP_YUV400, o.uyvyLuma);

    // The first pair spells out its type so that the list has one element type; the second is
    // converted to it, including the pointer to the base class.
    for (auto [host, f] : {std::pair<int32_t, ImgProcFrontend*>{YV24, &o.yv24}, {I444, &o.i444}}) {
        add(host, COMP_YUV444, *f);
        add(host, COMP_YUV422, *f, {&o.c444to422, &o.c422to444});
        add(host, COMP_YUV420, *f, {&o.c444to420, &o.c420to444});
        // These frontends deliver all three planes, so a converter has to drop the chroma when
        // encoding and supply it when decoding.
        add(host, COMP_YUV400, *f, {&o.c444to400, &o.c400to444});
    }
    for (auto [host, f] : {std::pair<int32_t, ImgProcFrontend*>{YV12, &o.yv12}, {I420, &o.i420}}) {
        add(host, COMP_YUV420, *f);
        add(host, COMP_YUV400, *f, {&o.c420to400, &o.c400to420});
    }
    add(Y8, COMP_YUV400, o.y8);

    add(V410, COMP_10_YUV444, o.v410);
    add(V410, COMP_10_YUV400, o.v410Luma);
    add(YUV444P_10, COMP_10_YUV444, o.yuv444p10);
    add(YUV444P_10, COMP_10_YUV400, o.yuv444p10Luma);
    add(V210, COMP_10_YUV422, o.v210);
    add(V210, COMP_10_YUV420, o.v210, c16);
    add(V210, COMP_10_YUV400, o.v210Luma);
    add(P210, COMP_10_YUV422, o.p210);
    add(P210, COMP_10_YUV420, o.p210, c16);
    add(P210, COMP_10_YUV400, o.p210Luma);
    add(YUV422P_10, COMP_10_YUV422, o.yuv422p10);
    add(YUV422P_10, COMP_10_YUV420, o.yuv422p10, c16);
    add(YUV422P_10, COMP_10_YUV400, o.yuv422p10Luma);
    add(P010, COMP_10_YUV420, o.p010);
    add(P010, COMP_10_YUV400, o.p010Luma);
    add(YUV420P_10, COMP_10_YUV420, o.yuv420p10);
    add(YUV420P_10, COMP_10_YUV400, o.yuv420p10Luma);
    add(Y16_10, COMP_10_YUV400, o.y16_10);
    // Here r picks the replicating or the plain form. Build passes the full-range flag for it, so
    // the range setting changes these routes as well as the matrix.
    add(YUV444P_16, COMP_10_YUV444, *o.yuv444p16.Get(r));
    add(YUV444P_16, COMP_10_YUV400, *o.yuv444p16Luma.Get(r));
    add(YUV422P_16, COMP_10_YUV422, *o.yuv422p16.Get(r));
    add(YUV422P_16, COMP_10_YUV420, *o.yuv422p16.Get(r), c16);
    add(YUV422P_16, COMP_10_YUV400, *o.yuv422p16Luma.Get(r));
    add(YUV420P_16, COMP_10_YUV420, *o.yuv420p16.Get(r));
    add(YUV420P_16, COMP_10_YUV400, *o.yuv420p16Luma.Get(r));
    add(Y16, COMP_10_YUV400, *o.y16.Get(r));

    add(R210, COMP_10_RGB, o.r210);
    add(R10K, COMP_10_RGB, o.r10k);
    add(R210_LE, COMP_10_RGB, o.r210le);
    add(R10K_LE, COMP_10_RGB, o.r10kle);
    const int32_t rgbB[3] = {COMP_10_RGB, COMP_12_RGB, COMP_14_RGB};
    const int32_t rgbaB[3] = {COMP_10_RGBA, COMP_12_RGBA, COMP_14_RGBA};
    // Pairs three frontends with the 10-, 12- and 14-bit formats by position, so they must be
    // passed in that order of depth.
    auto three = [&](int32_t host, const int32_t* comps, ImgProcFrontend& a, ImgProcFrontend& b,
                     ImgProcFrontend& c) {
        add(host, comps[0], a);
        add(host, comps[1], b);
        add(host, comps[2], c);
    };
    three(B48R, rgbB, o.b48r10, o.b48r12, o.b48r14);
    three(RGB48, rgbB, o.rgb48_10, o.rgb48_12, o.rgb48_14);
    three(BGR48, rgbB, o.bgr48_10, o.bgr48_12, o.bgr48_14);
    three(B64X, rgbB, o.b64x10, o.b64x12, o.b64x14);
    three(RGBX64, rgbB, o.rgbx64_10, o.rgbx64_12, o.rgbx64_14);
    three(BGRX64, rgbB, o.bgrx64_10, o.bgrx64_12, o.bgrx64_14);
    three(B64A, rgbaB, o.b64a10, o.b64a12, o.b64a14);
    three(RGBA64, rgbaB, o.rgba64_10, o.rgba64_12, o.rgba64_14);
    three(BGRA64, rgbaB, o.bgra64_10, o.bgra64_12, o.bgra64_14);
    three(BGRX_32F, rgbB, o.bgrx32f10, o.bgrx32f12, o.bgrx32f14);
    three(BGRA_32F, rgbaB, o.bgra32f10, o.bgra32f12, o.bgra32f14);
    add(GBRP_10, COMP_10_RGB, o.gbrp10);
    // A 12-bit host has no 14-bit route, which is why three is not used for it.
    add(GBRP_12, COMP_10_RGB, o.gbrp12_10);
    add(GBRP_12, COMP_12_RGB, o.gbrp12);
    three(GBRP_14, rgbB, o.gbrp14_10, o.gbrp14_12, o.gbrp14);
    three(GBRP_16, rgbB, o.gbrp16_10, o.gbrp16_12, o.gbrp16_14);
    add(GBRAP_10, COMP_10_RGBA, o.gbrap10);
    add(GBRAP_12, COMP_10_RGBA, o.gbrap12_10);
    add(GBRAP_12, COMP_12_RGBA, o.gbrap12);
    three(GBRAP_14, rgbaB, o.gbrap14_10, o.gbrap14_12, o.gbrap14);
    three(GBRAP_16, rgbaB, o.gbrap16_10, o.gbrap16_12, o.gbrap16_14);

    add(BAYER_12_PACKED_GBRG, COMP_12_BAYER, o.bayerGbrg);
    add(BAYER_12_PACKED_GRBG, COMP_12_BAYER, o.bayerGrbg);
    add(BAYER_12_PACKED_BGGR, COMP_12_BAYER, o.bayerBggr);
}

} // namespace

// The objects are created once here, and Build refills just the map, so pointers to frontends and
// converters stay valid across rebuilds.
RouteTable::RouteTable() : objects_(std::make_unique<ProcessingObjects>()) {}
// Defined in this file because unique_ptr needs the complete ProcessingObjects type to delete it.
RouteTable::~RouteTable() = default;

// Fills a fresh map with all routes, adds the default copies, then removes what the settings
// forbid. The copies must come before the family switches, so that those filter them like the
// other entries.
void RouteTable::Build(int32_t colourSpace, bool fullRange, const GlobalCodecSettings& settings, bool enable8Bit,
                       bool enableHighBitDepth) {
    const FormatTables* formatTables = GetFormatTables();
    // built aside, so that a failure leaves the table in use whole
    RouteMap next;
    RouteAdder add(next);
    AddAllRoutes(add, *objects_, ChooseMatrix(colourSpace, fullRange), fullRange);

    // copies under (format, ANY) of the route to the default counterpart
    for (int32_t f = 0; f < 256; ++f) {
        int32_t c = int32_t(formatTables->defaultCounterpart[f]);
        // Zero marks a format without a default counterpart, which gets no ANY entry.
        if (c == 0)
            continue;
        auto it = next.find({f, c});
        // The loop covers host and compressed formats alike, so the copy may be an encode or a
        // decode route; its kind comes along with it.
        if (it != next.end())
            next[{f, kFormatAny}] = it->second;
    }

    // decode masks of the 8-bit YUV formats
    for (auto it = next.begin(); it != next.end();) {
        const int32_t f = it->first.first, s = it->first.second;
        const int32_t n = (s >= 0 && s <= 255) ? int32_t(formatTables->native[s]) : 0;
        int32_t mask = -1;
        // A format whose native value is itself is exempt from the mask, as is a second key with
        // no native format.
        bool masked = n != 0 && f != n;
        switch (f) {
        case COMP_YUV444: mask = settings.DecompSettings_YUV444; break;
        case COMP_YUV422: mask = settings.DecompSettings_YUV422; break;
        case COMP_YUV420: mask = settings.DecompSettings_YUV420; break;
        case COMP_YUV400: mask = settings.DecompSettings_YUV400; break;
        // Encode entries have a host format first, and other compressed formats have no mask, so
        // both are kept.
        default: masked = false; break;
        }
        // Bit 0 stands for COMP_RGB: a host whose native format is COMP_RGB + 3 survives if bit 3
        // of the mask is set. Using the iterator that erase returns keeps the loop valid.
        if (masked && !((uint32_t(mask) >> uint32_t(n - COMP_RGB)) & 1u))
            it = next.erase(it);
        else
            ++it;
    }

    // family switches
    for (auto it = next.begin(); it != next.end();) {
        // The coded depth decides, not the host's. With both switches off the table ends up empty
        // and each Find returns null.
        const int32_t bits = it->second.backend->BitDepth();
        const bool keep = bits == 8 ? enable8Bit : (bits > 8 && enableHighBitDepth);
        if (keep)
            ++it;
        else
            it = next.erase(it);
    }
    // The former entries are destroyed when next goes out of scope, so RouteEntry pointers
    // obtained from Find before this call must not be used afterwards.
    map_.swap(next);
}

// The order of the arguments gives the direction: host then compressed finds an encode route, the
// reverse a decode route. A missing pair gives null.
const RouteEntry* RouteTable::Find(int32_t first, int32_t second) const {
    auto it = map_.find({first, second});
    return it == map_.end() ? nullptr : &it->second;
}

} // namespace zl
