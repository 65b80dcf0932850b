// The filter that a movie's sound passes through for its balance and pan: the left and right
// channels each have their own level (0 to 100) and the sound pans from full left (-100) through
// the middle (0) to full right (100). Sound of one channel becomes two first.
#pragma once
#include <gst/gst.h>

// A new floating bin with one sink and one source pad; null when GStreamer lacks an element.
GstElement* ZRMediaMakeBalanceFilter();
// Levels outside 0..100 and pans outside -100..100 count as the nearest end.
void ZRMediaSetBalance(GstElement* filter, double left, double right, double pan);
