// The engine's colour record: three 16-bit channels, an 8-bit channel value v widening to v x 257.
#pragma once
#include <cstdint>

struct ZRColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;

    friend bool operator==(const ZRColor&, const ZRColor&) = default;
};
