/* A plain C host of the DLL: library lifetime, handles and names. */
#include <stdio.h>
#include <string.h>

#include "zephlane.h"

/* Both counters start at zero, being static, and main turns the failure count into the exit code. */
static int passed, failed;

/* The do/while wrapper makes the macro one statement, so it can stand in an unbraced if. A failed
   check is printed and counted, and the run goes on. */
#define CHECK(cond)                                                   \
    do {                                                              \
        if (cond) {                                                   \
            ++passed;                                                 \
        } else {                                                      \
            ++failed;                                                 \
            printf("FAILED line %d: %s\n", __LINE__, #cond);          \
        }                                                             \
    } while (0)

int main(void) {
    int32_t h1 = -1, h2 = 0, h3 = 0;
    ZephlaneFrameType any;

    CHECK(zephlane_library_ref_count() == 0);
    /* h1 starts at -1, so this also shows that the refused open writes 0 to it. The && makes sure
       h1 is read after the call. */
    CHECK(zephlane_open(&h1) == ZEPHLANE_LIBRARY_NOT_INITIALIZED && h1 == 0);
    CHECK(zephlane_library_init() == 0);
    CHECK(zephlane_library_init() == 0);
    /* Two inits need two closes, and the checks at the end count them down. */
    CHECK(zephlane_library_ref_count() == 2);
    CHECK(zephlane_open(&h1) == 0 && h1 == 1);
    CHECK(zephlane_open(&h2) == 0 && h2 == 2);
    CHECK(zephlane_close(h1) == 0);
    CHECK(zephlane_close(h1) == ZEPHLANE_INVALID_HANDLE);
    /* The number of the closed handle 1 is not given out again. */
    CHECK(zephlane_open(&h3) == 0 && h3 == 3);
    CHECK(strcmp(zephlane_get_string(1, 1), "BGRX") == 0);
    CHECK(strcmp(zephlane_get_string(1, 116), "????") == 0);
    CHECK(strcmp(zephlane_get_string(2, -13), "CORRUPT_FRAME") == 0);
    CHECK(strcmp(zephlane_get_string(3, 2), "BT709") == 0);
    CHECK(strcmp(zephlane_get_string(9, 0), "") == 0);
    any = ZephlaneFrameTypeAny();
    CHECK(any.width == 0 && any.height == 0 && any.format == 255);
    zephlane_library_close();
    CHECK(zephlane_library_ref_count() == 1);
    zephlane_library_close(); /* destroys handles 2 and 3 with their pools */
    CHECK(zephlane_library_ref_count() == 0);
    /* With the count at zero, the library state is expected to be reported ahead of the stale
       handle. */
    CHECK(zephlane_close(h2) == ZEPHLANE_LIBRARY_NOT_INITIALIZED);

    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
