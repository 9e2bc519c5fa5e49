#!/usr/bin/env bash
# Renders the AVI files through the plug-in and has readers we did not write
# check them: GStreamer's avidemux (FourCC, frame and audio buffer counts,
# audio caps) and mediainfo (size, rate, frame count, audio format).
#   check-avi-readers.sh TEST_PROGRAM OUTDIR
set -euo pipefail
prog=$1 out=$2
mkdir -p "$out"
ZL_RESOLVE_AVI_DIR=$out "$prog" --gtest_filter='Render/*' --gtest_brief=1 >/dev/null
fail=0
check() { # what, got, want
  if [ "$2" != "$3" ]; then echo "$1: got '$2', want '$3'"; fail=1; else echo "$1: $2"; fi
}
fourcc_int() { # FOURCC as GStreamer prints it: first character lowest
  local s=$1
  echo $(( $(printf '%d' "'${s:0:1}") | $(printf '%d' "'${s:1:1}") << 8 | $(printf '%d' "'${s:2:1}") << 16 | $(printf '%d' "'${s:3:1}") << 24 ))
}
for entry in rgb8:Z8RG yuv422:Z8Y2 rgb10:Z0RG rgba8:Z8RA; do
  name=${entry%%:*} fcc=${entry#*:}
  f=$out/$name.avi
  check "$name mediainfo video" "$(mediainfo --Inform='Video;%CodecID% %Width%x%Height% %FrameRate_Num%/%FrameRate_Den% %FrameCount%' "$f")" "$fcc 640x360 30/1 30"
  check "$name mediainfo audio" "$(mediainfo --Inform='Audio;%Format% %Format_Profile% %Channels% %SamplingRate% %BitDepth%' "$f")" "PCM Float 2 48000 32"
  v=$(gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.video_0 ! fakesink silent=false 2>&1)
  check "$name avidemux video caps" "$(grep -o 'fourcc=(int)[0-9]*' <<<"$v" | head -1)" "fourcc=(int)$(fourcc_int "$fcc")"
  check "$name avidemux video buffers" "$(grep -c 'last-message = chain' <<<"$v")" 30
  a=$(gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.audio_0 ! fakesink silent=false 2>&1)
  check "$name avidemux audio caps" "$(grep -o 'audio/x-raw, format=(string)[A-Z0-9]*, [^;]*channels=(int)[0-9]*' <<<"$a" | head -1 | grep -o 'F32LE\|channels=(int)[0-9]*' | tr '\n' ' ')" "F32LE channels=(int)2 "
  check "$name avidemux audio buffers" "$(grep -c 'last-message = chain' <<<"$a")" 30
done
exit $fail
