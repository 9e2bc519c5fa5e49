/*
 * Supplies pictures, format copies and date arithmetic to a decoder module under test, without a
 * real VLC core. Creating and freeing a picture move one shared counter up and down, so a test can
 * see whether a picture was left behind. In 2.x a release counts references down and calls the
 * picture's destroy function; in 3.0 it frees the picture at once. The macro has to precede the
 * header, which then exports the functions instead of importing them.
 */
#define ZL_FAKECORE_BUILD
#include "FakeCore.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

struct PlaneShape {
    int bytes;    // per sample
    int xShift;   // chroma subsampling
    int yShift;
};

struct ChromaShape {
    const char* chroma;
    int planes;
    int lumaBytes; // bytes per pixel of the first plane
    PlaneShape chromaPlane;
};

const ChromaShape kShapes[] = {
    {"RV32", 1, 4, {}},          {"RGBA", 1, 4, {}},         {"YUY2", 1, 2, {}},
    {"GREY", 1, 1, {}},          {"I444", 3, 1, {1, 0, 0}},  {"YV12", 3, 1, {1, 1, 1}},
    {"I2AL", 3, 2, {2, 1, 0}},   {"GBAL", 3, 2, {2, 0, 0}},  {"GBFL", 3, 2, {2, 0, 0}},
    {"I4AL", 3, 2, {2, 0, 0}},   {"I0AL", 3, 2, {2, 1, 1}},
};

// picture has to stay the first member, because zl_fake_picture_free casts the picture_t pointer
// back to this record. memory keeps the pointer malloc returned, since the planes start at an
// aligned address further in.
struct FakePicture {
    picture_t picture;
    uint8_t* memory;
};

std::atomic<int> alive{0};
std::atomic<int> zeroRate{0};

} // namespace

extern "C" {

picture_t* zl_fake_picture_new(const video_format_t* format)
{
    const ChromaShape* shape = nullptr;
    for (const ChromaShape& s : kShapes)
        if (VLC_FOURCC(s.chroma[0], s.chroma[1], s.chroma[2], s.chroma[3]) == format->i_chroma)
            shape = &s;
    if (shape == nullptr || format->i_width == 0 || format->i_height == 0)
        return nullptr;
    FakePicture* f = static_cast<FakePicture*>(std::calloc(1, sizeof(FakePicture)));
    f->picture.format = *format;
    f->picture.i_planes = shape->planes;
    size_t total = 0;
    int offsets[4];
    for (int i = 0; i < shape->planes; ++i) {
        PlaneShape ps = i == 0 ? PlaneShape{shape->lumaBytes, 0, 0} : shape->chromaPlane;
        plane_t& p = f->picture.p[i];
        // Rounds up so that an odd size keeps its last chroma sample: width 33 with shift 1 gives
        // 17.
        int width = int((format->i_width + (1u << ps.xShift) - 1) >> ps.xShift);
        p.i_lines = p.i_visible_lines = int((format->i_height + (1u << ps.yShift) - 1) >> ps.yShift);
        p.i_pixel_pitch = ps.bytes;
        p.i_visible_pitch = width * ps.bytes;
        // The pitch is a multiple of 64 with at least 64 bytes of padding: 64 visible bytes give
        // 128, 65 give 192. Code that takes the visible pitch for the row step goes wrong here.
        p.i_pitch = (p.i_visible_pitch + 63) / 64 * 64 + 64; // padded, as hosts do
        offsets[i] = int(total);
        total += size_t(p.i_pitch) * size_t(p.i_lines);
    }
    f->memory = static_cast<uint8_t*>(std::malloc(total + 64));
    // Moves forward by 1 to 64 bytes, which the 64 extra bytes allocated above cover. As the
    // pitches are multiples of 64 too, every plane starts aligned.
    uint8_t* base = f->memory + (64 - reinterpret_cast<uintptr_t>(f->memory) % 64);
    std::memset(base, 0xA5, total);
    for (int i = 0; i < shape->planes; ++i)
        f->picture.p[i].p_pixels = base + offsets[i];
#if ZL_VLC_GEN < 30
    f->picture.gc.refcount = 1;
    f->picture.gc.pf_destroy = &zl_fake_picture_free;
#endif
    ++alive;
    return &f->picture;
}

void zl_fake_picture_free(picture_t* picture)
{
    FakePicture* f = reinterpret_cast<FakePicture*>(picture);
    std::free(f->memory);
    std::free(f);
    --alive;
}

int zl_fake_pictures_alive(void) { return alive; }
int zl_fake_zero_rate_increments(void) { return zeroRate; }

int es_format_Copy(es_format_t* dst, const es_format_t* src)
{
    *dst = *src;
    // The assignment above shares the source's pointer, so the extra data needs its own allocation
    // for both formats to be freed separately. What dst pointed to before is not freed.
    if (src->i_extra > 0 && src->p_extra != nullptr) {
        dst->p_extra = std::malloc(src->i_extra);
        std::memcpy(dst->p_extra, src->p_extra, src->i_extra);
    } else {
        dst->p_extra = nullptr;
        dst->i_extra = 0;
    }
    return VLC_SUCCESS;
}

void date_Init(date_t* date, uint32_t num, uint32_t den)
{
    date->date = 0;
    date->i_divider_num = num;
    date->i_divider_den = den;
    date->i_remainder = 0;
}

void date_Set(date_t* date, mtime_t value)
{
    date->date = value;
    date->i_remainder = 0;
}

mtime_t date_Get(const date_t* date) { return date->date; }

mtime_t date_Increment(date_t* date, uint32_t count)
{
    if (date->i_divider_num == 0) {
        ++zeroRate;
        std::abort(); // VLC divides by it
    }
    // The remainder carries the lost fraction into the next step. At 30000/1001, three single
    // steps add 33366, 33367 and 33367, exactly 100100 microseconds, with no drift.
    int64_t dividend = int64_t(count) * 1000000 * date->i_divider_den + date->i_remainder;
    date->date += dividend / date->i_divider_num;
    date->i_remainder = uint32_t(dividend % date->i_divider_num);
    return date->date;
}

#if ZL_VLC_GEN >= 30

void picture_Release(picture_t* picture) { zl_fake_picture_free(picture); }

#else

// the 2.x release: the last reference calls the picture's destroy function
void picture_Release(picture_t* picture)
{
    if (--picture->gc.refcount == 0 && picture->gc.pf_destroy != nullptr)
        picture->gc.pf_destroy(picture);
}

// 2.x decoder pictures come from and go back to the decoder's owner
picture_t* decoder_NewPicture(decoder_t* dec) { return dec->pf_vout_buffer_new(dec); }

void decoder_DeletePicture(decoder_t* dec, picture_t* picture) { dec->pf_vout_buffer_del(dec, picture); }

#endif

} // extern "C"
