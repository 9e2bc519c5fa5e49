// Queries, parameters and frame calls of the C interface.
#include <cstring>

#include "api/Library.h"
#include "engine/FormatTables.h"

using namespace zl;

namespace {

// Each record is reset before its three fields are filled, so nothing from an earlier frame stays
// behind in the handle's frame context, which is reused from call to call.
void CopyPlanes(PlaneRecord out[4], const ZephlanePlanes& in) {
    for (int i = 0; i < 4; ++i) {
        out[i] = PlaneRecord{};
        out[i].data = static_cast<uint8_t*>(in.plane[i].data);
        out[i].stride = in.plane[i].stride;
        out[i].size = in.plane[i].size;
    }
}

// The value kFormatExtended in the short structure says that the caller really passed the longer
// ZephlaneFrameTypeEx, whose own format field holds the actual format. Setting that value on a
// plain ZephlaneFrameType would make this read past its end.
int32_t FrameFormatOf(const ZephlaneFrameType* t) {
    if (t->format == kFormatExtended)
        return reinterpret_cast<const ZephlaneFrameTypeEx*>(t)->format;
    return t->format;
}

} // namespace

extern "C" {

// Has no state check, so it can be asked while a stream is open. It runs the same engine query as
// zephlane_compress_begin but does not ask for the chosen compressed format or the extended type.
ZL_API int32_t ZL_CALL zephlane_compress_query(int32_t handle, const ZephlaneFrameType* input,
                                               ZephlaneFrameType* compressed, uint32_t* headerSize,
                                               int32_t* maxFrameSize) {
    return WithHandle(handle, [&](CodecHandle& h) {
        return h.engine.QueryCompress(input, compressed, headerSize, maxFrameSize, nullptr, nullptr);
    });
}

// Like the compression query it leaves the handle's state and stored header alone; the engine's
// result code is returned as it is.
ZL_API int32_t ZL_CALL zephlane_decompress_query(int32_t handle, const void* header, int32_t headerSize,
                                                 ZephlaneFrameType* output, ZephlaneFrameType* compressed) {
    return WithHandle(handle, [&](CodecHandle& h) {
        return h.engine.QueryDecompress(header, uint32_t(headerSize), output, compressed, nullptr);
    });
}

// For the format questions data works both ways: the caller stores a format number in it and finds
// the answer in its place. The first two questions are answered before the handle is looked up, so
// they do not depend on it.
ZL_API int32_t ZL_CALL zephlane_get_param(int32_t handle, int32_t param, int32_t* data, int32_t size) {
    if (!data)
        return ZEPHLANE_INVALID_ARGUMENT;
    if (param == ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT) {
        if (size != 4)
            return ZEPHLANE_INVALID_PARAM_SIZE;
        // As an unsigned number a negative format becomes very large, so one comparison covers
        // both ends of the range: -1 turns into 4294967295 and is answered with 0, just like 256.
        const uint32_t v = uint32_t(*data);
        *data = v <= 255 ? DefaultCounterpart(int32_t(v)) : 0;
        return ZEPHLANE_OK;
    }
    if (param == ZEPHLANE_PARAM_IS_YUV_FORMAT) {
        if (size != 4)
            return ZEPHLANE_INVALID_PARAM_SIZE;
        const int32_t v = *data;
        *data = IsYuvFormat(v) ? 1 : 0;
        return ZEPHLANE_OK;
    }
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        switch (param) {
        case ZEPHLANE_PARAM_SUPPORTS_FLIP:
        case ZEPHLANE_PARAM_SUPPORTS_16U_MAX_32768: {
            if (size != 4)
                return ZEPHLANE_INVALID_PARAM_SIZE;
            // The engine reports an unknown format separately from a plain no. The answer is
            // stored in both cases, so the return code has to be read to tell them apart.
            bool unknown = false;
            const bool yes = param == ZEPHLANE_PARAM_SUPPORTS_FLIP
                                 ? h.engine.FormatSupportsFlip(*data, &unknown)
                                 : h.engine.FormatSupports16UMax32768(*data, &unknown);
            *data = yes ? 1 : 0;
            return unknown ? ZEPHLANE_INVALID_FORMAT : ZEPHLANE_OK;
        }
        case ZEPHLANE_PARAM_NUM_THREADS:
            if (size != 4)
                return ZEPHLANE_INVALID_PARAM_SIZE;
            *data = h.engine.GetNumThreads();
            return ZEPHLANE_OK;
        default:
            return ZEPHLANE_INVALID_PARAM;
        }
    });
}

// Shared by both setters, which differ in how the value arrives; checks on the pointer and its
// size belong to the caller.
static int32_t SetParam(CodecHandle& h, int32_t param, int32_t value) {
    switch (param) {
    case ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS:
    case ZEPHLANE_PARAM_ENABLE_HIGH_BIT_DEPTH_FORMATS:
        // The format switches may change only between streams, whose format was settled when they
        // began. The thread count below has no such condition and can be set in any state.
        if (h.state != HANDLE_IDLE)
            return ZEPHLANE_INVALID_STATE;
        if (param == ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS)
            h.engine.SetEnable8BitFormats(value != 0);
        else
            h.engine.SetEnableHighBitDepthFormats(value != 0);
        return ZEPHLANE_OK;
    case ZEPHLANE_PARAM_NUM_THREADS:
        h.engine.SetNumThreads(value);
        return ZEPHLANE_OK;
    default:
        return ZEPHLANE_INVALID_PARAM;
    }
}

ZL_API int32_t ZL_CALL zephlane_set_param(int32_t handle, int32_t param, const int32_t* data, int32_t size) {
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        if (!data)
            return ZEPHLANE_INVALID_ARGUMENT;
        // Checked before the size, so an unknown parameter with a wrong size is reported as an
        // unknown parameter. A parameter added to SetParam must be added here too, or this entry
        // point will keep refusing it.
        const bool known = param == ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS ||
                           param == ZEPHLANE_PARAM_ENABLE_HIGH_BIT_DEPTH_FORMATS ||
                           param == ZEPHLANE_PARAM_NUM_THREADS;
        if (!known)
            return ZEPHLANE_INVALID_PARAM;
        if (size != 4)
            return ZEPHLANE_INVALID_PARAM_SIZE;
        return SetParam(h, param, *data);
    });
}

ZL_API int32_t ZL_CALL zephlane_set_param_value(int32_t handle, int32_t param, int32_t value) {
    return WithHandle(handle, [&](CodecHandle& h) { return SetParam(h, param, value); });
}

// Settles the formats, builds the stream header and prepares the frame context that each
// zephlane_compress then uses. The state changes last, so after a failure the handle is still idle
// and begin can be called again.
ZL_API int32_t ZL_CALL zephlane_compress_begin(int32_t handle, const ZephlaneFrameType* input,
                                               ZephlaneFrameType* compressed, const void** header,
                                               int32_t* headerSize, int32_t* maxFrameSize) {
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        if (h.state != HANDLE_IDLE)
            return ZEPHLANE_INVALID_STATE;
        uint32_t hs = 0;
        int32_t ms = 0, cf = 0;
        ZephlaneFrameTypeEx ex{};
        // A nonzero result is an error and goes straight to the caller. On success ex holds the
        // format and dimensions used below, whichever of the two structures was passed in.
        if (int32_t r = h.engine.QueryCompress(input, compressed, &hs, &ms, &cf, &ex))
            return r;
        Zephlane& z = h.engine;
        // The state is read, changed in one field and written back, so the other encoder settings
        // survive. Each begin through this interface selects median prediction, replacing whatever
        // method was set before.
        EncodeState e = z.GetEncodeState();
        e.CompMethod = PREDICT_MEDIAN;
        z.SetEncodeState(e);
        // Must have its final size before the pointers into it are handed to the engine and the
        // caller; the next begin on this handle, in either direction, refills it.
        h.streamHeader.assign(hs, 0);
        if (!z.WriteStreamHeader(h.streamHeader.data(), ex.format, ex.width, ex.height, cf))
            return ZEPHLANE_INVALID_FORMAT;
        if (!z.InitCompressInfo(h.frameContext, h.streamHeader.data(), ex.format))
            return ZEPHLANE_INVALID_FORMAT;
        // The three outputs are optional. The header pointer refers to the handle's own storage,
        // so the caller must not free it and should copy the bytes if they have to outlast this
        // stream.
        if (header)
            *header = h.streamHeader.data();
        if (headerSize)
            *headerSize = int32_t(hs);
        if (maxFrameSize)
            *maxFrameSize = ms;
        h.state = HANDLE_COMPRESSING;
        return ZEPHLANE_OK;
    });
}

// No capacity is passed in, so destination must have room for the maxFrameSize that
// zephlane_compress_begin reported. The planes are taken anew with every call, so each frame may
// come from a different buffer.
ZL_API int32_t ZL_CALL zephlane_compress(int32_t handle, const ZephlanePlanes* planes, void* destination,
                                         int32_t* frameSize) {
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        if (h.state != HANDLE_COMPRESSING)
            return ZEPHLANE_INVALID_STATE;
        if (!destination || !frameSize || !planes)
            return ZEPHLANE_INVALID_ARGUMENT;
        *frameSize = 0;
        CopyPlanes(h.frameContext.hostPlanes, *planes);
        h.frameContext.compressedData = static_cast<uint8_t*>(destination);
        // The engine returns the number of bytes written, and zero stands for failure; the caller
        // then finds 0 in frameSize together with the error code.
        const uint32_t n = h.engine.Compress(h.frameContext);
        *frameSize = int32_t(n);
        return n == 0 ? ZEPHLANE_INVALID_FRAME_DATA : ZEPHLANE_OK;
    });
}

// Ends a stream only if it runs in the expected direction: zephlane_compress_end on a
// decompressing handle, or a second end in a row, gives ZEPHLANE_INVALID_STATE and changes
// nothing. The header bytes stay stored until the next begin.
static int32_t EndStream(int32_t handle, uint32_t expected) {
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        if (h.state != expected)
            return ZEPHLANE_INVALID_STATE;
        h.state = HANDLE_IDLE;
        return ZEPHLANE_OK;
    });
}

ZL_API int32_t ZL_CALL zephlane_compress_end(int32_t handle) { return EndStream(handle, HANDLE_COMPRESSING); }

// The mirror of zephlane_compress_begin: the state is again set last, so a refused header leaves
// the handle idle.
ZL_API int32_t ZL_CALL zephlane_decompress_begin(int32_t handle, const void* header, int32_t headerSize,
                                                 ZephlaneFrameType* output, ZephlaneFrameType* compressed) {
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        if (h.state != HANDLE_IDLE)
            return ZEPHLANE_INVALID_STATE;
        if (!header)
            return ZEPHLANE_INVALID_ARGUMENT;
        int32_t fmt = 0;
        // Has to come before the copy below, which uses headerSize as it stands to find the end of
        // the header. The format it returns in fmt is the one the frames will be decoded to.
        if (int32_t r = h.engine.QueryDecompress(header, uint32_t(headerSize), output, compressed, &fmt))
            return r;
        const auto* bytes = static_cast<const uint8_t*>(header);
        // The handle keeps its own copy, so the caller may release the header as soon as this call
        // returns.
        h.streamHeader.assign(bytes, bytes + headerSize);
        if (!h.engine.InitDecompressInfo(h.frameContext, h.streamHeader.data(), uint32_t(headerSize), fmt))
            return ZEPHLANE_INVALID_COMPRESSED_FORMAT;
        h.state = HANDLE_DECOMPRESSING;
        return ZEPHLANE_OK;
    });
}

ZL_API int32_t ZL_CALL zephlane_decompress(int32_t handle, const void* frame, int32_t frameSize,
                                           const ZephlanePlanes* planes) {
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        if (h.state != HANDLE_DECOMPRESSING)
            return ZEPHLANE_INVALID_STATE;
        if (!frame || !planes)
            return ZEPHLANE_INVALID_ARGUMENT;
        // The size is converted to unsigned below, where -1 would become 4294967295. Zero passes
        // this test and is left for the engine to judge.
        if (frameSize < 0)
            return ZEPHLANE_INVALID_ARGUMENT;
        CopyPlanes(h.frameContext.hostPlanes, *planes);
        // The frame context has one pointer for compressed data, writable because
        // zephlane_compress uses it as its destination; the cast only fits the caller's constant
        // frame to that field.
        h.frameContext.compressedData = static_cast<uint8_t*>(const_cast<void*>(frame));
        h.frameContext.compressedSize = uint32_t(frameSize);
        // Translates the engine's own results into the interface's codes; a result without a case
        // of its own becomes ZEPHLANE_ERROR.
        switch (h.engine.Decompress(h.frameContext)) {
        case DECOMPRESS_OK: return ZEPHLANE_OK;
        case DECOMPRESS_BAD_PLANES: return ZEPHLANE_INVALID_FRAME_DATA;
        case DECOMPRESS_MISMATCH: return ZEPHLANE_FRAME_TYPE_MISMATCH;
        case DECOMPRESS_CORRUPT: return ZEPHLANE_CORRUPT_FRAME;
        default: return ZEPHLANE_ERROR;
        }
    });
}

ZL_API int32_t ZL_CALL zephlane_decompress_end(int32_t handle) { return EndStream(handle, HANDLE_DECOMPRESSING); }

// Works on local plane records rather than the handle's frame context and checks no state, so it
// can be called in the middle of a stream without disturbing it.
ZL_API int32_t ZL_CALL zephlane_check_data_format(int32_t handle, const ZephlaneFrameType* type,
                                                  const ZephlanePlanes* planes) {
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        if (!type || !planes)
            return ZEPHLANE_INVALID_ARGUMENT;
        const int32_t f = FrameFormatOf(type);
        // With kFormatAny as the other side, this asks whether the format has a route at this size
        // to any format at all, before the planes are examined.
        if (!h.engine.IsRouteSupported(f, kFormatAny, uint32_t(type->width), uint32_t(type->height)))
            return ZEPHLANE_INVALID_FORMAT;
        PlaneRecord recs[4];
        CopyPlanes(recs, *planes);
        return h.engine.CheckDataFormat(recs, f, type->width, type->height) ? ZEPHLANE_OK
                                                                           : ZEPHLANE_INVALID_FRAME_DATA;
    });
}

// Lets the engine lay out the planes of a frame in the caller's buffer. It allocates nothing and
// needs no open stream; of an extended type only the format, width and height are used.
ZL_API int32_t ZL_CALL zephlane_init_planes_common(int32_t handle, const ZephlaneFrameType* type,
                                                   ZephlanePlanes* planes, void* buffer) {
    return WithHandle(handle, [&](CodecHandle& h) -> int32_t {
        if (!type || !planes)
            return ZEPHLANE_INVALID_ARGUMENT;
        PlaneRecord recs[4];
        // The engine fills local records first, so the caller's planes are left as they were when
        // the format is refused.
        if (!h.engine.InitPlanes(recs, buffer, FrameFormatOf(type), type->width, type->height, nullptr))
            return ZEPHLANE_INVALID_FORMAT;
        // All four planes are written, so entries from an earlier use of the structure are
        // replaced as well.
        for (int i = 0; i < 4; ++i) {
            planes->plane[i].data = recs[i].data;
            planes->plane[i].stride = recs[i].stride;
            planes->plane[i].size = recs[i].size;
        }
        return ZEPHLANE_OK;
    });
}

} // extern "C"
