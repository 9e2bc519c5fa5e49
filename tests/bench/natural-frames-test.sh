#!/usr/bin/env bash
# bench/natural-frames.sh run twice into one folder leaves the same files,
# byte for byte, and every frame of a size is a different photograph. The
# photographs are made here: flat colours in the package's folder layout,
# with a greyscale one and one too small for the larger size, both of which
# the script leaves out.
#   natural-frames-test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
for tool in ppmmake pgmmake pnmtojpeg jpegtopnm pamcut pamfile; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian package netpbm): skipped"; exit 77; }
done
rm -rf "$work"
walls=$work/wallpapers out=$work/frames
photo() { # NAME WxH COLOUR [grey]
  mkdir -p "$walls/$1/contents/images"
  local w=${2%x*} h=${2#*x}
  if [ "${4:-}" = grey ]; then pgmmake 0.5 "$w" "$h"; else ppmmake "$3" "$w" "$h"; fi |
    pnmtojpeg >"$walls/$1/contents/images/$2.jpg"
  # a smaller portrait picture of the same wallpaper, which is never taken
  ppmmake "$3" 90 160 | pnmtojpeg >"$walls/$1/contents/images/90x160.jpg"
}
photo A 400x300 rgb:20/40/60
photo B 400x300 rgb:80/80/80 grey
photo C 200x150 rgb:a0/10/10
photo D 400x300 rgb:10/a0/10
photo E 400x300 rgb:10/10/a0

run() { ZL_WALLPAPERS=$walls bash "$src/bench/natural-frames.sh" "$out" 160x90 320x240 >/dev/null; }
listing() { (cd "$out" && find . -type f | sort | xargs sha256sum); }

fail=0
run
first=$(listing)
run
second=$(listing)
if [ "$first" != "$second" ]; then
  echo "second run changed the folder:"
  diff <(echo "$first") <(echo "$second") || true
  fail=1
fi
# expected frames per size: A C D E at 160x90 (B is grey), A D E at 320x240
for want in 160x90:4 320x240:3; do
  size=${want%:*} n=${want#*:}
  got=$(find "$out" -name "natural-$size-*.ppm" | wc -l)
  distinct=$(find "$out" -name "natural-$size-*.ppm" -exec sha256sum {} + | cut -d' ' -f1 | sort -u | wc -l)
  if [ "$got" -ne "$n" ] || [ "$distinct" -ne "$n" ]; then
    echo "$size: $got frame(s), $distinct distinct, expected $n"
    fail=1
  fi
done
exit $fail
