#!/usr/bin/env bash
# Writes the sample AVI files and has readers we did not write check them:
# GStreamer's avidemux (every chunk, in order, at its size), mediainfo and
# exiftool (frame counts, rate, size, FourCC, audio format).
#   avi_readers.sh SAMPLE_WRITER OUTDIR
set -euo pipefail
writer=$1 out=$2
rm -rf "$out"; mkdir -p "$out"
"$writer" "$out" >"$out/sizes.txt"
fail=0
check() { # what, got, expected
  if [ "$2" != "$3" ]; then echo "FAIL $1: got '$2', expected '$3'"; fail=1; else echo "ok   $1: $2"; fi
}
while read -r name sizes; do
  f=$out/$name
  # video chunks through avidemux
  gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.video_0 ! fakesink silent=false >"$f.gst-video" 2>&1 ||
    { echo "FAIL $name: avidemux"; tail -5 "$f.gst-video"; fail=1; continue; }
  got=$(grep -o 'chain   \*\*\*\*\*\*\* (fakesink0:sink) ([0-9]* bytes' "$f.gst-video" | grep -o '([0-9]* bytes' | tr -dc '0-9 \n' | tr -s ' \n' ' ' | sed 's/ $//; s/^ //')
  check "$name avidemux video chunk sizes" "$got" "$sizes"
  check "$name avidemux video caps" "$(grep -o 'caps = video/x-avi-unknown, fourcc=(int)[0-9]*' "$f.gst-video" | head -1)" \
    "caps = video/x-avi-unknown, fourcc=(int)$(( 0x4752385A ))"
  check "$name avidemux frame duration" "$(grep -o 'duration: [0-9:.]*' "$f.gst-video" | sort -u)" "duration: 0:00:00.040000000"
  check "$name mediainfo video" "$(mediainfo --Inform='Video;%FrameCount% %FrameRate% %Width% %Height% %CodecID%' "$f")" \
    "10 25.000 320 240 Z8RG"
  first=10
  [ "$name" = segments.avi ] && first=3
  check "$name exiftool" "$(exiftool -s3 -FrameCount -TotalFrameCount -FrameRate -ImageWidth -ImageHeight -VideoCodec "$f" | tr '\n' ' ')" \
    "$first 10 25 320 240 Z8RG "
  check "$name exiftool warnings" "$(exiftool -s3 -Warning -Error "$f")" ""
  case $name in
    video.avi) want_audio="" ;;
    video_pcm24_51.avi) want_audio="6 24 48000 PCM|channels=(int)6, rate=(int)48000|S24LE|Extensible 6 48000 24|345600" ;;
    *) want_audio="2 16 48000 PCM|channels=(int)2, rate=(int)48000|S16LE|Microsoft PCM 2 48000 16|76800" ;;
  esac
  check "$name mediainfo audio" "$(mediainfo --Inform='Audio;%Channel(s)% %BitDepth% %SamplingRate% %Format%' "$f")" "${want_audio%%|*}"
  if [ -n "$want_audio" ]; then
    IFS='|' read -r _ gcaps gfmt exif bytes <<<"$want_audio"
    gst-launch-1.0 -v filesrc location="$f" ! avidemux name=d d.audio_0 ! fakesink silent=false >"$f.gst-audio" 2>&1 ||
      { echo "FAIL $name: avidemux audio"; fail=1; continue; }
    caps=$(grep -o "caps = audio/x-raw, format=(string)$gfmt.*" "$f.gst-audio" | head -1)
    check "$name avidemux audio caps" "$(grep -o 'channels=(int)[0-9]*' <<<"$caps"), $(grep -o 'rate=(int)[0-9]*' <<<"$caps")" "$gcaps"
    check "$name avidemux audio bytes" "$(grep -o '([0-9]* bytes' "$f.gst-audio" | tr -dc '0-9\n' | awk '{s += $1} END {print s}')" "$bytes"
    check "$name exiftool audio" "$(exiftool -s3 -Encoding -NumChannels -SampleRate -BitsPerSample "$f" | tr '\n' ' ' | sed 's/ $//')" "$exif"
  fi
done <"$out/sizes.txt"
[ "$(wc -l <"$out/sizes.txt")" -eq 4 ] || { echo "FAIL: the writer made $(wc -l <"$out/sizes.txt") files"; fail=1; }
exit $fail
