/* zephlane.h: the C interface of the Zephlane lossless intra-frame video codec.
 *
 * ---------------------------------------------------------------------------
 * Introduction
 * ---------------------------------------------------------------------------
 *
 * Every frame is coded on its own (every frame is a key frame) and its sample
 * planes decode bit-exactly. Only the optional conversions made before coding
 * lose information: RGB to YUV, chroma subsampling, dropping chroma (the
 * "YUV400" formats), and host samples wider than the coded bit depth (16-bit,
 * 12- and 14-bit planar and floating-point hosts coded at 10, 12 or 14 bits).
 *
 * A caller hands over uncompressed frames in one of 61 host layouts
 * (ZEPHLANE_FORMAT_BGRX ... ZEPHLANE_FORMAT_Y16, ids 1 to 61) and the library
 * stores them in one of 18 compressed formats (ZEPHLANE_FORMAT_COMP_*). A
 * compressed stream is a 32-byte stream header followed by self-contained
 * frames; the header is what a container keeps as the codec's private data
 * (in an AVI file: the bytes after the BITMAPINFOHEADER of the video format)
 * and what the decoder needs to start. It begins with the bytes "ZPLN" and
 * its length as a little-endian 32-bit number (32), and every frame begins
 * with a copy of it; zephlane_decompress_query reads the rest of it
 * (format, size, colour space, range, interlacing) for the caller.
 *
 * Compressing a clip:
 *
 *     zephlane_library_init();
 *     zephlane_open(&h);
 *     zephlane_compress_begin(h, &input, &compressed, &header, &headerSize,
 *                             &maxFrameSize);          store the header
 *     for every frame:
 *         zephlane_compress(h, &planes, buffer, &frameSize);  store the frame
 *     zephlane_compress_end(h);
 *     zephlane_close(h);
 *     zephlane_library_close();
 *
 * Decompressing it: zephlane_decompress_begin with the stored header, then
 * zephlane_decompress once per frame, then zephlane_decompress_end. The
 * queries (zephlane_compress_query, zephlane_decompress_query) answer the
 * same questions as the begin calls without starting a stream, and
 * zephlane_init_planes_common lays out a frame buffer. tests/install/user.c
 * in the source tree is a complete program.
 *
 * ---------------------------------------------------------------------------
 * Conventions
 * ---------------------------------------------------------------------------
 *
 * - Every function that can fail returns an int32_t result code: 0
 *   (ZEPHLANE_OK) on success, a negative ZephlaneResult on failure;
 *   zephlane_get_string(ZEPHLANE_STRING_RESULT, code) names it. Checks are
 *   made in a fixed order and the first failing one decides the code. Every
 *   function that takes a handle first finds it, answering
 *   ZEPHLANE_LIBRARY_NOT_INITIALIZED or ZEPHLANE_INVALID_HANDLE before it
 *   looks at its other arguments (except where its text says otherwise),
 *   and any of them may answer ZEPHLANE_ERROR when memory runs out.
 * - A codec instance is an int32_t handle given out by zephlane_open:
 *   positive, increasing, never given twice while the library stays
 *   initialised. After the last zephlane_library_close numbering starts at
 *   1 again, so an old handle may then name a new instance.
 * - Each handle runs one stream at a time and is in one of three states:
 *   idle (after zephlane_open and after an end call), compressing (after a
 *   successful zephlane_compress_begin) or decompressing (after a
 *   successful zephlane_decompress_begin). A begin needs an idle handle; the
 *   frame and end calls need the matching state; a failed begin leaves the
 *   handle idle, and a failed frame call leaves the stream running (the next
 *   frame may succeed). The queries, the parameters, the two plane helpers
 *   and zephlane_close work in every state; a handle may be closed without
 *   an end call.
 * - Unless said otherwise, an output is written only when the call
 *   succeeds, and a pointer argument documented as optional may be NULL,
 *   meaning "not wanted".
 * - Sizes and strides are in bytes; widths and heights in pixels.
 *
 * ---------------------------------------------------------------------------
 * Memory
 * ---------------------------------------------------------------------------
 *
 * The caller owns every frame buffer, plane and record it passes in; the
 * library reads and writes them only during the call and keeps no pointer to
 * them afterwards. In particular zephlane_decompress_begin copies the stream
 * header, so the caller may free its copy when the call returns.
 *
 * The library allocates only its handles, with their buffers and worker
 * threads (freed by zephlane_close, or by the last zephlane_library_close),
 * and hands out two kinds of pointers: the stream header of zephlane_compress_begin, valid until the
 * next zephlane_compress_begin or zephlane_decompress_begin on the same
 * handle or until the handle is closed; and the texts of
 * zephlane_get_string, which are static and never freed. Nothing returned
 * by the library is freed by the caller.
 *
 * ---------------------------------------------------------------------------
 * Threads
 * ---------------------------------------------------------------------------
 *
 * - Calls on different handles may run at the same time from any threads;
 *   they do not wait for each other during frame work.
 * - Calls on one handle may also come from several threads, but they run one
 *   at a time (each holds the handle's lock for its whole duration, frame
 *   work included), in the order they obtain it. A query made on another
 *   thread while a stream runs does not change that stream.
 * - zephlane_close must not run while another call on the same handle is in
 *   progress, and the last zephlane_library_close must not run while any
 *   call on any handle is in progress: the handle is destroyed under the
 *   running call.
 * - zephlane_library_init, zephlane_library_ref_count,
 *   zephlane_library_close, zephlane_open and zephlane_close are safe
 *   against each other from any threads.
 * - zephlane_get_string, ZephlaneFrameTypeAny and the parameter queries
 *   ZEPHLANE_PARAM_DEFAULT_COUNTERPART_FORMAT and ZEPHLANE_PARAM_IS_YUV_FORMAT
 *   of zephlane_get_param take no lock, touch no handle, and may be called at
 *   any time from any thread, also before zephlane_library_init.
 * - Each handle owns a pool of worker threads (ZEPHLANE_PARAM_NUM_THREADS in
 *   all, the calling thread included; the default is the number of
 *   processors). The workers are started by the first begin or frame call,
 *   kept between frames and streams, replaced by the next begin or frame
 *   after the thread count changes, and stopped when the handle is closed.
 *   A frame call returns only when the frame is complete, and its output
 *   does not depend on the thread count. The library makes no callbacks.
 *
 * ---------------------------------------------------------------------------
 * Linking
 * ---------------------------------------------------------------------------
 *
 * The header is plain C (C89 and later) and C++. ZL_API marks the exported
 * functions and ZL_CALL their calling convention (__cdecl on Windows, in the
 * 32-bit build too; the names are undecorated). On Windows the declarations
 * import from the DLL (zephlane_common64.dll or zephlane_common32.dll, or
 * their _avx2 forms); define ZL_STATIC before including the header when
 * linking the core statically. ZL_BUILDING_LIBRARY is for the library's own
 * build only.
 */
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

/* ---------------------------------------------------------------------------
 * Result codes
 * ------------------------------------------------------------------------- */
typedef enum ZephlaneResult {
    /* Success. */
    ZEPHLANE_OK = 0,
    /* The call failed inside the library, in practice because memory could
       not be obtained (for the library state, a handle, or the buffers of a
       stream or frame). */
    ZEPHLANE_ERROR = -1,
    /* No zephlane_library_init is in force: it was never called, or
       zephlane_library_close has been called as often. */
    ZEPHLANE_LIBRARY_NOT_INITIALIZED = -2,
    /* A pointer the call needs is NULL, or zephlane_decompress got a
       negative frame size. */
    ZEPHLANE_INVALID_ARGUMENT = -3,
    /* The handle is not open: never opened, closed already, or opened in an
       earlier lifetime of the library. */
    ZEPHLANE_INVALID_HANDLE = -4,
    /* The format, the size or the pair of formats cannot be handled: an
       unknown or unassigned format id, a compressed id where a host layout
       is needed, no conversion between the two formats (or its format
       family switched off), a width or height that is not positive, below
       4, not a multiple of the chroma subsampling (the height of twice it
       for interlaced streams) or different between the two sides, a change
       of colour space or range between a YUV layout and a YUV compressed
       format, a stream header whose stream cannot be decoded into the
       requested layout, or a frame so large that a plane or the compressed
       frame would exceed 2^31 - 1 bytes. */
    ZEPHLANE_INVALID_FORMAT = -5,
    /* The handle is in the wrong state for the call: a begin while a stream
       runs, a frame or end call without the matching begin, or
       ZEPHLANE_PARAM_ENABLE_* set while a stream runs. */
    ZEPHLANE_INVALID_STATE = -6,
    /* The planes do not fit the frame's host layout: a NULL or misaligned
       data pointer, a zero, negative, misaligned or too small stride, or a
       plane size that does not hold the plane's rows (see ZephlanePlanes). */
    ZEPHLANE_INVALID_FRAME_DATA = -7,
    /* The parameter id is not known to this call (for example
       ZEPHLANE_PARAM_SUPPORTS_FLIP given to zephlane_set_param). */
    ZEPHLANE_INVALID_PARAM = -8,
    /* The size given with a parameter is not 4 (one int32_t). */
    ZEPHLANE_INVALID_PARAM_SIZE = -9,
    /* Named for callers; no function returns it. */
    ZEPHLANE_INVALID_PARAM_DATA = -10,
    /* The stream header is not one this library reads: fewer than 32 bytes,
       not starting with "ZPLN", a length field other than the size handed
       over, a version above 7, a width or height of 0 or above 2^31 - 1,
       incomplete code tables in a header that carries them, or (from
       zephlane_decompress_begin) a block height the stream cannot use. */
    ZEPHLANE_INVALID_COMPRESSED_FORMAT = -11,
    /* The frame belongs to another stream: the stream header at its start
       differs from the one of the decompress begin in format, size, colour
       space, range, interlacing or coding, or has a newer version. */
    ZEPHLANE_FRAME_TYPE_MISMATCH = -12,
    /* The frame is truncated or its structure is damaged. Whatever a frame
       holds, the decoder reads nothing beyond frameSize bytes and writes
       nothing outside the planes; damage inside coded data that leaves the
       structure intact is not always detected and then gives wrong pixels
       (frames carry no checksum). */
    ZEPHLANE_CORRUPT_FRAME = -13,
    /* The flip flag was set for a host layout that cannot be bottom-up, or
       on the compressed description of a compress call. */
    ZEPHLANE_FLIP_NOT_SUPPORTED = -14,
    /* ZEPHLANE_FRAME_FLAG_16U_MAX_32768 was set for a layout that has no
       such range, or on the compressed description of a compress call. */
    ZEPHLANE_16U_MAX_32768_NOT_SUPPORTED = -15,
    /* The colour space of a ZephlaneFrameTypeEx is not allowed for its
       format: RGB-family formats take only BT.709 (or 0, the default); YUV
       formats take BT.601 or BT.709 (or 0); Bayer formats take any. */
    ZEPHLANE_COLOR_SPACE_NOT_SUPPORTED = -16,
    /* A ZephlaneFrameTypeEx has a version other than 1. */
    ZEPHLANE_INVALID_EX_FORMAT_VERSION = -17,
    /* The range of a ZephlaneFrameTypeEx is not allowed for its format:
       RGB-family formats take only full range (or 0); YUV formats take
       limited or full (or 0); Bayer formats take any. */
    ZEPHLANE_RANGE_NOT_SUPPORTED = -18,
    /* Named for callers; no function returns it. */
    ZEPHLANE_NOT_IMPLEMENTED = -99
} ZephlaneResult;

/* ---------------------------------------------------------------------------
 * Formats
 * ---------------------------------------------------------------------------
 *
 * One id space names the host layouts (1 to 61), the compressed formats
 * (101 to 123) and two markers: ZEPHLANE_FORMAT_EXTENDED (254, the format
 * field of a ZephlaneFrameTypeEx) and ZEPHLANE_FORMAT_ANY (255: "the default
 * counterpart" in a compressed or output description, where 0 means the
 * same).
 *
 * Frame memory of every host layout. A frame is one to four planes
 * (ZephlanePlanes.plane[0..3], in the order given below). Row r of a plane
 * starts at data + r * stride; rows run top-down (row 0 is the top of the
 * picture) unless the description carries ZEPHLANE_FRAME_FLAG_FLIP, see
 * there. For every plane a layout has:
 *
 * - a row size: the bytes that hold one row's pixels (of the subsampled
 *   width for chroma planes; V210 and Bayer give theirs below);
 * - an alignment a: the plane's data pointer and stride must be multiples
 *   of a, and the minimum stride is the row size rounded up to a multiple
 *   of a;
 * - a default stride, used by zephlane_init_planes_common: the row size
 *   rounded up to a granule g (a multiple of a).
 *
 * A plane must also hold all its rows at the given stride: its size must be
 * at least rows * (minimum stride) and at least (rows - 1) * stride +
 * (minimum stride). When compressing, the library only reads the planes;
 * when decompressing it writes only within the first (minimum stride)
 * bytes of every row (bytes between those and the stride keep what they
 * held). Widths of chroma planes and of the subsampled rows divide with
 * truncation; the frame sizes a subsampled format accepts are multiples of
 * its subsampling anyway.
 *
 * Byte orders below list the bytes of a pixel at increasing addresses.
 * "Word" samples are 16-bit values in the machine's byte order
 * (little-endian on x86), unless marked big-endian. A padding byte or
 * sample "X" is ignored when compressing and written as the maximum (255,
 * 65535, 1.0) when decompressing. Flip: the layout accepts
 * ZEPHLANE_FRAME_FLAG_FLIP.
 *
 * Packed 8-bit RGB and RGBA (one plane; a = 4, g = 4; flip):
 *   BGRX  B G R X      XRGB  X R G B      RGBX  R G B X      XBGR  X B G R
 *   BGRA  B G R A      ARGB  A R G B      RGBA  R G B A      ABGR  A B G R
 *   BGR   B G R        RGB   R G B        (3 bytes a pixel)
 *   The X layouts and BGR, RGB compress to COMP_RGB (their default),
 *   COMP_YUV444, COMP_YUV422, COMP_YUV420 and COMP_YUV400; the A layouts to
 *   COMP_RGBA (default) and COMP_YUV444A. To YUV the library converts with
 *   the compressed description's colour space and range (default BT.709,
 *   limited range).
 *
 * Packed 8-bit YUV (one plane; a = 4, g = 4):
 *   V308  V Y U (3 bytes)     V408X  U Y V X      VUYX  V U Y X
 *   AYUV  A Y U V             V408A  U Y V A      VUYA  V U Y A
 *   YUY2  Y0 U Y1 V           UYVY   U Y0 V Y1    (4:2:2: 4 bytes carry
 *         two pixels, which share U and V; the width must be even)
 *   All but YUY2 and UYVY accept flip. V308, V408X and VUYX compress to
 *   COMP_YUV444 (default), COMP_YUV422, COMP_YUV420 and COMP_YUV400; AYUV,
 *   V408A and VUYA to COMP_YUV444A only; YUY2 and UYVY to COMP_YUV422
 *   (default), COMP_YUV420 and COMP_YUV400.
 *
 * Planar 8-bit YUV and grey (one byte a sample; a = 1, g = 1, so default
 * strides have no padding; no flip):
 *   Y8    plane 0 Y
 *   I444  planes Y, U, V, all width x height
 *   YV24  planes Y, V, U, all width x height
 *   I420  planes Y, U, V; U and V are (width / 2) x (height / 2)
 *   YV12  planes Y, V, U; V and U are (width / 2) x (height / 2)
 *   I444 and YV24 compress to COMP_YUV444 (default), COMP_YUV422,
 *   COMP_YUV420 and COMP_YUV400; I420 and YV12 (even width and height) to
 *   COMP_YUV420 (default) and COMP_YUV400; Y8 to COMP_YUV400.
 *
 * 10-bit YUV (only V210 and V410 accept flip):
 *   YUV444P_10, YUV422P_10, YUV420P_10: planes Y, U, V; Y16_10: plane Y.
 *     One word a sample holding a 10-bit value (0 to 1023) in its low bits;
 *     the upper six bits are not kept. U and V are (width / 2) x height for
 *     4:2:2 and (width / 2) x (height / 2) for 4:2:0. a = 2, g = 2.
 *   P210, P010: plane 0 Y, one word a sample; plane 1 interleaved U, V word
 *     pairs, width / 2 pairs a row, height rows (P210, 4:2:2) or height / 2
 *     rows (P010, 4:2:0). The 10-bit value sits in the top bits of each
 *     word (value << 6); the low six bits are ignored when compressing and
 *     written as 0. a = 4, g = 4.
 *   V210 (4:2:2, flip): groups of 16 bytes carry 6 pixels as four
 *     little-endian 32-bit words with 10-bit fields at bits 0-9, 10-19 and
 *     20-29 (bits 30-31 are 0): U0 Y0 V0 | Y1 U1 Y2 | V1 Y3 U2 | Y4 V2 Y5,
 *     U0 and V0 belonging to pixels 0 and 1, U1 V1 to 2 and 3, U2 V2 to 4
 *     and 5. The width must be even; a row is ceil(width / 6) groups, the
 *     last one used only up to the word of its last pixel (row size
 *     ceil(16 * width / 6) bytes). a = 4, g = 128 (the usual V210 stride).
 *   V410 (4:4:4, flip): one little-endian 32-bit word a pixel, U at bits
 *     2-11, Y at 12-21, V at 22-31, bits 0-1 0. a = 4, g = 4.
 *   YUV444P_16, YUV422P_16, YUV420P_16, Y16: as the _10 planar layouts, but
 *     with full 16-bit samples, coded at 10 bits: the top 10 bits are kept.
 *     Decompressing writes value << 6, or (value << 6) | (value >> 4) for
 *     full-range streams.
 *   V410, YUV444P_10 and YUV444P_16 compress to COMP_10_YUV444 (default)
 *   and COMP_10_YUV400; V210, P210, YUV422P_10 and YUV422P_16 to
 *   COMP_10_YUV422 (default), COMP_10_YUV420 and COMP_10_YUV400; P010,
 *   YUV420P_10 and YUV420P_16 to COMP_10_YUV420 (default) and
 *   COMP_10_YUV400; Y16_10 and Y16 to COMP_10_YUV400.
 *
 * 10-bit packed RGB (one 32-bit word a pixel; a = 4, g = 256; flip):
 *   R210     B at bits 0-9, G at 10-19, R at 20-29, bits 30-31 0; the word
 *            stored big-endian (most significant byte first)
 *   R10K     B at bits 2-11, G at 12-21, R at 22-31, bits 0-1 0; big-endian
 *   R210_LE  as R210, stored little-endian
 *   R10K_LE  as R10K, stored little-endian
 *   They compress to COMP_10_RGB only. Spare bits are ignored and written
 *   as 0.
 *
 * 16-bit packed RGB and RGBA (one plane of 16-bit samples; flip):
 *   6 bytes a pixel (a = 2, g = 6):
 *     B48R    R G B, big-endian       RGB48   R G B       BGR48   B G R
 *   8 bytes a pixel (a = 4, g = 8):
 *     B64X    X R G B, big-endian     RGBX64  R G B X     BGRX64  B G R X
 *     B64A    A R G B, big-endian     RGBA64  R G B A     BGRA64  B G R A
 *   (the layouts not marked big-endian hold little-endian samples)
 *   The layouts without alpha compress to COMP_10_RGB (default),
 *   COMP_12_RGB and COMP_14_RGB, those with alpha to COMP_10_RGBA
 *   (default), COMP_12_RGBA and COMP_14_RGBA. The top 10, 12 or 14 bits of
 *   each sample are kept; decompressing repeats them downwards (0 gives 0,
 *   the largest code 65535). The 8-byte layouts also accept
 *   ZEPHLANE_FRAME_FLAG_16U_MAX_32768: samples then run from 0 to 32768
 *   (larger values are taken as 32768), and X decodes as 32768.
 *
 * Planar GBR and GBRA in 16-bit words (a = 2, g = 2; no flip):
 *   GBRP_10, GBRP_12, GBRP_14, GBRP_16: planes G, B, R;
 *   GBRAP_10, GBRAP_12, GBRAP_14, GBRAP_16: planes G, B, R, A.
 *   One word a sample holding an n-bit value in its low bits (n = 10, 12,
 *   14, 16). A layout compresses to the RGB (RGBA) formats of 10 bits up to
 *   n bits (GBRP_10 to COMP_10_RGB only, GBRP_16 to 10, 12 and 14); the
 *   default is n bits, and 10 bits for the _16 layouts. Coding at fewer bits
 *   drops the low bits; decompressing repeats the top bits downwards.
 *
 * Floating point (16 bytes a pixel, four 32-bit floats in the machine's
 * byte order; a = 4, g = 16; flip):
 *   BGRX_32F  B G R X       BGRA_32F  B G R A
 *   Nominal range 0.0 to 1.0. BGRX_32F compresses to COMP_10_RGB (default),
 *   COMP_12_RGB and COMP_14_RGB, BGRA_32F to the RGBA formats of the same
 *   depths. A component is clamped to 0.0 to 1.0 (NaN counts as 1.0),
 *   multiplied by 2^bits - 1 and truncated; it decodes as code / (2^bits -
 *   1), exactly 0.0 and 1.0 at the ends.
 *
 * 12-bit packed Bayer (one plane; a = 4, g = 4; no flip; width and height
 * even):
 *   BAYER_12_PACKED_GBRG, _GRBG, _BGGR: one 12-bit sample a photosite,
 *   eight photosites in 12 bytes. The 12 bytes are three little-endian
 *   32-bit words W0 W1 W2 read as one 96-bit number, most significant bit
 *   of W0 first: photosite 0 is W0 bits 31-20, photosite 1 W0 bits 19-8,
 *   photosite 2 W0 bits 7-0 then W1 bits 31-28, and so on to photosite 7 in
 *   W2 bits 11-0. Row size ceil(12 * width / 8) bytes. The name gives the
 *   colours of each 2 x 2 cell, top row then bottom row (GBRG: G B / R G;
 *   GRBG: G R / B G; BGGR: B G / G R), cells starting at even rows and
 *   columns. All three compress to COMP_12_BAYER, which does not record the
 *   order: decompress into the order that was coded (the default output is
 *   GBRG).
 *
 * Compressed formats, with their FourCC (used by containers and the
 * platform codec drivers, not by this interface) and their default output:
 *   COMP_RGB        Z8RG  8-bit RGB             BGRX
 *   COMP_RGBA       Z8RA  8-bit RGBA            BGRA
 *   COMP_YUV444     Z8Y4  8-bit YUV 4:4:4       YV24
 *   COMP_YUV422     Z8Y2  8-bit YUV 4:2:2       YUY2
 *   COMP_YUV420     Z8Y0  8-bit YUV 4:2:0       YV12
 *   COMP_YUV444A    Z8YA  8-bit YUVA 4:4:4:4    AYUV
 *   COMP_YUV400     Z8G0  8-bit luma only       Y8
 *   COMP_10_YUV422  Z0Y2  10-bit YUV 4:2:2      V210
 *   COMP_10_RGB     Z0RG  10-bit RGB            B48R
 *   COMP_10_RGBA    Z0RA  10-bit RGBA           B64A
 *   COMP_12_RGB     Z2RG  12-bit RGB            B48R
 *   COMP_12_RGBA    Z2RA  12-bit RGBA           B64A
 *   COMP_14_RGB     Z4RG  14-bit RGB            B48R
 *   COMP_14_RGBA    Z4RA  14-bit RGBA           B64A
 *   COMP_10_YUV400  Z0G0  10-bit luma only      Y16_10
 *   COMP_10_YUV444  Z0Y4  10-bit YUV 4:4:4      V410
 *   COMP_12_BAYER         12-bit Bayer mosaic   BAYER_12_PACKED_GBRG
 *   COMP_10_YUV420  Z0Y0  10-bit YUV 4:2:0      P010
 * A stream decompresses into exactly the host layouts that compress to its
 * format (so an 8-bit YUV stream also into the 8-bit RGB layouts, converted
 * with the stream's colour space and range). Decompressing a luma-only
 * stream into a YUV layout with chroma writes neutral chroma (128, 512, or
 * 32768 for 16-bit samples). The RGB formats store B - G, G, R - G, so
 * COMP_RGB and COMP_RGBA keep every 8-bit RGB layout exactly; chroma
 * subsampling filters ([1 2 1]) rather than drops samples.
 *
 * Format families: the 8-bit formats (COMP_RGB ... COMP_YUV400) and the
 * high-bit-depth formats (COMP_10_* ... COMP_14_*, COMP_12_BAYER) can be
 * switched off per handle (ZEPHLANE_PARAM_ENABLE_*). Every host layout
 * codes to formats of one family only, so switching a family off makes its
 * compressed formats and their host layouts unknown to the handle.
 */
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

/* Colour space of a ZephlaneFrameTypeEx: the matrix of YUV data and of the
   conversions between RGB and YUV. 0 takes the default (see the queries).
   Streams of RGB-family formats are always BT.709 and full range. */
typedef enum ZephlaneColorSpace {
    ZEPHLANE_COLOR_SPACE_DEFAULT = 0,
    ZEPHLANE_COLOR_SPACE_BT601 = 1,
    ZEPHLANE_COLOR_SPACE_BT709 = 2
} ZephlaneColorSpace;

/* Range of a ZephlaneFrameTypeEx: limited (studio swing) or full range YUV.
   0 takes the default (see the queries). */
typedef enum ZephlaneRange {
    ZEPHLANE_RANGE_DEFAULT = 0,
    ZEPHLANE_RANGE_LIMITED = 1,
    ZEPHLANE_RANGE_FULL = 2
} ZephlaneRange;

/* Parameters of zephlane_get_param and zephlane_set_param. Every value is
   one int32_t (size 4).
   - NUM_THREADS: get: the handle's thread count, the calling thread
     included. set: 0 or less means the number of processors; the value is
     clamped to 1 to 64. Allowed in every state; a running stream uses the
     new count from its next frame.
   - SUPPORTS_FLIP, SUPPORTS_16U_MAX_32768: get only. In: a format id; out:
     1 if the layout accepts ZEPHLANE_FRAME_FLAG_FLIP (respectively
     ZEPHLANE_FRAME_FLAG_16U_MAX_32768), else 0. A compressed id answers for
     its default output layout. A format the handle cannot handle (unknown,
     or its family switched off) gives 0 and ZEPHLANE_INVALID_FORMAT.
   - ENABLE_8BIT_FORMATS, ENABLE_HIGH_BIT_DEPTH_FORMATS: set only, on an
     idle handle (else ZEPHLANE_INVALID_STATE). Non-zero switches the
     handle's 8-bit (respectively 10-, 12-, 14-bit and Bayer) compressed
     formats on, 0 off; both are on after zephlane_open. Off, every query,
     begin and plane helper of the handle treats those formats and their
     host layouts as unknown (ZEPHLANE_INVALID_FORMAT).
   - DEFAULT_COUNTERPART_FORMAT: get only, needs no handle (any value, also
     before zephlane_library_init). In: a format id; out: for a host layout
     its default compressed format, for a compressed format its default
     output layout, 0 for any other id.
   - IS_YUV_FORMAT: get only, needs no handle. In: a format id; out: 1 for
     the YUV and grey host layouts and compressed formats (and for 119 and
     124 to 126, ids without a name that the library uses for the 16-bit
     YUV layouts), 0 for RGB and Bayer formats, markers and other ids. */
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
    ZEPHLANE_STRING_FORMAT = 1,      /* a ZephlaneFormat id */
    ZEPHLANE_STRING_RESULT = 2,      /* a ZephlaneResult code */
    ZEPHLANE_STRING_COLOR_SPACE = 3, /* a ZephlaneColorSpace */
    ZEPHLANE_STRING_PARAM = 4        /* a ZephlaneParam */
} ZephlaneStringCategory;

/* Frame description: width and height in pixels and a ZephlaneFormat id.
   In a request, a width or height of 0 asks for the other side's size and a
   format of 0 or ZEPHLANE_FORMAT_ANY for the default counterpart.

   Wherever a function takes a ZephlaneFrameType pointer it also takes a
   ZephlaneFrameTypeEx (cast the pointer): a format field of
   ZEPHLANE_FORMAT_EXTENDED (254) marks the extended record. Records the
   library writes back are written in the form they were given (three or
   nine fields), so an output record must be initialised: at least its
   format field, which selects the form. */
typedef struct ZephlaneFrameType {
    int32_t width;
    int32_t height;
    int32_t format;
} ZephlaneFrameType;

/* The rows of the host frame run bottom-up: the plane's data pointer is the
   row at the lowest address, which holds the bottom row of the picture
   (as in a Windows DIB); the stride stays positive. The stream itself
   always stores the picture top-down, so either side may choose. Only the
   layouts marked "flip" above accept it (ZEPHLANE_PARAM_SUPPORTS_FLIP). */
#define ZEPHLANE_FRAME_FLAG_FLIP 0x1u
/* The 16-bit samples of an 8-byte RGB(A) layout run from 0 to 32768 (32768
   is full scale) instead of 0 to 65535 (ZEPHLANE_PARAM_SUPPORTS_16U_MAX_32768). */
#define ZEPHLANE_FRAME_FLAG_16U_MAX_32768 0x2u

/* Extended frame description, recognised by marker == 254 in the place of
   ZephlaneFrameType.format.
   - version: must be 1.
   - format: the real ZephlaneFormat id.
   - flags: ZEPHLANE_FRAME_FLAG_*, for the host side only; other bits are
     ignored.
   - colorSpace: a ZephlaneColorSpace; range: a ZephlaneRange.
   - interlace: 0 progressive; any other value makes a compressed stream
     interlaced (its height must then be a multiple of twice the vertical
     subsampling, and chroma is resampled per field). The decompress calls
     report 3 for an interlaced stream and 0 otherwise. */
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

/* One plane of a host frame: its first row, the distance between rows and
   the bytes it may use, all in bytes (see "Frame memory" above). */
typedef struct ZephlanePlane {
    void* data;
    int32_t stride;
    int32_t size;
} ZephlanePlane;

/* A host frame: plane[0 .. n - 1] in the order of the layout's planes;
   planes the layout does not have are not read (zephlane_init_planes_common
   sets them to zero). */
typedef struct ZephlanePlanes {
    ZephlanePlane plane[4];
} ZephlanePlanes;

/* ---------------------------------------------------------------------------
 * Library and handles
 * ------------------------------------------------------------------------- */

/* Initialises the library, or counts one more user of it. Each call must be
   matched by one zephlane_library_close. Returns ZEPHLANE_OK, or
   ZEPHLANE_ERROR if the library state cannot be allocated. */
ZL_API int32_t ZL_CALL zephlane_library_init(void);

/* The number of zephlane_library_init calls not yet matched by
   zephlane_library_close; 0 when the library is not initialised. */
ZL_API int32_t ZL_CALL zephlane_library_ref_count(void);

/* Counts one user less. The last close destroys every handle still open, in
   any state (see "Threads"); afterwards handle calls answer
   ZEPHLANE_LIBRARY_NOT_INITIALIZED until the next zephlane_library_init.
   Without an initialised library it does nothing. */
ZL_API void ZL_CALL zephlane_library_close(void);

/* Opens a new, idle codec instance and stores its handle in *handle (0 on
   failure). handle must not be NULL (ZEPHLANE_INVALID_ARGUMENT, also before
   initialisation). Returns ZEPHLANE_LIBRARY_NOT_INITIALIZED without
   zephlane_library_init, ZEPHLANE_ERROR if memory for the instance cannot
   be obtained. Each instance starts with both format families on and the
   processor count as thread count; one instance serves one stream at a
   time, so open one per stream that runs at the same time. */
ZL_API int32_t ZL_CALL zephlane_open(int32_t* handle);

/* Destroys a handle in any state (no end call needed), stops its worker
   threads and frees its memory, including the header pointer of its last
   zephlane_compress_begin. Returns ZEPHLANE_LIBRARY_NOT_INITIALIZED or
   ZEPHLANE_INVALID_HANDLE when there is nothing to close. Must not run
   while another call on the same handle is in progress. */
ZL_API int32_t ZL_CALL zephlane_close(int32_t handle);

/* ---------------------------------------------------------------------------
 * Names
 * ------------------------------------------------------------------------- */

/* The name of a value of a ZephlaneStringCategory, as static text that is
   never freed and never NULL: for a format its enumerator name without
   "ZEPHLANE_FORMAT_" (such as "BGRX", "COMP_10_RGB", "ANY"; "????" for an
   unassigned id), for a result code its name without "ZEPHLANE_" (such as
   "INVALID_FORMAT"), for a colour space "BT601" or "BT709", for a parameter
   "NUM_THREADS", "SUPPORTS_FLIP" or "SUPPORTS_16U_MAX_32768". Any other
   value of categories 2 to 4 gives "UNKNOWN", an unknown category "". */
ZL_API const char* ZL_CALL zephlane_get_string(int32_t category, int32_t value);

/* {0, 0, ZEPHLANE_FORMAT_ANY}: a request for the default format at the
   other side's size. */
ZL_API ZephlaneFrameType ZL_CALL ZephlaneFrameTypeAny(void);

/* ---------------------------------------------------------------------------
 * Queries and parameters
 * ------------------------------------------------------------------------- */

/* Whether frames described by *input can be compressed into the format
   asked for in *compressed, and with what header size and frame size bound;
   the same checks and defaults as zephlane_compress_begin, without starting
   a stream. Allowed in every state.

   input (required): the host frames: a host layout id, width and height;
   with a ZephlaneFrameTypeEx also flags, colour space (default BT.709),
   range (default limited for YUV layouts, full for the others) and
   interlace. An RGB layout must be BT.709 and full range (the defaults);
   the matrix of an RGB-to-YUV conversion is chosen on the compressed side.

   compressed (optional, in and out): the request, read first: width and
   height 0 or equal to the input's; format 0 or ZEPHLANE_FORMAT_ANY for the
   layout's default compressed format, else a compressed format the layout
   reaches. An extended record may also ask for a colour space and range;
   their defaults are the input's when input and output are both YUV or
   both RGB, else BT.709 and (for YUV) limited range. YUV input keeps its
   colour space and range (a different request is ZEPHLANE_INVALID_FORMAT),
   and the compressed side takes no flags. On success the record is filled
   in: size, format and, for an extended record, colour space, range and
   interlace. NULL asks for the default format.

   headerSize (optional): the stream header size, 32. maxFrameSize
   (optional): an upper bound of every compressed frame of this stream in
   bytes, the capacity zephlane_compress needs.

   Results: ZEPHLANE_INVALID_ARGUMENT (input NULL), the record codes -14 to
   -18, and ZEPHLANE_INVALID_FORMAT for everything that cannot be coded.
   The query leaves no stream state behind, except that a query whose
   descriptions passed their own checks sets the interlacing that
   zephlane_check_data_format assumes, even when it then fails. */
ZL_API int32_t ZL_CALL zephlane_compress_query(int32_t handle, const ZephlaneFrameType* input,
                                               ZephlaneFrameType* compressed, uint32_t* headerSize,
                                               int32_t* maxFrameSize);

/* Whether the stream of a stream header can be decompressed into the layout
   asked for in *output; the same checks and defaults as
   zephlane_decompress_begin, without starting a stream. Allowed in every
   state.

   header, headerSize (required): the stream header as written by
   zephlane_compress_begin (32 bytes); headerSize must equal the length
   stored in it.

   output (optional, in and out): the request: width and height 0 or the
   stream's; format 0 or ZEPHLANE_FORMAT_ANY for the stream's default
   output layout, else a host layout that compresses to the stream's
   format. An extended record may carry flags for the output (flip,
   16U_MAX_32768) and a colour space and range (defaults: the stream's when
   both are YUV or both RGB, else BT.709 and, for YUV, limited; a YUV
   output must keep the stream's). On success the record is filled in.
   NULL asks for the default output layout at the stream's size.

   compressed (optional, out): the stream's own description: size and
   compressed format and, for an extended record, its colour space, range
   and interlace (3 or 0). Initialise its format field to choose the form.
   It is written as soon as the header has been read, even when a later
   check fails.

   Results: ZEPHLANE_INVALID_ARGUMENT (header NULL),
   ZEPHLANE_INVALID_COMPRESSED_FORMAT (a header this library does not
   read), the record codes -14 to -18, ZEPHLANE_INVALID_FORMAT (the stream
   cannot be decoded into the requested output). */
ZL_API int32_t ZL_CALL zephlane_decompress_query(int32_t handle, const void* header, int32_t headerSize,
                                                 ZephlaneFrameType* output, ZephlaneFrameType* compressed);

/* Sets a parameter from *data; size must be 4. data must not be NULL
   (ZEPHLANE_INVALID_ARGUMENT). Settable: ZEPHLANE_PARAM_NUM_THREADS and the
   two ZEPHLANE_PARAM_ENABLE_* switches (see ZephlaneParam); any other id
   gives ZEPHLANE_INVALID_PARAM, a size other than 4
   ZEPHLANE_INVALID_PARAM_SIZE, a switch while a stream runs
   ZEPHLANE_INVALID_STATE. Settings last for the handle's lifetime. */
ZL_API int32_t ZL_CALL zephlane_set_param(int32_t handle, int32_t param, const int32_t* data, int32_t size);

/* zephlane_set_param with the value itself. */
ZL_API int32_t ZL_CALL zephlane_set_param_value(int32_t handle, int32_t param, int32_t value);

/* Reads a parameter into *data; size must be 4. data must not be NULL
   (ZEPHLANE_INVALID_ARGUMENT, checked first). For the format questions
   (SUPPORTS_*, DEFAULT_COUNTERPART_FORMAT, IS_YUV_FORMAT) *data holds the
   format id on entry and the answer on return. DEFAULT_COUNTERPART_FORMAT
   and IS_YUV_FORMAT ignore the handle. Readable: NUM_THREADS, the two
   SUPPORTS_* and the two format questions; the ENABLE_* switches and
   unknown ids give ZEPHLANE_INVALID_PARAM. */
ZL_API int32_t ZL_CALL zephlane_get_param(int32_t handle, int32_t param, int32_t* data, int32_t size);

/* ---------------------------------------------------------------------------
 * Streams and frames
 * ------------------------------------------------------------------------- */

/* Starts a compressed stream on an idle handle (else ZEPHLANE_INVALID_STATE).
   input and compressed are as for zephlane_compress_query (input required,
   compressed optional and filled in). Every stream written through this
   interface uses median prediction.

   header (optional): receives a pointer to the stream header (32 bytes),
   owned by the handle and valid until the next begin on it or its close;
   store it with the stream and hand it to zephlane_decompress_begin.
   headerSize (optional): its size. maxFrameSize (optional): the capacity
   every destination of zephlane_compress must have. Note that headerSize
   is an int32_t here and a uint32_t in zephlane_compress_query.

   Results: as zephlane_compress_query; on failure the handle stays idle.
   The frame size, formats, colour space, range, flags and interlacing are
   fixed for the stream until zephlane_compress_end. */
ZL_API int32_t ZL_CALL zephlane_compress_begin(int32_t handle, const ZephlaneFrameType* input,
                                               ZephlaneFrameType* compressed, const void** header,
                                               int32_t* headerSize, int32_t* maxFrameSize);

/* Compresses one frame of the running stream (else ZEPHLANE_INVALID_STATE).

   planes (required): the host frame, laid out as its layout requires (see
   "Frame memory"; zephlane_init_planes_common gives a valid layout); it is
   only read. destination (required): at least maxFrameSize bytes (of the
   query or begin); there is no capacity argument. frameSize (required):
   receives the frame's size in bytes, or 0 when the planes are refused.

   The frame starts with a copy of the stream header and decodes on its
   own. Results: ZEPHLANE_INVALID_ARGUMENT (a NULL pointer),
   ZEPHLANE_INVALID_FRAME_DATA (the planes do not fit the layout; nothing
   was written and the stream goes on). */
ZL_API int32_t ZL_CALL zephlane_compress(int32_t handle, const ZephlanePlanes* planes, void* destination,
                                         int32_t* frameSize);

/* Ends the compressed stream; the handle becomes idle. Only on a
   compressing handle (else ZEPHLANE_INVALID_STATE). */
ZL_API int32_t ZL_CALL zephlane_compress_end(int32_t handle);

/* Starts decompressing a stream on an idle handle (else
   ZEPHLANE_INVALID_STATE). header, headerSize, output and compressed are
   as for zephlane_decompress_query (header required; output NULL means
   the stream's default output layout at its size). The header is copied.
   Results: as zephlane_decompress_query; on failure the handle stays idle.
   The output layout and its flags are fixed for the stream until
   zephlane_decompress_end. */
ZL_API int32_t ZL_CALL zephlane_decompress_begin(int32_t handle, const void* header, int32_t headerSize,
                                                 ZephlaneFrameType* output, ZephlaneFrameType* compressed);

/* Decompresses one frame of the running stream (else
   ZEPHLANE_INVALID_STATE) into the planes of the output layout.

   frame, frameSize (required): one whole compressed frame as
   zephlane_compress made it and its size; it is only read, never beyond
   frameSize bytes. planes (required): the output frame, laid out as the
   output layout requires; nothing beyond the first (minimum stride) bytes
   of each row is written.

   Results: ZEPHLANE_INVALID_ARGUMENT (a NULL pointer or a negative size),
   ZEPHLANE_INVALID_FRAME_DATA (the planes do not fit the layout; nothing
   was written), ZEPHLANE_FRAME_TYPE_MISMATCH (a frame of another stream),
   ZEPHLANE_CORRUPT_FRAME (a truncated or damaged frame; the planes may then
   hold part of a picture). The stream goes on after a failed frame. */
ZL_API int32_t ZL_CALL zephlane_decompress(int32_t handle, const void* frame, int32_t frameSize,
                                           const ZephlanePlanes* planes);

/* Ends the decompressed stream; the handle becomes idle. Only on a
   decompressing handle (else ZEPHLANE_INVALID_STATE). */
ZL_API int32_t ZL_CALL zephlane_decompress_end(int32_t handle);

/* ---------------------------------------------------------------------------
 * Host planes
 * ------------------------------------------------------------------------- */

/* Checks planes against a host layout and size, exactly as the frame calls
   do, without coding anything; any state. type and planes are required
   (ZEPHLANE_INVALID_ARGUMENT). Only the format field of an extended record
   is looked at. Returns ZEPHLANE_INVALID_FORMAT when the layout and size
   are not accepted as for a compression to the layout's default format (a
   format without a compress route on this handle, a size below 4 x 4 or
   not a multiple of the subsampling, the height of twice it if the last
   compress query or begin on the handle was interlaced), and
   ZEPHLANE_INVALID_FRAME_DATA when the planes do not fit. */
ZL_API int32_t ZL_CALL zephlane_check_data_format(int32_t handle, const ZephlaneFrameType* type,
                                                  const ZephlanePlanes* planes);

/* Lays out a frame of a host layout in one buffer: the layout's planes
   follow each other without gaps, in plane order, each with its default
   stride (see "Frame memory"); the unused planes are set to zero. With
   buffer NULL only the strides and sizes are filled in (the pointers are
   NULL): the sum of the sizes is the buffer size to allocate. A buffer
   aligned as malloc aligns it fits every layout. Any state; type and planes
   are required (ZEPHLANE_INVALID_ARGUMENT). Only the format field of an
   extended record is looked at. Returns ZEPHLANE_INVALID_FORMAT for an id
   without a compress route on this handle (compressed ids included), a
   width or height that is not positive, or a frame too large for 32-bit
   sizes (a plane or the compressed frame above 2^31 - 1 bytes); it does
   not check the subsampling multiples the frame calls require. */
ZL_API int32_t ZL_CALL zephlane_init_planes_common(int32_t handle, const ZephlaneFrameType* type,
                                                   ZephlanePlanes* planes, void* buffer);

#ifdef __cplusplus
}
#endif

#endif /* ZEPHLANE_H */
