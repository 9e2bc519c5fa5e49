/*
 * Compresses generated pictures into a Stream, decodes a chosen frame again for reference and
 * compares a host's picture with that reference. MakeStream looks for a host format that Compress
 * accepts, RefDecode feeds the stored header and frame back, and ComparePicture reports the first
 * difference as text. The work with the core goes through a Handle, which opens an instance for
 * one call and closes it on return, so streams and planes hold copies and depend on no open
 * instance.
 */
#include "Streams.h"

#include <zephlane.h>

#include <algorithm>
#include <cstring>

namespace zlvlctest {

uint32_t FourCC(const std::string& s)
{
    // The first character lands in the lowest byte. Shorter text leaves the upper bytes zero, and
    // characters after the fourth are ignored.
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < s.size(); ++i)
        v |= uint32_t(uint8_t(s[i])) << (8 * i);
    return v;
}

std::string FourCCText(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = char((v >> (8 * i)) & 0xFF);
        // Bytes outside printable ASCII become '?', whether char is signed or not, so the text
        // can't always be turned back into the code.
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

namespace {

// The library is initialised before the instance opens, and the destructor undoes both in reverse
// order.
struct Handle {
    int32_t id = 0;
    Handle() { zephlane_library_init(); zephlane_open(&id); }
    ~Handle() { zephlane_close(id); zephlane_library_close(); }
};

bool Compress(const Handle& h, int32_t host, int32_t compressed, int width, int height, int frames, Stream& out)
{
    ZephlaneFrameType in{width, height, host};
    ZephlaneFrameType c{width, height, compressed};
    int32_t maxSize = 0;
    // The format is compared after the call as well, so a query that answers with a different one
    // counts as a refusal.
    if (zephlane_compress_query(h.id, &in, &c, nullptr, &maxSize) != 0 || c.format != compressed)
        return false;
    const void* header = nullptr;
    int32_t headerSize = 0;
    if (zephlane_compress_begin(h.id, &in, &c, &header, &headerSize, &maxSize) != 0)
        return false;
    ZephlanePlanes layout{};
    zephlane_init_planes_common(h.id, &in, &layout, nullptr);
    // The call above passes no buffer and serves to learn the plane sizes; the second one places
    // the planes in the allocated pixels.
    size_t total = 256; // room for aligning the planes
    for (const ZephlanePlane& p : layout.plane)
        total += size_t(p.size);
    Bytes pixels(total);
    ZephlanePlanes planes{};
    zephlane_init_planes_common(h.id, &in, &planes, pixels.data());

    out = {};
    out.format = compressed;
    out.width = width;
    out.height = height;
    out.header.assign(static_cast<const uint8_t*>(header), static_cast<const uint8_t*>(header) + headerSize);
    // Seeded from the format, so the same arguments give the same pixels in each run. The shift by
    // 29 below keeps three bits, noise from 0 to 7.
    uint32_t seed = uint32_t(compressed) * 2654435761u;
    for (int f = 0; f < frames; ++f) {
        // smooth ramps with noise, so that frames are neither flat nor raw
        for (size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            pixels[i] = uint8_t((i * (f + 1)) / 7 + (seed >> 29));
        }
        Bytes frame(static_cast<size_t>(maxSize));
        int32_t size = 0;
        if (zephlane_compress(h.id, &planes, frame.data(), &size) != 0)
            return false;
        frame.resize(size_t(size));
        out.frames.push_back(std::move(frame));
    }
    zephlane_compress_end(h.id);
    return true;
}

} // namespace

bool MakeStream(int32_t compressed, int width, int height, int frames, Stream& out)
{
    Handle h;
    // Carries the format in and the counterpart out through the same variable.
    int32_t counterpart = compressed;
    zephlane_get_param(0, ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, &counterpart, 4);
    if (counterpart > 0 && Compress(h, counterpart, compressed, width, height, frames, out))
        return true;
    // Falls back to trying host formats in turn; the first that compresses wins.
    for (int32_t host = 1; host <= 61; ++host)
        if (host != 52 && host != 53 && Compress(h, host, compressed, width, height, frames, out))
            return true;
    return false;
}

bool RefDecode(const Stream& s, size_t frame, int32_t output, RefPlanes& out)
{
    Handle h;
    ZephlaneFrameType type{s.width, s.height, output};
    if (zephlane_decompress_begin(h.id, s.header.data(), int32_t(s.header.size()), &type, nullptr) != 0)
        return false;
    ZephlanePlanes layout{};
    if (zephlane_init_planes_common(h.id, &type, &layout, nullptr) != 0)
        return false;
    out = {};
    ZephlanePlanes planes{};
    std::vector<Bytes> buffers;
    for (int i = 0; i < 4; ++i) {
        if (layout.plane[i].size == 0)
            continue;
        RefPlanes::Plane p;
        p.stride = layout.plane[i].stride;
        p.rows = layout.plane[i].size / layout.plane[i].stride;
        p.data.assign(size_t(layout.plane[i].size), 0);
        out.planes.push_back(std::move(p));
    }
    // Buffers are filled in after the last plane is added, and empty planes take no slot.
    for (size_t i = 0; i < out.planes.size(); ++i)
        planes.plane[i] = {out.planes[i].data.data(), out.planes[i].stride, int32_t(out.planes[i].data.size())};
    const Bytes& f = s.frames.at(frame);
    return zephlane_decompress(h.id, f.data(), int32_t(f.size()), &planes) == 0;
}

std::string ComparePicture(const Picture& pic, const RefPlanes& ref)
{
    if (pic.planes.size() != ref.planes.size())
        return "plane count " + std::to_string(pic.planes.size()) + " != " + std::to_string(ref.planes.size());
    for (size_t i = 0; i < ref.planes.size(); ++i) {
        const Picture::Plane& p = pic.planes[i];
        const RefPlanes::Plane& r = ref.planes[i];
        if (p.lines != r.rows)
            return "plane " + std::to_string(i) + ": " + std::to_string(p.lines) + " rows, core " +
                   std::to_string(r.rows);
        // Row padding is left out. With pitch 6 and stride 8, six bytes are compared, and row 2
        // starts at 12 in the picture but 16 in the reference.
        int width = std::min(p.pitch, r.stride);
        for (int y = 0; y < r.rows; ++y)
            if (std::memcmp(p.rows.data() + size_t(y) * size_t(p.pitch), r.data.data() + size_t(y) * size_t(r.stride),
                            size_t(width)) != 0)
                return "plane " + std::to_string(i) + " differs in row " + std::to_string(y);
    }
    return {};
}

} // namespace zlvlctest
