// Writing a universal time in convert's forms, and the script bodies over the date library: the
// date functions, "convert", "is a date" and the date key of sorting.
#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "library/date_time.h"
#include "runtime/globals.h"
#include "system/system.h"

namespace {

constexpr const char* kInvalidDate = "invalid date";

bool IsInternet(int32_t base)
{
    return base == kZRDateFormInternet || base == kZRDateFormInternetDate;
}

// One form's text of a local time; false for a form that names no format.
bool FormatLocal(const ZRDateTimeSettings& settings, const ZRDateTimeRecord& local, int32_t form, std::string* out)
{
    int32_t base;
    const ZRDateTimeLocale& table = ZRDateTimeTableOfConvertForm(settings, form, &base);
    std::string_view format;
    const ZRDateTimeLocale* names = &table;
    switch (base) {
    case kZRDateFormInternet:
    case kZRDateFormInternetDate:
        // Internet dates have English day and month names by standard, so the names come from the
        // English table whatever table the form chose.
        format = kZRDateTimeInternetFormat;
        names = &ZRenglishdatelocale;
        break;
    case kZRDateFormItems:
        format = kZRDateTimeItemsFormat;
        break;
    // Base 7 is written as the short time, and base 11 further down as the short date.
    case 7:
    case kZRDateFormShortTime:
    case kZRDateFormAbbreviatedTime:
        format = table[settings.twelveHour ? kZRDateTimeShortTime12 : kZRDateTimeShortTime24];
        break;
    case kZRDateFormLongTime:
        format = table[settings.twelveHour ? kZRDateTimeLongTime12 : kZRDateTimeLongTime24];
        break;
    case 11:
    case kZRDateFormShortDate:
        format = table[kZRDateTimeShortDate];
        break;
    case kZRDateFormAbbreviatedDate:
        format = table[kZRDateTimeAbbreviatedDate];
        break;
    case kZRDateFormLongDate:
        format = table[kZRDateTimeLongDate];
        break;
    default:
        // Seconds has no case of its own, since ZRDateTimeFormatRecord answers that form with a
        // number before any text is made.
        return false;
    }
    // Appending, not assigning, lets ZRDateTimeFormatRecord put a second form behind the first in
    // the same string.
    ZRDateTimeAppendFormatted(*out, *names, format, local);
    return true;
}

// The text is read as UTF-8, because locale month and weekday names can hold characters outside
// ASCII. A failure is both returned and set as the context's error status.
bool MakeString(ZRExecContext& ctxt, const std::string& text, ZRStringRef* out)
{
    if (ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, out))
        return true;
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

}  // namespace

ZRDateTimeSettings ZRDateTimeSettingsOf(const ZRExecContext& ctxt)
{
    // The system date choice and the century cutoff belong to the context, while the twelve-hour
    // choice is a global that every context shares.
    return {ctxt.GetUseSystemDate(), int32_t(ctxt.GetCenturyCutoff()), ZRtwelvehourtime};
}

// Answers in one of two ways, told apart by isSeconds: a number in seconds, with text left alone,
// or a string in text. When it returns false, text may hold a half-built answer, such as the first
// form and a space, and must not be used.
bool ZRDateTimeFormatRecord(const ZRDateTimeSettings& settings, const ZRDateTimeRecord& record, int32_t to,
                            int32_t secondTo, std::string* text, double* seconds, bool* isSeconds)
{
    int32_t base;
    ZRDateTimeTableOfConvertForm(settings, to, &base);
    // Seconds are counted from the universal record, so this case comes before the change to local
    // time, which would shift the number by the zone's offset. A second form is ignored here.
    if (base == kZRDateFormSeconds) {
        if (!ZRDateTimeRecordToSeconds(record, seconds))
            return false;
        *isSeconds = true;
        return true;
    }
    // Normalizing changes the record in place, so it works on a copy.
    ZRDateTimeRecord local = record;
    if (!ZRDateTimeNormalizeLocal(&local))
        return false;
    std::string& out = *text;
    // FormatLocal only appends, so anything the caller's string held has to go first.
    out.clear();
    if (!FormatLocal(settings, local, to, &out))
        return false;
    int32_t secondBase = 0;
    // A secondTo of 0 means that no second form was asked for.
    if (secondTo != 0)
        ZRDateTimeTableOfConvertForm(settings, secondTo, &secondBase);
    // Short date with short time gives both, joined by one space. An internet form stands alone,
    // so a short time after it is dropped, and items as the second form is dropped too: short date
    // with items gives just the short date.
    if (secondTo != 0 && !IsInternet(base) && secondBase != kZRDateFormItems) {
        out.push_back(' ');
        if (!FormatLocal(settings, local, secondTo, &out))
            return false;
    }
    *isSeconds = false;
    return true;
}

bool ZRDateTimeEvalDate(ZRExecContext& ctxt, int32_t form, ZRStringRef* out)
{
    std::string text;
    if (!ZRDateTimeFormatDateAt(ZRSystemGetTime(), form, &text, ctxt.GetUseSystemDate())) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return MakeString(ctxt, text, out);
}

bool ZRDateTimeEvalTime(ZRExecContext& ctxt, int32_t form, ZRStringRef* out)
{
    std::string text;
    // The time needs the twelve-hour setting besides the system date choice, which is all the date
    // passes on.
    if (!ZRDateTimeFormatTimeAt(ZRSystemGetTime(), form, ZRtwelvehourtime, &text, ctxt.GetUseSystemDate())) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return MakeString(ctxt, text, out);
}

bool ZRDateTimeEvalMonthNames(ZRExecContext& ctxt, int32_t form, ZRStringRef* out)
{
    return MakeString(ctxt, ZRDateTimeListMonthNames(ZRDateTimeSettingsOf(ctxt), form), out);
}

bool ZRDateTimeEvalWeekdayNames(ZRExecContext& ctxt, int32_t form, ZRStringRef* out)
{
    return MakeString(ctxt, ZRDateTimeListWeekdayNames(ZRDateTimeSettingsOf(ctxt), form), out);
}

bool ZRDateTimeEvalDateFormat(ZRExecContext& ctxt, int32_t form, ZRStringRef* out)
{
    // Only the form is passed on here, while the two name lists also take the context's settings.
    return MakeString(ctxt, ZRDateTimeGetDateFormat(form), out);
}

bool ZRDateTimeConvert(ZRExecContext& ctxt, ZRStringRef value, int32_t from, int32_t secondFrom, int32_t to,
                       int32_t secondTo, ZRStringRef* out)
{
    const ZRDateTimeSettings settings = ZRDateTimeSettingsOf(ctxt);
    ZRDateTimeRecord record;
    // Every conversion goes through a record, so any readable form can be turned into any writable
    // one. Failures only return false and set no error status here, which lets
    // ZRDateTimeExecConvertText treat them as text that is not a date.
    if (!ZRDateTimeParseString(settings, value, from, secondFrom, &record))
        return false;
    std::string text;
    double seconds = 0;
    bool isSeconds = false;
    if (!ZRDateTimeFormatRecord(settings, record, to, secondTo, &text, &seconds, &isSeconds))
        return false;
    if (isSeconds) {
        if (ctxt.FormatReal(seconds, out))
            return true;
        // The pending error is cleared because the caller reports a plain "invalid date" and the
        // script goes on.
        ZRErrorReset();
        return false;
    }
    if (ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, out))
        return true;
    ZRErrorReset();
    return false;
}

bool ZRDateTimeExecConvertText(ZRExecContext& ctxt, ZRStringRef text, int32_t from, int32_t secondFrom, int32_t to,
                               int32_t secondTo, ZRStringRef* out, bool* converted)
{
    // Returns true either way: text that does not convert comes back unchanged, as a new reference
    // the caller must release, with the message in the result. A caller that must tell the two
    // apart passes converted, which may be null.
    const bool isDate = ZRDateTimeConvert(ctxt, text, from, secondFrom, to, secondTo, out);
    if (converted != nullptr)
        *converted = isDate;
    if (isDate) {
        // An empty result is how a script knows that the conversion worked, so an older message
        // must not linger.
        ZRExecContextClearResult(&ctxt);
        return true;
    }
    *out = ZRRetain(text);
    ZRExecContextSetResultToCString(&ctxt, kInvalidDate);
    return true;
}

void ZRDateTimeExecConvert(ZRExecContext& ctxt, ZRStringRef text, int32_t from, int32_t secondFrom, int32_t to,
                           int32_t secondTo)
{
    ZRAutoRef<ZRStringRef> converted;
    if (!ZRDateTimeExecConvertText(ctxt, text, from, secondFrom, to, secondTo, converted.Out()))
        return;
    // "It" is set in both cases, to the converted text or to the original when that was no date.
    if (!ctxt.SetIt(converted.Get()))
        ctxt.SetStatus(kZRExecStatusError);
}

void ZROperatorsEvalIsADate(ZRExecContext& ctxt, ZRValueRef value, bool& result)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.ConvertToString(value, text.Out())) {
        // A value that has no string form is simply not a date, so the error and the status it
        // left are cleared and the script continues.
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusNormal);
        result = false;
        return;
    }
    ZRDateTimeRecord record;
    double seconds;
    // Parsing alone is not enough: the record must also convert to seconds. The number itself is
    // thrown away.
    result = ZRDateTimeParseString(ZRDateTimeSettingsOf(ctxt), text.Get(), 0, 0, &record) &&
             ZRDateTimeRecordToSeconds(record, &seconds);
}

bool ZRDateTimeSortKey(ZRExecContext& ctxt, ZRValueRef value, double* out)
{
    // Saved before the conversion can change it. A value without a string form has no key but must
    // not disturb the sort, so the status goes back to what the caller had, not to normal as in
    // ZROperatorsEvalIsADate.
    const ZRExecStatus status = ctxt.GetStatus();
    ZRAutoRef<ZRStringRef> text;
    if (value == nullptr || !ctxt.ConvertToString(value, text.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(status);
        return false;
    }
    ZRDateTimeRecord record;
    // The key is the time in seconds, so dates written in different forms sort by when they are
    // and not by their text. On false, out holds no usable key.
    return ZRDateTimeParseString(ZRDateTimeSettingsOf(ctxt), text.Get(), 0, 0, &record) &&
           ZRDateTimeRecordToSeconds(record, out);
}
