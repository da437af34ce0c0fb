#!/usr/bin/env bash
# Makes a DVD-like MPEG-2 clip (720 x 576, 25 frames a second, moving colour
# bars, MPEG audio) and plays it for 10 s in the window, on a private Xvfb,
# RUNS times (default 5). The build folder is $BUILD (default: build).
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
for _ in $(seq "$runs"); do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/qvvideo-playback-bench" "$work/bars-mpeg2.mpeg" 10 2>/dev/null
done
