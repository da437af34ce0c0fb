#!/usr/bin/env bash
# Makes a DVD-like MPEG-2 clip (720 x 576, 25 frames a second, moving colour
# bars, MPEG audio) and plays it for 10 s in the window,
# RUNS times (default 5), on a private Xvfb. The build folder is $BUILD
# (default: build).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
runs=${RUNS:-5}
cmake --build "$build" --target qvvideo-playback-bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gst-launch-1.0 -q mpegpsmux name=mux ! filesink location="$work/bars-mpeg2.mpeg" \
  videotestsrc pattern=smpte horizontal-speed=4 num-buffers=375 \
    ! video/x-raw,format=I420,width=720,height=576,framerate=25/1 \
    ! mpeg2enc format=3 bitrate=6000 ! mpegvideoparse ! mux. \
  audiotestsrc num-buffers=705 samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 \
    ! avenc_mp2 bitrate=224000 ! mpegaudioparse ! mux.
# One private X server for all runs; its own processor time is counted too,
# as it copies every painted picture to the screen.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb; rm -rf "$work"' EXIT
until grep -q . "$work/display" 2>/dev/null; do sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
ticks() { awk '{ print $14 + $15 }' "/proc/$xvfb/stat"; }
for _ in $(seq "$runs"); do
  before=$(ticks)
  "$build/bin/qvvideo-playback-bench" "$work/bars-mpeg2.mpeg" 10 2>/dev/null
  echo "  X server: $(( ($(ticks) - before) * 1000 / $(getconf CLK_TCK) )) ms processor meanwhile (start-up included)"
done
