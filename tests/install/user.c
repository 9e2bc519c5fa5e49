/* A C program of a library user: compresses a frame and decodes it back
   through the installed library. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zephlane.h>

/* Exit codes 1 to 6 name the stage that failed, so the status alone places the fault; 0 means the
   decoded bytes equal the source. */
int main(void) {
    enum { W = 64, H = 48 };
    int32_t h = 0, headerSize = 0, maxFrame = 0, frameSize = 0;
    const void* header = NULL;
    ZephlaneFrameType in = {W, H, ZEPHLANE_FORMAT_BGRA};
    ZephlanePlanes src, dst;
    unsigned char *a, *b, *frame;
    int i;
    if (zephlane_library_init() != ZEPHLANE_OK || zephlane_open(&h) != ZEPHLANE_OK)
        return 1;
    a = malloc(W * H * 4);
    b = malloc(W * H * 4);
    if (!a || !b || zephlane_init_planes_common(h, &in, &src, a) != 0 || zephlane_init_planes_common(h, &in, &dst, b) != 0)
        return 2;
    /* Fills with values that change along and between rows: i = 256 gives 358 + 1 = 359, stored as
       103. */
    for (i = 0; i < W * H * 4; ++i)
        a[i] = (unsigned char)(i * 7 / 5 + i / 256);
    if (zephlane_compress_begin(h, &in, NULL, &header, &headerSize, &maxFrame) != 0)
        return 3;
    /* maxFrame comes from compress_begin, so the frame buffer can't be allocated any earlier. */
    frame = malloc((size_t)maxFrame);
    if (!frame || zephlane_compress(h, &src, frame, &frameSize) != 0 || zephlane_compress_end(h) != 0)
        return 4;
    /* The header from compress_begin is read here after compress_end, so its memory has to outlast
       that call. */
    if (zephlane_decompress_begin(h, header, headerSize, NULL, NULL) != 0 ||
        zephlane_decompress(h, frame, frameSize, &dst) != 0 || zephlane_decompress_end(h) != 0)
        return 5;
    if (memcmp(a, b, W * H * 4) != 0)
        return 6;
    printf("%s %dx%d: %d bytes, lossless\n", zephlane_get_string(ZEPHLANE_STRING_FORMAT, in.format), W, H, frameSize);
    free(frame);
    free(a);
    free(b);
    zephlane_close(h);
    zephlane_library_close();
    return 0;
}
