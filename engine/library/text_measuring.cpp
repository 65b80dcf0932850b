// The measuring functions' answers, formatted from the object's measured box.
#include "library/text_measuring.h"

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/object.h"
#include "objects/property_table.h"

namespace {

// Measures a text through an object and writes the result as comma-separated numbers. The mode
// word is parsed first and decides whether the answer is the width, the size or the edges of the
// box. An unknown mode, a failed measurement and a failed formatting all end with the error
// status.
enum class Mode { kWidth, kSize, kBounds };

// A null mode means width, and case is ignored. On false, out is left unset.
bool ParseMode(ZRStringRef mode, Mode* out)
{
    if (mode == nullptr || ZRStringIsEqualToCString(mode, "width", kZRStringOptionCaseless))
        *out = Mode::kWidth;
    else if (ZRStringIsEqualToCString(mode, "size", kZRStringOptionCaseless))
        *out = Mode::kSize;
    else if (ZRStringIsEqualToCString(mode, "bounds", kZRStringOptionCaseless))
        *out = Mode::kBounds;
    else
        return false;
    return true;
}

}  // namespace

void ZRInterfaceEvalMeasureText(ZRExecContext& ctxt, ZRObject* object, ZRStringRef text, ZRStringRef mode, bool unicode,
                                ZRStringRef* out)
{
    Mode parsed;
    ZRRectangle32 box;
    // The order matters: an unknown mode stops here before anything is measured.
    if (!ParseMode(mode, &parsed) || !object->MeasureText(text, unicode, &box)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // The sums are taken in 64 bits: a width at the top of its range must not wrap the right edge.
    bool made = false;
    switch (parsed) {
    case Mode::kWidth:
        made = ZRStringFormat(out, "%d", box.width);
        break;
    case Mode::kSize:
        made = ZRStringFormat(out, "%d,%d", box.width, box.height);
        break;
    // Gives left, top, right and bottom: a box at 2,3 of size 10 by 5 becomes "2,3,12,8".
    case Mode::kBounds:
        made = ZRStringFormat(out, "%d,%d,%lld,%lld", box.x, box.y, (long long)box.x + box.width,
                              (long long)box.y + box.height);
        break;
    }
    if (!made) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}
