// Answers about formats and routes; none changes the engine.
#include <algorithm>
#include <climits>

#include "engine/Engine.h"
#include "engine/FormatIdentity.h"

namespace zl {

namespace {

// Plane and frame sizes are handed on as int32_t, so anything larger cannot be reported.
constexpr int64_t kSizeLimit = INT32_MAX;

// Sizes of frames near 2^31 x 2^31 do not fit 64 bits: these saturate at
// INT64_MAX (arguments are never negative).
int64_t MulSat(int64_t a, int64_t b) {
    int64_t r;
    return __builtin_mul_overflow(a, b, &r) ? INT64_MAX : r;
}
int64_t AddSat(int64_t a, int64_t b) {
    int64_t r;
    return __builtin_add_overflow(a, b, &r) ? INT64_MAX : r;
}

// Largest frame the format can write: the raw coded planes plus the frame's
// fixed parts, which the 256 KiB allowance covers unless the frame has very
// many blocks. Above the size limit the value only compares as too large.
int64_t MaxFrameBytes(const ImgProcBackend& b, int64_t width, int64_t height, int64_t blockHeight) {
    // A 1920 x 1080 frame in 8-bit 4:2:0 has 3,110,400 raw bytes; adding the 262,144 allowance
    // gives 3,372,544, already a multiple of 4. Each plane is rounded up to whole bytes on its
    // own.
    int64_t raw = 0;
    for (int32_t i = 0; i < b.PlaneCount(); ++i) {
        const int64_t bits = MulSat(MulSat(b.PlaneWidth(i, int32_t(width)), b.PlaneRows(i, int32_t(height))),
                                    b.BitDepth());
        raw = AddSat(raw, AddSat(bits, 7) / 8);
    }
    // A partial band at the bottom counts as a whole one: 1080 rows at a block height of 512 make
    // 3 bands. A block height of zero adds none.
    const int64_t bands = blockHeight > 0 ? (height + blockHeight - 1) / blockHeight : 0;
    const int64_t blocks = bands * b.PlaneCount();
    // With three 8-bit planes this is 821 bytes plus 24 per band, so it passes the 262,144
    // allowance from 10,889 bands on.
    const int64_t fixed = 32 + 4 + 1 + 16 + blocks * 8 + (int64_t(b.PlaneCount()) << b.BitDepth());
    const int64_t total = AddSat(raw, std::max<int64_t>(262144, fixed));
    // Rounding is skipped above the limit because a saturated INT64_MAX would overflow.
    return total > kSizeLimit ? total : RoundUp(total, 4);
}

} // namespace

// False can mean either no flip support or no such format; the optional unknownFormat tells the
// two apart.
bool Zephlane::FormatSupportsFlip(int32_t format, bool* unknownFormat) const {
    const RouteEntry* r = FindRoute(format, kFormatAny);
    if (unknownFormat)
        *unknownFormat = r == nullptr;
    return r && r->frontend->SupportsFlip();
}

bool Zephlane::FormatSupports16UMax32768(int32_t format, bool* unknownFormat) const {
    const RouteEntry* r = FindRoute(format, kFormatAny);
    if (unknownFormat)
        *unknownFormat = r == nullptr;
    return r && r->frontend->Supports16UMax32768();
}

bool Zephlane::FormatHasAlpha(int32_t format) const {
    const RouteEntry* r = FindRoute(format, kFormatAny);
    // Judged by the coded side: the format's default route must use four planes.
    return r && r->backend->PlaneCount() == 4;
}

int32_t Zephlane::DefaultOutputFormat(const StreamHeader& header) const { return DefaultCounterpart(header.format); }

bool Zephlane::IsRouteSupported(int32_t format, int32_t compressedFormat, uint32_t width, uint32_t height) const {
    // The unsigned cast turns a negative format into a huge value, so one comparison guards both
    // ends of the range 0 to 255.
    if (uint32_t(format) > 255)
        return false;
    const int32_t n = NativeFormat(format);
    if (n == 0)
        return false;
    // InputColorSpace is a bit mask counted from COMP_RGB: a native format of COMP_RGB + 2 is
    // allowed when bit 2 is set.
    if (!((uint32_t(encodeState.InputColorSpace) >> uint32_t(n - fmt::COMP_RGB)) & 1u))
        return false;
    const RouteEntry* r = FindRoute(format, compressedFormat);
    if (!r || r->kind != ROUTE_ENCODE)
        return false;
    if (width < 4 || height < 4)
        return false;
    // The coarser of the coded and host chroma grids decides. A 4:2:2 host coded as 4:2:0 needs an
    // even width and height, and interlacing raises the height step to 4, so 1080 rows pass and
    // 1082 do not.
    uint32_t sx = uint32_t(std::max(r->backend->SubsamplingX(), r->frontend->hostBackend->SubsamplingX()));
    uint32_t sy = uint32_t(std::max(r->backend->SubsamplingY(), r->frontend->hostBackend->SubsamplingY()));
    if (encodeState.Interlaced)
        sy *= 2;
    return width % sx == 0 && height % sy == 0;
}

bool Zephlane::FrameGeometryValid(int32_t width, int32_t height, int32_t, const RouteEntry& route) const {
    if (width <= 0 || height <= 0)
        return false;
    const int64_t w = width, h = height;
    if (MaxFrameBytes(*route.backend, w, h, blockHeight) > kSizeLimit)
        return false;
    // host planes at their default strides
    const ImgProcFrontend& f = *route.frontend;
    for (int32_t i = 0; i < f.HostPlaneCount(); ++i) {
        const int64_t row = (int64_t(f.HostPlaneWidth(i, width)) * f.BytesPerGroup(i) + f.PixelsPerGroup(i) - 1) /
                            f.PixelsPerGroup(i);
        // Uses the larger of the default and required alignments, so the estimate covers the wider
        // of the two roundings.
        const int64_t stride = RoundUp(row, std::max(f.HostStrideAlign(i), f.RequiredStrideAlign(i)));
        if (stride > kSizeLimit || stride * f.HostPlaneRows(i, height) > kSizeLimit)
            return false;
    }
    // work area and coded planes at 16-byte strides
    const ImgProcBackend& a = *f.activeBackend;
    if (AddSat(MulSat(MulSat(w + 128, h), a.PlaneCount() * a.BytesPerSample()), 8192) > kSizeLimit)
        return false;
    const ImgProcBackend& b = *route.backend;
    // Adds up what PrepareConverterBuffers reserves, with the same 16-byte strides and 8192 spare
    // bytes, so the int32_t casts there hold for a frame accepted here.
    int64_t coded = 8192;
    for (int32_t i = 0; i < b.PlaneCount(); ++i)
        coded = AddSat(coded, MulSat(RoundUp(int64_t(b.PlaneWidth(i, width)) * b.BytesPerSample(), 16),
                                     b.PlaneRows(i, height)));
    return coded <= kSizeLimit;
}

// Returns 0 when there is no encode route or the frame is too large. The final cast loses nothing,
// because FrameGeometryValid has compared the same value with the limit.
int32_t Zephlane::GetMaxFrameSize(int32_t format, int32_t width, int32_t height, int32_t compressedFormat) const {
    const RouteEntry* r = FindRoute(format, compressedFormat);
    if (!r || r->kind != ROUTE_ENCODE)
        return 0;
    if (!FrameGeometryValid(width, height, compressedFormat, *r))
        return 0;
    return int32_t(MaxFrameBytes(*r->backend, width, height, blockHeight));
}

} // namespace zl
