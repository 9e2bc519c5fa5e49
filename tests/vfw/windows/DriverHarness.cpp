/*
 * Gives the driver tests their setup, their pictures and a reference to compare with.
 * SetUpFromCommandLine has to run first: it keeps the paths in strings shared by the whole file
 * and registers the driver, after which OpenCodec can reach it and LoadPhoto knows its folder.
 * MakeFrame has the core lay out a buffer and fills it from a photograph. DecodeWithCore and
 * RoundTripWithCore then use the core's C interface without the driver, on one handle for the
 * whole program, so each session is ended before the next begins.
 */
#include "DriverHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace zltest {

// InstallDriver registers every row, so a variant added here is installed too; the 18 must then
// change in the header as well. The longest short names have 15 characters, which with the ending
// null just fill the 16 of ICINFO::szName.
const VariantName kVariantNames[18] = {
    {"ZPLN", "Zephlane Gen.", "Zephlane Decoder (Generic)"},
    {"Z8RG", "Zephlane RGB", "Zephlane - RGB"},
    {"Z8RA", "Zephlane RGBA", "Zephlane - RGBA"},
    {"Z8YA", "Zephlane YUVA", "Zephlane - YUVA 4:4:4:4"},
    {"Z8Y4", "Zephlane YUV444", "Zephlane - YUV 4:4:4"},
    {"Z8Y2", "Zephlane YUV422", "Zephlane - YUV 4:2:2"},
    {"Z8Y0", "Zephlane YUV420", "Zephlane - YUV 4:2:0"},
    {"Z8G0", "Zephlane YUV400", "Zephlane - YUV 4:0:0 (Greyscale)"},
    {"Z0RG", "ZPLN 10b RGB", "Zephlane 10-bit RGB"},
    {"Z0RA", "ZPLN 10b RGBA", "Zephlane 10-bit RGBA"},
    {"Z0Y4", "ZPLN 10b YUV444", "Zephlane 10-bit YUV 4:4:4"},
    {"Z0Y2", "ZPLN 10b YUV422", "Zephlane 10-bit YUV 4:2:2"},
    {"Z0Y0", "ZPLN 10b YUV420", "Zephlane 10-bit YUV 4:2:0"},
    {"Z0G0", "ZPLN 10b YUV400", "Zephlane 10-bit YUV 4:0:0 (Greyscale)"},
    {"Z2RG", "ZPLN 12b RGB", "Zephlane 12-bit RGB"},
    {"Z2RA", "ZPLN 12b RGBA", "Zephlane 12-bit RGBA"},
    {"Z4RG", "ZPLN 14b RGB", "Zephlane 14-bit RGB"},
    {"Z4RA", "ZPLN 14b RGBA", "Zephlane 14-bit RGBA"},
};

// Keeps the low byte of each character, so only plain ASCII comes through unchanged.
std::string Narrow(const WCHAR* w) {
    std::string s;
    for (; *w; ++w)
        s += char(*w);
    return s;
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    // The separator stays at the end, so a file name can be appended directly. Without any
    // separator npos + 1 wraps to 0 and the result is empty.
    return s.substr(0, s.find_last_of("\\/") + 1);
}

static bool Register(HKEY key, const std::string& name, const std::string& dll) {
    // The size of a REG_SZ value includes the ending null, hence the + 1.
    return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                          DWORD(dll.size() + 1)) == ERROR_SUCCESS;
}

// Writes under HKEY_LOCAL_MACHINE, so it returns false when the process lacks the rights for that.
// Z8RG becomes the value vidc.z8rg. After a first failure no further values are written, but the
// key is still closed.
bool InstallDriver(const std::string& dllPath) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const VariantName& v : kVariantNames) {
        std::string name = "vidc.";
        for (int i = 0; i < 4; ++i)
            name += char(std::tolower(uint8_t(v.fourcc[i])));
        ok = ok && Register(key, name, dllPath);
    }
    // another driver type, so that a wrong type reaches the driver's open
    ok = ok && Register(key, "abcd.z8rg", dllPath);
    RegCloseKey(key);
    return ok;
}

namespace {
std::string g_driver, g_other, g_frames, g_out;
} // namespace

const std::string& DriverPath() { return g_driver; }
const std::string& OtherDriverPath() { return g_other; }
const std::string& FramesFolder() { return g_frames; }
const std::string& OutputFolder() { return g_out; }

// Size 640x360 with n = 2 reads natural-640x360-02.ppm. On failure the test is marked as failed
// but goes on, and the returned width is 0, which callers have to check.
Photo LoadPhoto(int32_t width, int32_t height, int n) {
    Photo p;
    char name[64];
    std::snprintf(name, sizeof name, "natural-%dx%d-%02d.ppm", int(width), int(height), n);
    const std::string path = g_frames + "\\" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        ADD_FAILURE() << "missing photograph " << path;
        return p;
    }
    int w = 0, h = 0, maxval = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && w == width && h == height && maxval == 255) {
        // Exactly one whitespace byte separates the header from the pixels. A space at the end of
        // the fscanf format would skip more and swallow leading pixels with values such as 10 or
        // 32.
        std::fgetc(f);
        p.rgb.resize(size_t(w) * size_t(h) * 3);
        if (std::fread(p.rgb.data(), 1, p.rgb.size(), f) == p.rgb.size()) {
            // Set only after a full read, because a width other than 0 means that the photograph
            // is complete.
            p.width = w;
            p.height = h;
        }
    }
    std::fclose(f);
    if (!p.width)
        ADD_FAILURE() << "unreadable photograph " << path;
    return p;
}

namespace {

int32_t CoreHandle() {
    // The static's initializer runs once, at the first call, and the handle then stays open until
    // the program ends.
    static int32_t handle = [] {
        int32_t h = 0;
        zephlane_library_init();
        zephlane_open(&h);
        return h;
    }();
    return handle;
}

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

bool LayoutFrame(RawFrame& f, int32_t format, int32_t width, int32_t height) {
    f.format = format;
    f.width = width;
    f.height = height;
    ZephlaneFrameType t{width, height, format};
    // The first call has no buffer and only yields the plane sizes; the second one sets the plane
    // pointers into f.bytes. Resizing bytes later would leave them dangling, and a copied RawFrame
    // would still point into the original's buffer.
    if (zephlane_init_planes_common(CoreHandle(), &t, &f.planes, nullptr) != 0)
        return false;
    size_t total = 0;
    for (auto& p : f.planes.plane)
        total += size_t(p.size);
    f.bytes.assign(total, 0);
    return zephlane_init_planes_common(CoreHandle(), &t, &f.planes, f.bytes.data()) == 0;
}

// any other layout: each plane's rows take the photograph's bytes as they come
static void FillBytes(RawFrame& f, const Photo& photo) {
    const size_t photoRow = size_t(photo.width) * 3;
    for (auto& p : f.planes.plane) {
        // The division and the unsigned casts below need a positive stride.
        if (!p.data || p.stride <= 0)
            continue;
        const size_t rows = size_t(p.size) / size_t(p.stride);
        for (size_t y = 0; y < rows; ++y) {
            uint8_t* r = static_cast<uint8_t*>(p.data) + y * size_t(p.stride);
            // Rows and bytes start over when the photograph runs out: with 640 pixels a source row
            // has 1920 bytes, so byte 1920 of a 2560-byte row is source byte 0 again.
            const uint8_t* src = &photo.rgb[(y % size_t(photo.height)) * photoRow];
            for (size_t x = 0; x < size_t(p.stride); ++x)
                r[x] = src[x % photoRow];
        }
    }
}

bool MakeFrame(RawFrame& f, int32_t format, const Photo& photo, int32_t width, int32_t height) {
    if (!LayoutFrame(f, format, width, height) || width > photo.width || height > photo.height)
        return false;
    // Formats listed here are written pixel by pixel below. The list and the second switch must
    // match: a format only listed here makes the function return false, and one only handled below
    // gets FillBytes instead.
    switch (format) {
    case ZEPHLANE_FORMAT_BGR: case ZEPHLANE_FORMAT_BGRX: case ZEPHLANE_FORMAT_BGRA: case ZEPHLANE_FORMAT_YUY2:
    case ZEPHLANE_FORMAT_UYVY: case ZEPHLANE_FORMAT_Y8: case ZEPHLANE_FORMAT_BGR48: case ZEPHLANE_FORMAT_YUV422P_10:
        break;
    default:
        FillBytes(f, photo);
        return true;
    }
    auto px = [&](int32_t x, int32_t y, int c) { return photo.rgb[(size_t(y) * photo.width + x) * 3 + c]; };
    auto row = [&](int plane, int32_t y) {
        return static_cast<uint8_t*>(f.planes.plane[plane].data) + size_t(y) * f.planes.plane[plane].stride;
    };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* r = row(0, y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t R = px(x, y, 0), G = px(x, y, 1), B = px(x, y, 2);
            // A weighted mean of the colours, with bit 6 flipped in every second band of 16
            // columns. R 100, G 50, B 40 give 240 / 4 = 60, and 60 ^ 64 = 124 in columns 16 to 31.
            const uint8_t A = uint8_t((R + 2 * G + B) / 4 ^ (x & 16 ? 0x40 : 0));
            switch (format) {
            case ZEPHLANE_FORMAT_BGR:
                r[3 * x] = B, r[3 * x + 1] = G, r[3 * x + 2] = R;
                break;
            case ZEPHLANE_FORMAT_BGRX: case ZEPHLANE_FORMAT_BGRA:
                r[4 * x] = B, r[4 * x + 1] = G, r[4 * x + 2] = R;
                r[4 * x + 3] = format == ZEPHLANE_FORMAT_BGRA ? A : 0xFF;
                break;
            case ZEPHLANE_FORMAT_YUY2: case ZEPHLANE_FORMAT_UYVY: {
                // luma from green, chroma from blue and red of the pair
                const int y0 = format == ZEPHLANE_FORMAT_YUY2 ? 0 : 1, c0 = 1 - y0;
                // For YUY2 two pixels become G0 B0 G1 R1, for UYVY B0 G0 R1 G1: blue comes from
                // the even column and red from the odd one.
                r[2 * x + y0] = G;
                r[2 * x + c0] = (x & 1) ? R : B;
                break;
            }
            case ZEPHLANE_FORMAT_Y8:
                r[x] = G;
                break;
            case ZEPHLANE_FORMAT_BGR48:
                // Multiplying by 257 repeats the byte, so 0x12 becomes 0x1212 and 255 becomes the
                // full 65535.
                Put16(r + 6 * x, B * 257u), Put16(r + 6 * x + 2, G * 257u), Put16(r + 6 * x + 4, R * 257u);
                break;
            case ZEPHLANE_FORMAT_YUV422P_10:
                // Eight bits move up by two and another colour's top two bits fill the gap: G 255
                // and R 192 give 1020 | 3 = 1023.
                Put16(r + 2 * x, uint32_t(G) << 2 | R >> 6);
                if ((x & 1) == 0) {
                    // One chroma sample per pair, two bytes each, so sample x / 2 starts at byte
                    // x: column 6 writes sample 3 at byte 6.
                    Put16(row(1, y) + x, uint32_t(B) << 2 | G >> 6);
                    Put16(row(2, y) + x, uint32_t(R) << 2 | B >> 6);
                }
                break;
            default:
                return false;
            }
        }
    }
    return true;
}

// The frame in out must already be laid out, since its format selects the output and its planes
// receive the pixels. The session is ended even when decoding fails, which frees the shared handle
// for the next caller.
bool DecodeWithCore(const uint8_t* header, uint32_t headerSize, const void* frame, uint32_t size, RawFrame& out) {
    const int32_t h = CoreHandle();
    ZephlaneFrameType t{out.width, out.height, out.format};
    if (zephlane_decompress_begin(h, header, int32_t(headerSize), &t, nullptr) != 0)
        return false;
    const int32_t r = zephlane_decompress(h, frame, int32_t(size), &out.planes);
    zephlane_decompress_end(h);
    return r == 0;
}

bool RoundTripWithCore(const RawFrame& in, int32_t compressedFormat, RawFrame& out) {
    const int32_t h = CoreHandle();
    ZephlaneFrameType t{in.width, in.height, in.format}, c{in.width, in.height, compressedFormat};
    const void* header = nullptr;
    int32_t headerSize = 0, maxSize = 0;
    if (zephlane_compress_begin(h, &t, &c, &header, &headerSize, &maxSize) != 0)
        return false;
    std::vector<uint8_t> coded(static_cast<size_t>(maxSize));
    // The core returns a pointer to its header instead of filling a buffer, so the bytes are
    // copied while the session is open; decoding needs them after zephlane_compress_end.
    std::vector<uint8_t> headerCopy(static_cast<const uint8_t*>(header),
                                    static_cast<const uint8_t*>(header) + headerSize);
    int32_t size = 0;
    const int32_t r = zephlane_compress(h, &in.planes, coded.data(), &size);
    zephlane_compress_end(h);
    if (r != 0 || !LayoutFrame(out, in.format, in.width, in.height))
        return false;
    return DecodeWithCore(headerCopy.data(), uint32_t(headerSize), coded.data(), uint32_t(size), out);
}

BITMAPINFOHEADER Bitmap(DWORD fourcc, int bits, int32_t width, int32_t height, DWORD image) {
    BITMAPINFOHEADER b{};
    b.biSize = sizeof b;
    b.biWidth = width;
    b.biHeight = height;
    b.biPlanes = 1;
    b.biBitCount = WORD(bits);
    b.biCompression = fourcc;
    b.biSizeImage = image;
    return b;
}

// Returns null when no driver opens; otherwise the caller has to release the handle with ICClose.
HIC OpenCodec(const char* fourcc, bool lowerCase, UINT mode) {
    char f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = lowerCase ? char(std::tolower(uint8_t(fourcc[i]))) : fourcc[i];
    return ICOpen(ICTYPE_VIDEO, mmioFOURCC(f[0], f[1], f[2], f[3]), mode);
}

// --driver=NAME: the DLL beside the program that the tests install;
// --other=NAME: the other SIMD build; --frames=DIR: the natural photographs;
// --out=DIR: where files are written
bool SetUpFromCommandLine(int argc, char** argv) {
    auto beside = [](std::string dll) {
        return dll.empty() || dll.find_first_of("\\/") != std::string::npos ? dll : ProgramFolder() + dll;
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--driver=", 9) == 0)
            g_driver = beside(argv[i] + 9);
        else if (std::strncmp(argv[i], "--other=", 8) == 0)
            g_other = beside(argv[i] + 8);
        else if (std::strncmp(argv[i], "--frames=", 9) == 0)
            g_frames = argv[i] + 9;
        else if (std::strncmp(argv[i], "--out=", 6) == 0)
            g_out = argv[i] + 6;
    }
    // folders of the build machine, reached through drive Z:
    for (std::string* folder : {&g_frames, &g_out}) {
        // Only paths with a leading slash are changed: /data/photos becomes Z:\data\photos.
        if (folder->empty() || (*folder)[0] != '/')
            continue;
        *folder = "Z:" + *folder;
        for (char& c : *folder)
            if (c == '/')
                c = '\\';
    }
    if (g_driver.empty()) {
        std::fputs("usage: --driver=DLL [--other=DLL] [--frames=DIR] [--out=DIR]\n", stderr);
        return false;
    }
    if (!InstallDriver(g_driver)) {
        std::fputs("cannot register the driver\n", stderr);
        return false;
    }
    return true;
}

bool CompressWithThreads(HIC hic, int32_t threads, bool end) {
    static const int32_t defaultState[11] = {202, 1, 1, 4, 2, -1, 0, 2, 0, 1, 0};
    const DWORD y8 = 0x20203859; // "Y8  "
    int32_t state[11];
    std::memcpy(state, defaultState, sizeof state);
    // A count of 4 gives the pair 4, 0. A count of 0 gives 1, 1, where the second value asks for
    // one thread per processor.
    state[1] = threads > 0 ? threads : 1;
    state[2] = threads > 0 ? 0 : 1;
    if (ICSendMessage(hic, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(state), sizeof state) != 44)
        return false;
    const int32_t w = 128, h = 112;
    std::vector<uint8_t> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / w);
    BITMAPINFOHEADER in = Bitmap(y8, 8, w, h, DWORD(pixels.size()));
    Format out;
    if (ICCompressGetFormat(hic, &in, out.h()) != ICERR_OK)
        return false;
    std::vector<uint8_t> frame(out.h()->biSizeImage);
    if (ICCompress(hic, 0, out.h(), frame.data(), &in, pixels.data(), nullptr, nullptr, 0, 0, 0, nullptr,
                   nullptr) != ICERR_OK)
        return false;
    // Without end the session stays open on the handle, so the caller still has to end or close
    // it.
    return !end || ICCompressEnd(hic) == ICERR_OK;
}

} // namespace zltest
