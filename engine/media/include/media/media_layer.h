// The media layer under players and audio clips: GStreamer, started once on first use. Sound and
// pictures go to fakesinks that keep the clock (so positions, markers and the end of a movie come
// as they would) unless WEXMORAL_MEDIA_OUTPUT is "device", which plays sound on the machine's
// own output.
#pragma once

// True once GStreamer runs; false when it cannot start (then nothing plays).
bool ZRMediaInitialize();
// True when sound goes to the machine's output rather than a fakesink.
bool ZRMediaUsesDevice();
