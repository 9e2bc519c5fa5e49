// Codec benchmark over the public C interface: compresses and decompresses a
// sequence of frames per route and thread count, checks every round trip, and
// prints compression ratio, compress and decompress speed of host pixels
// (median over frames) next to a plain memory copy of the same frames into
// frames of their own (all frames in one hand-off to the copying threads, the
// mean per frame).
//
// Frames are synthesised (gradients, edges, texture and mild noise that move
// from frame to frame) or read raw from a file. Synthesised frames are drawn
// in a few simple layouts and brought into every other host layout through
// the codec itself, so they hold exactly what a decoder writes there.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <cctype>

#include <dirent.h>
#include <strings.h>

#include "engine/FormatIdentity.h"
#include "support/Hash.h"
#include "zephlane.h"

#ifndef ZL_BENCH_VARIANT
#define ZL_BENCH_VARIANT ""
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// ---------------------------------------------------------------- formats

std::string FormatName(int32_t f) { return zephlane_get_string(ZEPHLANE_STRING_FORMAT, f); }

int32_t FormatByName(const std::string& name) {
    for (int32_t f = 1; f <= 254; ++f) {
        const char* n = zephlane_get_string(ZEPHLANE_STRING_FORMAT, f);
        if (std::strcmp(n, "????") != 0 && strcasecmp(n, name.c_str()) == 0)
            return f;
    }
    return 0;
}

// The variable carries the question in and the answer out, and 4 is its size in bytes. It is asked
// in both directions: ProduceFrames passes a host layout, RunRoute a compressed format. A failed
// query gives 0.
int32_t DefaultCounterpart(int32_t f) {
    int32_t v = f;
    return zephlane_get_param(0, ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT, &v, 4) == 0 ? v : 0;
}

// A route is lossless into the compressed format that carries the host
// layout as it is (its native id); routes to any other format convert
// colour, subsample or reduce the depth.
bool Lossless(int32_t host, int32_t compressed) {
    const zl::FormatIdentity* f = zl::FindFormat(host);
    return f && f->kind == zl::FormatKind::Host && f->native == compressed;
}

// ---------------------------------------------------------------- workers

// A fixed set of threads for frame synthesis and the memory copy.
class Workers {
public:
    // The count includes the calling thread, so Workers(8) starts seven threads with ids 1 to 7.
    // With a count of 1 no thread is started and Run does all the work itself.
    explicit Workers(int n) : n_(std::max(1, n)) {
        for (int i = 1; i < n_; ++i)
            threads_.emplace_back([this, i] { Loop(i); });
    }
    // The generation has to change along with stop_, because Loop waits on the generation alone
    // and looks at stop_ only after waking. Without the change the threads would sleep on and join
    // would hang.
    ~Workers() {
        {
            std::lock_guard<std::mutex> lk(m_);
            stop_ = true;
            ++generation_;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
    }
    int Size() const { return n_; }
    // fn(i) for every i below count, on the caller and threads - 1 workers
    void Run(int count, int threads, const std::function<void(int)>& fn) {
        // There is one job slot, so Run must not be called from two threads at once or from inside
        // fn. Keeping only a pointer to fn works because Run does not return before every
        // participant has finished.
        threads = std::clamp(threads, 1, n_);
        {
            std::lock_guard<std::mutex> lk(m_);
            fn_ = &fn;
            count_ = count;
            active_ = threads;
            // No worker can still be drawing indices here, because the previous Run waited until
            // pending_ was zero.
            next_ = 0;
            pending_ = threads - 1;
            ++generation_;
        }
        // Everyone is woken, since a single notification could reach a thread whose id is not
        // active in this run. Such threads go straight back to waiting.
        if (threads > 1)
            wake_.notify_all();
        Work();
        std::unique_lock<std::mutex> lk(m_);
        done_.wait(lk, [&] { return pending_ == 0; });
    }

private:
    // Each index is handed out once, to whichever thread asks next, so costly rows even out. The
    // counter runs past count_ by one for every thread that leaves the loop, which is why it is
    // reset per run. fn_ and count_ are read without the lock because they change only between
    // runs.
    void Work() {
        for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1))
            (*fn_)(i);
    }
    // Holds the lock except while working. Because seen starts at 0, a thread that first gets here
    // after Run has raised the generation still joins that run. An idle thread may miss
    // generations without harm, but an active one cannot, as Run waits for it.
    void Loop(int id) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lk(m_);
        for (;;) {
            wake_.wait(lk, [&] { return generation_ != seen; });
            seen = generation_;
            if (stop_)
                return;
            // Idle threads leave pending_ alone, since Run counted only the active ones.
            if (id >= active_)
                continue;
            lk.unlock();
            Work();
            lk.lock();
            // The decrement happens under the lock, so Run cannot miss the last one, and it also
            // sees everything the workers wrote.
            if (--pending_ == 0)
                done_.notify_one();
        }
    }
    int n_;
    // Started in the constructor body, when the members declared below are already initialised,
    // because the threads use them at once.
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable wake_, done_;
    uint64_t generation_ = 0;
    bool stop_ = false;
    const std::function<void(int)>* fn_ = nullptr;
    int count_ = 0, active_ = 1, pending_ = 0;
    std::atomic<int> next_{0};
};

// ---------------------------------------------------------------- frames

// A host frame in the codec's default layout: planes back to back in one
// 64-byte aligned buffer.
struct HostFrame {
    std::vector<uint8_t> storage;
    // Points into storage, as do the plane pointers. Moving a frame keeps the vector's buffer and
    // thus the pointers, while a copy would still refer to the source frame.
    uint8_t* base = nullptr;
    size_t bytes = 0;
    ZephlanePlanes planes{};
};

// Asks for the layout twice: first without memory to learn the plane sizes, then with the aligned
// base to set the plane pointers. Planes the layout does not use keep size 0 and add nothing to
// the total.
bool MakeHostFrame(int32_t handle, int32_t format, int32_t w, int32_t h, HostFrame& f) {
    ZephlaneFrameType t{w, h, format};
    ZephlanePlanes sizes{};
    if (zephlane_init_planes_common(handle, &t, &sizes, nullptr) != 0)
        return false;
    size_t total = 0;
    for (const auto& p : sizes.plane)
        total += size_t(p.size);
    // Zero filling gives any byte the codec leaves unwritten the same value in every frame, so
    // whole buffers can be compared and hashed. The extra 64 bytes allow for the alignment.
    f.storage.assign(total + 64, 0);
    f.base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(f.storage.data()) + 63) & ~uintptr_t(63));
    f.bytes = total;
    return zephlane_init_planes_common(handle, &t, &f.planes, f.base) == 0;
}

// Mixes eight bytes at a time and then the remainder, with the length in the start value. It
// serves to compare results within one run, as its value depends on the byte order of the machine.
uint64_t HashBytes(const uint8_t* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0x100000001B3ull;
        // A multiplication carries changes only towards higher bits, so this brings them back down
        // before the next word.
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// ---------------------------------------------------------------- scene

using zltest::Hash32;

// Keeps the top 24 bits of the hash and divides by 2^24. That gives a value from 0 to just below 1
// which a float holds exactly, and the same point and seed give the same value in every frame.
float Lattice(int32_t x, int32_t y, uint32_t seed) {
    return float(Hash32(uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ seed) >> 8) * (1.0f / 16777216.0f);
}

// smooth value noise in 0..1
float Noise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    float tx = x - fx, ty = y - fy;
    // Eases the position in the cell, for example 0.25 becomes 0.15625. The slope is zero at the
    // lattice points, so neighbouring cells join without a visible crease.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    // Bilinear blend of the four corners, multiplied out. At tx = ty = 1 the terms cancel down to
    // d.
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

struct Rgb {
    float r, g, b;
};

// Gives a at t = 0 and b at t = 1. It does not clamp, so callers keep t in that range.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

struct Ball {
    // Position and radius are in units of the 1920 x 1080 grid, speed in units per frame.
    float x, y, radius, vx, vy;
    Rgb colour;
};

// RenderRow collects the balls of a row in an array of eight, so this table must not grow beyond
// that without enlarging it.
constexpr Ball kBalls[] = {
    {300, 820, 90, 7.0f, -1.5f, {0.85f, 0.20f, 0.15f}}, {1200, 900, 60, -5.0f, 0.8f, {0.15f, 0.35f, 0.80f}},
    {1600, 300, 45, -3.0f, 2.0f, {0.95f, 0.80f, 0.20f}}, {700, 500, 120, 2.5f, 0.5f, {0.30f, 0.70f, 0.35f}},
    {100, 200, 30, 9.0f, 1.0f, {0.90f, 0.90f, 0.92f}},
};

// One row of the scene in 16-bit RGBA (alpha last). The scene is laid out on
// a 1920 x 1080 grid whatever the frame size; the camera pans by 3 units and
// the balls move by their speed per frame; noise differs in every frame.
void RenderRow(int32_t w, int32_t h, int32_t frame, int32_t y, uint16_t* out) {
    // A row depends only on the arguments, so rows can be drawn on any threads in any order with
    // the same result. Sampling is at pixel centres: at a width of 3840 the step is 0.5 and the
    // first pixel lies at 0.25.
    const float sx = 1920.0f / float(w), sy = 1080.0f / float(h);
    const float Y = (float(y) + 0.5f) * sy;
    const float pan = float(frame) * 3.0f;
    // balls on this row, at their place in this frame
    struct Hit {
        float x, y, r;
        Rgb c;
    } hits[8];
    int nh = 0;
    for (const Ball& b : kBalls) {
        // The path is 1080 plus one diameter long, and after the radius is subtracted the centre
        // runs from -radius to 1080 + radius, so a ball is fully out before it returns. fmod keeps
        // the sign, hence the correction: the first ball at frame 600 gives 820 - 900 = -80, then
        // 1180, then 1090.
        float by = std::fmod(b.y + b.vy * float(frame), 1080.0f + 2 * b.radius);
        if (by < 0)
            by += 1080.0f + 2 * b.radius;
        by -= b.radius;
        // The extra pixel height keeps rows that touch only the softened edge.
        if (std::fabs(Y - by) > b.radius + sy)
            continue;
        float bx = std::fmod(b.x + b.vx * float(frame), 1920.0f + 2 * b.radius);
        if (bx < 0)
            bx += 1920.0f + 2 * b.radius;
        hits[nh++] = {bx - b.radius, by, b.radius, b.colour};
    }
    for (int32_t x = 0; x < w; ++x) {
        const float X = (float(x) + 0.5f) * sx;
        const float W = X + pan; // world position
        // The two waves add at most 55 units, so the horizon stays between 585 and 695. The
        // divisions by the horizon and by the distance below it therefore never meet zero.
        const float horizon = 640 + 40 * std::sin(W * 0.004f) + 15 * std::sin(W * 0.013f + 1);
        Rgb c;
        float alpha = 1.0f;
        if (Y < horizon) {
            const float t = Y / horizon;
            c = Mix({0.20f, 0.38f, 0.78f}, {0.78f, 0.80f, 0.85f}, t * std::sqrt(t));
            // The weights add up to 1, so the value stays in 0 to 1. Below 0.5 the sky is clear,
            // and from about 0.83 the cloud reaches its full 85 percent. The frame term makes the
            // large clouds drift against the landscape.
            const float cloud = Noise(W / 260 + float(frame) * 0.01f, Y / 110, 11) * 0.65f + Noise(W / 70, Y / 35, 12) * 0.35f;
            c = Mix(c, {0.96f, 0.96f, 0.97f}, std::clamp((cloud - 0.5f) * 3, 0.0f, 1.0f) * 0.85f);
        } else {
            // Runs from 0 at the horizon to 1 at the bottom edge. The fine noise cells widen with
            // it from 4 to 24 units, so the ground looks coarser when it is near.
            const float d = (Y - horizon) / (1080 - horizon);
            c = Mix({0.42f, 0.45f, 0.30f}, {0.30f, 0.26f, 0.16f}, d);
            const float tex = Noise(W / (4 + 20 * d), Y / (3 + 8 * d), 21) * 0.6f + Noise(W / (40 + 60 * d), Y / 25, 22) * 0.4f;
            // Scales the brightness by 0.7 to 1.3, and the final clamp takes care of any
            // overshoot.
            const float k = 0.7f + 0.6f * tex;
            c = {c.r * k, c.g * k, c.b * k};
        }
        // buildings with windows, every 1700 units of the world
        const float bw = std::fmod(W, 1700.0f);
        const int32_t block = int32_t(W / 1700.0f);
        // Rooftops lie at 380, 440 or 500 in turn, which is above the highest possible horizon of
        // 585, so each building stands out against the sky.
        const float top = 380 + 60 * float(block % 3);
        if (bw >= 300 && bw < 720 && Y >= top && Y < horizon + 10) {
            c = {0.62f, 0.55f, 0.48f};
            const float wx = std::fmod(bw - 300, 36.0f), wy = std::fmod(Y - top, 48.0f);
            // Window cells are 36 by 48 units, with a pane of 20 by 24 inside each.
            if (wx >= 8 && wx < 28 && wy >= 12 && wy < 36) {
                // Made from building, column and row without the frame number, so a window keeps
                // its state while the camera pans. Columns reach 11 and rows 6, so no two windows
                // of a building share a key. About one in four is lit.
                const uint32_t id = Hash32(uint32_t(block * 1000 + int32_t((bw - 300) / 36) * 37 + int32_t((Y - top) / 48)));
                c = (id & 3) == 0 ? Rgb{0.95f, 0.85f, 0.55f} : Rgb{0.15f, 0.18f, 0.22f};
            }
        }
        for (int i = 0; i < nh; ++i) {
            const float dx = X - hits[i].x, dy = Y - hits[i].y;
            const float dist = std::sqrt(dx * dx + dy * dy);
            // A ramp one output pixel wide, with half coverage exactly on the radius. It softens
            // the edge at every frame size.
            const float cover = std::clamp((hits[i].r - dist) / sx + 0.5f, 0.0f, 1.0f);
            if (cover <= 0)
                continue;
            // Light comes from the upper left: full brightness where dx + dy = -r, 0.82 at the
            // centre, and never below 0.55.
            const float shade = 0.55f + 0.45f * std::clamp(1 - (dx + dy + hits[i].r) / (2.5f * hits[i].r), 0.0f, 1.0f);
            const Rgb bc{hits[i].c.r * shade, hits[i].c.g * shade, hits[i].c.b * shade};
            c = Mix(c, bc, cover);
            // Pulls alpha towards 0.8 by the same coverage as the colour, so both edges coincide.
            alpha += (0.8f - alpha) * cover;
        }
        // soft vignette, and a transparent fade into the top left corner
        const float u = X / 960 - 1, v = Y / 540 - 1;
        // 1 at the centre and 0.64 in the corners, where u and v both reach 1 in magnitude.
        const float vig = 1 - 0.18f * (u * u + v * v);
        const float corner = std::clamp(std::sqrt(X * X + Y * Y) / 400.0f, 0.0f, 1.0f);
        alpha *= 0.3f + 0.7f * corner;
        // The frame number takes part, so the grain changes from frame to frame as well as from
        // pixel to pixel. The three colour channels use different, partly overlapping bits of this
        // one hash.
        const uint32_t n = Hash32(uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(frame) * 83492791u);
        const float comp[4] = {c.r * vig, c.g * vig, c.b * vig, alpha};
        for (int k = 0; k < 4; ++k) {
            // sensor-like noise, up to two 8-bit steps
            const float noise = k < 3 ? (float((n >> (8 * k)) & 255) + float((n >> (8 * k + 4)) & 255) - 255.0f) * 2.0f : 0.0f;
            // Two bytes minus 255 lie within 255 either way, and doubled within 510. One 8-bit
            // step is 257 at this scale, so that is just under two steps. Alpha gets no noise.
            const float val = std::clamp(comp[k], 0.0f, 1.0f) * 65535.0f + noise;
            // Rounding comes after the clamp: the largest value becomes 65535.5 and truncates to
            // 65535, so the conversion cannot overflow.
            out[4 * x + k] = uint16_t(std::clamp(val, 0.0f, 65535.0f) + 0.5f);
        }
    }
}

// ---------------------------------------------------------------- natural frames

// Photographs given as binary PPM files (P6, 8 or 16 bits); frame i of a size
// is picture i (cycling) of the pictures of exactly that size.
struct Picture {
    int32_t w = 0, h = 0;
    // Rows follow each other without padding, three values per pixel.
    std::vector<uint16_t> rgb; // 16-bit R, G, B
};

std::string g_naturalDir;
// Filled by LoadPictures before any frame is drawn. PicturesOf hands out pointers to its elements,
// so it must not grow while those are in use.
std::vector<Picture> g_pictures;

bool ReadPpm(const std::string& path, Picture& pic) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Reads one header number, passing over white space and comments that run to the end of a
    // line. It also consumes the single white space character after the digits, so after the third
    // number the file stands exactly at the first sample. Nine digits at most keep the value from
    // overflowing.
    auto number = [&](long& v) {
        int c = std::fgetc(file);
        while (c == '#' || std::isspace(c)) {
            if (c == '#')
                while (c != '\n' && c != EOF)
                    c = std::fgetc(file);
            c = std::fgetc(file);
        }
        v = 0;
        int digits = 0;
        while (c >= '0' && c <= '9' && digits < 9) {
            v = v * 10 + (c - '0');
            c = std::fgetc(file);
            ++digits;
        }
        return digits > 0 && std::isspace(c);
    };
    long w = 0, h = 0, maxval = 0;
    // The order of the terms is the order of the file, since each call consumes input and the
    // first failure stops the rest. The size limit bounds the allocation below.
    bool ok = std::fgetc(file) == 'P' && std::fgetc(file) == '6' && number(w) && number(h) && number(maxval) &&
              w > 0 && h > 0 && w <= 16384 && h <= 16384 && maxval > 0 && maxval <= 65535;
    if (ok) {
        const size_t bps = maxval > 255 ? 2 : 1;
        std::vector<uint8_t> raw(size_t(w) * size_t(h) * 3 * bps);
        // A file that ends early is refused, while bytes after the picture are ignored.
        ok = std::fread(raw.data(), 1, raw.size(), file) == raw.size();
        if (ok) {
            pic.w = int32_t(w);
            pic.h = int32_t(h);
            pic.rgb.resize(size_t(w) * size_t(h) * 3);
            for (size_t i = 0; i < pic.rgb.size(); ++i) {
                // Two-byte samples are stored with the high byte first.
                const uint32_t v = bps == 2 ? uint32_t(raw[2 * i]) << 8 | raw[2 * i + 1] : raw[i];
                // Rescales to the full 16-bit range with rounding: 128 of 255 becomes 32896. Even
                // 65535 * 65535 plus half the divisor still fits in 32 unsigned bits.
                pic.rgb[i] = uint16_t((v * 65535 + uint32_t(maxval) / 2) / uint32_t(maxval));
            }
        }
    }
    std::fclose(file);
    return ok;
}

// A single unreadable picture fails the whole load, with the reason in `why`, so no file is left
// out unnoticed.
bool LoadPictures(const std::string& dir, std::string& why) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ppm") == 0)
                names.push_back(n);
        }
        closedir(d);
    } else {
        why = "cannot read " + dir;
        return false;
    }
    // readdir returns names in no fixed order, and sorting settles which picture becomes which
    // frame.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        Picture pic;
        if (!ReadPpm(dir + "/" + n, pic)) {
            why = dir + "/" + n + " is not a binary PPM picture";
            return false;
        }
        g_pictures.push_back(std::move(pic));
    }
    if (g_pictures.empty())
        why = "no .ppm pictures in " + dir;
    return !g_pictures.empty();
}

// Returns pointers into g_pictures in name order, or an empty list if no picture has exactly this
// size. Synthesize then draws the scene instead, while main reports a failure when photographs
// were asked for.
std::vector<const Picture*> PicturesOf(int32_t w, int32_t h) {
    std::vector<const Picture*> out;
    for (const Picture& p : g_pictures)
        if (p.w == w && p.h == h)
            out.push_back(&p);
    return out;
}

// One row of a picture in 16-bit RGBA, with the scene's soft alpha.
void PictureRow(const Picture& pic, int32_t y, uint16_t* out) {
    // Uses the same scene grid as RenderRow, so the fade into the corner covers the same part of
    // the picture at every size. Colours are copied unchanged and get no noise.
    const float sx = 1920.0f / float(pic.w), sy = 1080.0f / float(pic.h);
    const float Y = (float(y) + 0.5f) * sy;
    const uint16_t* in = &pic.rgb[size_t(y) * size_t(pic.w) * 3];
    for (int32_t x = 0; x < pic.w; ++x) {
        const float X = (float(x) + 0.5f) * sx;
        const float corner = std::clamp(std::sqrt(X * X + Y * Y) / 400.0f, 0.0f, 1.0f);
        out[4 * x] = in[3 * x];
        out[4 * x + 1] = in[3 * x + 1];
        out[4 * x + 2] = in[3 * x + 2];
        out[4 * x + 3] = uint16_t((0.3f + 0.7f * corner) * 65535.0f + 0.5f);
    }
}

// Scene frames drawn straight into one of the layouts below.
int32_t GeneratorFormat(int32_t compressed) {
    // Chosen by compressed format. Each layout returned here needs a case in Synthesize, which
    // leaves the frame blank for any other. A result of 0 makes ProduceFrames give up on the
    // route.
    switch (compressed) {
    case 101: case 103: case 104: case 105: case 107: return ZEPHLANE_FORMAT_BGR;
    case 102: case 106: return ZEPHLANE_FORMAT_BGRA;
    case 108: return ZEPHLANE_FORMAT_YUV422P_16;
    case 109: case 111: case 113: return ZEPHLANE_FORMAT_GBRP_16;
    case 110: case 112: case 114: return ZEPHLANE_FORMAT_GBRAP_16;
    case 115: return ZEPHLANE_FORMAT_Y16;
    case 118: return ZEPHLANE_FORMAT_YUV444P_16;
    case 122: return ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG;
    case 123: return ZEPHLANE_FORMAT_YUV420P_16;
    default: return 0;
    }
}

// Rounds to the nearest step and not down: 65535 gives 255, and 32896 gives 128.
inline uint8_t To8(uint16_t v) { return uint8_t((uint32_t(v) * 255 + 32767) / 65535); }

// Writes the low byte first whatever the machine's byte order, and needs no alignment of p.
inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = uint8_t(v >> (8 * k));
}

// BT.709 limited range at 16 bits
void ToYuv(const uint16_t* px, float& y, float& cb, float& cr) {
    const float r = px[0] / 65535.0f, g = px[1] / 65535.0f, b = px[2] / 65535.0f;
    const float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    // White gives (16 + 219) * 256 = 60160 and black 4096. The chroma divisors are twice one minus
    // the blue or red weight, which bounds the differences to half a unit either way and chroma to
    // 16 to 240 before scaling.
    y = (16 + 219 * l) * 256;
    cb = (128 + 224 * (b - l) / 1.8556f) * 256;
    cr = (128 + 224 * (r - l) / 1.5748f) * 256;
}

// Half is added before the clamp, so the limit still holds and the cast only truncates.
inline uint32_t Clamp16(float v) { return uint32_t(std::clamp(v + 0.5f, 0.0f, 65535.0f)); }

// Draws frame `index` of the scene into `f`, laid out for `format` (one of
// the generator layouts). `rows` is scratch space.
void Synthesize(int32_t format, int32_t w, int32_t h, int32_t index, HostFrame& f, std::vector<uint16_t>& rows,
                Workers& workers) {
    // Works in two steps: the whole frame is first drawn as 16-bit RGBA, then converted to the
    // layout. The first Run ends before the second starts, which the 4:2:0 case relies on when it
    // reads two rows per task. The buffer is reused from frame to frame.
    rows.resize(size_t(w) * size_t(h) * 4);
    const std::vector<const Picture*> pictures = PicturesOf(w, h);
    workers.Run(h, workers.Size(), [&](int y) {
        if (!pictures.empty())
            PictureRow(*pictures[size_t(index) % pictures.size()], y, &rows[size_t(y) * size_t(w) * 4]);
        else
            RenderRow(w, h, index, y, &rows[size_t(y) * size_t(w) * 4]);
    });
    const ZephlanePlanes& pl = f.planes;
    auto row = [&](int plane, int y) { return static_cast<uint8_t*>(pl.plane[plane].data) + size_t(y) * size_t(pl.plane[plane].stride); };
    auto px = [&](int x, int y) { return &rows[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
    switch (format) {
    case ZEPHLANE_FORMAT_BGR:
    case ZEPHLANE_FORMAT_BGRA: {
        const int n = format == ZEPHLANE_FORMAT_BGR ? 3 : 4;
        workers.Run(h, workers.Size(), [&](int y) {
            uint8_t* d = row(0, y);
            for (int x = 0; x < w; ++x, d += n) {
                const uint16_t* p = px(x, y);
                d[0] = To8(p[2]);
                d[1] = To8(p[1]);
                d[2] = To8(p[0]);
                if (n == 4)
                    d[3] = To8(p[3]);
            }
        });
        break;
    }
    case ZEPHLANE_FORMAT_GBRP_16:
    case ZEPHLANE_FORMAT_GBRAP_16: {
        const int planes = format == ZEPHLANE_FORMAT_GBRP_16 ? 3 : 4;
        static const int kChannel[4] = {1, 2, 0, 3}; // G, B, R, A
        workers.Run(h, workers.Size(), [&](int y) {
            for (int p = 0; p < planes; ++p) {
                uint8_t* d = row(p, y);
                for (int x = 0; x < w; ++x)
                    Put16(d + 2 * x, px(x, y)[kChannel[p]]);
            }
        });
        break;
    }
    case ZEPHLANE_FORMAT_Y16:
    case ZEPHLANE_FORMAT_YUV444P_16:
    case ZEPHLANE_FORMAT_YUV422P_16:
    case ZEPHLANE_FORMAT_YUV420P_16: {
        const int hs = (format == ZEPHLANE_FORMAT_YUV422P_16 || format == ZEPHLANE_FORMAT_YUV420P_16) ? 2 : 1;
        const int vs = format == ZEPHLANE_FORMAT_YUV420P_16 ? 2 : 1;
        const bool chroma = format != ZEPHLANE_FORMAT_Y16;
        // One task covers one chroma row and the luma rows that belong to it. In 4:2:0 task 10
        // writes luma rows 20 and 21 and chroma row 10, so no two tasks touch the same row.
        workers.Run(h / vs, workers.Size(), [&](int cy) {
            // Full-width chroma for up to two rows, local to the task so that threads share
            // nothing.
            std::vector<float> cb(size_t(w) * 2), cr(size_t(w) * 2);
            for (int k = 0; k < vs; ++k) {
                const int y = cy * vs + k;
                uint8_t* d = row(0, y);
                for (int x = 0; x < w; ++x) {
                    float l, u, v;
                    ToYuv(px(x, y), l, u, v);
                    Put16(d + 2 * x, Clamp16(l));
                    cb[size_t(k) * size_t(w) + size_t(x)] = u;
                    cr[size_t(k) * size_t(w) + size_t(x)] = v;
                }
            }
            // A grey frame has no planes 1 and 2 to write.
            if (!chroma)
                return;
            uint8_t* du = row(1, cy);
            uint8_t* dv = row(2, cy);
            for (int cx = 0; cx < w / hs; ++cx) {
                float su = 0, sv = 0;
                for (int k = 0; k < vs; ++k)
                    for (int j = 0; j < hs; ++j) {
                        su += cb[size_t(k) * size_t(w) + size_t(cx * hs + j)];
                        sv += cr[size_t(k) * size_t(w) + size_t(cx * hs + j)];
                    }
                // The mean is taken in floating point over 1, 2 or 4 samples and rounded once, so
                // no rounding errors add up.
                Put16(du + 2 * cx, Clamp16(su / float(hs * vs)));
                Put16(dv + 2 * cx, Clamp16(sv / float(hs * vs)));
            }
        });
        break;
    }
    case ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG: {
        // G B / R G cells; eight 12-bit photosites in three little-endian words
        workers.Run(h, workers.Size(), [&](int y) {
            uint8_t* d = row(0, y);
            for (int g = 0; g < (w + 7) / 8; ++g, d += 12) {
                uint32_t s[8];
                for (int k = 0; k < 8; ++k) {
                    // Repeats the last column when the width is not a multiple of eight. At a
                    // width of 1922 the group that starts at 1920 takes its remaining photosites
                    // from column 1921.
                    const int x = std::min(g * 8 + k, w - 1);
                    const int ch = (y & 1) == 0 ? ((x & 1) == 0 ? 1 : 2) : ((x & 1) == 0 ? 0 : 1);
                    // Keeps the upper 12 of the 16 bits.
                    s[k] = px(x, y)[ch] >> 4;
                }
                // The first photosite takes the highest bits. Two of them straddle words: s[2]
                // puts its upper 8 bits here and its lower 4 at the top of the second word, and
                // s[5] is split 4 and 8 between the second and third.
                Put32(d, s[0] << 20 | s[1] << 8 | s[2] >> 4);
                Put32(d + 4, (s[2] & 15) << 28 | s[3] << 16 | s[4] << 4 | s[5] >> 8);
                Put32(d + 8, (s[5] & 255) << 24 | s[6] << 12 | s[7]);
            }
        });
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- routes

struct RouteSpec {
    int32_t host = 0, compressed = 0, w = 0, h = 0;
};

// Owns one codec handle and closes it at the end of its scope. An id of 0 marks a failed open and
// is not closed. Copying is forbidden because two owners would close the same id twice.
struct Handle {
    int32_t id = 0;
    Handle() {
        if (zephlane_open(&id) != 0)
            id = 0;
    }
    ~Handle() {
        if (id)
            zephlane_close(id);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void Threads(int32_t n) const { zephlane_set_param_value(id, ZEPHLANE_PARAM_NUM_THREADS, n); }
};

// A compress stream (host -> compressed) and its header.
bool BeginCompress(const Handle& h, int32_t host, int32_t compressed, int32_t w, int32_t hgt,
                   std::vector<uint8_t>& header, int32_t& maxFrame) {
    ZephlaneFrameType in{w, hgt, host}, comp{0, 0, compressed};
    const void* hdr = nullptr;
    int32_t hs = 0;
    if (zephlane_compress_begin(h.id, &in, &comp, &hdr, &hs, &maxFrame) != 0 || !hdr || hs <= 0)
        return false;
    // Copied at once, so the header no longer depends on memory that belongs to the stream.
    header.assign(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
    return true;
}

bool BeginDecompress(const Handle& h, const std::vector<uint8_t>& header, int32_t output, int32_t w, int32_t hgt) {
    // The output layout may differ from the one that was compressed. ProduceFrames uses this to
    // convert frames, and RunRoute to look at the coded planes.
    ZephlaneFrameType out{w, hgt, output};
    return zephlane_decompress_begin(h.id, header.data(), int32_t(header.size()), &out, nullptr) == 0;
}

// Frames of a host layout: drawn directly for the generator layouts, else
// drawn in the generator layout of the host's default compressed format,
// compressed into that format and decompressed into the host layout.
bool ProduceFrames(int32_t host, int32_t w, int32_t h, int32_t count, std::vector<HostFrame>& frames, Workers& workers,
                   std::string& why) {
    const int32_t via = DefaultCounterpart(host);
    const int32_t gen = GeneratorFormat(via);
    if (!gen) {
        why = "no way to synthesise " + FormatName(host);
        return false;
    }
    Handle probe;
    frames.clear();
    frames.resize(size_t(count));
    // Every output frame gets its memory first, so a layout that does not work at this size is
    // reported before any drawing.
    for (auto& f : frames)
        if (!MakeHostFrame(probe.id, host, w, h, f)) {
            why = "no host layout for " + FormatName(host) + " at this size";
            return false;
        }
    std::vector<uint16_t> rows;
    if (gen == host) {
        for (int32_t i = 0; i < count; ++i)
            Synthesize(gen, w, h, i, frames[size_t(i)], rows, workers);
        return true;
    }
    // One handle per direction, because both streams stay open throughout the loop below.
    Handle ch, dh;
    ch.Threads(0);
    dh.Threads(0);
    std::vector<uint8_t> header;
    int32_t maxFrame = 0;
    HostFrame g;
    // The order matters: BeginCompress writes the header that BeginDecompress reads, and ||
    // evaluates from left to right.
    if (!BeginCompress(ch, gen, via, w, h, header, maxFrame) || !MakeHostFrame(ch.id, gen, w, h, g) ||
        !BeginDecompress(dh, header, host, w, h)) {
        why = "cannot bring " + FormatName(gen) + " frames to " + FormatName(host) + " through " + FormatName(via);
        return false;
    }
    std::vector<uint8_t> coded(static_cast<size_t>(maxFrame));
    // The generator frame and the coded buffer are reused for each frame, and only the decoded
    // result is kept.
    for (int32_t i = 0; i < count; ++i) {
        Synthesize(gen, w, h, i, g, rows, workers);
        int32_t size = 0;
        if (zephlane_compress(ch.id, &g.planes, coded.data(), &size) != 0 ||
            zephlane_decompress(dh.id, coded.data(), size, &frames[size_t(i)].planes) != 0) {
            why = "synthesising through " + FormatName(via) + " failed";
            return false;
        }
    }
    return true;
}

bool ReadFrames(const std::string& path, int32_t format, int32_t w, int32_t h, int32_t count,
                std::vector<HostFrame>& frames, std::string& why) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = "cannot open " + path;
        return false;
    }
    Handle probe;
    frames.clear();
    for (int32_t i = 0; i < count; ++i) {
        HostFrame f;
        if (!MakeHostFrame(probe.id, format, w, h, f)) {
            why = "no host layout for " + FormatName(format) + " at this size";
            break;
        }
        // A short read ends the loop without an error of its own, so a file with fewer frames than
        // asked for still runs with the whole ones it has.
        if (std::fread(f.base, 1, f.bytes, file) != f.bytes)
            break;
        frames.push_back(std::move(f));
    }
    std::fclose(file);
    // Keeps an earlier reason, such as a layout that failed, and blames the file only if there is
    // none.
    if (frames.empty() && why.empty())
        why = path + " holds no whole frame of " + FormatName(format) + " at this size";
    return !frames.empty();
}

// Takes a copy because it sorts. With an even count it averages the middle two, so 1, 2, 3, 10
// gives 2.5. An empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One thread count's figures of one route.
struct Row {
    int32_t threads = 0;
    double compress = 0, decompress = 0, copy = 0; // seconds per frame, medians
};

struct Options {
    std::vector<RouteSpec> routes;
    std::vector<int32_t> threads;
    int32_t frames = 10;
    std::string input;
    // Non-zero exactly when a raw file is the source, and the route parser and the main loop use
    // it as that switch.
    int32_t inputFormat = 0;
    int32_t w = 1920, h = 1080;
    bool sizeGiven = false, all = false, framesGiven = false;
};

int g_failures = 0;

// Records and prints a failure but stops nothing. The caller decides whether to go on, and the
// count decides the exit code.
void Failure(const RouteSpec& r, const std::string& what) {
    ++g_failures;
    std::printf("  FAILED %s -> %s %dx%d: %s\n", FormatName(r.host).c_str(), FormatName(r.compressed).c_str(), r.w, r.h,
                what.c_str());
}

// Compresses and decompresses every frame at every thread count, checking
// each round trip, and prints the figures.
void RunRoute(const RouteSpec& r, const std::vector<HostFrame>& frames, const Options& opt, bool fromFile,
              Workers& workers) {
    Handle ch, dh;
    std::vector<uint8_t> header;
    int32_t maxFrame = 0;
    if (!BeginCompress(ch, r.host, r.compressed, r.w, r.h, header, maxFrame) ||
        !BeginDecompress(dh, header, r.host, r.w, r.h)) {
        Failure(r, "the route cannot be begun");
        return;
    }
    const bool lossless = Lossless(r.host, r.compressed);
    // There is at least one frame, because main calls this only after the frames were produced or
    // read successfully.
    const size_t bytes = frames[0].bytes;
    std::vector<uint8_t> coded(static_cast<size_t>(maxFrame));
    HostFrame out;
    // the copy goes to a frame of its own per frame, as a real copy would
    std::vector<HostFrame> copyDst(frames.size());
    MakeHostFrame(dh.id, r.host, r.w, r.h, out);
    for (HostFrame& f : copyDst)
        MakeHostFrame(dh.id, r.host, r.w, r.h, f);

    // Coded-plane check: the frame decoded into the compressed format's
    // default layout, which holds the coded planes as they are, compressed
    // again must give the same frame.
    const int32_t plain = DefaultCounterpart(r.compressed);
    // Handles of their own keep this check from disturbing the two streams being measured. A
    // failure to set them up is reported only when the check is needed, so a lossless route can
    // pass without it.
    Handle ph, rh;
    std::vector<uint8_t> plainHeader;
    int32_t plainMax = 0;
    HostFrame plainFrame;
    const bool plainReady = BeginDecompress(ph, header, plain, r.w, r.h) &&
                            BeginCompress(rh, plain, r.compressed, r.w, r.h, plainHeader, plainMax) &&
                            MakeHostFrame(ph.id, plain, r.w, r.h, plainFrame);
    std::vector<uint8_t> recoded(size_t(std::max(plainMax, 1)));
    // Returns an empty string on success and the reason otherwise, as SecondGeneration does.
    auto codedPlanesRoundTrip = [&](const uint8_t* frame, int32_t size) -> std::string {
        if (!plainReady)
            return "no stream into " + FormatName(plain) + " for the coded-plane check";
        if (plainHeader != header)
            return "the " + FormatName(plain) + " stream header differs";
        if (zephlane_decompress(ph.id, frame, size, &plainFrame.planes) != 0)
            return "decompressing into " + FormatName(plain) + " failed";
        int32_t n = 0;
        if (zephlane_compress(rh.id, &plainFrame.planes, recoded.data(), &n) != 0)
            return "compressing " + FormatName(plain) + " failed";
        // The size is compared first, so memcmp only runs over equal lengths.
        if (n != size || std::memcmp(recoded.data(), frame, size_t(n)) != 0)
            return "the coded planes do not come back through " + FormatName(plain);
        return {};
    };

    // Second generation of a lossy route: the decoded frame compressed and
    // decompressed again. Conversions that are projections give the same
    // frame; chroma resampling and truncating conversions need not.
    HostFrame again;
    MakeHostFrame(dh.id, r.host, r.w, r.h, again);
    size_t changedBytes = 0;
    // Overwrites `coded`, so it may run only after that frame has been hashed and its coded planes
    // checked. It leaves `out` alone and keeps the largest number of changed bytes found in a
    // frame, not the sum.
    auto SecondGeneration = [&]() -> std::string {
        int32_t n = 0;
        if (zephlane_compress(ch.id, &out.planes, coded.data(), &n) != 0 ||
            zephlane_decompress(dh.id, coded.data(), n, &again.planes) != 0)
            return "the decoded frame does not compress and decompress again";
        size_t changed = 0;
        for (size_t k = 0; k < out.bytes; ++k)
            changed += out.base[k] != again.base[k];
        changedBytes = std::max(changedBytes, changed);
        return {};
    };

    // Reference results from the first thread count. Every later count must give the same sizes
    // and hashes, which is why the full content checks run only once.
    std::vector<uint64_t> codedHash(frames.size()), outHash(frames.size());
    std::vector<int64_t> codedSize(frames.size());
    std::vector<Row> rows;
    std::string check = lossless ? "lossless" : "coded planes";
    bool failed = false;
    for (size_t ti = 0; ti < opt.threads.size() && !failed; ++ti) {
        const int32_t t = opt.threads[ti];
        ch.Threads(t);
        dh.Threads(t);
        int32_t size = 0;
        // warm-up: starts the pools and touches the buffers
        if (zephlane_compress(ch.id, &frames[0].planes, coded.data(), &size) != 0 ||
            zephlane_decompress(dh.id, coded.data(), size, &out.planes) != 0) {
            Failure(r, "a frame does not round-trip");
            return;
        }
        std::vector<double> tc, td, tm;
        for (size_t i = 0; i < frames.size() && !failed; ++i) {
            const auto t0 = Clock::now();
            const int32_t rc = zephlane_compress(ch.id, &frames[i].planes, coded.data(), &size);
            const auto t1 = Clock::now();
            // Decompression is skipped when compression failed, and the error code is carried over
            // so that one test covers both.
            const int32_t rd = rc == 0 ? zephlane_decompress(dh.id, coded.data(), size, &out.planes) : rc;
            const auto t2 = Clock::now();
            if (rc != 0 || rd != 0 || size <= 0 || size > maxFrame) {
                Failure(r, std::string("frame ") + std::to_string(i) + ": " +
                               zephlane_get_string(ZEPHLANE_STRING_RESULT, rc ? rc : rd));
                failed = true;
                break;
            }
            // Only the codec calls lie between the clock readings, while hashing and comparing
            // happen afterwards and are not timed.
            tc.push_back(Seconds(t0, t1));
            td.push_back(Seconds(t1, t2));
            const uint64_t hc = HashBytes(coded.data(), size_t(size));
            const uint64_t ho = HashBytes(out.base, out.bytes);
            if (ti == 0) {
                codedHash[i] = hc;
                codedSize[i] = size;
                outHash[i] = ho;
                std::string e;
                if (lossless && std::memcmp(out.base, frames[i].base, bytes) != 0) {
                    // raw input may hold bits the layout does not carry; then
                    // the coded planes must come back instead
                    if (!fromFile)
                        e = "decoded frame " + std::to_string(i) + " differs from the input";
                    else if (!(e = codedPlanesRoundTrip(coded.data(), size)).empty())
                        e = "decoded frame " + std::to_string(i) + " differs from the input, and " + e;
                    else
                        check = "coded planes";
                } else if (!lossless) {
                    // A lossy route cannot be compared with its input. It must reproduce its coded
                    // planes first, and only then is the second generation measured.
                    e = codedPlanesRoundTrip(coded.data(), size);
                    if (!e.empty())
                        e = "frame " + std::to_string(i) + ": " + e;
                    else if (!(e = SecondGeneration()).empty())
                        e = "frame " + std::to_string(i) + ": " + e;
                }
                if (!e.empty()) {
                    Failure(r, e);
                    failed = true;
                }
            } else if (hc != codedHash[i] || size != codedSize[i]) {
                Failure(r, "frame " + std::to_string(i) + " compresses differently on " + std::to_string(t) + " threads");
                failed = true;
            } else if (ho != outHash[i]) {
                Failure(r, "frame " + std::to_string(i) + " decompresses differently on " + std::to_string(t) + " threads");
                failed = true;
            }
        }
        // the same frames' plain memory copy, cut into one piece per thread;
        // all frames in one hand-off, so that waking the threads is not timed
        {
            // Rounding up to 64 keeps two threads from writing the same cache line. A frame of
            // 8294400 bytes on 7 threads gives pieces of 1184960, and the last one is clipped to
            // the remaining 1184640.
            const size_t piece = (bytes / size_t(t) + 63) & ~size_t(63);
            const int32_t n = int32_t(frames.size());
            for (int pass = 0; pass < 2; ++pass) { // the first warms the threads
                const auto t0 = Clock::now();
                workers.Run(t, t, [&](int k) {
                    const size_t from = std::min(bytes, size_t(k) * piece);
                    const size_t to = std::min(bytes, from + piece);
                    for (int32_t i = 0; i < n; ++i)
                        std::memcpy(copyDst[size_t(i)].base + from, frames[size_t(i)].base + from, to - from);
                });
                // Holds a single value, the mean per frame, so the median taken below returns it
                // unchanged.
                if (pass == 1)
                    tm.assign(1, Seconds(t0, Clock::now()) / double(n));
            }
        }
        if (!failed)
            rows.push_back({t, Median(tc), Median(td), Median(tm)});
    }
    if (failed)
        return;

    if (!lossless) {
        char note[64];
        if (changedBytes)
            std::snprintf(note, sizeof note, ", 2nd generation changes %.2f%%", double(changedBytes) * 100 / double(bytes));
        else
            std::snprintf(note, sizeof note, ", 2nd generation identical");
        check += note;
    }
    double codedTotal = 0;
    for (int64_t s : codedSize)
        codedTotal += double(s);
    // Host bytes over coded bytes. A 1920x1080 frame of 8294400 bytes coded to 2073600 gives a
    // ratio of 4 and 8 bits per pixel.
    const double ratio = double(bytes) * double(frames.size()) / codedTotal;
    const double bpp = codedTotal * 8 / (double(frames.size()) * double(r.w) * double(r.h));
    const std::string name = FormatName(r.host) + " -> " + FormatName(r.compressed);
    const std::string size = std::to_string(r.w) + "x" + std::to_string(r.h);
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        const double mb = double(bytes) / 1e6;
        // Speeds in units of 10^6 bytes per second. Each is later printed also as a share of m,
        // the copy speed of the same row.
        const double c = mb / row.compress, d = mb / row.decompress, m = mb / row.copy;
        // Name, size and ratios stand only on the first line of a route, since they are the same
        // for every thread count.
        if (k == 0)
            std::printf("%-28s %-10s %7.2f %6.2f %6.2f", name.c_str(), size.c_str(), mb, ratio, bpp);
        else
            std::printf("%-28s %-10s %7s %6s %6s", "", "", "", "", "");
        std::printf(" %4d %9.0f %6.3f %9.0f %6.3f %9.0f  %s\n", row.threads, c, c / m, d, d / m, m,
                    k == 0 ? check.c_str() : "");
    }
    // Shows each finished route at once, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

// ---------------------------------------------------------------- options

bool ParseSize(const std::string& s, int32_t& w, int32_t& h) {
    // On failure w and h may already have been changed, so callers give up when this returns
    // false.
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

// HOST[:COMPRESSED][@WxH]; without a host (file input) COMPRESSED alone.
bool ParseRoute(const std::string& text, const Options& opt, RouteSpec& r) {
    std::string s = text;
    r.w = opt.w;
    r.h = opt.h;
    // The size is cut off first so that it does not end up in the compressed name.
    // BGRX:COMP_YUV420@3840x2160 yields 3840 by 2160, then BGRX and COMP_YUV420.
    const size_t at = s.find('@');
    if (at != std::string::npos) {
        if (!ParseSize(s.substr(at + 1), r.w, r.h))
            return false;
        s = s.substr(0, at);
    }
    const size_t colon = s.find(':');
    const std::string first = s.substr(0, colon);
    const std::string second = colon == std::string::npos ? std::string() : s.substr(colon + 1);
    const int32_t a = FormatByName(first);
    // With file input a lone compressed name is enough, since the host layout comes from --format.
    if (a >= 101 && a <= 126 && second.empty() && opt.inputFormat) {
        r.host = opt.inputFormat;
        r.compressed = a;
    } else {
        r.host = a;
        r.compressed = second.empty() ? DefaultCounterpart(a) : FormatByName(second);
    }
    // An unknown name has become 0 by now and is refused here, as is a name of the wrong kind on
    // either side.
    return r.host > 0 && r.host <= 61 && r.compressed > 100;
}

void Usage() {
    std::printf(
        "usage: zl_codec_bench [options]\n"
        "  --routes LIST     comma-separated HOST[:COMPRESSED][@WxH], e.g. BGRX:COMP_YUV420@3840x2160\n"
        "  --all             every encode route at every thread count\n"
        "  --frames N        frames per route (default 10)\n"
        "  --threads LIST    comma-separated thread counts, 'all' for every core (default 1,all)\n"
        "  --size WxH        frame size of routes without one (default 1920x1080)\n"
        "  --natural DIR     photographs (binary PPM files, e.g. made by natural-frames.sh) in place of\n"
        "                    the synthetic scene; frame i of a size is the i-th picture of that size,\n"
        "                    and a route runs every picture of its size unless --frames is given\n"
        "  --input FILE --format NAME --size WxH\n"
        "                    raw frames of one host layout, in the codec's default plane layout,\n"
        "                    back to back; every encode route of the layout unless --routes names\n"
        "                    compressed formats\n");
}

bool ParseThreads(const std::string& list, std::vector<int32_t>& out) {
    // hardware_concurrency may return 0 when the count is unknown, so at least one core is
    // assumed.
    const int32_t cores = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    size_t pos = 0;
    while (pos <= list.size()) {
        const size_t comma = std::min(list.find(',', pos), list.size());
        const std::string item = list.substr(pos, comma - pos);
        // Text that is not a number becomes 0 and is refused, and so is an empty item as in
        // "1,,2".
        const int32_t n = item == "all" ? cores : std::atoi(item.c_str());
        if (n < 1 || n > 64)
            return false;
        out.push_back(n);
        pos = comma + 1;
    }
    // On 8 cores "1,2,4,8,all" ends as 1, 2, 4, 8. The order matters to the callers: the first
    // count supplies the reference results in RunRoute, and main takes the last as the largest.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return !out.empty();
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= list.size()) {
        const size_t comma = std::min(list.find(',', pos), list.size());
        // Empty items are dropped, so a list that was not given yields no routes and main falls
        // back to its own choice.
        if (comma > pos)
            out.push_back(list.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return out;
}

// Every encode route of a host layout at a size.
void EncodeRoutes(int32_t host, int32_t w, int32_t h, std::vector<RouteSpec>& out) {
    // Asks the library about each compressed format and keeps those it accepts, so no table of
    // valid routes is needed here. Results are appended, which lets main collect several host
    // layouts in one list.
    Handle probe;
    for (const zl::FormatIdentity& c : zl::FormatIdentities()) {
        if (c.kind != zl::FormatKind::Stream)
            continue;
        ZephlaneFrameType in{w, h, host}, comp{0, 0, c.id};
        if (zephlane_compress_query(probe.id, &in, &comp, nullptr, nullptr) == 0)
            out.push_back({host, c.id, w, h});
    }
}

} // namespace

// Exits with 0 on success, 1 if the library does not start or a route fails, and 2 for bad
// arguments or missing input.
int main(int argc, char** argv) {
    Options opt;
    std::string routeList, threadList, formatName;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves the index past it, or ends the program if there is
        // none.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            v = argv[++i];
        };
        std::string v;
        if (a == "--routes")
            value(routeList);
        else if (a == "--threads")
            value(threadList);
        else if (a == "--all")
            opt.all = true;
        else if (a == "--frames") {
            value(v);
            opt.frames = std::atoi(v.c_str());
            opt.framesGiven = true;
        } else if (a == "--size") {
            value(v);
            if (!ParseSize(v, opt.w, opt.h)) {
                std::fprintf(stderr, "bad size %s\n", v.c_str());
                return 2;
            }
            opt.sizeGiven = true;
        } else if (a == "--input")
            value(opt.input);
        else if (a == "--format")
            value(formatName);
        else if (a == "--natural")
            value(g_naturalDir);
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    // Also catches a value that is not a number, which atoi turned into 0.
    if (opt.frames < 1 || opt.frames > 10000) {
        std::fprintf(stderr, "--frames must be 1 to 10000\n");
        return 2;
    }
    // Comes before the names and routes are resolved, because those steps already ask the library.
    if (zephlane_library_init() != 0) {
        std::fprintf(stderr, "the codec library does not initialise\n");
        return 1;
    }
    if (!g_naturalDir.empty()) {
        std::string why;
        if (!opt.input.empty() || !LoadPictures(g_naturalDir, why)) {
            std::fprintf(stderr, "%s\n", opt.input.empty() ? why.c_str() : "--natural and --input exclude each other");
            return 2;
        }
    }
    if (!opt.input.empty()) {
        opt.inputFormat = FormatByName(formatName);
        // The size must be given explicitly, as a raw file does not say what its frames measure.
        if (opt.inputFormat < 1 || opt.inputFormat > 61 || !opt.sizeGiven) {
            std::fprintf(stderr, "--input needs --format with a host layout and --size\n");
            return 2;
        }
    }
    if (!ParseThreads(threadList.empty() ? (opt.all ? "1,2,4,8,all" : "1,all") : threadList, opt.threads)) {
        std::fprintf(stderr, "bad thread list %s\n", threadList.c_str());
        return 2;
    }
    // Routes are resolved after all options are read, so --size and --format may also follow
    // --routes on the command line.
    for (const std::string& item : Split(routeList)) {
        RouteSpec r;
        if (!ParseRoute(item, opt, r) || (opt.inputFormat && r.host != opt.inputFormat)) {
            std::fprintf(stderr, "bad route %s\n", item.c_str());
            return 2;
        }
        opt.routes.push_back(r);
    }
    if (opt.routes.empty()) {
        if (opt.inputFormat) {
            EncodeRoutes(opt.inputFormat, opt.w, opt.h, opt.routes);
        } else if (opt.all) {
            for (int32_t host = 1; host <= 61; ++host)
                EncodeRoutes(host, opt.w, opt.h, opt.routes);
        } else {
            const int32_t kDefault[][2] = {{ZEPHLANE_FORMAT_BGRX, 101}, {ZEPHLANE_FORMAT_BGR, 101},
                                           {ZEPHLANE_FORMAT_BGRA, 102}, {ZEPHLANE_FORMAT_YUY2, 104},
                                           {ZEPHLANE_FORMAT_YV12, 105}, {ZEPHLANE_FORMAT_V210, 108},
                                           {ZEPHLANE_FORMAT_B64A, 110}};
            for (const auto& d : kDefault)
                opt.routes.push_back({d[0], d[1], opt.w, opt.h});
            opt.routes.push_back({ZEPHLANE_FORMAT_BGR, 101, 3840, 2160});
        }
    }
    if (opt.routes.empty()) {
        std::fprintf(stderr, "no route to run\n");
        return 2;
    }
    // routes of one host layout and size share their frames
    std::stable_sort(opt.routes.begin(), opt.routes.end(), [](const RouteSpec& a, const RouteSpec& b) {
        // Orders by pixel count, computed in 64 bits, and then by host layout, while the stable
        // sort keeps the given order among equals. The loop below compares width and height
        // itself, so two shapes of equal area do not share frames.
        return std::make_tuple(a.w * int64_t(a.h), a.host) < std::make_tuple(b.w * int64_t(b.h), b.host);
    });

    const int32_t cores = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    // Large enough for the biggest thread count asked for, even beyond the number of cores,
    // because Run would otherwise cut it down and the copy would use fewer threads than the codec.
    Workers workers(std::max(cores, opt.threads.back()));
    if (g_naturalDir.empty())
        std::printf("codec benchmark, %s build, %d cores, %d frame(s) per route of a synthetic scene;\n", ZL_BENCH_VARIANT,
                    cores, opt.frames);
    else
        std::printf("codec benchmark, %s build, %d cores, %s per route of the photographs in %s;\n", ZL_BENCH_VARIANT,
                    cores, opt.framesGiven ? (std::to_string(opt.frames) + " frame(s)").c_str() : "every picture",
                    g_naturalDir.c_str());
    std::printf("MB = 10^6 bytes of host frame, speeds are medians over the frames,\n"
                "(x) the fraction of the memory copy speed at the same thread count\n");
    std::printf("%-28s %-10s %7s %6s %6s %4s %9s %6s %9s %6s %9s  %s\n", "route", "size", "MB", "ratio", "bpp", "thr",
                "comp MB/s", "(x)", "deco MB/s", "(x)", "copy MB/s", "check");

    const auto start = Clock::now();
    int routes = 0;
    std::vector<HostFrame> frames;
    for (size_t i = 0; i < opt.routes.size();) {
        const RouteSpec& first = opt.routes[i];
        std::string why;
        int32_t count = opt.frames;
        // Without --frames every picture of the size is used once, up to 10000. With it the
        // pictures repeat or stop short as needed.
        if (!g_naturalDir.empty() && !opt.framesGiven)
            count = int32_t(std::min<size_t>(PicturesOf(first.w, first.h).size(), 10000));
        bool ok;
        if (!g_naturalDir.empty() && PicturesOf(first.w, first.h).empty()) {
            why = "no pictures of " + std::to_string(first.w) + "x" + std::to_string(first.h) + " in " + g_naturalDir;
            ok = false;
        } else {
            ok = opt.inputFormat ? ReadFrames(opt.input, opt.inputFormat, first.w, first.h, count, frames, why)
                                 : ProduceFrames(first.host, first.w, first.h, count, frames, workers, why);
        }
        // Runs all routes that share these frames. If the frames could not be made, each route of
        // the group counts as a failure of its own and is left out of the number of routes run.
        size_t j = i;
        for (; j < opt.routes.size() && opt.routes[j].host == first.host && opt.routes[j].w == first.w &&
               opt.routes[j].h == first.h;
             ++j) {
            if (!ok) {
                Failure(opt.routes[j], why);
                continue;
            }
            RunRoute(opt.routes[j], frames, opt, opt.inputFormat != 0, workers);
            ++routes;
        }
        i = j;
    }
    // All handles were closed when their functions returned, so the library is shut down last.
    frames.clear();
    zephlane_library_close();
    // Includes drawing or reading the frames and all checks, not only the timed codec calls.
    const double took = Seconds(start, Clock::now());
    if (g_failures)
        std::printf("codec benchmark: FAILED, %d failure(s) in %d route(s) (%.0f s)\n", g_failures, routes, took);
    else
        std::printf("codec benchmark: %d route(s) at %zu thread count(s), every round trip checked and ok (%.0f s)\n",
                    routes, opt.threads.size(), took);
    return g_failures ? 1 : 0;
}
