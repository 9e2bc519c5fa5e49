#!/usr/bin/env bash
# An AVI file as readers we did not write see it: GStreamer's avidemux,
# mediainfo and exiftool agree on the frame count, the size and the FourCC.
#   check-avi-readers.sh FILE FRAMES WIDTH HEIGHT FOURCC
set -euo pipefail
file=$1 frames=$2 width=$3 height=$4 fourcc=$5
status=0
fail() { echo "$file: $*"; status=1; }
[ -s "$file" ] || { echo "$file: missing"; exit 1; }

# FourCCs are little-endian numbers in GStreamer's caps
code=0
for i in 3 2 1 0; do code=$(( code * 256 + $(printf '%d' "'${fourcc:$i:1}") )); done
gst=$(gst-launch-1.0 -v filesrc location="$file" ! avidemux name=d d.video_0 ! fakesink silent=false 2>&1)
chunks=$(grep -c 'last-message = chain' <<<"$gst" || true)
[ "$chunks" = "$frames" ] || fail "avidemux gives $chunks frames, not $frames"
grep -q "video/x-avi-unknown, fourcc=(int)$code" <<<"$gst" || fail "avidemux does not see FourCC $fourcc"
keyframes=$(grep 'last-message = chain' <<<"$gst" | grep -c 'flags: 0000[04]0' || true)
[ "$keyframes" = "$frames" ] || fail "avidemux sees $keyframes key frames of $frames"

mi=$(mediainfo --Inform='Video;%FrameCount% %Width% %Height% %CodecID%' "$file")
[ "$mi" = "$frames $width $height $fourcc" ] || fail "mediainfo gives '$mi'"

ex=$(exiftool -s3 -ImageWidth -ImageHeight -FrameCount "$file" | tr '\n' ' ')
[ "$ex" = "$width $height $frames " ] || fail "exiftool gives '$ex'"

[ $status = 0 ] && echo "$file: $frames frames of $width x $height $fourcc for avidemux, mediainfo and exiftool"
exit $status
