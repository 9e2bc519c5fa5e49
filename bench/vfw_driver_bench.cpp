// The codec driver against the core's C interface in one process, on the
// same natural photographs: ICCompress and ICDecompress through the Video
// Compression Manager, zephlane_compress and zephlane_decompress of the
// core's DLL. Runs under Wine from the mingw builds:
//   vfw_driver_bench --driver=zephlane.dll --frames=DIR [--size=1920x1080]
//                    [--photos=4] [--rounds=5] [--repeat=4] [--threads=N]
// --threads sets the threads of both, for the driver's decoder through its
// global settings in the registry (the bench runs in a clean prefix).
#include <windows.h>
#include <vfw.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DriverHarness.h"

namespace {

using namespace zltest;

// One conversion, described twice: fourcc and bits for the driver's bitmap header, hostFormat for
// the core. Both must name the same memory layout, because the two sides are given the same bytes.
struct Case {
    const char* name;
    const char* variant;
    DWORD fourcc;
    int bits;
    int32_t hostFormat;
};

constexpr Case kCases[] = {
    {"BGR -> Z8RG", "Z8RG", BI_RGB, 24, ZEPHLANE_FORMAT_BGR},
    {"BGRA -> Z8RA", "Z8RA", BI_RGB, 32, ZEPHLANE_FORMAT_BGRA},
    {"YUY2 -> Z8Y2", "Z8Y2", mmioFOURCC('Y', 'U', 'Y', '2'), 16, ZEPHLANE_FORMAT_YUY2},
    {"Y8 -> Z8G0", "Z8G0", 0x20203859, 8, ZEPHLANE_FORMAT_Y8},
};

// The counter's frequency stays constant while the system runs, so the static initialiser asks for
// it once and later calls only read the counter.
double Now() {
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        return v;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// Keeps the shortest time seen. Interruptions can only lengthen a run, so the minimum is the least
// disturbed one; the huge start value lets the first real time replace it.
struct Best {
    double seconds = 1e30;
    void Take(double s) {
        if (s < seconds)
            seconds = s;
    }
};

} // namespace

// Returns 2 for unusable arguments, 1 when a step fails or the decoded picture differs from its
// source, and 0 otherwise.
int main(int argc, char** argv) {
    int32_t width = 1920, height = 1080;
    int photos = 4, rounds = 5, repeat = 4, threadsAsked = 0;
    // Arguments not recognised here are passed over, since SetUpFromCommandLine receives the same
    // list. A size without its second number, such as --size=1280, changes the width and leaves
    // the height at 1080.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size=", 7) == 0)
            std::sscanf(argv[i] + 7, "%dx%d", &width, &height);
        else if (std::strncmp(argv[i], "--photos=", 9) == 0)
            photos = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--repeat=", 9) == 0)
            repeat = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--threads=", 10) == 0)
            threadsAsked = std::atoi(argv[i] + 10);
    }
    if (!SetUpFromCommandLine(argc, argv) || photos < 1 || rounds < 1 || repeat < 1)
        return 2;
    std::vector<Photo> pictures;
    for (int n = 0; n < photos; ++n) {
        pictures.push_back(LoadPhoto(width, height, n));
        // A picture of zero width marks a failed load.
        if (!pictures.back().width)
            return 1;
    }
    int32_t core = 0;
    zephlane_library_init();
    zephlane_open(&core);
    // Without a positive count both sides keep their own defaults and the registry is not written.
    // The values have to be in place before the decoder is opened further down.
    if (threadsAsked > 0) {
        zephlane_set_param_value(core, ZEPHLANE_PARAM_NUM_THREADS, threadsAsked);
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zephlane", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            const DWORD autoThreads = 0, n = DWORD(threadsAsked);
            RegSetValueExA(key, "AutoDecodeThreads", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&autoThreads), 4);
            RegSetValueExA(key, "NumDecodeThreads", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
            RegCloseKey(key);
        }
    }
    int32_t threads = 0;
    // Read back from the core, so the heading shows the count in effect even when none was asked
    // for.
    zephlane_get_param(core, ZEPHLANE_PARAM_NUM_THREADS, &threads, 4);
    std::printf("%d x %d, %d photographs x %d, best of %d rounds, %d threads; MB/s of raw frames\n", int(width),
                int(height), photos, repeat, rounds, int(threads));
    std::printf("%-14s %10s %10s %7s %10s %10s %7s %12s\n", "", "ICCompress", "core", "ratio", "ICDecomp.", "core",
                "ratio", "dynamic pred");
    int status = 0;
    for (const Case& c : kCases) {
        std::vector<RawFrame> raw(pictures.size());
        for (size_t i = 0; i < pictures.size(); ++i)
            if (!MakeFrame(raw[i], c.hostFormat, pictures[i], width, height))
                return 1;
        // The raw bytes of one timed pass, the same for all four routes. A 1920x1080 BGR frame
        // without row padding has 6,220,800 bytes; 4 pictures repeated 4 times make about 99.5 MB.
        // The first frame's size stands for all, as they share format and dimensions.
        const double megabytes = double(raw[0].Size()) * double(raw.size() * size_t(repeat)) / 1e6;

        // the driver, with the core's predictor (median) and with its own default
        HIC enc = OpenCodec(c.variant, false, ICMODE_COMPRESS);
        HIC encDynamic = OpenCodec(c.variant, false, ICMODE_COMPRESS);
        // The two states differ in their fourth value alone, 3 here and 4 below. The second value
        // carries the requested threads, and the third is 0 when a count was requested and 1
        // otherwise, so both encoders run with the same threading.
        int32_t median[11] = {202, threadsAsked, threadsAsked > 0 ? 0 : 1, 3, 2, -1, 0, 2, 0, 1, 0};
        int32_t dynamic[11] = {202, threadsAsked, threadsAsked > 0 ? 0 : 1, 4, 2, -1, 0, 2, 0, 1, 0};
        ICSendMessage(enc, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(median), sizeof median);
        ICSendMessage(encDynamic, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(dynamic), sizeof dynamic);
        // A negative height declares a top-down bitmap, so the driver reads the rows in the order
        // they lie in the raw frames.
        BITMAPINFOHEADER in = Bitmap(c.fourcc, c.bits, width, -height, raw[0].Size());
        Format format, formatDynamic;
        if (ICCompressGetFormat(enc, &in, format.h()) != ICERR_OK ||
            ICCompressGetFormat(encDynamic, &in, formatDynamic.h()) != ICERR_OK ||
            ICCompressBegin(enc, &in, format.h()) != ICERR_OK ||
            ICCompressBegin(encDynamic, &in, formatDynamic.h()) != ICERR_OK)
            return 1;
        std::vector<uint8_t> out(format.h()->biSizeImage);

        // the core's C interface
        ZephlaneFrameType t{width, height, c.hostFormat}, z{width, height, 0};
        const void* header = nullptr;
        int32_t headerSize = 0, maxSize = 0;
        if (zephlane_compress_begin(core, &t, &z, &header, &headerSize, &maxSize) != 0)
            return 1;
        // The pointer leads into the handle's own header storage, which zephlane_decompress_begin
        // refills on this same handle. The copy keeps the bytes valid and separate from the
        // storage they are later copied into.
        std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                        static_cast<const uint8_t*>(header) + headerSize);
        // Each picture keeps its own coded frame because both decoders read them later; the
        // driver's encoders share the single buffer out, whose contents are not used again.
        std::vector<std::vector<uint8_t>> coded(raw.size(), std::vector<uint8_t>(size_t(maxSize)));
        std::vector<int32_t> codedSize(raw.size());

        Best driverC, coreC, dynamicC, driverD, coreD;
        bool ok = true;
        // Once a call fails, ok stops the remaining ones from running, so the time is then
        // worthless; ok is checked after the rounds, before any figure is printed.
        auto driverCompress = [&](HIC h, Format& f) {
            const double t0 = Now();
            for (int k = 0; k < repeat; ++k)
                for (auto& frame : raw)
                    ok = ok && ICCompress(h, 0, f.h(), out.data(), &in, frame.bytes.data(), nullptr, nullptr, 0, 0, 0,
                                          nullptr, nullptr) == ICERR_OK;
            return Now() - t0;
        };
        // Every repeat overwrites the same coded frames and sizes, so those of the last pass are
        // left for decoding.
        auto coreCompress = [&] {
            const double t0 = Now();
            for (int k = 0; k < repeat; ++k)
                for (size_t i = 0; i < raw.size(); ++i)
                    ok = ok && zephlane_compress(core, &raw[i].planes, coded[i].data(), &codedSize[i]) == 0;
            return Now() - t0;
        };
        // the order alternates from round to round
        for (int r = 0; r < rounds; ++r) {
            if (r % 2 == 0) {
                driverC.Take(driverCompress(enc, format));
                coreC.Take(coreCompress());
            } else {
                coreC.Take(coreCompress());
                driverC.Take(driverCompress(enc, format));
            }
            // Outside the alternation, because this encoder has no counterpart in the core and
            // enters no ratio.
            dynamicC.Take(driverCompress(encDynamic, formatDynamic));
        }
        if (!ok)
            return 1;
        ICCompressEnd(enc);
        ICCompressEnd(encDynamic);
        ICClose(enc);
        ICClose(encDynamic);
        // Brings the handle back to idle; zephlane_decompress_begin refuses one that is still
        // compressing.
        zephlane_compress_end(core);

        // both decode the core's frames into the same layout, top-down
        alignas(8) uint8_t compressed[72];
        std::memcpy(compressed, format.bytes, 40);
        std::memcpy(compressed + 40, headerCopy.data(), 32);
        auto* cin = reinterpret_cast<BITMAPINFOHEADER*>(compressed);
        cin->biHeight = -height;
        BITMAPINFOHEADER rawOut = in;
        HIC dec = OpenCodec(c.variant, false, ICMODE_DECOMPRESS);
        if (ICDecompressBegin(dec, cin, &rawOut) != ICERR_OK)
            return 1;
        ZephlaneFrameType o{width, height, c.hostFormat};
        if (zephlane_decompress_begin(core, headerCopy.data(), headerSize, &o, nullptr) != 0)
            return 1;
        // Both decoders write into this one picture, so only the result of the last decode
        // survives for the comparison.
        RawFrame picture;
        LayoutFrame(picture, c.hostFormat, width, height);
        auto driverDecompress = [&] {
            const double t0 = Now();
            for (int k = 0; k < repeat; ++k)
                for (size_t i = 0; i < raw.size(); ++i) {
                    // The header is shared by all frames but their coded lengths differ, so the
                    // size is set before each call.
                    cin->biSizeImage = DWORD(codedSize[i]);
                    ok = ok && ICDecompress(dec, 0, cin, coded[i].data(), &rawOut, picture.bytes.data()) == ICERR_OK;
                }
            return Now() - t0;
        };
        auto coreDecompress = [&] {
            const double t0 = Now();
            for (int k = 0; k < repeat; ++k)
                for (size_t i = 0; i < raw.size(); ++i)
                    ok = ok && zephlane_decompress(core, coded[i].data(), codedSize[i], &picture.planes) == 0;
            return Now() - t0;
        };
        for (int r = 0; r < rounds; ++r) {
            if (r % 2 == 0) {
                driverD.Take(driverDecompress());
                coreD.Take(coreDecompress());
            } else {
                coreD.Take(coreDecompress());
                driverD.Take(driverDecompress());
            }
        }
        if (!ok)
            return 1;
        // Holds the last picture as decoded by whichever side ran last: the core after an odd
        // number of rounds (with 5, the last r is 4) and the driver after an even one. A
        // difference sets the exit code, and the figures are still printed.
        if (picture.bytes != raw.back().bytes && c.hostFormat != ZEPHLANE_FORMAT_BGRX)
            status = 1;
        ICDecompressEnd(dec);
        ICClose(dec);
        zephlane_decompress_end(core);

        // These are throughputs, so the printed ratios are driver over core and a value below 1
        // means the driver is slower. At 99.5 MB, a best time of 0.1 s gives 995 MB/s.
        const double dc = megabytes / driverC.seconds, cc = megabytes / coreC.seconds;
        const double dd = megabytes / driverD.seconds, cd = megabytes / coreD.seconds;
        std::printf("%-14s %10.1f %10.1f %7.3f %10.1f %10.1f %7.3f %12.1f\n", c.name, dc, cc, dc / cc, dd, cd,
                    dd / cd, megabytes / dynamicC.seconds);
    }
    zephlane_close(core);
    zephlane_library_close();
    if (status)
        std::puts("decoded frames differ from the source");
    return status;
}
