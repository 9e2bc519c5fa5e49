// A test host of the decoder module: opens a decoder the way its VLC
// generation does, feeds blocks and collects the pictures.
#pragma once

#include "Streams.h"

#include <memory>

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

} // namespace zlvlctest
