#!/usr/bin/env bash
# Exports the photographs through the plug-in and has readers we did not
# write check the file: GStreamer's avidemux (FourCC, video and audio buffer
# counts, audio caps) and mediainfo (size, rate, frame count, audio format).
#   check-exported-avi.sh TEST_PROGRAM OUTDIR
set -euo pipefail
prog=$1 out=$2
mkdir -p "$out"
f=$out/natural.avi
rm -f "$f"
ZL_EXPORTER_AVI=$f "$prog" --gtest_filter='PremiereExport.NaturalFramesWithRepeatsAndStereo' --gtest_brief=1 >/dev/null
fail=0
check() { # what, got, want
  if [ "$2" != "$3" ]; then echo "$1: got '$2', want '$3'"; fail=1; else echo "$1: $2"; fi
}
check "mediainfo video" "$(mediainfo --Inform='Video;%CodecID% %Width%x%Height% %FrameRate% %FrameCount%' "$f")" "Z8RG 640x360 25.000 100"
check "mediainfo audio" "$(mediainfo --Inform='Audio;%Format% %Channels% %SamplingRate% %BitDepth%' "$f")" "PCM 2 48000 16"
v=$(gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.video_0 ! fakesink silent=false 2>&1)
check "avidemux video caps" "$(grep -o 'fourcc=(int)[0-9]*' <<<"$v" | head -1)" "fourcc=(int)$(( 0x4752385A ))"
# avidemux hands out the stored frames, not the empty repeats (44 runs)
check "avidemux video buffers" "$(grep -c 'last-message = chain' <<<"$v")" 44
a=$(gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.audio_0 ! fakesink silent=false 2>&1)
check "avidemux audio caps" "$(grep -o 'audio/x-raw, format=(string)[A-Z0-9]*, [^;]*channels=(int)[0-9]*' <<<"$a" | head -1 | grep -o 'S16LE\|channels=(int)[0-9]*' | tr '\n' ' ')" "S16LE channels=(int)2 "
check "avidemux audio buffers" "$(grep -c 'last-message = chain' <<<"$a")" 4
exit $fail
