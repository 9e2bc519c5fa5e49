/* Our declarations of the VLC plug-in interface: only what the decoder module
   and its test hosts use of the decoder object, block, picture, date and the
   module descriptor. Used for the 2.2 and 2.1 generations and for every build
   without VLC's own 3.0 headers (32-bit, Windows). The decoder, format and
   picture records differ between 3.0 and 2.x, and in places between 2.2 and
   2.1. ZL_VLC_GEN is 30, 22 or 21. */
#ifndef ZL_VLC_PLUGIN_H
#define ZL_VLC_PLUGIN_H

#include <stddef.h>
#include <stdint.h>
#include <stdbool.h>

#ifndef ZL_VLC_IMPORT
#  if defined(_WIN32)
#    define ZL_VLC_IMPORT __declspec(dllimport)
#  else
#    define ZL_VLC_IMPORT
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t mtime_t;
typedef struct vlc_object_t vlc_object_t;
typedef struct module_t module_t;
typedef struct module_config_t module_config_t;
typedef uint32_t vlc_fourcc_t;

#define VLC_FOURCC(a, b, c, d) \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
     ((uint32_t)(uint8_t)(d) << 24))

#define VLC_SUCCESS 0
#define VLC_EGENERIC (-1)
#define VLC_TS_INVALID INT64_C(0)

enum es_format_category_e { UNKNOWN_ES = 0, VIDEO_ES = 1, AUDIO_ES = 2, SPU_ES = 3, NAV_ES = 4 };

/* Block flags. */
#define BLOCK_FLAG_CORRUPTED_30 0x0400u
#define BLOCK_FLAG_CORRUPTED_2X 0x1000u

struct block_t {
    struct block_t* p_next;
    uint8_t* p_buffer;
    size_t i_buffer;
    uint8_t* p_start;
    size_t i_size;
    uint32_t i_flags;
    unsigned i_nb_samples;
    mtime_t i_pts;
    mtime_t i_dts;
    mtime_t i_length;
    void (*pf_release)(struct block_t*);
};
typedef struct block_t block_t;

#ifndef ZL_VLC_NO_FUNCTIONS
static inline void block_Release(block_t* block) { block->pf_release(block); }
#endif

#define PICTURE_PLANE_MAX 5

typedef struct plane_t {
    uint8_t* p_pixels;
    int i_lines;
    int i_pitch;
    int i_pixel_pitch;
    int i_visible_lines;
    int i_visible_pitch;
} plane_t;

typedef struct date_t {
    mtime_t date;
    uint32_t i_divider_num;
    uint32_t i_divider_den;
    uint32_t i_remainder;
} date_t;

typedef struct decoder_sys_t decoder_sys_t;

#if ZL_VLC_GEN >= 30

/* 3.0: the layout of VLC 3.0 on every platform (the tests compare it with
   VLC's own 3.0 headers); members the module does not use are kept only as
   reserved room. */
typedef struct video_format_t {
    vlc_fourcc_t i_chroma;
    unsigned i_width, i_height;
    unsigned i_x_offset, i_y_offset;
    unsigned i_visible_width, i_visible_height;
    unsigned reserved_bits_per_pixel;
    unsigned i_sar_num, i_sar_den;
    unsigned i_frame_rate, i_frame_rate_base;
    uint32_t reserved_masks[3];
    int reserved_shifts[6];
    void* reserved_palette;
    int reserved_colour[4];
    bool reserved_full_range;
    int reserved_views[3];
    float reserved_pose[4];
    uint16_t reserved_mastering[8];
    uint32_t reserved_luminance[2];
    uint16_t reserved_lighting[2];
    uint32_t reserved_cubemap_padding;
} video_format_t;

typedef struct es_format_t {
    int i_cat;
    vlc_fourcc_t i_codec;
    vlc_fourcc_t reserved_original_fourcc;
    int reserved_ids[3];
    char* reserved_languages[2];
    unsigned reserved_extra_languages_count;
    void* reserved_extra_languages;
    video_format_t video; /* the largest member of the formats' union */
    unsigned reserved_bitrate;
    int reserved_profile_level[2];
    bool reserved_packetized;
    int i_extra;
    void* p_extra;
} es_format_t;

typedef struct picture_t {
    video_format_t format;
    plane_t p[PICTURE_PLANE_MAX];
    int i_planes;
    mtime_t date;
    bool reserved_force;
    bool b_progressive;
    bool reserved_top_field_first;
    unsigned reserved_fields;
    void* reserved_context;
    void* p_sys;
    void* reserved_next;
} picture_t;

struct decoder_t {
    /* object head */
    const char* reserved_object_type;
    char* reserved_header;
    int reserved_flags;
    bool reserved_force;
    void* reserved_libvlc;
    void* reserved_parent;

    module_t* p_module;
    decoder_sys_t* p_sys;
    es_format_t fmt_in;
    es_format_t fmt_out;
    bool reserved_frame_drop_allowed;
    int (*pf_decode)(struct decoder_t*, block_t*);
    void* reserved_packetize;
    void (*pf_flush)(struct decoder_t*);
    void* reserved_get_cc;
    void* reserved_description;
    int (*pf_vout_format_update)(struct decoder_t*);
    picture_t* (*pf_vout_buffer_new)(struct decoder_t*);
    int reserved_extra_picture_buffers;
    void* reserved_callbacks[5];
    int (*pf_queue_video)(struct decoder_t*, picture_t*);
    void* reserved_queues[3];
    void* p_queue_ctx;
    void* p_owner;
};

#else

/* 2.2 and 2.1: the layouts of those releases, every member in its place
   (the tests check each offset and size for every platform). */
typedef struct subpicture_t subpicture_t;

/* the 2.x video format ends after the orientation */
typedef struct video_format_t {
    vlc_fourcc_t i_chroma;
    unsigned i_width, i_height;
    unsigned i_x_offset, i_y_offset;
    unsigned i_visible_width, i_visible_height;
    unsigned i_bits_per_pixel;
    unsigned i_sar_num, i_sar_den;
    unsigned i_frame_rate, i_frame_rate_base;
    uint32_t i_rmask, i_gmask, i_bmask;
    int i_rrshift, i_lrshift, i_rgshift, i_lgshift, i_rbshift, i_lbshift;
    void* p_palette;
    int orientation;
} video_format_t;

/* records the module never reads inside: room of their size */
typedef struct audio_format_t {
    uint32_t reserved[9];
} audio_format_t;

typedef struct audio_replay_gain_t {
    uint32_t reserved[6];
} audio_replay_gain_t;

typedef struct subs_format_t {
    void* reserved[sizeof(void*) == 8 ? 13 : 25];
#if ZL_VLC_GEN >= 22
    void* p_style; /* not in 2.1 */
#endif
} subs_format_t;

/* in 2.x the four formats follow one another, there is no union */
typedef struct es_format_t {
    int i_cat;
    vlc_fourcc_t i_codec;
    vlc_fourcc_t i_original_fourcc;
    int i_id;
    int i_group;
    int i_priority;
    char* psz_language;
    char* psz_description;
    int i_extra_languages;
    void* p_extra_languages;
    audio_format_t audio;
    audio_replay_gain_t audio_replay_gain;
    video_format_t video;
    subs_format_t subs;
    unsigned i_bitrate;
    int i_profile;
    int i_level;
    bool b_packetized;
    int i_extra;
    void* p_extra;
} es_format_t;

typedef struct picture_t {
    video_format_t format;
    plane_t p[PICTURE_PLANE_MAX];
    int i_planes;
    mtime_t date;
    bool b_force;
    bool b_progressive;
    bool b_top_field_first;
    unsigned i_nb_fields;
#if ZL_VLC_GEN >= 22
    void* context; /* not in 2.1 */
#endif
    void* p_sys;
    /* release: picture_Release counts refcount down and calls pf_destroy */
    struct {
        uintptr_t refcount;
        void (*pf_destroy)(struct picture_t*);
        void* p_sys;
    } gc;
    struct picture_t* p_next;
} picture_t;

struct decoder_t {
    /* object header, the start of every VLC object */
    const char* psz_object_type;
    char* psz_header;
    int i_flags;
    bool b_force;
    void* p_libvlc;
    vlc_object_t* p_parent;

    module_t* p_module;
    decoder_sys_t* p_sys;
    es_format_t fmt_in;
    es_format_t fmt_out;
    bool b_need_packetized;
    bool b_pace_control;
    picture_t* (*pf_decode_video)(struct decoder_t*, block_t**);
    block_t* (*pf_decode_audio)(struct decoder_t*, block_t**);
    subpicture_t* (*pf_decode_sub)(struct decoder_t*, block_t**);
    block_t* (*pf_packetize)(struct decoder_t*, block_t**);
    block_t* (*pf_get_cc)(struct decoder_t*, bool*);
    void* p_description;
    /* owner side of decoder_NewPicture and decoder_DeletePicture */
    picture_t* (*pf_vout_buffer_new)(struct decoder_t*);
    void (*pf_vout_buffer_del)(struct decoder_t*, picture_t*);
    void (*pf_picture_link)(struct decoder_t*, picture_t*);
    void (*pf_picture_unlink)(struct decoder_t*, picture_t*);
    int i_extra_picture_buffers;
#if ZL_VLC_GEN >= 22
    int (*pf_aout_format_update)(struct decoder_t*);
#else
    block_t* (*pf_aout_buffer_new)(struct decoder_t*, int);
#endif
    subpicture_t* (*pf_spu_buffer_new)(struct decoder_t*, const void*);
    void (*pf_spu_buffer_del)(struct decoder_t*, subpicture_t*);
    int (*pf_get_attachments)(struct decoder_t*, void***, int*);
    mtime_t (*pf_get_display_date)(struct decoder_t*, mtime_t);
    int (*pf_get_display_rate)(struct decoder_t*);
    void* p_owner;
    bool b_error;
};

#endif
typedef struct decoder_t decoder_t;

/* Functions of libvlccore. */
#ifndef ZL_VLC_NO_FUNCTIONS
ZL_VLC_IMPORT int es_format_Copy(es_format_t* dst, const es_format_t* src);
ZL_VLC_IMPORT void date_Init(date_t* date, uint32_t num, uint32_t den);
ZL_VLC_IMPORT void date_Set(date_t* date, mtime_t value);
ZL_VLC_IMPORT mtime_t date_Get(const date_t* date);
ZL_VLC_IMPORT mtime_t date_Increment(date_t* date, uint32_t count);
ZL_VLC_IMPORT void picture_Release(picture_t* picture);
#if ZL_VLC_GEN < 30
ZL_VLC_IMPORT picture_t* decoder_NewPicture(struct decoder_t* decoder);
/* gives back a picture of decoder_NewPicture that is not returned; 2.x
   decoder pictures must not go through picture_Release */
ZL_VLC_IMPORT void decoder_DeletePicture(struct decoder_t* decoder, picture_t* picture);
#endif
#endif

#if ZL_VLC_GEN >= 30
static inline int decoder_UpdateVideoFormat(struct decoder_t* dec)
{
    if (dec->fmt_in.i_cat == VIDEO_ES && dec->pf_vout_format_update != NULL)
        return dec->pf_vout_format_update(dec);
    return -1;
}
static inline picture_t* decoder_NewPicture(struct decoder_t* dec) { return dec->pf_vout_buffer_new(dec); }
static inline void decoder_QueueVideo(struct decoder_t* dec, picture_t* picture) { dec->pf_queue_video(dec, picture); }
#endif

/* Module descriptor. */
typedef int (*vlc_set_cb)(void* opaque, void* target, int property, ...);

enum vlc_module_properties {
    VLC_MODULE_CREATE,
    VLC_CONFIG_CREATE,
    VLC_MODULE_CPU_REQUIREMENT = 0x100,
    VLC_MODULE_SHORTCUT,
    VLC_MODULE_CAPABILITY,
    VLC_MODULE_SCORE,
    VLC_MODULE_CB_OPEN,
    VLC_MODULE_CB_CLOSE,
    VLC_MODULE_NO_UNLOAD,
    VLC_MODULE_NAME,
    VLC_MODULE_SHORTNAME,
    VLC_MODULE_DESCRIPTION,
    VLC_MODULE_HELP,
    VLC_MODULE_TEXTDOMAIN,
    VLC_CONFIG_NAME = 0x1000,
    VLC_CONFIG_VALUE
};

#define CONFIG_CATEGORY 0x06
#define CONFIG_SUBCATEGORY 0x07
#define CAT_INPUT 4
#define SUBCAT_INPUT_VCODEC 404


#ifdef __cplusplus
}
#endif

#endif
