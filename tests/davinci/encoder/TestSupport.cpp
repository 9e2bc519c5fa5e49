/*
 * Supplies the plug-in tests with input and takes their results apart. Source pictures start as
 * packed RGB, read from PPM files or computed, and are then rearranged into the layout a codec
 * asks for. A written AVI is loaded whole and walked recursively, which sorts its chunks into one
 * flat structure. Registration sends the two messages to the plug-in and copies what it left in
 * the host's lists. Problems come back as an empty vector, a null pointer, a result code or a
 * cleared ok flag, so the calling test has to check them.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fakehost {

namespace {

bool ReadPpm(const std::string& path, int width, int height, std::vector<uint8_t>& rgb)
{
    // Only a binary P6 file of exactly the requested size and 8-bit depth passes. A comment line
    // in the header makes the number parsing fail, so such a file is refused too.
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    if (!(f >> magic >> w >> h >> maxval) || magic != "P6" || w != width || h != height || maxval != 255)
        return false;
    // Extraction stops right behind the maximum value. The single whitespace byte that ends the
    // header must be skipped, or every sample would be shifted by one byte.
    f.get();
    rgb.resize(size_t(width) * height * 3);
    // A truncated file sets the stream's fail bit, so it gives false even though rgb has already
    // been resized.
    return bool(f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())));
}

uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

} // namespace

RgbFrames LoadFrames(int width, int height, int count)
{
    RgbFrames out;
    out.width = width;
    out.height = height;
    std::vector<std::vector<uint8_t>> photos;
    // The environment variable takes precedence; the directory compiled in is used only when it is
    // unset.
    const char* dir = std::getenv("ZL_NATURAL_DIR");
#ifdef ZL_NATURAL_DIR
    if (!dir)
        dir = ZL_NATURAL_DIR;
#endif
    if (dir) {
        // Numbering has to start at 00 and have no gaps: with 00, 01 and 03 present, two photos
        // are loaded and 03 is never tried.
        for (int k = 0; k < 100; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "/natural-%dx%d-%02d.ppm", width, height, k);
            std::vector<uint8_t> rgb;
            if (!ReadPpm(std::string(dir) + name, width, height, rgb))
                break;
            photos.push_back(std::move(rgb));
        }
    }
    out.natural = !photos.empty();
    for (int i = 0; i < count; ++i) {
        if (out.natural) {
            // Photos repeat when more frames are wanted than were loaded: with three photos, frame
            // 4 is photo 1 again.
            out.frames.push_back(photos[size_t(i) % photos.size()]);
            continue;
        }
        // moving gradients with some texture
        std::vector<uint8_t> rgb(size_t(width) * height * 3);
        // The seed depends on the frame index alone, so a given frame has the same pixels on every
        // run.
        uint32_t seed = 12345u + uint32_t(i);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                // The top four bits give noise from 0 to 15. Red can therefore reach 255 + 15 =
                // 270 and green can fall to -15, which is why both go through Clamp.
                int n = int(seed >> 28);
                uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                p[0] = Clamp((x + i * 3) % 256 + n);
                p[1] = Clamp((y * 2 + x / 4) % 256 - n);
                p[2] = Clamp(((x ^ y) + i) % 256);
            }
        out.frames.push_back(std::move(rgb));
    }
    return out;
}

// Rearranges one packed RGB frame; a format without a case here yields an empty vector, which
// callers can tell from a real frame.
std::vector<uint8_t> ToHostLayout(int32_t hostFormat, const std::vector<uint8_t>& rgb, int width, int height)
{
    const size_t n = size_t(width) * height;
    std::vector<uint8_t> out;
    switch (hostFormat) {
    case 22: // RGB
        return rgb;
    case 20: // RGBA
        out.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(&out[i * 4], &rgb[i * 3], 3);
            // Alpha depends on the column only and stays below 255: at width 64, column 32 gets 32
            // * 255 / 64 = 127 and the last column 251.
            out[i * 4 + 3] = uint8_t((i % size_t(width)) * 255 / size_t(width)); // alpha ramp
        }
        return out;
    case 28: // RGB48, little-endian 16-bit samples
        out.resize(n * 6);
        for (size_t i = 0; i < n * 3; ++i) {
            // Repeating the byte in both halves maps full scale to full scale: 0xFF becomes 0xFFFF
            // and 0x80 becomes 0x8080.
            uint16_t v = uint16_t(rgb[i] << 8 | rgb[i]);
            out[i * 2] = uint8_t(v);
            out[i * 2 + 1] = uint8_t(v >> 8);
        }
        return out;
    case 5: // UYVY
        out.resize(n * 2);
        // Pairs are counted through the whole frame, not row by row, so the width must be even for
        // both pixels of a pair to lie in one row.
        for (size_t i = 0; i + 1 < n; i += 2) {
            const uint8_t* a = &rgb[i * 3];
            const uint8_t* b = &rgb[i * 3 + 3];
            // Integer video-range luma: black gives 16, and white gives 16 + (220 * 255 + 128) /
            // 256 = 235.
            auto Y = [](const uint8_t* p) { return Clamp(16 + (66 * p[0] + 129 * p[1] + 25 * p[2] + 128) / 256); };
            // Both pixels share one chroma pair, taken from their average. The weights in each
            // chroma sum cancel out, so any grey gives 128.
            int r = (a[0] + b[0]) / 2, g = (a[1] + b[1]) / 2, bl = (a[2] + b[2]) / 2;
            out[i * 2 + 0] = Clamp(128 + (-38 * r - 74 * g + 112 * bl + 128) / 256);
            out[i * 2 + 1] = Y(a);
            out[i * 2 + 2] = Clamp(128 + (112 * r - 94 * g - 18 * bl + 128) / 256);
            out[i * 2 + 3] = Y(b);
        }
        return out;
    default:
        return {};
    }
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    // A read that would pass the end gives 0 instead of touching memory outside the vector, so a
    // caller cannot tell it from a stored zero.
    return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                    uint32_t(b[at + 3]) << 24
                              : 0;
}

uint16_t Le16(const std::vector<uint8_t>& b, size_t at)
{
    return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
}

namespace {

// Holds references to the file bytes and to the result, so both must outlive it. The recursion
// adds to that one result at every depth.
struct Walker {
    const std::vector<uint8_t>& f;
    AviFile& out;

    // Does no bounds check: callers first make sure that four bytes are there.
    std::string Id(size_t at) const { return std::string(reinterpret_cast<const char*>(&f[at]), 4); }

    // Walks [begin, end) of one list's children.
    bool walk(size_t begin, size_t end, const std::string& parent)
    {
        size_t at = begin;
        // A chunk header takes 8 bytes; a shorter remainder at the end of a list is ignored and is
        // no error.
        while (at + 8 <= end) {
            std::string id = Id(at);
            uint32_t size = Le32(f, at + 4);
            size_t data = at + 8;
            // Checked against the enclosing list, not just the file, and before any payload is
            // read or copied.
            if (data + size > end) {
                out.error = "chunk " + id + " runs past its list";
                return false;
            }
            if (id == "RIFF" || id == "LIST") {
                if (size < 4)
                    return false;
                std::string type = Id(data);
                // The entry is added before the list's children are walked, so the strh and strf
                // found inside go to the newest stream.
                if (type == "strl")
                    out.streams.emplace_back();
                // The four type bytes are skipped, and the type becomes the parent name by which
                // the children of movi are recognised.
                if (!walk(data + 4, data + size, type))
                    return false;
            } else {
                std::vector<uint8_t> bytes(f.begin() + long(data), f.begin() + long(data + size));
                // Known names are matched first. Of the rest, only direct children of a movi list
                // are kept, minus those starting with "ix".
                if (id == "avih")
                    out.avih = bytes;
                else if (id == "dmlh")
                    out.dmlh = bytes;
                else if (id == "strh" && !out.streams.empty())
                    out.streams.back().strh = bytes;
                else if (id == "strf" && !out.streams.empty())
                    out.streams.back().strf = bytes;
                else if (id == "idx1")
                    out.idx1 = bytes;
                else if (parent == "movi" && id.substr(0, 2) != "ix")
                    out.chunks.push_back({id, std::move(bytes)});
            }
            // Chunks are padded to an even length that the size field leaves out: size 5 advances
            // by 8 + 5 + 1 = 14 bytes.
            at = data + size + (size & 1);
        }
        return true;
    }
};

} // namespace

AviFile ReadAvi(const std::string& path)
{
    AviFile out;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as zero bytes and ends here too, as does one too short
    // for a RIFF header with its type.
    if (f.size() < 12) {
        out.error = "no file";
        return out;
    }
    Walker w{f, out};
    // The file itself is treated as a list without a name, so several RIFF chunks in a row are all
    // walked into the same result.
    out.ok = w.walk(0, f.size(), "");
    return out;
}

// The pointer leads into the codecs vector, so it is valid only while this Registration lives and
// that vector is unchanged.
const Registered* Registration::byName(const std::string& name) const
{
    for (const auto& c : codecs)
        if (c.name == name)
            return &c;
    return nullptr;
}

Registration Register(Host& host)
{
    Registration r;
    Object* codecs = host.make(Kind::List);
    Object* containers = host.make(Kind::List);
    // Result codes are stored, not checked, so a test can also examine a registration that was
    // refused.
    r.codecsResult = Send(host, resolve::PluginMsg::RegisterCodecs, static_cast<void*>(codecs));
    r.containerResult = Send(host, resolve::PluginMsg::RegisterContainers, static_cast<void*>(containers));
    for (Object* c : codecs->items) {
        Registered reg{};
        auto& name = c->props["name"].bytes;
        reg.name.assign(name.begin(), name.end());
        // The copy is bounded on both sides. As reg starts zeroed, a short property leaves zeros
        // in the remaining bytes.
        std::memcpy(reg.id.bytes, c->props["uuid"].bytes.data(), std::min<size_t>(16, c->props["uuid"].bytes.size()));
        std::memcpy(&reg.fourCC, c->props["4cc"].bytes.data(), std::min<size_t>(4, c->props["4cc"].bytes.size()));
        reg.properties = c;
        r.codecs.push_back(reg);
    }
    // Only the first container is taken; with none, the id stays all zeros.
    if (!containers->items.empty()) {
        auto& id = containers->items[0]->props["uuid"].bytes;
        std::memcpy(r.container.bytes, id.data(), std::min<size_t>(16, id.size()));
    }
    return r;
}

} // namespace fakehost
