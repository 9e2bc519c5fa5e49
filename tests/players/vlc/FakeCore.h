// A stand-in for the libvlccore functions the module calls, over our
// declarations of the VLC interface, built once per generation with that
// generation's records (the library is named libvlccore on Windows, where
// the module imports from it by name).
#pragma once

#ifndef ZL_VLC_GEN
#  error "ZL_VLC_GEN must be 30, 22 or 21"
#endif
#if defined(ZL_FAKECORE_BUILD)
#  if defined(_WIN32)
#    define ZL_VLC_IMPORT __declspec(dllexport)
#  else
#    define ZL_VLC_IMPORT __attribute__((visibility("default")))
#  endif
#endif
#include "host/VlcPlugin.h"

#include <cstdint>

extern "C" {
// Picture with planes laid out for the chroma of the format, each row padded;
// null for a chroma the fake host does not know. In 2.x its gc record holds
// one reference and a destroy function that frees it.
ZL_VLC_IMPORT picture_t* zl_fake_picture_new(const video_format_t* format);
// frees a picture of zl_fake_picture_new, whatever its references
ZL_VLC_IMPORT void zl_fake_picture_free(picture_t* picture);
// pictures made and not yet freed
ZL_VLC_IMPORT int zl_fake_pictures_alive(void);
// frame rate 0 handed to date_Increment
ZL_VLC_IMPORT int zl_fake_zero_rate_increments(void);
}
