#!/usr/bin/env bash
# Renders 60 frames of photographs with audio through the plug-in and has
# readers we did not write check the file: GStreamer's avidemux and mediainfo.
#   render_readers.sh ZL_VEGAS OUTDIR
set -euo pipefail
exe=$1 out=$2
rm -rf "$out"; mkdir -p "$out"
f=$out/render.avi
ZL_VEGAS_RENDER_OUT=$f "$exe" --gtest_filter=VegasRender.PhotographsAndAudioReadBack --gtest_brief=1 >"$out/render.log" 2>&1 ||
  { cat "$out/render.log"; exit 1; }
fail=0
check() { # what, got, expected
  if [ "$2" != "$3" ]; then echo "FAIL $1: got '$2', expected '$3'"; fail=1; else echo "ok   $1: $2"; fi
}
gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.video_0 ! fakesink silent=false >"$f.gst-video" 2>&1 ||
  { echo "FAIL avidemux video"; tail -5 "$f.gst-video"; exit 1; }
check "avidemux video chunks" "$(grep -c 'chain   \*\*\*\*\*\*\* (fakesink0:sink)' "$f.gst-video")" 60
check "avidemux video caps" "$(grep -o 'caps = video/x-avi-unknown, fourcc=(int)[0-9]*' "$f.gst-video" | head -1)" \
  "caps = video/x-avi-unknown, fourcc=(int)$(( 0x4752385A ))"
check "mediainfo video" "$(mediainfo --Inform='Video;%FrameCount% %FrameRate% %Width% %Height% %CodecID%' "$f")" \
  "60 25.000 640 360 Z8RG"
check "mediainfo audio" "$(mediainfo --Inform='Audio;%Channel(s)% %BitDepth% %SamplingRate% %Format%' "$f")" "2 16 48000 PCM"
gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.audio_0 ! fakesink silent=false >"$f.gst-audio" 2>&1 ||
  { echo "FAIL avidemux audio"; fail=1; }
check "avidemux audio caps" "$(grep -o 'caps = audio/x-raw, format=(string)S16LE[^"]*' "$f.gst-audio" | grep -o 'channels=(int)[0-9]*, rate=(int)[0-9]*' | head -1)" \
  "channels=(int)2, rate=(int)48000"
check "avidemux audio bytes" "$(grep -o '([0-9]* bytes' "$f.gst-audio" | tr -dc '0-9\n' | awk '{s += $1} END {print s}')" "$((48000 * 3 * 4))"
exit $fail
