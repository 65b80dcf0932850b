// The process's text-measure table, for the tests of measuring through it; null before start-up.
#pragma once
#include "graphics/text_measure_cache.h"

ZRGTextMeasureCacheRef ZRGTextMeasureCacheGetShared();
