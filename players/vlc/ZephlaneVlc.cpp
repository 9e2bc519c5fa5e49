// VLC decoder module: one source for the 3.0, 2.2 and 2.1 plug-in
// interfaces (ZL_VLC_GEN).
#include "VlcHost.h"

#include "ChromaForFormat.h"

#include <zephlane.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// One of these exists per open decoder, from OpenDecoder to Destroy. It sits outside the unnamed
// namespace because VLC's headers declare the type for p_sys. A non-empty header means that
// SetupFromHeader succeeded and decompression has begun on handle.
struct decoder_sys_t {
    date_t date;
    int32_t handle = 0;
    ZephlaneFrameType outputType{};
    vlc_fourcc_t chroma = 0;
    std::vector<uint8_t> header;
};

namespace {

using DecoderState = decoder_sys_t;

constexpr int kGeneration = ZL_VLC_GEN;
// FourCC packs the first character lowest, giving 0x4E4C505A, which is what ReadLe32 returns for
// the bytes Z, P, L, N.
constexpr uint32_t kMagic = zlvlc::FourCC("ZPLN");

uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Ends the previous decompression, queries the header's format, picks the output through
// ChromaForFormat and begins anew. The fields are cleared first and set last, so after a false
// return header is empty and HeaderFromBlock tries again with the next block.
bool SetupFromHeader(DecoderState* state, const void* header, size_t size)
{
    state->outputType = {};
    state->chroma = 0;
    zephlane_decompress_end(state->handle);
    state->header.clear();
    if (header == nullptr || size > size_t(INT32_MAX))
        return false;

    ZephlaneFrameType compressed{};
    if (zephlane_decompress_query(state->handle, header, int32_t(size), nullptr, &compressed) != ZEPHLANE_OK)
        return false;
    const zlvlc::ChromaRow* row = zlvlc::ChromaForFormat(compressed.format, kGeneration);
    if (row == nullptr)
        return false;
    ZephlaneFrameType output{compressed.width, compressed.height, row->output};
    if (zephlane_decompress_begin(state->handle, header, int32_t(size), &output, nullptr) != ZEPHLANE_OK)
        return false;
    // The copy can run out of memory. The exception must not reach VLC, a C caller, and the begun
    // decompression is ended so that an empty header still means none is running.
    try {
        const uint8_t* bytes = static_cast<const uint8_t*>(header);
        state->header.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        zephlane_decompress_end(state->handle);
        return false;
    }
    state->outputType = output;
    state->chroma = row->chroma;
    return true;
}

// Pictures take the geometry of the stream header, not the container's.
void ApplyHeaderFormat(decoder_t* dec, const DecoderState* state)
{
    video_format_t& v = dec->fmt_out.video;
    dec->fmt_out.i_codec = state->chroma;
    v.i_chroma = state->chroma;
    v.i_width = v.i_visible_width = unsigned(state->outputType.width);
    v.i_height = v.i_visible_height = unsigned(state->outputType.height);
    v.i_x_offset = v.i_y_offset = 0;
}

// The block's timestamp, else the running date; false drops the block.
bool DateBlock(DecoderState* state, const block_t* block)
{
    // Zero or less counts as no timestamp: a pts of 0 with a dts of 40000 gives 40000.
    mtime_t ts = block->i_pts > 0 ? block->i_pts : block->i_dts > 0 ? block->i_dts : VLC_TS_INVALID;
    if (ts != VLC_TS_INVALID)
        date_Set(&state->date, ts);
    else if (date_Get(&state->date) == VLC_TS_INVALID)
        return false;
    return true;
}

// A stream without extra data carries its header at the start of a block.
bool HeaderFromBlock(decoder_t* dec, DecoderState* state, const block_t* block)
{
    if (!state->header.empty())
        return true;
    if (block->p_buffer == nullptr || block->i_buffer < 8 || ReadLe32(block->p_buffer) != kMagic)
        return false;
    // The second word is the header size, counted from the start of the block: 40 in a block of
    // 5000 bytes hands bytes 0 to 39 to SetupFromHeader.
    uint32_t headerSize = ReadLe32(block->p_buffer + 4);
    if (headerSize > block->i_buffer || !SetupFromHeader(state, block->p_buffer, headerSize))
        return false;
    ApplyHeaderFormat(dec, state);
    return true;
}

// Decodes the block into the picture's planes.
bool DecodeInto(const DecoderState* state, const block_t* block, picture_t* picture)
{
    if (block->p_buffer == nullptr || block->i_buffer > size_t(INT32_MAX))
        return false;
    ZephlanePlanes planes{};
    // At most four planes are passed on, though a VLC picture can have five; entries without a
    // plane stay zero.
    int count = picture->i_planes < 4 ? picture->i_planes : 4;
    for (int i = 0; i < count; ++i) {
        const plane_t& p = picture->p[i];
        // The product is formed in 64 bits because it could overflow an int: 65536 by 32768 is
        // 2147483648, one more than INT32_MAX, and is refused.
        if (p.p_pixels == nullptr || p.i_pitch <= 0 || p.i_visible_lines < 0 ||
            int64_t(p.i_pitch) * p.i_visible_lines > INT32_MAX)
            return false;
        planes.plane[i] = {p.p_pixels, int32_t(p.i_pitch), int32_t(p.i_pitch * p.i_visible_lines)};
    }
    return zephlane_decompress(state->handle, block->p_buffer, int32_t(block->i_buffer), &planes) == ZEPHLANE_OK;
}

// Dates the picture and moves the date on by one frame; a stream without a
// frame rate keeps the blocks' own timestamps.
void DatePicture(decoder_t* dec, DecoderState* state, picture_t* picture)
{
    picture->date = date_Get(&state->date);
    picture->b_progressive = true;
    // At 25 frames per second the date moves on by 40000 microseconds and so dates a next block
    // that has no timestamp. Without a rate such a block repeats the last date.
    if (dec->fmt_out.video.i_frame_rate != 0 && dec->fmt_out.video.i_frame_rate_base != 0)
        date_Increment(&state->date, 1);
}

#if ZL_VLC_GEN >= 30

// The block belongs to this function, so each path after the null test releases it once. A failure
// drops the block but reports success, and the stream goes on with the next one.
int DecodeBlock(decoder_t* dec, block_t* block)
{
    if (block == nullptr)
        return VLC_SUCCESS;
    DecoderState* state = dec->p_sys;
    if (block->i_flags & BLOCK_FLAG_CORRUPTED_30) {
        date_Set(&state->date, VLC_TS_INVALID);
        block_Release(block);
        return VLC_SUCCESS;
    }
    if (!DateBlock(state, block) || !HeaderFromBlock(dec, state, block)) {
        block_Release(block);
        return VLC_SUCCESS;
    }
    // Must follow HeaderFromBlock, which may have changed fmt_out, and precede decoder_NewPicture,
    // because pictures are allocated from the updated format.
    if (dec->fmt_in.i_cat != VIDEO_ES || dec->pf_vout_format_update == nullptr ||
        dec->pf_vout_format_update(dec) != 0) {
        block_Release(block);
        return VLC_SUCCESS;
    }
    picture_t* picture = decoder_NewPicture(dec);
    if (picture == nullptr) {
        block_Release(block);
        return VLC_SUCCESS;
    }
    if (!DecodeInto(state, block, picture)) {
        picture_Release(picture);
        block_Release(block);
        return VLC_SUCCESS;
    }
    DatePicture(dec, state, picture);
    block_Release(block);
    decoder_QueueVideo(dec, picture);
    return VLC_SUCCESS;
}

// Until a block brings its own timestamp, DateBlock now drops what arrives. The header and the
// running decompression stay, so no new setup is needed.
void FlushDecoder(decoder_t* dec)
{
    date_Set(&dec->p_sys->date, VLC_TS_INVALID);
}

#else

// VLC 2.x calls again with the same pointer until it gets null. Clearing *blockRef takes the block
// over and makes that second call return null at once.
picture_t* DecodeBlock(decoder_t* dec, block_t** blockRef)
{
    if (blockRef == nullptr || *blockRef == nullptr)
        return nullptr;
    block_t* block = *blockRef;
    *blockRef = nullptr;
    DecoderState* state = dec->p_sys;
    if ((block->i_flags & BLOCK_FLAG_CORRUPTED_2X) || !DateBlock(state, block) ||
        !HeaderFromBlock(dec, state, block)) {
        block_Release(block);
        return nullptr;
    }
    picture_t* picture = decoder_NewPicture(dec);
    if (picture == nullptr) {
        block_Release(block);
        return nullptr;
    }
    if (!DecodeInto(state, block, picture)) {
        decoder_DeletePicture(dec, picture); // 2.x decoder pictures go back to their owner
        block_Release(block);
        return nullptr;
    }
    DatePicture(dec, state, picture);
    block_Release(block);
    return picture;
}

#endif

// Serves a failed OpenDecoder as well as CloseDecoder. It undoes the setup in reverse, the handle
// before the library, and clears p_sys so that a second call does nothing.
void Destroy(decoder_t* dec)
{
    DecoderState* state = dec->p_sys;
    if (state != nullptr) {
        zephlane_close(state->handle);
        zephlane_library_close();
        delete state;
    }
    dec->p_sys = nullptr;
}

int OpenDecoder(vlc_object_t* object)
{
    decoder_t* dec = reinterpret_cast<decoder_t*>(object);
    DecoderState* state = new (std::nothrow) DecoderState;
    if (state == nullptr)
        return VLC_EGENERIC;
    std::memset(&state->date, 0, sizeof state->date);
    zephlane_library_init();
    zephlane_open(&state->handle);
    // Stored before the first check that can fail, because Destroy finds the state through p_sys.
    dec->p_sys = state;

    if (!zlvlc::IsAcceptedCodec(dec->fmt_in.i_codec)) {
        Destroy(dec);
        return VLC_EGENERIC;
    }
    bool hasHeader = dec->fmt_in.p_extra != nullptr && dec->fmt_in.i_extra > 0;
    if (hasHeader && !SetupFromHeader(state, dec->fmt_in.p_extra, size_t(dec->fmt_in.i_extra))) {
        Destroy(dec);
        return VLC_EGENERIC;
    }

    // The copy supplies what the stream header does not, such as the frame rate for date_Init.
    // Without extra data the chroma is still 0 here and HeaderFromBlock sets it later.
    es_format_Copy(&dec->fmt_out, &dec->fmt_in);
    dec->fmt_out.i_codec = state->chroma;
    video_format_t& v = dec->fmt_out.video;
    date_Init(&state->date, v.i_frame_rate, v.i_frame_rate_base);
    v.i_sar_num = 1;
    v.i_sar_den = 1;
    v.i_visible_width = v.i_width;
    v.i_visible_height = v.i_height;
    v.i_chroma = dec->fmt_out.i_codec;
    // Comes last so that the size from the stream header replaces the container's size set above.
    if (hasHeader)
        ApplyHeaderFormat(dec, state);

#if ZL_VLC_GEN >= 30
    dec->pf_decode = DecodeBlock;
    dec->pf_flush = FlushDecoder;
#else
    dec->pf_decode_video = DecodeBlock;
#endif
    return VLC_SUCCESS;
}

void CloseDecoder(vlc_object_t* object)
{
    Destroy(reinterpret_cast<decoder_t*>(object));
}

} // namespace

// Describes the module through set; a non-zero answer to a module property makes the entry fail.
// The create call fills module, the target of the later calls. As set is variadic, arguments are
// not converted to the expected type, hence the explicit int64_t and void* casts.
extern "C" ZL_VLC_EXPORT int ZL_VLC_ENTRY(vlc_set_cb set, void* opaque)
{
    module_t* module = nullptr;
    module_config_t* config = nullptr;
    if (set(opaque, nullptr, VLC_MODULE_CREATE, &module) ||
        set(opaque, module, VLC_MODULE_NAME, "Zephlane") ||
        set(opaque, module, VLC_MODULE_DESCRIPTION, "Zephlane video decoder") ||
        set(opaque, module, VLC_MODULE_SHORTNAME, "Zephlane video decoder") ||
        set(opaque, module, VLC_MODULE_CAPABILITY, kGeneration >= 30 ? "video decoder" : "decoder") ||
        set(opaque, module, VLC_MODULE_SCORE, 100))
        return -1;
    // category and subcategory answers do not matter
    set(opaque, nullptr, VLC_CONFIG_CREATE, CONFIG_CATEGORY, &config);
    set(opaque, config, VLC_CONFIG_VALUE, int64_t(CAT_INPUT));
    set(opaque, nullptr, VLC_CONFIG_CREATE, CONFIG_SUBCATEGORY, &config);
    set(opaque, config, VLC_CONFIG_VALUE, int64_t(SUBCAT_INPUT_VCODEC));
    void* open = reinterpret_cast<void*>(&OpenDecoder);
    void* close = reinterpret_cast<void*>(&CloseDecoder);
#if ZL_VLC_GEN >= 30
    // 3.0 expects the function's name before its pointer; the 2.x calls below pass the pointer
    // alone.
    if (set(opaque, module, VLC_MODULE_CB_OPEN, "OpenDecoder", open) ||
        set(opaque, module, VLC_MODULE_CB_CLOSE, "CloseDecoder", close))
        return -1;
#else
    if (set(opaque, module, VLC_MODULE_CB_OPEN, open) || set(opaque, module, VLC_MODULE_CB_CLOSE, close))
        return -1;
#endif
    return 0;
}
