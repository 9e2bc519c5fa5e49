// Our 2.2 and 2.1 declarations against the offsets and sizes measured on
// those VLC releases, for the platform of this build. No 2.x headers are at
// hand, so the expected values are a table: one row per member or size,
// with its value on Linux 64/32-bit and Windows 64/32-bit for each
// generation, as the releases lay them out.
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include <string>

#define ZL_VLC_NO_FUNCTIONS
#undef ZL_VLC_GEN
// The header is read once per generation, wrapped in a namespace, so both sets of declarations can
// live in one program. The generation number has to be defined before the include, because the
// header picks its layout from it. The standard headers stand above the namespaces so that their
// own guards keep their types global.
#define ZL_VLC_GEN 22
namespace v22 {
#include "host/VlcPlugin.h"
} // namespace v22
#undef ZL_VLC_PLUGIN_H
#undef ZL_VLC_GEN
// Without undefining the header's guard first, the second include would expand to nothing and v21
// would stay empty. The generation is undefined too, since a macro may not be redefined with a
// different value.
#define ZL_VLC_GEN 21
namespace v21 {
#include "host/VlcPlugin.h"
} // namespace v21

namespace {

// L64, L32, W64, W32
#if defined(_WIN32)
constexpr int kColumn = sizeof(void*) == 8 ? 2 : 3;
#else
// The index into each row's expected values, chosen from the pointer size of the build target and
// not of the machine that compiles. Anything but Windows uses the two Linux columns, so a 32-bit
// Linux build gets 1 and a 32-bit Windows build gets 3.
constexpr int kColumn = sizeof(void*) == 8 ? 0 : 1;
#endif
// Indexed with kColumn as well, so the order has to stay that of the expected values.
const char* const kPlatform[] = {"Linux 64-bit", "Linux 32-bit", "Windows 64-bit", "Windows 32-bit"};

// One comparison. The strings are literals made by the macros below, so nothing here owns memory.
struct Row {
    // Two digits, "22" or "21"; the test prints them with a dot between, so it needs at least two
    // characters.
    const char* generation;
    // The struct's name without its namespace; together with generation it tells which declaration
    // failed.
    const char* record;
    const char* member; // "sizeof" for the record's size
    // What this build's compiler makes of our declaration, fixed at compile time.
    size_t ours;
    // In the order Linux 64, Linux 32, Windows 64, Windows 32; a swapped pair would go unnoticed
    // on platforms where both values are equal.
    long expected[4];
};

// Pastes v and the generation into the namespace name and turns the arguments into the row's
// texts. ZL_OFF(22, picture_t, context, 288, 232, 288, 232) becomes {"22", "picture_t", "context",
// offsetof(v22::picture_t, context), {288, 232, 288, 232}}. A member that the generation doesn't
// declare stops the build instead of failing the test.
#define ZL_OFF(gen, rec, mem, a, b, c, d) {#gen, #rec, #mem, offsetof(v##gen::rec, mem), {a, b, c, d}}
// The size catches what offsets can't: members or padding after the last member listed. In date_t
// the last member starts at 16 and ends at 20, yet three of the four platforms round the size up
// to 24.
#define ZL_SIZE(gen, rec, a, b, c, d) {#gen, #rec, "sizeof", sizeof(v##gen::rec), {a, b, c, d}}
// a member of both generations: the 2.2 values, then the 2.1 values
#define ZL_BOTH(rec, mem, a, b, c, d, e, f, g, h) ZL_OFF(22, rec, mem, a, b, c, d), ZL_OFF(21, rec, mem, e, f, g, h)
// Expands to two rows joined by a comma, so one table line yields a 2.2 row and a 2.1 row.
#define ZL_BOTH_SIZE(rec, a, b, c, d, e, f, g, h) ZL_SIZE(22, rec, a, b, c, d), ZL_SIZE(21, rec, e, f, g, h)

// Members that one generation lacks have a single row through ZL_OFF, such as context in
// picture_t. A size change in a nested struct moves what follows it: fmt_out starts at 424 and
// es_format_t takes 368 bytes in 2.2 on 64-bit, so b_need_packetized is at 792; in 2.1 it is 416 +
// 360 = 776. The 32-bit columns differ where 64-bit integers need 4-byte alignment on Linux but 8
// on Windows: in block_t, i_nb_samples ends at 28, so i_pts is at 28 on Linux and at 32 on
// Windows.
const Row kRows[] = {
    // decoder_t, with the object header every VLC object starts with
    ZL_BOTH(decoder_t, psz_object_type, 0, 0, 0, 0, 0, 0, 0, 0),
    ZL_BOTH(decoder_t, psz_header, 8, 4, 8, 4, 8, 4, 8, 4),
    ZL_BOTH(decoder_t, i_flags, 16, 8, 16, 8, 16, 8, 16, 8),
    ZL_BOTH(decoder_t, b_force, 20, 12, 20, 12, 20, 12, 20, 12),
    ZL_BOTH(decoder_t, p_libvlc, 24, 16, 24, 16, 24, 16, 24, 16),
    ZL_BOTH(decoder_t, p_parent, 32, 20, 32, 20, 32, 20, 32, 20),
    ZL_BOTH(decoder_t, p_module, 40, 24, 40, 24, 40, 24, 40, 24),
    ZL_BOTH(decoder_t, p_sys, 48, 28, 48, 28, 48, 28, 48, 28),
    ZL_BOTH(decoder_t, fmt_in, 56, 32, 56, 32, 56, 32, 56, 32),
    ZL_BOTH(decoder_t, fmt_out, 424, 352, 424, 352, 416, 348, 416, 348),
    ZL_BOTH(decoder_t, b_need_packetized, 792, 672, 792, 672, 776, 664, 776, 664),
    ZL_BOTH(decoder_t, b_pace_control, 793, 673, 793, 673, 777, 665, 777, 665),
    ZL_BOTH(decoder_t, pf_decode_video, 800, 676, 800, 676, 784, 668, 784, 668),
    ZL_BOTH(decoder_t, pf_decode_audio, 808, 680, 808, 680, 792, 672, 792, 672),
    ZL_BOTH(decoder_t, pf_decode_sub, 816, 684, 816, 684, 800, 676, 800, 676),
    ZL_BOTH(decoder_t, pf_packetize, 824, 688, 824, 688, 808, 680, 808, 680),
    ZL_BOTH(decoder_t, pf_get_cc, 832, 692, 832, 692, 816, 684, 816, 684),
    ZL_BOTH(decoder_t, p_description, 840, 696, 840, 696, 824, 688, 824, 688),
    ZL_BOTH(decoder_t, pf_vout_buffer_new, 848, 700, 848, 700, 832, 692, 832, 692),
    ZL_BOTH(decoder_t, pf_vout_buffer_del, 856, 704, 856, 704, 840, 696, 840, 696),
    ZL_BOTH(decoder_t, pf_picture_link, 864, 708, 864, 708, 848, 700, 848, 700),
    ZL_BOTH(decoder_t, pf_picture_unlink, 872, 712, 872, 712, 856, 704, 856, 704),
    ZL_BOTH(decoder_t, i_extra_picture_buffers, 880, 716, 880, 716, 864, 708, 864, 708),
    ZL_OFF(22, decoder_t, pf_aout_format_update, 888, 720, 888, 720),
    ZL_OFF(21, decoder_t, pf_aout_buffer_new, 872, 712, 872, 712),
    ZL_BOTH(decoder_t, pf_spu_buffer_new, 896, 724, 896, 724, 880, 716, 880, 716),
    ZL_BOTH(decoder_t, pf_spu_buffer_del, 904, 728, 904, 728, 888, 720, 888, 720),
    ZL_BOTH(decoder_t, pf_get_attachments, 912, 732, 912, 732, 896, 724, 896, 724),
    ZL_BOTH(decoder_t, pf_get_display_date, 920, 736, 920, 736, 904, 728, 904, 728),
    ZL_BOTH(decoder_t, pf_get_display_rate, 928, 740, 928, 740, 912, 732, 912, 732),
    ZL_BOTH(decoder_t, p_owner, 936, 744, 936, 744, 920, 736, 920, 736),
    ZL_BOTH(decoder_t, b_error, 944, 748, 944, 748, 928, 740, 928, 740),
    ZL_BOTH_SIZE(decoder_t, 952, 752, 952, 752, 936, 744, 936, 744),

    // es_format_t: audio, replay gain, video and subtitles one after another
    ZL_BOTH(es_format_t, i_cat, 0, 0, 0, 0, 0, 0, 0, 0),
    ZL_BOTH(es_format_t, i_codec, 4, 4, 4, 4, 4, 4, 4, 4),
    ZL_BOTH(es_format_t, i_original_fourcc, 8, 8, 8, 8, 8, 8, 8, 8),
    ZL_BOTH(es_format_t, i_id, 12, 12, 12, 12, 12, 12, 12, 12),
    ZL_BOTH(es_format_t, i_group, 16, 16, 16, 16, 16, 16, 16, 16),
    ZL_BOTH(es_format_t, i_priority, 20, 20, 20, 20, 20, 20, 20, 20),
    ZL_BOTH(es_format_t, psz_language, 24, 24, 24, 24, 24, 24, 24, 24),
    ZL_BOTH(es_format_t, psz_description, 32, 28, 32, 28, 32, 28, 32, 28),
    ZL_BOTH(es_format_t, i_extra_languages, 40, 32, 40, 32, 40, 32, 40, 32),
    ZL_BOTH(es_format_t, p_extra_languages, 48, 36, 48, 36, 48, 36, 48, 36),
    ZL_BOTH(es_format_t, audio, 56, 40, 56, 40, 56, 40, 56, 40),
    ZL_BOTH(es_format_t, audio_replay_gain, 92, 76, 92, 76, 92, 76, 92, 76),
    ZL_BOTH(es_format_t, video, 120, 100, 120, 100, 120, 100, 120, 100),
    ZL_BOTH(es_format_t, subs, 224, 192, 224, 192, 224, 192, 224, 192),
    ZL_BOTH(es_format_t, i_bitrate, 336, 296, 336, 296, 328, 292, 328, 292),
    ZL_BOTH(es_format_t, i_profile, 340, 300, 340, 300, 332, 296, 332, 296),
    ZL_BOTH(es_format_t, i_level, 344, 304, 344, 304, 336, 300, 336, 300),
    ZL_BOTH(es_format_t, b_packetized, 348, 308, 348, 308, 340, 304, 340, 304),
    ZL_BOTH(es_format_t, i_extra, 352, 312, 352, 312, 344, 308, 344, 308),
    ZL_BOTH(es_format_t, p_extra, 360, 316, 360, 316, 352, 312, 352, 312),
    ZL_BOTH_SIZE(es_format_t, 368, 320, 368, 320, 360, 316, 360, 316),

    // the other members of es_format_t
    ZL_BOTH_SIZE(audio_format_t, 36, 36, 36, 36, 36, 36, 36, 36),
    ZL_BOTH_SIZE(audio_replay_gain_t, 24, 24, 24, 24, 24, 24, 24, 24),
    ZL_BOTH_SIZE(subs_format_t, 112, 104, 112, 104, 104, 100, 104, 100),

    // video_format_t, ending after the orientation
    ZL_BOTH(video_format_t, i_chroma, 0, 0, 0, 0, 0, 0, 0, 0),
    ZL_BOTH(video_format_t, i_width, 4, 4, 4, 4, 4, 4, 4, 4),
    ZL_BOTH(video_format_t, i_height, 8, 8, 8, 8, 8, 8, 8, 8),
    ZL_BOTH(video_format_t, i_x_offset, 12, 12, 12, 12, 12, 12, 12, 12),
    ZL_BOTH(video_format_t, i_y_offset, 16, 16, 16, 16, 16, 16, 16, 16),
    ZL_BOTH(video_format_t, i_visible_width, 20, 20, 20, 20, 20, 20, 20, 20),
    ZL_BOTH(video_format_t, i_visible_height, 24, 24, 24, 24, 24, 24, 24, 24),
    ZL_BOTH(video_format_t, i_bits_per_pixel, 28, 28, 28, 28, 28, 28, 28, 28),
    ZL_BOTH(video_format_t, i_sar_num, 32, 32, 32, 32, 32, 32, 32, 32),
    ZL_BOTH(video_format_t, i_sar_den, 36, 36, 36, 36, 36, 36, 36, 36),
    ZL_BOTH(video_format_t, i_frame_rate, 40, 40, 40, 40, 40, 40, 40, 40),
    ZL_BOTH(video_format_t, i_frame_rate_base, 44, 44, 44, 44, 44, 44, 44, 44),
    ZL_BOTH(video_format_t, i_rmask, 48, 48, 48, 48, 48, 48, 48, 48),
    ZL_BOTH(video_format_t, i_gmask, 52, 52, 52, 52, 52, 52, 52, 52),
    ZL_BOTH(video_format_t, i_bmask, 56, 56, 56, 56, 56, 56, 56, 56),
    ZL_BOTH(video_format_t, i_rrshift, 60, 60, 60, 60, 60, 60, 60, 60),
    ZL_BOTH(video_format_t, i_lbshift, 80, 80, 80, 80, 80, 80, 80, 80),
    ZL_BOTH(video_format_t, p_palette, 88, 84, 88, 84, 88, 84, 88, 84),
    ZL_BOTH(video_format_t, orientation, 96, 88, 96, 88, 96, 88, 96, 88),
    ZL_BOTH_SIZE(video_format_t, 104, 92, 104, 92, 104, 92, 104, 92),

    // picture_t, with its reference-counting gc record
    ZL_BOTH(picture_t, format, 0, 0, 0, 0, 0, 0, 0, 0),
    ZL_BOTH(picture_t, p, 104, 92, 104, 92, 104, 92, 104, 92),
    ZL_BOTH(picture_t, i_planes, 264, 212, 264, 212, 264, 212, 264, 212),
    ZL_BOTH(picture_t, date, 272, 216, 272, 216, 272, 216, 272, 216),
    ZL_BOTH(picture_t, b_force, 280, 224, 280, 224, 280, 224, 280, 224),
    ZL_BOTH(picture_t, b_progressive, 281, 225, 281, 225, 281, 225, 281, 225),
    ZL_BOTH(picture_t, b_top_field_first, 282, 226, 282, 226, 282, 226, 282, 226),
    ZL_BOTH(picture_t, i_nb_fields, 284, 228, 284, 228, 284, 228, 284, 228),
    ZL_OFF(22, picture_t, context, 288, 232, 288, 232),
    ZL_BOTH(picture_t, p_sys, 296, 236, 296, 236, 288, 232, 288, 232),
    ZL_BOTH(picture_t, gc, 304, 240, 304, 240, 296, 236, 296, 236),
    ZL_BOTH(picture_t, p_next, 328, 252, 328, 252, 320, 248, 320, 248),
    ZL_BOTH_SIZE(picture_t, 336, 256, 336, 256, 328, 252, 328, 256),

    // plane_t
    ZL_BOTH(plane_t, p_pixels, 0, 0, 0, 0, 0, 0, 0, 0),
    ZL_BOTH(plane_t, i_lines, 8, 4, 8, 4, 8, 4, 8, 4),
    ZL_BOTH(plane_t, i_pitch, 12, 8, 12, 8, 12, 8, 12, 8),
    ZL_BOTH(plane_t, i_pixel_pitch, 16, 12, 16, 12, 16, 12, 16, 12),
    ZL_BOTH(plane_t, i_visible_lines, 20, 16, 20, 16, 20, 16, 20, 16),
    ZL_BOTH(plane_t, i_visible_pitch, 24, 20, 24, 20, 24, 20, 24, 20),
    ZL_BOTH_SIZE(plane_t, 32, 24, 32, 24, 32, 24, 32, 24),

    // block_t
    ZL_BOTH(block_t, p_next, 0, 0, 0, 0, 0, 0, 0, 0),
    ZL_BOTH(block_t, p_buffer, 8, 4, 8, 4, 8, 4, 8, 4),
    ZL_BOTH(block_t, i_buffer, 16, 8, 16, 8, 16, 8, 16, 8),
    ZL_BOTH(block_t, p_start, 24, 12, 24, 12, 24, 12, 24, 12),
    ZL_BOTH(block_t, i_size, 32, 16, 32, 16, 32, 16, 32, 16),
    ZL_BOTH(block_t, i_flags, 40, 20, 40, 20, 40, 20, 40, 20),
    ZL_BOTH(block_t, i_nb_samples, 44, 24, 44, 24, 44, 24, 44, 24),
    ZL_BOTH(block_t, i_pts, 48, 28, 48, 32, 48, 28, 48, 32),
    ZL_BOTH(block_t, i_dts, 56, 36, 56, 40, 56, 36, 56, 40),
    ZL_BOTH(block_t, i_length, 64, 44, 64, 48, 64, 44, 64, 48),
    ZL_BOTH(block_t, pf_release, 72, 52, 72, 56, 72, 52, 72, 56),
    ZL_BOTH_SIZE(block_t, 80, 56, 80, 64, 80, 56, 80, 64),

    // date_t
    ZL_BOTH(date_t, date, 0, 0, 0, 0, 0, 0, 0, 0),
    ZL_BOTH(date_t, i_divider_num, 8, 8, 8, 8, 8, 8, 8, 8),
    ZL_BOTH(date_t, i_divider_den, 12, 12, 12, 12, 12, 12, 12, 12),
    ZL_BOTH(date_t, i_remainder, 16, 16, 16, 16, 16, 16, 16, 16),
    ZL_BOTH_SIZE(date_t, 24, 20, 24, 24, 24, 20, 24, 24),
};

// Every row, every failure listed.
TEST(Layout2x, EveryOffsetAndSizeForThisPlatform)
{
    // EXPECT instead of ASSERT, so one wrong member doesn't hide the others; the first failing row
    // of a struct is usually the cause of those after it. Just the column of this build is
    // compared, so the other three need builds of their own. The cast gives both sides the same
    // signed type, and the offsets are far below the limit of a 32-bit long.
    for (const Row& r : kRows)
        EXPECT_EQ(long(r.ours), r.expected[kColumn])
            << r.generation[0] << "." << r.generation[1] << " " << r.record << " " << r.member << " on "
            << kPlatform[kColumn];
}

// The gc record is three pointer-sized members; a 2.x picture's planes
// start right after the shorter video format.
TEST(Layout2x, PictureReleaseRecord)
{
    // sizeof on a member needs no object. The result, 24 bytes on 64-bit, agrees with the table,
    // where gc is at 304 and p_next at 328.
    EXPECT_EQ(sizeof(v22::picture_t::gc), 3 * sizeof(void*));
    // The same size in 2.1, although the record starts 8 bytes earlier on 64-bit because there is
    // no context before it.
    EXPECT_EQ(sizeof(v21::picture_t::gc), 3 * sizeof(void*));
    // The destroy callback is the second pointer, at 304 + 8 = 312 on 64-bit. Size alone wouldn't
    // notice two members of the record trading places.
    EXPECT_EQ(offsetof(v22::picture_t, gc.pf_destroy), offsetof(v22::picture_t, gc) + sizeof(void*));
    // The third pointer, at 296 + 16 = 312 in 2.1 on 64-bit and at 236 + 8 = 244 on 32-bit.
    EXPECT_EQ(offsetof(v21::picture_t, gc.p_sys), offsetof(v21::picture_t, gc) + 2 * sizeof(void*));
}

// A constant and the number it must have. Unlike a Row, the expected value doesn't depend on the
// platform.
struct Value {
    // Used in the failure message alone; entries for the 2.1 namespace carry a suffix so that the
    // two can be told apart.
    const char* name;
    // Wide and signed, to hold both the -1 of VLC_EGENERIC and unsigned 32-bit codes without a
    // change of value.
    long long ours;
    // Written out as a number, not through our own names, so that a wrong declaration can't
    // confirm itself. For the character codes the first letter is the lowest byte: 'R' is 0x52 and
    // '2' is 0x32, so RV32 is 0x32335652.
    long long expected;
};

// Makes two entries with one expected value, for names declared inside both namespaces, such as
// enumerators. A macro wouldn't work here, since it would be replaced after the v22:: prefix;
// those are listed in the table without it. ZL_VALUE(VIDEO_ES, 1) gives entries named "VIDEO_ES"
// and "VIDEO_ES (2.1)", joined from adjacent literals.
#define ZL_VALUE(name, expected) {#name, (long long)(v22::name), expected}, {#name " (2.1)", (long long)(v21::name), expected}

// Values the module hands to or reads from a 2.x core.
const Value kValues[] = {
    {"VLC_SUCCESS", VLC_SUCCESS, 0},
    {"VLC_EGENERIC", VLC_EGENERIC, -1},
    {"VLC_TS_INVALID", VLC_TS_INVALID, 0},
    {"BLOCK_FLAG_CORRUPTED (2.x)", BLOCK_FLAG_CORRUPTED_2X, 0x1000},
    {"PICTURE_PLANE_MAX", PICTURE_PLANE_MAX, 5},
    {"CONFIG_CATEGORY", CONFIG_CATEGORY, 0x06},
    {"CONFIG_SUBCATEGORY", CONFIG_SUBCATEGORY, 0x07},
    {"CAT_INPUT", CAT_INPUT, 4},
    {"SUBCAT_INPUT_VCODEC", SUBCAT_INPUT_VCODEC, 404},
    {"VLC_FOURCC RV32", VLC_FOURCC('R', 'V', '3', '2'), 0x32335652},
    {"VLC_FOURCC GBFL", VLC_FOURCC('G', 'B', 'F', 'L'), 0x4c464247},
    ZL_VALUE(VIDEO_ES, 1),
    ZL_VALUE(VLC_MODULE_CREATE, 0),
    ZL_VALUE(VLC_CONFIG_CREATE, 1),
    ZL_VALUE(VLC_MODULE_CAPABILITY, 0x102),
    ZL_VALUE(VLC_MODULE_SCORE, 0x103),
    ZL_VALUE(VLC_MODULE_CB_OPEN, 0x104),
    ZL_VALUE(VLC_MODULE_CB_CLOSE, 0x105),
    ZL_VALUE(VLC_MODULE_NAME, 0x107),
    ZL_VALUE(VLC_MODULE_SHORTNAME, 0x108),
    ZL_VALUE(VLC_MODULE_DESCRIPTION, 0x109),
    ZL_VALUE(VLC_CONFIG_VALUE, 0x1001),
};

// A wrong number here would still compile, so the layout rows above couldn't reveal it.
TEST(Layout2x, EveryValue)
{
    // Goes on after a mismatch, so a shifted enumeration shows up as a run of failures.
    for (const Value& v : kValues)
        EXPECT_EQ(v.ours, v.expected) << v.name;
}

} // namespace
