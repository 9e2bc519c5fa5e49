// libFuzzer target: zephlane_decompress on streams of many formats, sizes and
// output layouts, fed either with raw fuzz bytes as the frame or with a real
// frame of the stream that the fuzz bytes mutate.
//
// Input: byte 0 stream, byte 1 options, byte 2 output, then the payload.
//   options bits 0-2: frame size, bit 3: interlaced, bits 4-5: mode,
//   bit 6: bottom-up output where the layout allows it, bit 7: two threads;
//   output bits 0-6: output layout, bit 7: the default strides instead of
//   the smallest accepted ones (plane sizes are always the smallest).
//   mode 0: the payload is the frame;
//   mode 1: the real frame's header, block table and code tables, then the
//           payload as block data;
//   mode 2: the real frame, mutated by the payload's 4-byte operations;
//   mode 3: as mode 2, the last two payload bytes truncating the frame.
// Only OK, INVALID_FRAME_DATA, FRAME_TYPE_MISMATCH and CORRUPT_FRAME are
// acceptable. After every fuzzed frame the real frame is decoded again on the
// same handle and must give the reference picture.
//
// Inputs whose byte 0 is 0xF1 or 0xF2 run two or three streams in turn on one
// handle, each a record:
//   stream, options, output (as above), flags, header operation count n,
//   n 4-byte operations on the stream header (those of mode 2, on its 32
//   bytes: every field, coder modes, versions, block heights), payload
//   length (2 bytes; the last record's payload is the rest of the input),
//   payload.
//   flags bit 0: compress the real frame on the handle first (the encoder's
//   coders stay in the engine), bits 1-2: thread count - 1.
// The decompress query and begin must answer a header alike; a frame of a
// begun stream answers as above, and one of an unchanged header and real
// frame decodes to the reference picture. At the end the first record's real
// frame decodes on the same handle to its reference picture.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "support/Hash.h"
#include "zephlane.h"

namespace {

struct StreamConfig {
    int32_t host;
    int32_t compressed;
};

constexpr StreamConfig kStreams[] = {
    {ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_RGB},
    {ZEPHLANE_FORMAT_BGR, ZEPHLANE_FORMAT_COMP_YUV420},
    {ZEPHLANE_FORMAT_YUY2, ZEPHLANE_FORMAT_COMP_YUV422},
    {ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_COMP_RGBA},
    {ZEPHLANE_FORMAT_YV12, ZEPHLANE_FORMAT_COMP_YUV420},
    {ZEPHLANE_FORMAT_V210, ZEPHLANE_FORMAT_COMP_10_YUV422},
    {ZEPHLANE_FORMAT_B64A, ZEPHLANE_FORMAT_COMP_12_RGBA},
    {ZEPHLANE_FORMAT_P010, ZEPHLANE_FORMAT_COMP_10_YUV420},
    {ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG, ZEPHLANE_FORMAT_COMP_12_BAYER},
    {ZEPHLANE_FORMAT_Y8, ZEPHLANE_FORMAT_COMP_YUV400},
    {ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV444},
    {ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_COMP_YUV444A},
    {ZEPHLANE_FORMAT_YUV444P_10, ZEPHLANE_FORMAT_COMP_10_YUV444},
    {ZEPHLANE_FORMAT_GBRP_14, ZEPHLANE_FORMAT_COMP_14_RGB},
    {ZEPHLANE_FORMAT_Y16_10, ZEPHLANE_FORMAT_COMP_10_YUV400},
    {ZEPHLANE_FORMAT_R210, ZEPHLANE_FORMAT_COMP_10_RGB},
    {ZEPHLANE_FORMAT_GBRAP_16, ZEPHLANE_FORMAT_COMP_14_RGBA},
    {ZEPHLANE_FORMAT_B48R, ZEPHLANE_FORMAT_COMP_12_RGB},
    {ZEPHLANE_FORMAT_GBRAP_10, ZEPHLANE_FORMAT_COMP_10_RGBA},
};
constexpr int kStreamCount = int(sizeof(kStreams) / sizeof(kStreams[0]));

struct Size {
    int32_t w, h;
};
// Heights are multiples of 4 so that every size also works interlaced; some
// span several 28-row bands, some end in a short band.
constexpr Size kSizes[] = {{8, 8}, {16, 8}, {24, 16}, {36, 20}, {48, 12}, {64, 40}, {20, 60}, {42, 28}};

[[noreturn]] void Fail(const char* what, int32_t result, int stream, int32_t output, const Size& s, bool interlaced) {
    std::fprintf(stderr, "decompress fuzz: %s: result %d (%s), stream %s -> %s, output %s, %dx%d%s\n", what, result,
                 zephlane_get_string(ZEPHLANE_STRING_RESULT, result),
                 zephlane_get_string(ZEPHLANE_STRING_FORMAT, kStreams[stream].host),
                 zephlane_get_string(ZEPHLANE_STRING_FORMAT, kStreams[stream].compressed),
                 zephlane_get_string(ZEPHLANE_STRING_FORMAT, output), s.w, s.h, interlaced ? " interlaced" : "");
    std::abort();
}

using zltest::Hash32;

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Write32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = uint8_t(v >> (8 * k));
}

ZephlaneFrameTypeEx Ex(int32_t w, int32_t h, int32_t format, uint32_t flags, int32_t interlace) {
    return ZephlaneFrameTypeEx{w, h, ZEPHLANE_FORMAT_EXTENDED, 1, format, flags, 0, 0, interlace};
}

// Host planes in separate allocations of exactly their size, so that any
// access past a plane is caught.
struct TightPlanes {
    ZephlanePlanes geometry{};
    std::unique_ptr<uint8_t[]> owned[4];
    ZephlanePlanes planes{};
    void Allocate() {
        planes = geometry;
        for (int i = 0; i < 4; ++i) {
            owned[i].reset();
            planes.plane[i].data = nullptr;
            if (geometry.plane[i].size > 0) {
                owned[i].reset(new uint8_t[size_t(geometry.plane[i].size)]);
                planes.plane[i].data = owned[i].get();
            }
        }
    }
    void Clear() {
        for (int i = 0; i < 4; ++i)
            if (owned[i])
                std::memset(owned[i].get(), 0, size_t(geometry.plane[i].size));
    }
    bool SameBytes(const TightPlanes& o) const {
        for (int i = 0; i < 4; ++i)
            if (geometry.plane[i].size &&
                std::memcmp(owned[i].get(), o.owned[i].get(), size_t(geometry.plane[i].size)) != 0)
                return false;
        return true;
    }
};

// The default layout with every size, and if asked every stride, shrunk to
// the least that the plane check accepts.
bool TightGeometry(int32_t handle, int32_t format, int32_t w, int32_t h, bool minStride, ZephlanePlanes& out) {
    ZephlaneFrameType t{w, h, format};
    if (zephlane_init_planes_common(handle, &t, &out, nullptr) != 0)
        return false;
    TightPlanes probe;
    probe.geometry = out;
    probe.Allocate();
    if (zephlane_check_data_format(handle, &t, &probe.planes) != 0)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (out.plane[i].size <= 0)
            continue;
        ZephlanePlane& p = probe.planes.plane[i];
        if (minStride) {
            int32_t best = p.stride;
            for (int32_t st = p.stride - 1; st > 0; --st) {
                p.stride = st;
                if (zephlane_check_data_format(handle, &t, &probe.planes) == 0)
                    best = st;
            }
            p.stride = best;
        }
        int32_t lo = 1, hi = p.size; // hi passes
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            p.size = mid;
            if (zephlane_check_data_format(handle, &t, &probe.planes) == 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        p.size = hi;
        out.plane[i].stride = p.stride;
        out.plane[i].size = p.size;
    }
    return true;
}

// Fills a host frame: smooth in the first band, noise below it, so that the
// frame carries both Huffman-coded and raw blocks.
void FillHost(const ZephlanePlanes& planes, int32_t rows) {
    for (int i = 0; i < 4; ++i) {
        const ZephlanePlane& p = planes.plane[i];
        if (!p.data || p.stride <= 0)
            continue;
        auto* b = static_cast<uint8_t*>(p.data);
        const int32_t planeRows = p.size / p.stride;
        for (int32_t y = 0; y < planeRows; ++y)
            for (int32_t x = 0; x < p.stride; ++x) {
                const bool noisy = int64_t(y) * rows >= int64_t(28) * planeRows;
                const uint32_t v = noisy ? Hash32(uint32_t(y * 65536 + x + i * 7919))
                                         : (uint32_t(x * 3 + y * 5 + i * 40) >> 2) + (Hash32(uint32_t(x + y * 977)) & 3);
                b[size_t(y) * size_t(p.stride) + size_t(x)] = uint8_t(v);
            }
    }
}

struct Output {
    int32_t format = 0;
    bool flip = false;
    // the real frame decoded on a fresh handle; minimal and default strides
    bool made[2] = {false, false};
    TightPlanes reference[2];
};

struct Stream {
    bool ok = false;
    int index = 0;
    Size size{};
    bool interlaced = false;
    std::vector<uint8_t> header;
    std::vector<uint8_t> frame;
    size_t tablesEnd = 0; // bytes before the first block
    std::vector<std::unique_ptr<Output>> outputs;
};

[[noreturn]] void Fail(const char* what, int32_t result, const Stream& s, int32_t output) {
    Fail(what, result, s.index, output, s.size, s.interlaced);
}

const int32_t g_library = zephlane_library_init();

int32_t OpenHandle(int32_t threads) {
    int32_t h = 0;
    if (zephlane_open(&h) != 0)
        std::abort();
    zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, threads);
    return h;
}

int32_t BeginDecode(int32_t h, const Stream& s, const Output& o) {
    ZephlaneFrameTypeEx out = Ex(s.size.w, s.size.h, o.format, o.flip ? ZEPHLANE_FRAME_FLAG_FLIP : 0u, 0);
    return zephlane_decompress_begin(h, s.header.data(), int32_t(s.header.size()),
                                     reinterpret_cast<ZephlaneFrameType*>(&out), nullptr);
}

int32_t DecodeInto(int32_t h, const uint8_t* frame, size_t n, TightPlanes& dst) {
    static const uint8_t kNothing = 0; // an empty frame still gets a valid pointer
    dst.Clear();
    return zephlane_decompress(h, n ? frame : &kNothing, int32_t(n), &dst.planes);
}

// The real frame of a stream: header and frame bytes. With ZL_FUZZ_CACHE set
// to a folder, frames are shared there between the fuzzing processes.
bool LoadFrame(const std::string& path, Stream& s) {
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t len[8];
    bool ok = std::fread(len, 1, 8, f) == 8;
    const uint32_t hs = ok ? Read32(len) : 0, fs = ok ? Read32(len + 4) : 0;
    ok = ok && hs == 32 && fs > 36 && fs < (1u << 24);
    if (ok) {
        s.header.resize(hs);
        s.frame.resize(fs);
        ok = std::fread(s.header.data(), 1, hs, f) == hs && std::fread(s.frame.data(), 1, fs, f) == fs;
    }
    std::fclose(f);
    return ok;
}

void StoreFrame(const std::string& path, const Stream& s) {
    if (path.empty())
        return;
    const std::string tmp = path + ".tmp" + std::to_string(long(getpid()));
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return;
    uint8_t len[8];
    Write32(len, uint32_t(s.header.size()));
    Write32(len + 4, uint32_t(s.frame.size()));
    const bool ok = std::fwrite(len, 1, 8, f) == 8 &&
                    std::fwrite(s.header.data(), 1, s.header.size(), f) == s.header.size() &&
                    std::fwrite(s.frame.data(), 1, s.frame.size(), f) == s.frame.size();
    if (std::fclose(f) == 0 && ok)
        std::rename(tmp.c_str(), path.c_str());
    else
        std::remove(tmp.c_str());
}

// The stream's source frame in its host layout, as the handle lays it out.
void MakeSourceFrame(int32_t h, const Stream& s, TightPlanes& host) {
    ZephlaneFrameType hostType{s.size.w, s.size.h, kStreams[s.index].host};
    if (zephlane_init_planes_common(h, &hostType, &host.geometry, nullptr) != 0)
        Fail("host layout", -1, s, 0);
    host.Allocate();
    FillHost(host.planes, s.size.h);
}

bool CompressFrame(Stream& s) {
    const int32_t h = OpenHandle(1);
    ZephlaneFrameTypeEx in = Ex(s.size.w, s.size.h, kStreams[s.index].host, 0, s.interlaced ? 1 : 0);
    ZephlaneFrameType comp{0, 0, kStreams[s.index].compressed};
    const void* header = nullptr;
    int32_t headerSize = 0, maxFrame = 0;
    if (zephlane_compress_begin(h, reinterpret_cast<ZephlaneFrameType*>(&in), &comp, &header, &headerSize,
                                &maxFrame) != 0) {
        zephlane_close(h);
        return false;
    }
    s.header.assign(static_cast<const uint8_t*>(header), static_cast<const uint8_t*>(header) + headerSize);
    TightPlanes host;
    MakeSourceFrame(h, s, host);
    s.frame.resize(size_t(maxFrame));
    int32_t frameSize = 0;
    const int32_t r = zephlane_compress(h, &host.planes, s.frame.data(), &frameSize);
    if (r != 0 || frameSize <= 36 || frameSize > maxFrame)
        Fail("compressing the real frame", r, s, 0);
    s.frame.resize(size_t(frameSize));
    zephlane_close(h);
    return true;
}

// The real frame of the stream and the layouts it decodes into.
Stream MakeStream(int stream, const Size& size, bool interlaced) {
    Stream s;
    s.index = stream;
    s.size = size;
    s.interlaced = interlaced;
    static const char* cacheDir = std::getenv("ZL_FUZZ_CACHE");
    const std::string path = cacheDir && *cacheDir ? std::string(cacheDir) + "/stream-" + std::to_string(stream) + "-" +
                                                         std::to_string(size.w) + "x" + std::to_string(size.h) +
                                                         (interlaced ? "i" : "p")
                                                   : std::string();
    if (!LoadFrame(path, s)) {
        if (!CompressFrame(s))
            return s;
        StoreFrame(path, s);
    }

    // Header, block table and code tables: everything before the first block.
    const size_t hl = Read32(s.frame.data() + 4);
    s.tablesEnd = hl + 4 <= s.frame.size() ? std::min(s.frame.size(), hl + Read32(s.frame.data() + hl)) : s.frame.size();

    // Every layout the stream decodes into, bottom-up right after top-down.
    const int32_t dh = OpenHandle(1);
    for (int32_t f = 1; f <= 61; ++f) {
        ZephlaneFrameType out{size.w, size.h, f};
        if (zephlane_decompress_query(dh, s.header.data(), int32_t(s.header.size()), &out, nullptr) != 0)
            continue;
        int32_t flips = f;
        if (zephlane_get_param(dh, ZEPHLANE_PARAM_SUPPORTS_FLIP, &flips, 4) != 0)
            flips = 0;
        for (int flip = 0; flip <= (flips == 1 ? 1 : 0); ++flip) {
            auto o = std::make_unique<Output>();
            o->format = f;
            o->flip = flip != 0;
            s.outputs.push_back(std::move(o));
        }
    }
    zephlane_close(dh);
    if (s.outputs.empty())
        Fail("no output layout", -1, s, 0);
    s.ok = true;
    return s;
}

// The reference picture of an output in one plane geometry, made on first use.
const TightPlanes& Reference(const Stream& s, Output& o, int geometry) {
    TightPlanes& ref = o.reference[geometry];
    if (o.made[geometry])
        return ref;
    const int32_t h = OpenHandle(1);
    if (!TightGeometry(h, o.format, s.size.w, s.size.h, geometry == 0, ref.geometry))
        Fail("output layout", -1, s, o.format);
    ref.Allocate();
    const int32_t b = BeginDecode(h, s, o);
    if (b != 0)
        Fail("decompress begin", b, s, o.format);
    const int32_t res = DecodeInto(h, s.frame.data(), s.frame.size(), ref);
    if (res != 0)
        Fail("decoding the real frame", res, s, o.format);
    zephlane_close(h);
    o.made[geometry] = true;
    return ref;
}

Stream& GetStream(int stream, int size, bool interlaced) {
    static std::map<std::tuple<int, int, bool>, Stream> cache;
    const auto key = std::make_tuple(stream, size, interlaced);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, MakeStream(stream, kSizes[size], interlaced)).first;
    return it->second;
}

// Applies 4-byte operations {kind, offset low, offset high, value}. Kind bits
// 0-1: xor a byte, set a byte, add a signed delta to a 32-bit field, set a
// 32-bit field to value << 8k (k = bits 2-3); bit 4 keeps the offset inside
// the header and tables.
void Mutate(std::vector<uint8_t>& f, size_t tablesEnd, const uint8_t* ops, size_t n) {
    for (size_t i = 0; i + 4 <= n && !f.empty(); i += 4) {
        const uint8_t kind = ops[i];
        const uint32_t off16 = uint32_t(ops[i + 1]) | uint32_t(ops[i + 2]) << 8;
        const uint8_t v = ops[i + 3];
        const size_t region = (kind & 0x10) && tablesEnd > 0 ? std::min(tablesEnd, f.size()) : f.size();
        size_t off = off16 % region;
        if ((kind & 3) >= 2) {
            if (f.size() < 4)
                continue;
            off = std::min(off, f.size() - 4);
        }
        switch (kind & 3) {
        case 0:
            f[off] ^= v;
            break;
        case 1:
            f[off] = v;
            break;
        case 2:
            Write32(&f[off], Read32(&f[off]) + uint32_t(int32_t(int8_t(v))));
            break;
        default:
            Write32(&f[off], uint32_t(v) << (8 * ((kind >> 2) & 3)));
            break;
        }
    }
}

struct StreamHeaderFields {
    int coderMode;
};

bool ReadFields(const std::vector<uint8_t>& h, StreamHeaderFields& f) {
    if (h.size() < 32)
        return false;
    const uint32_t flags = Read32(&h[12]);
    f.coderMode = h[8] >= 7 ? int((flags >> 20) & 15u) : ((flags & 1u) ? 2 : 1);
    return true;
}

// The fuzzed frame of a record: mode 0 the payload, mode 1 the real tables
// and the payload, modes 2 and 3 the real frame mutated (and cut).
std::vector<uint8_t> FuzzedFrame(const Stream& s, int mode, const uint8_t* payload, size_t n) {
    std::vector<uint8_t> frame;
    if (mode == 0) {
        frame.assign(payload, payload + n);
    } else if (mode == 1) {
        frame.assign(s.frame.begin(), s.frame.begin() + std::ptrdiff_t(s.tablesEnd));
        frame.insert(frame.end(), payload, payload + n);
    } else {
        frame = s.frame;
        const bool truncate = mode == 3 && n >= 2;
        Mutate(frame, s.tablesEnd, payload, truncate ? n - 2 : n);
        if (truncate)
            frame.resize((size_t(payload[n - 2]) | size_t(payload[n - 1]) << 8) % (frame.size() + 1));
    }
    return frame;
}

bool Acceptable(int32_t r) {
    return r == ZEPHLANE_OK || r == ZEPHLANE_INVALID_FRAME_DATA || r == ZEPHLANE_FRAME_TYPE_MISMATCH ||
           r == ZEPHLANE_CORRUPT_FRAME;
}

// The output entry of a stream that the output and options bytes pick.
Output& PickOutput(Stream& s, uint8_t opt, uint8_t out) {
    size_t pick = (out & 0x7f) % s.outputs.size();
    if (s.outputs[pick]->flip)
        --pick;
    if ((opt & 0x40) && pick + 1 < s.outputs.size() && s.outputs[pick + 1]->flip)
        ++pick;
    return *s.outputs[pick];
}

// Compresses the stream's source frame on the handle (its coders stay).
void CompressOn(int32_t h, const Stream& s) {
    ZephlaneFrameTypeEx in = Ex(s.size.w, s.size.h, kStreams[s.index].host, 0, s.interlaced ? 1 : 0);
    ZephlaneFrameType comp{0, 0, kStreams[s.index].compressed};
    int32_t maxFrame = 0, frameSize = 0;
    if (zephlane_compress_begin(h, reinterpret_cast<ZephlaneFrameType*>(&in), &comp, nullptr, nullptr, &maxFrame) != 0)
        Fail("compress begin on the shared handle", -1, s, 0);
    TightPlanes host;
    MakeSourceFrame(h, s, host);
    std::vector<uint8_t> out(static_cast<size_t>(maxFrame));
    const int32_t r = zephlane_compress(h, &host.planes, out.data(), &frameSize);
    if (r != 0)
        Fail("compressing on the shared handle", r, s, 0);
    out.resize(size_t(frameSize));
    if (out != s.frame)
        Fail("frame compressed on the shared handle differs", 0, s, 0);
    zephlane_compress_end(h);
}

int RunStreams(const uint8_t* data, size_t size) {
    const int count = 1 + (data[0] & 3);
    size_t pos = 1;
    int32_t h = 0;
    Stream* first = nullptr;
    Output* firstOutput = nullptr;
    for (int k = 0; k < count; ++k) {
        if (size - pos < 5)
            break;
        const uint8_t* rec = data + pos;
        const uint8_t opt = rec[1], flags = rec[3];
        const size_t ops = size_t(rec[4]) * 4;
        pos += 5;
        if (size - pos < ops)
            break;
        const uint8_t* headerOps = data + pos;
        pos += ops;
        size_t n = size - pos;
        if (k + 1 < count) {
            if (n < 2)
                break;
            const size_t len = size_t(data[pos]) | size_t(data[pos + 1]) << 8;
            pos += 2;
            n = std::min(len, size - pos);
        }
        const uint8_t* payload = data + pos;
        pos += n;

        Stream& s = GetStream(rec[0] % kStreamCount, opt & 7, (opt & 8) != 0);
        if (!s.ok)
            continue;
        Output& o = PickOutput(s, opt, rec[2]);
        const TightPlanes& ref = Reference(s, o, rec[2] >> 7);
        if (!h)
            h = OpenHandle(1 + ((flags >> 1) & 3));
        else
            zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 1 + ((flags >> 1) & 3));
        if (!first) {
            first = &s;
            firstOutput = &o;
        }
        if (flags & 1)
            CompressOn(h, s);

        std::vector<uint8_t> header = s.header;
        Mutate(header, header.size(), headerOps, ops);
        ZephlaneFrameTypeEx out = Ex(s.size.w, s.size.h, o.format, o.flip ? ZEPHLANE_FRAME_FLAG_FLIP : 0u, 0);
        ZephlaneFrameTypeEx probe = out;
        const int32_t q = zephlane_decompress_query(h, header.data(), int32_t(header.size()),
                                                    reinterpret_cast<ZephlaneFrameType*>(&probe), nullptr);
        const int32_t b = zephlane_decompress_begin(h, header.data(), int32_t(header.size()),
                                                    reinterpret_cast<ZephlaneFrameType*>(&out), nullptr);
        // code tables of coder mode 1 in a header are read by the begin only
        StreamHeaderFields hf;
        const bool tablesInHeader = q == 0 && b == ZEPHLANE_INVALID_COMPRESSED_FORMAT && ReadFields(header, hf) &&
                                    hf.coderMode == 1;
        if (q != b && !tablesInHeader)
            Fail("decompress query and begin answer a header apart", b, s, o.format);
        if (b != 0)
            continue;
        TightPlanes dst;
        dst.geometry = ref.geometry;
        dst.Allocate();
        const std::vector<uint8_t> frame = FuzzedFrame(s, (opt >> 4) & 3, payload, n);
        const int32_t r = DecodeInto(h, frame.data(), frame.size(), dst);
        if (!Acceptable(r))
            Fail("fuzzed frame of a fuzzed stream", r, s, o.format);
        const int32_t again = DecodeInto(h, s.frame.data(), s.frame.size(), dst);
        if (header == s.header && (again != 0 || !dst.SameBytes(ref)))
            Fail("real frame after the fuzzed one", again, s, o.format);
        if (!Acceptable(again))
            Fail("real frame of a fuzzed stream", again, s, o.format);
        zephlane_decompress_end(h);
    }
    if (!h)
        return 0;
    // the handle is unharmed by what it decoded
    const TightPlanes& ref = Reference(*first, *firstOutput, 0);
    const int32_t b = BeginDecode(h, *first, *firstOutput);
    if (b != 0)
        Fail("decompress begin after the streams", b, *first, firstOutput->format);
    TightPlanes dst;
    dst.geometry = ref.geometry;
    dst.Allocate();
    const int32_t r = DecodeInto(h, first->frame.data(), first->frame.size(), dst);
    if (r != 0 || !dst.SameBytes(ref))
        Fail("real frame after the streams", r, *first, firstOutput->format);
    zephlane_close(h);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_library != 0)
        std::abort();
    if (size < 3)
        return 0;
    if (data[0] == 0xF1 || data[0] == 0xF2)
        return RunStreams(data, size);
    const uint8_t opt = data[1];
    const int mode = (opt >> 4) & 3;
    const int32_t threads = (opt & 0x80) ? 2 : 1;
    Stream& s = GetStream(data[0] % kStreamCount, opt & 7, (opt & 8) != 0);
    if (!s.ok)
        return 0;

    // Output layout; a bottom-up entry directly follows its top-down one.
    size_t pick = (data[2] & 0x7f) % s.outputs.size();
    if (s.outputs[pick]->flip)
        --pick;
    if ((opt & 0x40) && pick + 1 < s.outputs.size() && s.outputs[pick + 1]->flip)
        ++pick;
    Output& o = *s.outputs[pick];
    const TightPlanes& ref = Reference(s, o, data[2] >> 7);

    const std::vector<uint8_t> frame = FuzzedFrame(s, mode, data + 3, size - 3);

    const int32_t h = OpenHandle(threads);
    const int32_t b = BeginDecode(h, s, o);
    if (b != 0)
        Fail("decompress begin", b, s, o.format);
    TightPlanes dst;
    dst.geometry = ref.geometry;
    dst.Allocate();
    const int32_t r = DecodeInto(h, frame.data(), frame.size(), dst);
    if (r != ZEPHLANE_OK && r != ZEPHLANE_INVALID_FRAME_DATA && r != ZEPHLANE_FRAME_TYPE_MISMATCH &&
        r != ZEPHLANE_CORRUPT_FRAME)
        Fail("fuzzed frame", r, s, o.format);

    // The handle must be unharmed: the real frame decodes as on a fresh one.
    const int32_t again = DecodeInto(h, s.frame.data(), s.frame.size(), dst);
    if (again != 0)
        Fail("real frame after the fuzzed one", again, s, o.format);
    if (!dst.SameBytes(ref))
        Fail("real frame after the fuzzed one decodes differently", 0, s, o.format);
    zephlane_close(h);
    return 0;
}

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void Append16(std::vector<uint8_t>& v, size_t n) {
    v.push_back(uint8_t(n));
    v.push_back(uint8_t(n >> 8));
}

} // namespace

// Seed inputs that hold real frames: every stream at the small sizes as
// frames of their own (mode 0) and mutated (mode 2), and runs of two and
// three streams on one handle, some with header operations.
extern "C" int ZlFuzzWriteSeeds(const char* dir) {
    int written = 0;
    for (int st = 0; st < kStreamCount; ++st) {
        for (int size = 0; size < 4; ++size) {
            for (int interlaced = 0; interlaced < 2; ++interlaced) {
                const Stream& s = GetStream(st, size, interlaced != 0);
                if (!s.ok)
                    continue;
                const uint8_t opt = uint8_t(size | interlaced << 3);
                std::vector<uint8_t> one = {uint8_t(st), opt, uint8_t(st * 7 + size)};
                one.insert(one.end(), s.frame.begin(), s.frame.end());
                const std::string base = std::string(dir) + "/seed-" + std::to_string(st) + "-" +
                                         std::to_string(size) + (interlaced ? "i" : "p");
                WriteFile(base, one);
                WriteFile(base + "-m2", {uint8_t(st), uint8_t(opt | 0x20), 0, 0x00, 0x40, 0x00, 0x01});
                // this stream, then the next one, then (size 0) a third
                const int other = (st + 1 + size) % kStreamCount;
                const Stream& t = GetStream(other, size, false);
                if (!t.ok)
                    continue;
                const bool three = size == 0;
                std::vector<uint8_t> run = {uint8_t(three ? 0xF2 : 0xF1)};
                // record 1: the real frame mutated by one operation, a block-height header operation
                run.insert(run.end(), {uint8_t(st), uint8_t(opt | 0x20), 0, uint8_t(interlaced ? 3 : 0), 1,
                                       0x03, 28, 0, uint8_t(size * 2 + 2)});
                Append16(run, 4);
                run.insert(run.end(), {0x00, 0x41, 0x00, 0x10});
                // record 2: the other stream's real frame as it is
                run.insert(run.end(), {uint8_t(other), uint8_t(size), 0, 1, 0});
                if (three)
                    Append16(run, t.frame.size());
                run.insert(run.end(), t.frame.begin(), t.frame.end());
                if (three) // record 3: coder mode 0 in the header
                    run.insert(run.end(), {uint8_t(st), opt, 0, 2, 1, 0x01, 14, 0, 0x02});
                WriteFile(base + "-run", run);
                written += 3;
            }
        }
    }
    return written;
}
