/* Zephlane lossless intra-frame video codec: public C interface.
   Define ZL_STATIC when linking the core statically on Windows. */
#ifndef ZEPHLANE_H
#define ZEPHLANE_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(ZL_BUILDING_LIBRARY)
#    define ZL_API __declspec(dllexport)
#  elif defined(ZL_STATIC)
#    define ZL_API
#  else
#    define ZL_API __declspec(dllimport)
#  endif
#  define ZL_CALL __cdecl
#else
#  define ZL_API __attribute__((visibility("default")))
#  define ZL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
typedef enum ZephlaneResult {
    ZEPHLANE_OK = 0,
    ZEPHLANE_ERROR = -1,
    ZEPHLANE_LIBRARY_NOT_INITIALIZED = -2,
    ZEPHLANE_INVALID_ARGUMENT = -3,
    ZEPHLANE_INVALID_HANDLE = -4,
    ZEPHLANE_INVALID_FORMAT = -5,
    ZEPHLANE_INVALID_STATE = -6,
    ZEPHLANE_INVALID_FRAME_DATA = -7,
    ZEPHLANE_INVALID_PARAM = -8,
    ZEPHLANE_INVALID_PARAM_SIZE = -9,
    ZEPHLANE_INVALID_PARAM_DATA = -10,
    ZEPHLANE_INVALID_COMPRESSED_FORMAT = -11,
    ZEPHLANE_FRAME_TYPE_MISMATCH = -12,
    ZEPHLANE_CORRUPT_FRAME = -13,
    ZEPHLANE_FLIP_NOT_SUPPORTED = -14,
    ZEPHLANE_16U_MAX_32768_NOT_SUPPORTED = -15,
    ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED = -16,
    ZEPHLANE_INVALID_EX_FORMAT_VERSION = -17,
    ZEPHLANE_RANGE_NOT_SUPPORTED = -18,
    ZEPHLANE_NOT_IMPLEMENTED = -99
} ZephlaneResult;

/* Format identifiers: 1..61 host layouts, 101..126 compressed formats. */
typedef enum ZephlaneFormat {
    ZEPHLANE_FORMAT_UNKNOWN = 0,
    ZEPHLANE_FORMAT_BGRX = 1,
    ZEPHLANE_FORMAT_BGRA = 2,
    ZEPHLANE_FORMAT_BGR = 3,
    ZEPHLANE_FORMAT_YUY2 = 4,
    ZEPHLANE_FORMAT_UYVY = 5,
    ZEPHLANE_FORMAT_YV12 = 6,
    ZEPHLANE_FORMAT_YV24 = 7,
    ZEPHLANE_FORMAT_AYUV = 8,
    ZEPHLANE_FORMAT_Y8 = 9,
    ZEPHLANE_FORMAT_I420 = 10,
    ZEPHLANE_FORMAT_V210 = 11,
    ZEPHLANE_FORMAT_R210 = 12,
    ZEPHLANE_FORMAT_R10K = 13,
    ZEPHLANE_FORMAT_R210_LE = 14,
    ZEPHLANE_FORMAT_R10K_LE = 15,
    ZEPHLANE_FORMAT_XRGB = 16,
    ZEPHLANE_FORMAT_RGBX = 17,
    ZEPHLANE_FORMAT_XBGR = 18,
    ZEPHLANE_FORMAT_ARGB = 19,
    ZEPHLANE_FORMAT_RGBA = 20,
    ZEPHLANE_FORMAT_ABGR = 21,
    ZEPHLANE_FORMAT_RGB = 22,
    ZEPHLANE_FORMAT_B64A = 23,
    ZEPHLANE_FORMAT_B64X = 24,
    ZEPHLANE_FORMAT_B48R = 25,
    ZEPHLANE_FORMAT_RGBA64 = 26,
    ZEPHLANE_FORMAT_RGBX64 = 27,
    ZEPHLANE_FORMAT_RGB48 = 28,
    ZEPHLANE_FORMAT_I444 = 29,
    ZEPHLANE_FORMAT_Y16_10 = 30,
    ZEPHLANE_FORMAT_BGRA64 = 31,
    ZEPHLANE_FORMAT_BGRX64 = 32,
    ZEPHLANE_FORMAT_BGR48 = 33,
    ZEPHLANE_FORMAT_P210 = 34,
    ZEPHLANE_FORMAT_YUV422P_10 = 35,
    ZEPHLANE_FORMAT_GBRP_10 = 36,
    ZEPHLANE_FORMAT_GBRP_12 = 37,
    ZEPHLANE_FORMAT_GBRP_14 = 38,
    ZEPHLANE_FORMAT_GBRP_16 = 39,
    ZEPHLANE_FORMAT_GBRAP_10 = 40,
    ZEPHLANE_FORMAT_GBRAP_12 = 41,
    ZEPHLANE_FORMAT_GBRAP_14 = 42,
    ZEPHLANE_FORMAT_GBRAP_16 = 43,
    ZEPHLANE_FORMAT_V308 = 44,
    ZEPHLANE_FORMAT_V408X = 45,
    ZEPHLANE_FORMAT_V408A = 46,
    ZEPHLANE_FORMAT_V410 = 47,
    ZEPHLANE_FORMAT_YUV444P_10 = 48,
    ZEPHLANE_FORMAT_VUYX = 49,
    ZEPHLANE_FORMAT_VUYA = 50,
    ZEPHLANE_FORMAT_YUV444P_16 = 51,
    ZEPHLANE_FORMAT_BGRA_32F = 52,
    ZEPHLANE_FORMAT_BGRX_32F = 53,
    ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG = 54,
    ZEPHLANE_FORMAT_BAYER_12_PACKED_GRBG = 55,
    ZEPHLANE_FORMAT_BAYER_12_PACKED_BGGR = 56,
    ZEPHLANE_FORMAT_P010 = 57,
    ZEPHLANE_FORMAT_YUV420P_10 = 58,
    ZEPHLANE_FORMAT_YUV422P_16 = 59,
    ZEPHLANE_FORMAT_YUV420P_16 = 60,
    ZEPHLANE_FORMAT_Y16 = 61,

    ZEPHLANE_FORMAT_COMP_RGB = 101,
    ZEPHLANE_FORMAT_COMP_RGBA = 102,
    ZEPHLANE_FORMAT_COMP_YUV444 = 103,
    ZEPHLANE_FORMAT_COMP_YUV422 = 104,
    ZEPHLANE_FORMAT_COMP_YUV420 = 105,
    ZEPHLANE_FORMAT_COMP_YUV444A = 106,
    ZEPHLANE_FORMAT_COMP_YUV400 = 107,
    ZEPHLANE_FORMAT_COMP_10_YUV422 = 108,
    ZEPHLANE_FORMAT_COMP_10_RGB = 109,
    ZEPHLANE_FORMAT_COMP_10_RGBA = 110,
    ZEPHLANE_FORMAT_COMP_12_RGB = 111,
    ZEPHLANE_FORMAT_COMP_12_RGBA = 112,
    ZEPHLANE_FORMAT_COMP_14_RGB = 113,
    ZEPHLANE_FORMAT_COMP_14_RGBA = 114,
    ZEPHLANE_FORMAT_COMP_10_YUV400 = 115,
    ZEPHLANE_FORMAT_COMP_10_YUV444 = 118,
    ZEPHLANE_FORMAT_COMP_12_BAYER = 122,
    ZEPHLANE_FORMAT_COMP_10_YUV420 = 123,

    ZEPHLANE_FORMAT_EXTENDED = 254,
    ZEPHLANE_FORMAT_ANY = 255
} ZephlaneFormat;

typedef enum ZephlaneColorSpace {
    ZEPHLANE_COLOR_SPACE_DEFAULT = 0,
    ZEPHLANE_COLOR_SPACE_BT601 = 1,
    ZEPHLANE_COLOR_SPACE_BT709 = 2
} ZephlaneColorSpace;

typedef enum ZephlaneRange {
    ZEPHLANE_RANGE_DEFAULT = 0,
    ZEPHLANE_RANGE_LIMITED = 1,
    ZEPHLANE_RANGE_FULL = 2
} ZephlaneRange;

typedef enum ZephlaneParam {
    ZEPHLANE_PARAM_NUM_THREADS = 1,
    ZEPHLANE_PARAM_SUPPORTS_FLIP = 7,
    ZEPHLANE_PARAM_SUPPORTS_16U_MAX_32768 = 9,
    ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS = 1010,
    ZEPHLANE_PARAM_ENABLE_HIGH_BIT_DEPTH_FORMATS = 1020,
    ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT = 1030,
    ZEPHLANE_PARAM_IS_YUV_FORMAT = 1040
} ZephlaneParam;

/* Categories of zephlane_get_string. */
typedef enum ZephlaneStringCategory {
    ZEPHLANE_STRING_FORMAT = 1,
    ZEPHLANE_STRING_RESULT = 2,
    ZEPHLANE_STRING_COLOR_SPACE = 3,
    ZEPHLANE_STRING_PARAM = 4
} ZephlaneStringCategory;

/* Frame description; width/height 0 ask for the other side's size. */
typedef struct ZephlaneFrameType {
    int32_t width;
    int32_t height;
    int32_t format;
} ZephlaneFrameType;

#define ZEPHLANE_FRAME_FLAG_FLIP 0x1u
#define ZEPHLANE_FRAME_FLAG_16U_MAX_32768 0x2u

/* Extended description, recognised by format == ZEPHLANE_FORMAT_EXTENDED. */
typedef struct ZephlaneFrameTypeEx {
    int32_t width;
    int32_t height;
    int32_t marker;      /* 254 */
    int32_t version;     /* 1 */
    int32_t format;
    uint32_t flags;
    int32_t colorSpace;
    int32_t range;
    int32_t interlace;
} ZephlaneFrameTypeEx;

typedef struct ZephlanePlane {
    void* data;
    int32_t stride;
    int32_t size;
} ZephlanePlane;

typedef struct ZephlanePlanes {
    ZephlanePlane plane[4];
} ZephlanePlanes;

/* Library and handles. */
ZL_API int32_t ZL_CALL zephlane_library_init(void);
ZL_API int32_t ZL_CALL zephlane_library_ref_count(void);
ZL_API void ZL_CALL zephlane_library_close(void);
ZL_API int32_t ZL_CALL zephlane_open(int32_t* handle);
ZL_API int32_t ZL_CALL zephlane_close(int32_t handle);

/* Names. */
ZL_API const char* ZL_CALL zephlane_get_string(int32_t category, int32_t value);
ZL_API ZephlaneFrameType ZL_CALL ZephlaneFrameTypeAny(void);

/* Queries and parameters. */
ZL_API int32_t ZL_CALL zephlane_compress_query(int32_t handle, const ZephlaneFrameType* input,
                                               ZephlaneFrameType* compressed, uint32_t* headerSize,
                                               int32_t* maxFrameSize);
ZL_API int32_t ZL_CALL zephlane_decompress_query(int32_t handle, const void* header, int32_t headerSize,
                                                 ZephlaneFrameType* output, ZephlaneFrameType* compressed);
ZL_API int32_t ZL_CALL zephlane_set_param(int32_t handle, int32_t param, const int32_t* data, int32_t size);
ZL_API int32_t ZL_CALL zephlane_set_param_value(int32_t handle, int32_t param, int32_t value);
ZL_API int32_t ZL_CALL zephlane_get_param(int32_t handle, int32_t param, int32_t* data, int32_t size);

/* Streams and frames. The compress destination must hold the maximum frame
   size reported by the query or the begin; the header pointer handed out by
   zephlane_compress_begin stays valid until the next begin or the close. */
ZL_API int32_t ZL_CALL zephlane_compress_begin(int32_t handle, const ZephlaneFrameType* input,
                                               ZephlaneFrameType* compressed, const void** header,
                                               int32_t* headerSize, int32_t* maxFrameSize);
ZL_API int32_t ZL_CALL zephlane_compress(int32_t handle, const ZephlanePlanes* planes, void* destination,
                                         int32_t* frameSize);
ZL_API int32_t ZL_CALL zephlane_compress_end(int32_t handle);
ZL_API int32_t ZL_CALL zephlane_decompress_begin(int32_t handle, const void* header, int32_t headerSize,
                                                 ZephlaneFrameType* output, ZephlaneFrameType* compressed);
ZL_API int32_t ZL_CALL zephlane_decompress(int32_t handle, const void* frame, int32_t frameSize,
                                           const ZephlanePlanes* planes);
ZL_API int32_t ZL_CALL zephlane_decompress_end(int32_t handle);

/* Host planes: check a frame's planes, or lay out default planes in one
   buffer (a null buffer gives strides and sizes only). */
ZL_API int32_t ZL_CALL zephlane_check_data_format(int32_t handle, const ZephlaneFrameType* type,
                                                  const ZephlanePlanes* planes);
ZL_API int32_t ZL_CALL zephlane_init_planes_common(int32_t handle, const ZephlaneFrameType* type,
                                                   ZephlanePlanes* planes, void* buffer);

#ifdef __cplusplus
}
#endif

#endif /* ZEPHLANE_H */
