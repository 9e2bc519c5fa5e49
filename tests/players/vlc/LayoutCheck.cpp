// Our declarations of the 3.0 interface against VLC's own 3.0 headers, for
// the platform of the build: every member the module or a host touches sits
// at the same offset, and the records the core copies have the same size.
// Checked when this file compiles.
#if defined(_WIN32)
#  include <winsock2.h>
extern "C" int poll(struct pollfd*, unsigned, int); // VLC's Windows build brings its own
#endif
#define MODULE_STRING "zephlane_layout"
#include <vlc_common.h>
#include <vlc_block.h>
#include <vlc_codec.h>
#include <vlc_picture.h>
#include <vlc_plugin.h>

#include <cstddef>

namespace vlc {
// Macros ignore namespaces, so VLC's values are stored as constants here, before the #undef lines
// below free the names for our header.
constexpr int kVideoEs = VIDEO_ES;
constexpr unsigned kCorrupted = BLOCK_FLAG_CORRUPTED;
constexpr int kPlanes = PICTURE_PLANE_MAX;
constexpr int kCategory = CONFIG_CATEGORY, kSubcategory = CONFIG_SUBCATEGORY;
constexpr int kCatInput = CAT_INPUT, kSubcatVcodec = SUBCAT_INPUT_VCODEC;
constexpr int kSuccess = VLC_SUCCESS, kGeneric = VLC_EGENERIC;
constexpr int64_t kTsInvalid = VLC_TS_INVALID;
constexpr uint32_t kFourCC = VLC_FOURCC('I', '2', 'A', 'L');
} // namespace vlc

#undef VLC_FOURCC
#undef VLC_SUCCESS
#undef VLC_EGENERIC
#undef VLC_TS_INVALID
#undef PICTURE_PLANE_MAX
#undef CONFIG_CATEGORY
#undef CONFIG_SUBCATEGORY
#undef CAT_INPUT
#undef SUBCAT_INPUT_VCODEC

#undef ZL_VLC_GEN
// Fixed at 30 whatever generation the build chose, since the headers above are those of 3.0.
// Including our header inside a namespace lets both sets of types exist under the same names.
#define ZL_VLC_GEN 30
#define ZL_VLC_NO_FUNCTIONS
namespace ours {
#include "host/VlcPlugin.h"
} // namespace ours

// Compares positions only, not member types. A mismatch stops the build with a message such as
// "video_format_t.i_width".
#define ZL_SAME(type, member) \
    static_assert(offsetof(::type, member) == offsetof(ours::type, member), #type "." #member)
#define ZL_SIZE(type) static_assert(sizeof(::type) == sizeof(ours::type), "size of " #type)

ZL_SAME(video_format_t, i_chroma);
ZL_SAME(video_format_t, i_width);
ZL_SAME(video_format_t, i_height);
ZL_SAME(video_format_t, i_x_offset);
ZL_SAME(video_format_t, i_y_offset);
ZL_SAME(video_format_t, i_visible_width);
ZL_SAME(video_format_t, i_visible_height);
ZL_SAME(video_format_t, i_sar_num);
ZL_SAME(video_format_t, i_sar_den);
ZL_SAME(video_format_t, i_frame_rate);
ZL_SAME(video_format_t, i_frame_rate_base);
// This record sits inside es_format_t and picture_t, so a wrong size would also move the members
// after it there.
ZL_SIZE(video_format_t);
ZL_SAME(es_format_t, i_cat);
ZL_SAME(es_format_t, i_codec);
ZL_SAME(es_format_t, video);
ZL_SAME(es_format_t, i_extra);
ZL_SAME(es_format_t, p_extra);
// The core's es_format_Copy writes a whole record through dst; if ours were smaller, it would
// write past the end.
ZL_SIZE(es_format_t);
ZL_SAME(block_t, p_buffer);
ZL_SAME(block_t, i_buffer);
ZL_SAME(block_t, i_flags);
ZL_SAME(block_t, i_pts);
ZL_SAME(block_t, i_dts);
// A function pointer at the wrong offset would make the caller jump through some other field's
// value.
ZL_SAME(block_t, pf_release);
ZL_SIZE(block_t);
ZL_SAME(plane_t, p_pixels);
ZL_SAME(plane_t, i_lines);
ZL_SAME(plane_t, i_pitch);
ZL_SAME(plane_t, i_visible_lines);
ZL_SAME(plane_t, i_visible_pitch);
// picture_t holds an array of planes, so the size is also the step between them: 8 bytes too many
// would put p[1] off by 8 and p[2] by 16.
ZL_SIZE(plane_t);
ZL_SAME(picture_t, format);
ZL_SAME(picture_t, p);
ZL_SAME(picture_t, i_planes);
ZL_SAME(picture_t, date);
ZL_SAME(picture_t, b_progressive);
ZL_SIZE(picture_t);
ZL_SAME(date_t, date);
ZL_SAME(date_t, i_divider_num);
ZL_SAME(date_t, i_divider_den);
ZL_SAME(date_t, i_remainder);
// The date functions work through a pointer to the caller's record, so both sides have to agree on
// all of it.
ZL_SIZE(date_t);
ZL_SAME(decoder_t, p_module);
ZL_SAME(decoder_t, p_sys);
ZL_SAME(decoder_t, fmt_in);
ZL_SAME(decoder_t, fmt_out);
ZL_SAME(decoder_t, pf_decode);
ZL_SAME(decoder_t, pf_flush);
ZL_SAME(decoder_t, pf_vout_format_update);
ZL_SAME(decoder_t, pf_vout_buffer_new);
ZL_SAME(decoder_t, pf_queue_video);
ZL_SAME(decoder_t, p_queue_ctx);
ZL_SAME(decoder_t, p_owner);
// The two formats lie inside this record, so a size error in es_format_t would shift the callbacks
// after them as well.
ZL_SIZE(decoder_t);

static_assert(vlc::kVideoEs == ours::VIDEO_ES);
static_assert(vlc::kCorrupted == BLOCK_FLAG_CORRUPTED_30);
// PICTURE_PLANE_MAX now expands to our value, because VLC's was undefined above; the constant on
// the left still holds VLC's.
static_assert(vlc::kPlanes == PICTURE_PLANE_MAX);
static_assert(vlc::kCategory == CONFIG_CATEGORY && vlc::kSubcategory == CONFIG_SUBCATEGORY);
static_assert(vlc::kCatInput == CAT_INPUT && vlc::kSubcatVcodec == SUBCAT_INPUT_VCODEC);
static_assert(vlc::kSuccess == VLC_SUCCESS && vlc::kGeneric == VLC_EGENERIC);
static_assert(vlc::kTsInvalid == VLC_TS_INVALID);
static_assert(vlc::kFourCC == VLC_FOURCC('I', '2', 'A', 'L'));

// These names are enumerators, so scope keeps the two sets apart and no saved constants are
// needed. The casts to int allow comparing two different enum types. The number tells the host's
// callback which variable arguments to read, so a mismatch would make it read the wrong kind.
#define ZL_PROP(name) static_assert(int(::name) == int(ours::name), #name)
ZL_PROP(VLC_MODULE_CREATE);
ZL_PROP(VLC_CONFIG_CREATE);
ZL_PROP(VLC_MODULE_CAPABILITY);
ZL_PROP(VLC_MODULE_SCORE);
ZL_PROP(VLC_MODULE_CB_OPEN);
ZL_PROP(VLC_MODULE_CB_CLOSE);
ZL_PROP(VLC_MODULE_NAME);
ZL_PROP(VLC_MODULE_SHORTNAME);
ZL_PROP(VLC_MODULE_DESCRIPTION);
ZL_PROP(VLC_CONFIG_VALUE);
