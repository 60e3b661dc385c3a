#!/usr/bin/env bash
# Writes the demo's stall clip (clips/stall.webm: 3 s of a moving ball and a tone, VP8 and
# Vorbis, about 40 KB). Run once when the clip changes; the file is kept in the tree.
set -euo pipefail
cd "$(dirname "$0")/clips"
gst-launch-1.0 -q webmmux name=mux ! filesink location=stall.webm \
  videotestsrc num-buffers=90 pattern=ball ! video/x-raw,width=320,height=240,framerate=30/1 \
    ! vp8enc target-bitrate=200000 deadline=1 ! queue ! mux. \
  audiotestsrc num-buffers=130 freq=523 wave=sine volume=0.3 ! audio/x-raw,rate=44100 ! audioconvert \
    ! vorbisenc quality=0.1 ! queue ! mux.
