// The shared default fill paint of new context states (borrowed; null before ZRGInitialize).
#pragma once
#include "graphics/paint.h"

ZRGPaintRef ZRGPeekDefaultPaint();
