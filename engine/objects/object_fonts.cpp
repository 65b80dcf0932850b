// The object's font for measuring: made from the effective text attributes when asked for and
// released after the measurement, as objects keep no font between uses yet.
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string_encoding.h"
#include "objects/object.h"
#include "objects/property_table.h"
#include "objects/text_style.h"
#include "runtime/font.h"

namespace {

// A held font, released on every path.
struct HeldFont {
    ZRFont* font = nullptr;
    ~HeldFont() { ZRFontRelease(font); }
};

int32_t WholePixels(double value)
{
    // A text long enough to pass the 32-bit range stays at its top rather than wrapping.
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return value >= kMax ? std::numeric_limits<int32_t>::max() : int32_t(std::floor(value));
}

}  // namespace

bool ZRObject::CopyFont(ZRFont** out) const
{
    ZRNameRef name;
    uint16_t size, style;
    GetFontAttributes(&name, &size, &style);
    // An unset style is plain; style word 0 would read as condensed.
    if (style == 0)
        style = kZRTextStylePlain;
    return ZRFontCreate(name, ZRFontStyleToFlags(style), size, out);
}

bool ZRObject::MeasureText(ZRStringRef text, bool unicode, ZRRectangle32* out) const
{
    HeldFont held;
    if (!CopyFont(&held.font))
        return false;
    ZRAutoRef<ZRStringRef> decoded;
    if (unicode) {
        ZRAutoRef<ZRDataRef> bytes;
        if (!ZRDataConvertStringToData(text, bytes.Out()) ||
            !ZRStringDecode(bytes.Get(), kZRStringEncodingUTF16, false, decoded.Out()))
            return false;
        text = decoded.Get();
    }
    const float ascent = ZRFontGetAscent(held.font);
    const float descent = ZRFontGetDescent(held.font);
    out->x = 0;
    out->y = -int32_t(ascent);
    out->width = ZRStringGetLength(text) == 0 ? 0 : WholePixels(ZRFontMeasureTextFloat(held.font, text));
    out->height = int32_t(ascent + descent);
    return true;
}
