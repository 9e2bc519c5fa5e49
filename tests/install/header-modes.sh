#!/bin/sh
# zephlane.h compiles without a warning, -pedantic, as every C and C++
# standard a user may build with.
#   header-modes.sh HEADER_DIR C_COMPILER CXX_COMPILER WORK_DIR
set -eu
inc=$1 cc=$2 cxx=$3 work=$4
mkdir -p "$work"
cat >"$work/use.c" <<'SRC'
#include <zephlane.h>
int use(void) {
    ZephlaneFrameTypeEx ex = {64, 48, ZEPHLANE_FORMAT_EXTENDED, 1, ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FRAME_FLAG_FLIP, 0, 0, 0};
    ZephlaneFrameType any = ZephlaneFrameTypeAny();
    int32_t h = 0;
    return zephlane_compress_query(h, (const ZephlaneFrameType*)&ex, &any, 0, 0) + zephlane_open(&h);
}
SRC
cp "$work/use.c" "$work/use.cpp"
fail=0
for std in c89 c99 c11; do
  "$cc" -std=$std -pedantic -Wall -Wextra -Werror -I"$inc" -c "$work/use.c" -o "$work/use-$std.o" || { echo "as $std"; fail=1; }
done
for std in c++98 c++11 c++20; do
  "$cxx" -std=$std -pedantic -Wall -Wextra -Werror -I"$inc" -c "$work/use.cpp" -o "$work/use-$std.o" || { echo "as $std"; fail=1; }
done
exit $fail
