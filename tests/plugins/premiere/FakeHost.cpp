/*
 * Imitates the parts of the Premiere host that a plug-in calls, with plain callbacks in suite
 * tables. The callbacks get no context pointer, so they find the current FakeHost through g_host,
 * which its constructor sets and its destructor clears. Acquire hands out the tables by name and
 * version. A picture buffer is a FakePPix behind an opaque handle: CreatePPix makes or reuses it,
 * the getters read it, and Dispose deletes it or puts it in the cache. Counters and recorded
 * values in the host let tests see what was called.
 */
#include "FakeHost.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <stdexcept>

namespace {

// There is one current host at a time: constructing another takes over the pointer, and destroying
// either one clears it.
FakeHost* g_host = nullptr;
std::mutex g_hostLock;

// The lock lets several threads report events at once without corrupting the list.
prSuiteError SetEventStringUnicode(uint32_t type, prUTF16Char* title, prUTF16Char* text) {
    std::lock_guard<std::mutex> lock(g_hostLock);
    g_host->events.push_back({type, title, text});
    return 0;
}

prSuiteError CreatePPix(PPixHand* out, PrPPixBufferAccess, PrPixelFormat format, const prRect* bounds) {
    FakeHost& h = *g_host;
    // A forced failure returns before the handle is written and before ppixCreated is counted.
    if (h.createPPixResult != 0)
        return h.createPPixResult;
    if (h.createDelayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(h.createDelayMs));
    const int32_t width = bounds->right - bounds->left;
    const int32_t height = bounds->bottom - bounds->top;
    // The extra bytes widen each row beyond its pixels, so code that assumes width times pixel
    // size instead of asking GetRowBytes goes wrong. A 64 pixel BGRA row takes 256 bytes; with 16
    // extra it takes 272.
    const int32_t rowBytes = HostRowBytes(format, width) + h.extraRowBytes;
    FakePPix* p = nullptr;
    if (h.recyclePPix) {
        std::lock_guard<std::mutex> lock(h.cacheLock);
        // Only the total byte size has to match, so a 128x16 buffer can serve a 64x32 request.
        // That is why format, size and row bytes are set again below, while the old pixels stay in
        // place.
        for (size_t i = 0; i < h.cache.size(); ++i)
            if (h.cache[i]->pixels.size() == size_t(rowBytes) * size_t(height)) {
                p = h.cache[i];
                // Taking the buffer out of the cache keeps two live handles from sharing it.
                h.cache.erase(h.cache.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    if (!p) {
        p = new FakePPix;
        // The nonzero fill makes bytes that a renderer failed to write stand out in a new buffer.
        p->pixels.assign(size_t(rowBytes) * size_t(height), 0xEE);
    }
    p->format = format;
    p->width = width;
    p->height = height;
    p->rowBytes = rowBytes;
    *out = reinterpret_cast<PPixHand>(p);
    ++h.ppixCreated;
    return 0;
}

prSuiteError Dispose(PPixHand ppix) {
    FakeHost& h = *g_host;
    if (h.recyclePPix) {
        std::lock_guard<std::mutex> lock(h.cacheLock);
        // The buffer stays allocated for a later CreatePPix, and the host's destructor frees what
        // is still cached.
        h.cache.push_back(reinterpret_cast<FakePPix*>(ppix));
    } else {
        delete reinterpret_cast<FakePPix*>(ppix);
    }
    ++h.ppixDisposed;
    return 0;
}

prSuiteError GetPixels(PPixHand ppix, PrPPixBufferAccess, char** pixels) {
    *pixels = reinterpret_cast<char*>(reinterpret_cast<FakePPix*>(ppix)->pixels.data());
    return 0;
}

prSuiteError GetBounds(PPixHand ppix, prRect* bounds) {
    auto* p = reinterpret_cast<FakePPix*>(ppix);
    *bounds = prRect{0, 0, p->width, p->height};
    return 0;
}

prSuiteError GetRowBytes(PPixHand ppix, int32_t* rowBytes) {
    *rowBytes = reinterpret_cast<FakePPix*>(ppix)->rowBytes;
    return 0;
}

prSuiteError GetTicksPerSecond(PrTime* ticks) {
    *ticks = g_host->ticksPerSecond;
    return 0;
}

bool HasAlpha(PrPixelFormat f) {
    return f == PrPixelFormat_BGRA_4444_8u || f == PrPixelFormat_ARGB_4444_8u || f == PrPixelFormat_VUYA_4444_8u ||
           f == PrPixelFormat_VUYA_4444_8u_709 || f == PrPixelFormat_BGRA_4444_16u;
}

prSuiteError IsCompressed(PrPixelFormat f, int32_t* out) {
    *out = 0;
    // A format unknown to HostRowBytes is answered with an error code, not with a compressed flag.
    // Width 1 suffices for the test, since each listed format gives a nonzero row even then.
    return HostRowBytes(f, 1) ? 0 : 1;
}
prSuiteError HasAlphaQuery(PrPixelFormat f, int32_t* out) {
    *out = HasAlpha(f);
    return 0;
}
prSuiteError IsTopLeft(PrPixelFormat, int32_t* out) {
    *out = g_host->topLeft ? 1 : 0;
    return 0;
}
// This is the size without extraRowBytes, so it can be smaller than the buffer CreatePPix
// allocates.
prSuiteError SizeForBuffer(PrPixelFormat f, int32_t width, int32_t height, int32_t* out) {
    *out = HostRowBytes(f, width) * height;
    return 0;
}

// Sample c of frame f is read at f * channels + c and goes to out[c][f]. Dividing by the magnitude
// of the most negative integer gives -1 up to just below 1 before float rounding: for 16 bits,
// -32768 becomes -1.0 and 16384 becomes 0.5. The division is done in double because float cannot
// hold every 32 bit integer.
template <typename T>
void Uninterleave(const T* in, float** out, uint32_t channels, uint32_t frames, double scale) {
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            out[c][f] = float(double(in[f * channels + c]) / scale);
}

prSuiteError From8(char* in, float** out, uint32_t channels, uint32_t frames) {
    // The bit depth is recorded so that a test can tell which converter was chosen.
    g_host->audioBits.push_back(8);
    Uninterleave(reinterpret_cast<const int8_t*>(in), out, channels, frames, 128.0);
    return 0;
}
prSuiteError From16(int16_t* in, float** out, uint32_t channels, uint32_t frames) {
    g_host->audioBits.push_back(16);
    Uninterleave(in, out, channels, frames, 32768.0);
    return 0;
}
prSuiteError From24(char* in, float** out, uint32_t channels, uint32_t frames) {
    g_host->audioBits.push_back(24);
    const auto* b = reinterpret_cast<const uint8_t*>(in);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t* s = b + 3 * (f * channels + c);
            // The three little-endian bytes are placed in the top of the word and shifted back
            // down, which copies the sign bit: FF FF FF becomes FFFFFF00 and then -1.
            int32_t v = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8;
            out[c][f] = float(double(v) / 8388608.0);
        }
    return 0;
}
prSuiteError From32(int32_t* in, float** out, uint32_t channels, uint32_t frames) {
    g_host->audioBits.push_back(32);
    Uninterleave(in, out, channels, frames, 2147483648.0);
    return 0;
}

const PrSDKErrorSuite3 kErrorSuite{SetEventStringUnicode};
// The table starts zeroed, so functions that are not assigned are null pointers. The other tables
// built this way follow the same rule.
const PrSDKPPixCreatorSuite kCreatorSuite = [] {
    PrSDKPPixCreatorSuite s{};
    s.CreatePPix = CreatePPix;
    return s;
}();
prSuiteError GetPixelFormat(PPixHand ppix, PrPixelFormat* format) {
    *format = reinterpret_cast<FakePPix*>(ppix)->format;
    return 0;
}

prSuiteError GetTicksPerAudioSample(float rate, PrTime* ticks) {
    *ticks = PrTime(double(g_host->ticksPerSecond) / double(rate));
    return 0;
}

const PrSDKPPixSuite kPPixSuite = [] {
    PrSDKPPixSuite s{};
    s.Dispose = Dispose;
    s.GetPixels = GetPixels;
    s.GetBounds = GetBounds;
    s.GetRowBytes = GetRowBytes;
    s.GetPixelFormat = GetPixelFormat;
    return s;
}();
const PrSDKTimeSuite kTimeSuite = [] {
    PrSDKTimeSuite s{};
    s.GetTicksPerSecond = GetTicksPerSecond;
    s.GetTicksPerAudioSample = GetTicksPerAudioSample;
    return s;
}();
const PrSDKImageProcessingSuite kImageSuite = [] {
    PrSDKImageProcessingSuite s{};
    s.FormatIsCompressed = IsCompressed;
    s.FormatHasAlpha = HasAlphaQuery;
    s.FormatIsOriginTopLeft = IsTopLeft;
    s.GetSizeForPixelBuffer = SizeForBuffer;
    return s;
}();
const PrSDKAudioSuite kAudioSuite = [] {
    PrSDKAudioSuite s{};
    s.UninterleaveAndConvertFrom8BitInteger = From8;
    s.UninterleaveAndConvertFrom16BitInteger = From16;
    s.UninterleaveAndConvertFrom24BitInteger = From24;
    s.UninterleaveAndConvertFrom32BitInteger = From32;
    return s;
}();
// Only the address of this object is handed out, so acquiring the suite succeeds but it offers no
// functions.
const int kCacheSuite = 0;

// The output is nulled first, so a failed request leaves no old pointer behind. Names in refused
// fail on purpose, and the version must match exactly: version 2 of the error suite is not found,
// as the table has 3. Only successes are counted.
int32_t Acquire(const char* name, int32_t version, const void** suite) {
    FakeHost& h = *g_host;
    *suite = nullptr;
    const std::string n = name;
    if (h.refused.count(n))
        return 1;
    struct Entry {
        const char* name;
        int32_t version;
        const void* suite;
    };
    static const Entry table[] = {
        {kPrSDKErrorSuite, 3, &kErrorSuite},          {kPrSDKPPixCreatorSuite, 1, &kCreatorSuite},
        {kPrSDKPPixCacheSuite, 6, &kCacheSuite},      {kPrSDKPPixSuite, 1, &kPPixSuite},
        {kPrSDKTimeSuite, 1, &kTimeSuite},            {kPrSDKImageProcessingSuite, 2, &kImageSuite},
        {kPrSDKAudioSuite, 1, &kAudioSuite},
    };
    for (const Entry& e : table)
        if (n == e.name && version == e.version) {
            *suite = e.suite;
            ++h.acquired;
            return 0;
        }
    return 1;
}

int32_t Release(const char*, int32_t) {
    if (g_host)   // a holder left at process exit outlives the test's host
        ++g_host->released;
    return 0;
}

SPBasicSuite* GetBasic() { return g_host->basic(); }
// Memory is zeroed, and a request for 0 bytes still allocates one, so null means only that
// allocation failed.
char* NewPtr(uint32_t size) { return static_cast<char*>(std::calloc(1, size ? size : 1)); }
void DisposePtr(char* p) { std::free(p); }

} // namespace

// Gives the smallest row size for each known format and 0 for others, which IsCompressed takes as
// unknown.
int32_t HostRowBytes(PrPixelFormat format, int32_t width) {
    switch (format) {
    case PrPixelFormat_YUYV_422_8u_601:
    case PrPixelFormat_YUYV_422_8u_709:
    case PrPixelFormat_UYVY_422_8u_601:
    case PrPixelFormat_UYVY_422_8u_709:
        // Two pixels share four bytes, so odd widths round up: width 5 takes 12 bytes.
        return 2 * ((width + 1) / 2) * 2;
    case PrPixelFormat_VUYA_4444_8u:
    case PrPixelFormat_VUYA_4444_8u_709:
    case PrPixelFormat_VUYX_4444_8u:
    case PrPixelFormat_VUYX_4444_8u_709:
    case PrPixelFormat_BGRA_4444_8u:
    case PrPixelFormat_ARGB_4444_8u:
    case PrPixelFormat_BGRX_4444_8u:
    case PrPixelFormat_XRGB_4444_8u:
    case PrPixelFormat_RGB_444_10u:
        return 4 * width;
    case PrPixelFormat_V210_422_10u_601:
    case PrPixelFormat_V210_422_10u_709:
        // Rows come in blocks of 48 pixels and 128 bytes: width 48 takes 128 bytes and width 64
        // takes 256.
        return (width + 47) / 48 * 128;
    case PrPixelFormat_BGRA_4444_16u:
    case PrPixelFormat_BGRX_4444_16u:
        return 8 * width;
    default:
        return 0;
    }
}

// Links the structures the plug-in follows, from std_ to the suites and on to the memory and
// utility functions.
FakeHost::FakeHost() {
    basic_.AcquireSuite = Acquire;
    basic_.ReleaseSuite = Release;
    util_.getSPBasicSuite = GetBasic;
    mem_.newPtr = NewPtr;
    mem_.disposePtr = DisposePtr;
    suites_.memFuncs = &mem_;
    suites_.utilFuncs = &util_;
    std_.piSuites = &suites_;
    g_host = this;
}

FakeHost::~FakeHost() {
    for (FakePPix* p : cache)
        delete p;
    g_host = nullptr;
}

FakeHost& FakeHost::current() { return *g_host; }

// Uses the same path as the plug-in, so counting and recycling also apply to buffers a test
// releases.
void FakeHost::dispose(PPixHand h) { Dispose(h); }

