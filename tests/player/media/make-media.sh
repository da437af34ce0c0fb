#!/bin/sh
# Makes the small media files the player tests open, one of each type the
# Player page offers. Needs gst-launch-1.0 (gstreamer1.0-tools) with the
# base, good, bad and ugly plugins. Run it in this folder.
set -eu
cd "$(dirname "$0")"

# One second of a 440 Hz tone, 8 kHz mono, 8-bit.
gst-launch-1.0 -q audiotestsrc num-buffers=8 samplesperbuffer=1000 \
  ! audio/x-raw,rate=8000,channels=1,format=U8 ! wavenc ! filesink location=tone.wav

# About ten seconds of tone at 8 kbit/s.
gst-launch-1.0 -q audiotestsrc num-buffers=100 samplesperbuffer=1152 \
  ! audio/x-raw,rate=11025,channels=1 ! lamemp3enc target=bitrate bitrate=8 cbr=true \
  ! filesink location=tone.mp3

# Two seconds of colour bars, 32 x 24 at 5 frames a second, in AVI and MOV.
gst-launch-1.0 -q videotestsrc num-buffers=10 ! video/x-raw,width=32,height=24,framerate=5/1 \
  ! jpegenc quality=10 ! avimux ! filesink location=bars.avi
gst-launch-1.0 -q videotestsrc num-buffers=10 ! video/x-raw,width=32,height=24,framerate=5/1 \
  ! jpegenc quality=10 ! qtmux ! filesink location=bars.mov

# Two seconds of MPEG-1 video in an MPEG program stream.
gst-launch-1.0 -q videotestsrc num-buffers=50 \
  ! video/x-raw,format=I420,width=32,height=32,framerate=25/1 \
  ! mpeg2enc format=0 bitrate=100 ! mpegvideoparse ! avmux_mpeg ! filesink location=bars.mpeg

# Five seconds of video at 160 x 120, 25 frames a second: red for 2 s,
# then blue, so that a test can tell from the screen that the picture moves
# on. MJPEG in AVI, H.264 in MOV, and MPEG-1 and MPEG-2 in MPEG program
# streams; the MPEG ones are coded from the AVI, as the encoder drops the
# second part when fed straight from concat.
caps=video/x-raw,format=I420,width=160,height=120,framerate=25/1
gst-launch-1.0 -q concat name=parts ! jpegenc quality=40 ! avimux ! filesink location=colours.avi \
  videotestsrc pattern=red num-buffers=50 ! $caps ! parts. \
  videotestsrc pattern=blue num-buffers=75 ! $caps ! parts.
gst-launch-1.0 -q filesrc location=colours.avi ! avidemux ! jpegdec ! videoconvert ! $caps \
  ! x264enc ! qtmux ! filesink location=colours.mov
for format in 0 3; do
  name=colours.mpeg
  [ $format = 3 ] && name=colours-mpeg2.mpeg
  gst-launch-1.0 -q filesrc location=colours.avi ! avidemux ! jpegdec ! videoconvert ! $caps \
    ! mpeg2enc format=$format ! mpegvideoparse ! mpegpsmux ! filesink location=$name
done

# Ten seconds of MIDI: format 0, one track, 96 ticks a beat at the default
# 120 beats a minute; ten notes of two beats each (delta 0x81 0x40 = 192).
{
  printf 'MThd\000\000\000\006\000\000\000\001\000\140'
  printf 'MTrk\000\000\000\141'            # 97 bytes follow
  printf '\000\300\000'                    # piano
  for note in 074 100 103 110 074 100 103 110 074 100; do   # C E G C' ..., in octal
    printf "\\000\\220\\$note\\100\\201\\100\\200\\$note\\000"
  done
  printf '\000\377\057\000'                # end of track
} > tune.mid
