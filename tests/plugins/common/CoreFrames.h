#pragma once
// The core's C interface as the plug-ins' tests use it to make and check
// clips: frames compressed from the core's counterpart layout of a compressed
// format, and a frame decoded into planes of the caller's.
#include <zephlane.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace coreframes {

inline void Check(int32_t r, const char* what) {
    if (r != 0)
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(r));
}

// The stream header into header and count frames appended to frames;
// fill(k, buffer) writes frame k's samples into the layout's one buffer.
template <class Fill>
void CompressFrames(int32_t width, int32_t height, int32_t format, int count, Fill fill, std::vector<uint8_t>& header,
                    std::vector<std::vector<uint8_t>>& frames) {
    Check(zephlane_library_init(), "library init");
    int32_t handle = 0;
    Check(zephlane_open(&handle), "open");
    int32_t counterpart = format;
    Check(zephlane_get_param(0, ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, &counterpart, 4), "counterpart");
    ZephlaneFrameType input{width, height, counterpart};
    ZephlaneFrameType compressed{0, 0, format};
    const void* bytes = nullptr;
    int32_t headerSize = 0, maxSize = 0;
    Check(zephlane_compress_begin(handle, &input, &compressed, &bytes, &headerSize, &maxSize), "compress begin");
    header.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + headerSize);
    ZephlanePlanes planes{};
    Check(zephlane_init_planes_common(handle, &input, &planes, nullptr), "plane layout");
    size_t total = 0;
    for (const ZephlanePlane& p : planes.plane)
        total += size_t(p.size);
    std::vector<uint8_t> buffer(total);
    std::vector<uint8_t> out(static_cast<size_t>(maxSize));
    Check(zephlane_init_planes_common(handle, &input, &planes, buffer.data()), "planes");
    for (int k = 0; k < count; ++k) {
        fill(k, buffer);
        int32_t size = 0;
        Check(zephlane_compress(handle, &planes, out.data(), &size), "compress");
        frames.emplace_back(out.begin(), out.begin() + size);
    }
    zephlane_compress_end(handle);
    zephlane_close(handle);
    zephlane_library_close();
}

// One frame decoded into planes; layout(handle, type, planes) sets the planes
// up for the output type once the decoder has begun.
template <class Layout>
void DecodeFrame(const std::vector<uint8_t>& header, const std::vector<uint8_t>& frame, ZephlaneFrameTypeEx type,
                 Layout layout) {
    Check(zephlane_library_init(), "library init");
    int32_t handle = 0;
    Check(zephlane_open(&handle), "open");
    Check(zephlane_decompress_begin(handle, header.data(), int32_t(header.size()),
                                    reinterpret_cast<ZephlaneFrameType*>(&type), nullptr),
          "decompress begin");
    ZephlanePlanes planes{};
    layout(handle, reinterpret_cast<const ZephlaneFrameType*>(&type), planes);
    Check(zephlane_decompress(handle, frame.data(), int32_t(frame.size()), &planes), "decompress");
    zephlane_close(handle);
    zephlane_library_close();
}

} // namespace coreframes
