// Compressed bytes of fixed frames, pinned: a change to any kernel, table or
// pass that alters what the codec writes fails here, whatever the build and
// thread count.
#include <cstdio>
#include <string>

#include "ApiTestUtil.h"
#include "support/Hash.h"

namespace zltest {
namespace {

struct PinnedCase {
    const char* name;
    int32_t host, compressed, w, h, interlace;
    uint32_t flags;
    int32_t size;
    uint64_t hash;
};

// name, host, compressed, width, height, interlace, flags, frame size, FNV-1a hash of the frame
const PinnedCase kPinned[] = {
#include "PinnedFrames.inc"
};

uint64_t Fnv1a(const uint8_t* p, size_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Smooth ramps with a little noise and one flat patch, byte by byte over
// every host plane, so that predictors, code building and raw fallback all
// see ordinary content.
void Fill(HostFrame& f) {
    for (int p = 0; p < 4; ++p) {
        const ZephlanePlane& pl = f.planes.plane[p];
        if (!pl.data || pl.size <= 0)
            continue;
        auto* d = static_cast<uint8_t*>(pl.data);
        const int64_t stride = pl.stride > 0 ? pl.stride : pl.size;
        for (int64_t i = 0; i < pl.size; ++i) {
            const uint32_t x = uint32_t(i % stride), y = uint32_t(i / stride);
            const bool flat = x > stride / 2 && y % 16 < 6;
            const uint32_t n = zltest::Hash32(x * 2654435761u ^ y * 40503u ^ uint32_t(p) << 28);
            d[i] = flat ? uint8_t(0x80 + p) : uint8_t((x * 3 + y * 2) / 5 + (n & 7) + (x % 7 == 0 ? n >> 29 : 0));
        }
    }
}

bool Compress(const PinnedCase& c, int32_t threads, std::vector<uint8_t>& frame) {
    int32_t h = 0;
    if (zephlane_open(&h) != 0)
        return false;
    zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, threads);
    ZephlaneFrameTypeEx in = Ex(c.w, c.h, c.host, c.flags, 0, 0, c.interlace);
    ZephlaneFrameTypeEx out = Ex(0, 0, c.compressed, 0, 0, 0, c.interlace);
    const void* header = nullptr;
    int32_t headerSize = 0, maxFrame = 0, size = 0;
    HostFrame host;
    bool ok = zephlane_compress_begin(h, AsType(in), AsType(out), &header, &headerSize, &maxFrame) == 0 &&
              MakeHostFrame(h, c.host, c.w, c.h, host);
    if (ok) {
        Fill(host);
        frame.assign(size_t(maxFrame), 0);
        ok = zephlane_compress(h, &host.planes, frame.data(), &size) == 0;
        frame.resize(ok ? size_t(size) : 0);
        zephlane_compress_end(h);
    }
    zephlane_close(h);
    return ok;
}

class PinnedFrames : public ApiTest {};

TEST_F(PinnedFrames, CompressedBytesDoNotChange) {
    std::string table;
    int mismatches = 0;
    for (const PinnedCase& c : kPinned) {
        for (int32_t threads : {1, 4}) {
            std::vector<uint8_t> frame;
            ASSERT_TRUE(Compress(c, threads, frame)) << c.name;
            const uint64_t hash = Fnv1a(frame.data(), frame.size());
            if (int32_t(frame.size()) != c.size || hash != c.hash) {
                ++mismatches;
                ADD_FAILURE() << c.name << " on " << threads << " thread(s): " << frame.size() << " bytes, hash "
                              << std::hex << hash << "; pinned " << std::dec << c.size << " bytes, hash " << std::hex
                              << c.hash;
            }
            if (threads == 1) {
                char line[256];
                std::snprintf(line, sizeof line, "    {\"%s\", %d, %d, %d, %d, %d, 0x%xu, %d, 0x%016llxull},\n", c.name,
                              c.host, c.compressed, c.w, c.h, c.interlace, c.flags, int32_t(frame.size()),
                              static_cast<unsigned long long>(hash));
                table += line;
            }
        }
    }
    if (mismatches)
        std::printf("frames as this build writes them:\n%s", table.c_str());
}

} // namespace
} // namespace zltest
