// Host plane layout, host plane checks and the per-frame internal planes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/Engine.h"

namespace zl {

namespace {

// bytes of one row of host plane i
int64_t RowBytes(const ImgProcFrontend& f, int32_t i, int32_t width) {
    // Rounds a partial group up to whole bytes: 5 pixels in groups of 2 pixels and 3 bytes give
    // (15 + 1) / 2 = 8 bytes. The product is taken in 64 bits so that wide rows do not overflow.
    return (int64_t(f.HostPlaneWidth(i, width)) * f.BytesPerGroup(i) + f.PixelsPerGroup(i) - 1) / f.PixelsPerGroup(i);
}

// Divides and multiplies instead of masking, so g need not be a power of two, but it must not be
// zero. A pointer already on a multiple of g stays where it is.
uint8_t* RoundUpPtr(uint8_t* p, uintptr_t g) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + g - 1) / g * g);
}

} // namespace

// Lays the host planes end to end from buffer. A null buffer still yields strides, sizes and the
// total with null data pointers, so a caller can ask for the size first. An early refusal leaves
// out untouched, whereas a total that is too large is found after out has been filled; totalSize
// is not written in either case.
bool Zephlane::InitPlanes(PlaneRecord out[4], void* buffer, int32_t format, int32_t width, int32_t height,
                          int64_t* totalSize) const {
    const RouteEntry* r = FindRoute(format, kFormatAny);
    if (!r || r->kind != ROUTE_ENCODE || width <= 0 || height <= 0 ||
        !FrameGeometryValid(width, height, DefaultCounterpart(format), *r))
        return false;
    for (int i = 0; i < 4; ++i)
        out[i] = PlaneRecord{};
    const ImgProcFrontend& f = *r->frontend;
    int64_t offset = 0;
    for (int32_t i = 0; i < f.HostPlaneCount(); ++i) {
        const int64_t stride = RoundUp(RowBytes(f, i, width), f.HostStrideAlign(i));
        const int64_t size = int64_t(f.HostPlaneRows(i, height)) * stride;
        out[i].data = buffer ? static_cast<uint8_t*>(buffer) + offset : nullptr;
        out[i].stride = int32_t(stride);
        out[i].size = int32_t(size);
        offset += size;
    }
    // FrameGeometryValid looks at the host planes one by one, so their sum has to be checked here.
    if (offset > INT32_MAX)
        return false;
    if (totalSize)
        *totalSize = offset;
    return true;
}

bool Zephlane::InitFramePlanes(CompressInfo& ci, void* buffer) const {
    // The frame's width and height come from the stream header, so an invalid header is refused
    // before they are read.
    if (!ci.header.Valid())
        return false;
    return InitPlanes(ci.hostPlanes, buffer, ci.hostFormat, ci.Stream().Width(), ci.Stream().Height(), nullptr);
}

// Stops at the first problem, going plane by plane and testing pointer, stride and then size.
// Records beyond the frontend's plane count are not looked at.
PlaneCheck Zephlane::CheckPlanes(const PlaneRecord planes[4], int32_t format, int32_t width, int32_t height) const {
    const RouteEntry* r = FindRoute(format, kFormatAny);
    if (!r || r->kind != ROUTE_ENCODE || width <= 0 || height <= 0)
        return PLANES_NO_ROUTE;
    const ImgProcFrontend& f = *r->frontend;
    for (int32_t i = 0; i < f.HostPlaneCount(); ++i) {
        const PlaneRecord& p = planes[i];
        const int32_t pa = f.RequiredPointerAlign(i);
        // A null pointer is reported with the same code as a misaligned one.
        if (!p.data || (pa > 1 && reinterpret_cast<uintptr_t>(p.data) % uintptr_t(pa) != 0))
            return PLANES_POINTER_MISALIGNED;
        const int32_t sa = f.RequiredStrideAlign(i);
        // Zero is caught here because it would pass the remainder test. A negative multiple of the
        // alignment passes too and is then refused as too small.
        if (p.stride == 0 || (sa > 1 && p.stride % sa != 0))
            return PLANES_STRIDE_MISALIGNED;
        const int64_t row = RowBytes(f, i, width);
        const int64_t minStride = RoundUp(row, sa);
        if (int64_t(p.stride) < minStride)
            return PLANES_STRIDE_TOO_SMALL;
        // With 4 rows, a minimum stride of 64 and a given stride of 80, the first size test asks
        // for 256 bytes and the second for 3 * 80 + 64 = 304.
        const int64_t rows = f.HostPlaneRows(i, height);
        if (int64_t(p.size) < rows * minStride)
            return PLANES_SIZE_TOO_SMALL;
        // every row is reached at the given stride: the last one, with the
        // alignment padding a frontend may touch, must end inside the plane
        if (rows > 0 && int64_t(p.size) < (rows - 1) * int64_t(p.stride) + minStride)
            return PLANES_SIZE_TOO_SMALL;
    }
    return PLANES_OK;
}

void Zephlane::LayoutFramePlanes(CompressInfo& ci) {
    const int32_t width = ci.Stream().Width(), height = ci.Stream().Height();
    ImgProcFrontend& f = *ci.route.frontend;
    PlaneRef host[4], out[4];
    for (int i = 0; i < 4; ++i) {
        host[i].data = ci.hostPlanes[i].data;
        host[i].stride = ci.hostPlanes[i].stride;
    }
    // The frontend decides where its planes go, in the work area or directly on host memory, and
    // reports the result in out.
    f.LayoutInternalPlanes(host, width, height, workArea.start, out, flipInEffect, ci.encoding);
    const ImgProcBackend& a = *f.activeBackend;
    // Clearing all four records first keeps an earlier frame's addresses out of the planes this
    // backend does not use.
    for (int i = 0; i < 4; ++i)
        internalPlanes[i] = PlaneRecord{};
    for (int32_t p = 0; p < a.PlaneCount() && p < 4; ++p) {
        PlaneRecord& rec = internalPlanes[p];
        rec.data = out[p].data;
        rec.stride = out[p].stride;
        rec.size = int32_t(int64_t(out[p].stride) * a.PlaneRows(p, height));
        rec.inHostMemory = false;
        // Compares with the start of every host plane, not just the one with the same index, so
        // planes handed over in another order are recognised too.
        for (int32_t j = 0; j < f.HostPlaneCount() && j < 4; ++j)
            if (rec.data && rec.data == ci.hostPlanes[j].data)
                rec.inHostMemory = true;
    }
}

// Must run after LayoutFramePlanes for the same frame, because planes the converter leaves alone
// are copied from internalPlanes at the end.
void Zephlane::PrepareConverterBuffers(CompressInfo& ci) {
    const int32_t width = ci.Stream().Width(), height = ci.Stream().Height();
    ImgProcConverter* k = ci.route.converter;
    if (!k) {
        converterBuffer.Free();
        return;
    }
    const ImgProcBackend& b = *ci.route.backend;
    k->filtered = encodeState.InterpolateDownscale != 0;
    int64_t stride[4] = {}, size[4] = {};
    // Planes past the backend's count keep stride and size zero, which later gives them a null
    // data pointer.
    for (int32_t p = 0; p < 4; ++p) {
        if (p < b.PlaneCount()) {
            stride[p] = RoundUp(int64_t(b.PlaneWidth(p, width)) * b.BytesPerSample(), 16);
            size[p] = stride[p] * b.PlaneRows(p, height);
        }
        convertedPlanes[p] = PlaneRecord{};
        convertedPlanes[p].stride = int32_t(stride[p]);
        convertedPlanes[p].size = int32_t(size[p]);
    }
    // The extra 8192 bytes cover the gaps below: four round-ups of at most 1023 bytes plus the
    // offsets 256, 512 and 768 come to 5628 at worst.
    const int64_t total = size[0] + size[1] + size[2] + size[3] + 8192;
    converterBuffer.Reserve(size_t(total));
    uint8_t* p0 = RoundUpPtr(converterBuffer.start, 1024);
    // Later planes start 256, 512 and 768 bytes past a 1024-byte boundary, so no two planes share
    // the same offset within such a block. If p0 is at 0 and size[0] is 3000, p1 lands at 3072 +
    // 256 = 3328.
    uint8_t* p1 = RoundUpPtr(p0 + size[0], 1024) + 256;
    uint8_t* p2 = RoundUpPtr(p1 + size[1], 1024) + 512;
    uint8_t* p3 = RoundUpPtr(p2 + size[2], 1024) + 768;
    uint8_t* starts[4] = {p0, p1, p2, p3};
    for (int p = 0; p < 4; ++p)
        convertedPlanes[p].data = size[p] ? starts[p] : nullptr;
    uint8_t flags[4] = {};
    k->PlaneConvertFlags(flags);
    // A zero flag makes the record an alias of the internal plane, so later stages can read
    // convertedPlanes without asking which planes were converted. The space set aside for that
    // plane stays unused.
    for (int p = 0; p < 4; ++p)
        if (!flags[p])
            convertedPlanes[p] = internalPlanes[p];
}

} // namespace zl
