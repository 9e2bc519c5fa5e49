// A test host of the decoder module: opens a decoder the way its VLC
// generation does, feeds blocks and collects the pictures.
#pragma once

#include "Streams.h"

#include <memory>
#include <utility>

namespace zlvlctest {

struct OpenArgs {
    uint32_t fourcc = 0;
    Bytes extra;
    unsigned width = 0, height = 0;
    unsigned rate = 25, base = 1;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual int Generation() const = 0;
    // false when no decoder takes the stream
    virtual bool Open(const OpenArgs& args) = 0;
    virtual void Decode(const Bytes& data, int64_t pts, int64_t dts = 0, bool corrupt = false) = 0;
    virtual void DecodeNothing() = 0; // no block (3.0), no pointer or no block (2.x)
    virtual void Flush() = 0;         // 3.0 only
    virtual void Close() = 0;
    virtual uint32_t OutCodec() const = 0;
    virtual unsigned OutWidth() const = 0;
    virtual unsigned OutHeight() const = 0;

    std::vector<Picture> pictures;
    bool refusePictures = false; // the host has no picture to give
    bool refuseFormat = false;   // the host refuses the format update (3.0)
    size_t blocksGiven = 0, blocksReleased = 0;
};

std::unique_ptr<Driver> MakeDriver();

// A host picture's format and visible rows, for either generation's picture
// declaration (VLC's own or ours).
template <class HostPicture> Picture CopyPicture(const HostPicture& pic)
{
    Picture p;
    p.chroma = pic.format.i_chroma;
    p.width = pic.format.i_visible_width;
    p.height = pic.format.i_visible_height;
    p.date = pic.date;
    p.progressive = pic.b_progressive;
    for (int i = 0; i < pic.i_planes; ++i) {
        const auto& pl = pic.p[i];
        Picture::Plane out;
        out.pitch = pl.i_visible_pitch;
        out.lines = pl.i_visible_lines;
        for (int y = 0; y < pl.i_visible_lines; ++y)
            out.rows.insert(out.rows.end(), pl.p_pixels + size_t(y) * size_t(pl.i_pitch),
                            pl.p_pixels + size_t(y) * size_t(pl.i_pitch) + size_t(pl.i_visible_pitch));
        p.planes.push_back(std::move(out));
    }
    return p;
}

} // namespace zlvlctest
