#!/usr/bin/env bash
# Makes natural test frames for the codec benchmark: centre crops of the
# photographs of Debian's plasma-workspace-wallpapers package, as binary PPM
# files named natural-WxH-NN.ppm. Running it again into the same folder
# keeps the frames it made and leaves exactly the same files.
#   bench/natural-frames.sh OUTDIR [WxH ...]     (default 1920x1080 3840x2160)
# Needs the packages plasma-workspace-wallpapers and netpbm. Photographs
# smaller than a size are left out of that size.
set -euo pipefail
out=${1:?usage: natural-frames.sh OUTDIR [WxH ...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)
src=${ZL_WALLPAPERS:-/usr/share/wallpapers}
for tool in jpegtopnm pamcut pamfile; do
  command -v "$tool" >/dev/null || { echo "natural-frames: $tool is missing (Debian package netpbm)" >&2; exit 1; }
done
[ -d "$src" ] || { echo "natural-frames: $src is missing (Debian package plasma-workspace-wallpapers)" >&2; exit 1; }
mkdir -p "$out"

# the largest landscape JPEG of every wallpaper, in name order
mapfile -t photos < <(
  for d in "$src"/*/contents/images; do
    best="" area=0
    for f in "$d"/*.jpg; do
      [ -f "$f" ] || continue
      n=$(basename "$f" .jpg)
      w=${n%x*} h=${n#*x}
      [[ $w =~ ^[0-9]+$ && $h =~ ^[0-9]+$ ]] || continue
      [ "$w" -ge "$h" ] || continue
      if [ $((w * h)) -gt "$area" ]; then best=$f area=$((w * h)); fi
    done
    [ -n "$best" ] && echo "$best"
  done | sort)
[ ${#photos[@]} -gt 0 ] || { echo "natural-frames: no photographs in $src" >&2; exit 1; }

for size in "${sizes[@]}"; do
  cw=${size%x*} chh=${size#*x}
  # What the last complete run made of each photograph ("NN path" for frame
  # NN, "- path" when left out): a frame is reused only where its number and
  # photograph are unchanged. The list goes first, so that an interrupted run
  # leaves nothing to trust.
  list=$out/natural-$size.sources
  declare -A made=()
  if [ -f "$list" ]; then
    while read -r idx path; do made[$path]=$idx; done <"$list"
    rm -f "$list"
  fi
  entries=()
  k=0
  for f in "${photos[@]}"; do
    idx=$(printf '%02d' "$k")
    name=$out/natural-$size-$idx.ppm
    prev=${made[$f]-}
    if [ "$prev" = - ]; then
      entries+=("- $f")
      continue
    fi
    if [ "$prev" != "$idx" ] || [ ! -s "$name" ]; then
      tmp=$name.tmp
      jpegtopnm -quiet "$f" >"$tmp.pnm" 2>/dev/null || { rm -f "$tmp.pnm"; entries+=("- $f"); continue; }
      read -r pw ph < <(pamfile "$tmp.pnm" | sed -E 's/.*, ([0-9]+) by ([0-9]+) .*/\1 \2/')
      if ! pamfile "$tmp.pnm" | grep -q PPM || [ "$pw" -lt "$cw" ] || [ "$ph" -lt "$chh" ]; then
        rm -f "$tmp.pnm"
        entries+=("- $f")
        continue
      fi
      pamcut -left $(((pw - cw) / 2)) -top $(((ph - chh) / 2)) -width "$cw" -height "$chh" "$tmp.pnm" >"$tmp"
      rm -f "$tmp.pnm"
      mv "$tmp" "$name"
    fi
    entries+=("$idx $f")
    k=$((k + 1))
  done
  # frames numbered past the last photograph are left over from other runs
  for g in "$out/natural-$size-"*.ppm; do
    n=${g##*-}
    n=${n%.ppm}
    if [[ $n =~ ^[0-9]+$ ]] && [ $((10#$n)) -ge "$k" ]; then rm -f "$g"; fi
  done
  printf '%s\n' "${entries[@]}" >"$list.tmp"
  mv "$list.tmp" "$list"
  unset made
  echo "natural-frames: $k frame(s) of $size in $out"
done
