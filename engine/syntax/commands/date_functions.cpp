// The clock and date functions read the system clock once per evaluation and hand it to the date
// library.
#include "syntax/date_functions.h"

#include <new>
#include <string>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/date_time.h"
#include "runtime/globals.h"
#include "syntax/function_factory.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "system/system.h"

namespace {

constexpr int16_t kFunctionDate = 50;
constexpr int16_t kFunctionDateFormat = 51;
constexpr int16_t kFunctionMonthNames = 131;
constexpr int16_t kFunctionTime = 238;
constexpr int16_t kFunctionWeekdayNames = 256;

}  // namespace

// Has to agree with the switches in Eval. There the weekday names are the default case, so a code
// added here without a case of its own would answer with weekday names.
bool ZRDateFunctionHandlesCode(int16_t code)
{
    return code == kFunctionDate || code == kFunctionTime || code == kZRFunctionMilliseconds ||
           code == kZRFunctionSeconds || code == kZRFunctionTicks || code == kFunctionDateFormat ||
           code == kFunctionMonthNames || code == kFunctionWeekdayNames;
}

ZRParseStatus ZRDateFunction::Parse(ZRScriptPoint& sp, bool afterThe)
{
    return ParseNoOperandCall(sp, afterThe);
}

void ZRDateFunction::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    // Only the three numeric clocks use this reading; the text functions below are given the form
    // and not the time.
    const double now = ZRSystemGetTime();
    // The remainder drops the English part of the form, so the long form and its English
    // counterpart both ask for the exact value.
    const bool exact = m_form % kZRDateFormEnglish == kZRDateFormLong;
    // The numeric clocks set a double and return at once. The codes that are left make a string
    // and can fail, so they share the handling after the second switch.
    switch (m_code) {
    case kZRFunctionMilliseconds:
        ZRExecValueSetDouble(out, ZRDateTimeMillisecondsAt(now, exact));
        return;
    case kZRFunctionSeconds:
        ZRExecValueSetDouble(out, ZRDateTimeSecondsAt(now, exact));
        return;
    case kZRFunctionTicks:
        ZRExecValueSetDouble(out, ZRDateTimeTicksAt(now, exact));
        return;
    default:
        break;
    }
    ZRAutoRef<ZRStringRef> value;
    bool made;
    switch (m_code) {
    case kFunctionDate:
        made = ZRDateTimeEvalDate(ctxt, m_form, value.Out());
        break;
    case kFunctionTime:
        made = ZRDateTimeEvalTime(ctxt, m_form, value.Out());
        break;
    case kFunctionDateFormat:
        made = ZRDateTimeEvalDateFormat(ctxt, m_form, value.Out());
        break;
    case kFunctionMonthNames:
        made = ZRDateTimeEvalMonthNames(ctxt, m_form, value.Out());
        break;
    default:
        made = ZRDateTimeEvalWeekdayNames(ctxt, m_form, value.Out());
        break;
    }
    // The date library reports failure only through its return value here, so the error status is
    // set on the context and out is left untouched.
    if (!made) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRExecValueSetWithValueRef(out, value.Take());
}
