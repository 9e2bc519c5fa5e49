// The VLC interface the decoder module is built against: VLC's own 3.0
// headers where they are installed, else our declarations in host/.
// ZL_VLC_GEN (30, 22 or 21) picks the plug-in interface generation.
#pragma once

#ifndef ZL_VLC_GEN
#  error "ZL_VLC_GEN must be 30, 22 or 21"
#endif

#if defined(ZL_VLC_OWN_LAYER)
#  include "host/VlcPlugin.h"
#else
#  if ZL_VLC_GEN != 30
#    error "VLC's installed headers serve the 3.0 generation only"
#  endif
#  ifndef MODULE_STRING
#    define MODULE_STRING "zephlane"
#  endif
#  include <vlc_common.h>
#  include <vlc_plugin.h>
#  include <vlc_codec.h>
#  include <vlc_picture.h>
#  define BLOCK_FLAG_CORRUPTED_30 BLOCK_FLAG_CORRUPTED
#endif

#if defined(_WIN32)
#  define ZL_VLC_EXPORT __declspec(dllexport)
#else
#  define ZL_VLC_EXPORT __attribute__((visibility("default")))
#endif

#if ZL_VLC_GEN == 30
#  define ZL_VLC_ENTRY vlc_entry__3_0_0f
#elif ZL_VLC_GEN == 22
#  define ZL_VLC_ENTRY vlc_entry__2_2_0b
#elif ZL_VLC_GEN == 21
#  define ZL_VLC_ENTRY vlc_entry__2_1_0a
#else
#  error "unknown VLC generation"
#endif
