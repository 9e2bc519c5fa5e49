/* A stand-in for the core library with the functions the plug-in and its
   tests import, failing as ZL_STUB_CORE asks: "noinit" (the library cannot
   be initialised), "noopen" (no handle), "refuse" (no format is accepted). */
#include "zephlane.h"

#include <stdlib.h>
#include <string.h>

static int Mode(const char* m)
{
    /* The variable is read again on every call, so a test can switch modes inside one process.
       Unset matches no mode, and since the whole string must be equal, at most one mode is in
       force at a time. */
    const char* v = getenv("ZL_STUB_CORE");
    return v && strcmp(v, m) == 0;
}

int32_t zephlane_library_init(void) { return Mode("noinit") ? ZEPHLANE_ERROR : ZEPHLANE_OK; }
void zephlane_library_close(void) {}
int32_t zephlane_open(int32_t* handle)
{
    /* The caller's variable is written only on success; a refused open leaves it as it was. */
    if (Mode("noopen"))
        return ZEPHLANE_INVALID_HANDLE;
    *handle = 1;
    return ZEPHLANE_OK;
}
/* No open count is kept: 1, the value that open hands out, closes successfully however often it is
   passed, and every other value is invalid. */
int32_t zephlane_close(int32_t handle) { return handle == 1 ? ZEPHLANE_OK : ZEPHLANE_INVALID_HANDLE; }
const char* zephlane_get_string(int32_t category, int32_t value)
{
    (void)category;
    (void)value;
    return "STUB";
}
int32_t zephlane_compress_query(int32_t h, const ZephlaneFrameType* in, ZephlaneFrameType* out, uint32_t* hs,
                                int32_t* max)
{
    (void)h, (void)in, (void)out, (void)hs, (void)max;
    /* No mode is looked up here, so formats are refused under every setting, "refuse" and unset
       included. The outputs stay unwritten. */
    return ZEPHLANE_INVALID_FORMAT;
}
int32_t zephlane_compress_begin(int32_t h, const ZephlaneFrameType* in, ZephlaneFrameType* out, const void** hd,
                                int32_t* hs, int32_t* max)
{
    (void)h, (void)in, (void)out, (void)hd, (void)hs, (void)max;
    return ZEPHLANE_INVALID_FORMAT;
}
int32_t zephlane_compress(int32_t h, const ZephlanePlanes* p, void* d, int32_t* s)
{
    (void)h, (void)p, (void)d, (void)s;
    /* No begin ever succeeds in this library, so no handle can be in a compressing or
       decompressing state, and the per-frame calls have just this one answer. */
    return ZEPHLANE_INVALID_STATE;
}
int32_t zephlane_init_planes_common(int32_t h, const ZephlaneFrameType* t, ZephlanePlanes* p, void* b)
{
    (void)h, (void)t, (void)p, (void)b;
    return ZEPHLANE_INVALID_STATE;
}
int32_t zephlane_decompress_begin(int32_t h, const void* hd, int32_t hs, ZephlaneFrameType* o, ZephlaneFrameType* c)
{
    (void)h, (void)hd, (void)hs, (void)o, (void)c;
    return ZEPHLANE_INVALID_STATE;
}
int32_t zephlane_decompress(int32_t h, const void* f, int32_t s, const ZephlanePlanes* p)
{
    (void)h, (void)f, (void)s, (void)p;
    return ZEPHLANE_INVALID_STATE;
}
