// Fuzz target over the date reader: the bytes are a value for "convert", the first byte choosing
// the from form and the table settings. A value that reads as a date must be a valid moment in
// range, and its internet date must read back as the same second.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system.h"
#include "library/date_time.h"

namespace {

// The from forms a script can name, with no form first.
constexpr int32_t kFromForms[] = {0,
                                  kZRDateFormSeconds,
                                  kZRDateFormItems,
                                  kZRDateFormShortTime,
                                  kZRDateFormLongTime,
                                  kZRDateFormShortDate,
                                  kZRDateFormAbbreviatedDate,
                                  kZRDateFormLongDate,
                                  kZRDateFormInternetDate,
                                  kZRDateFormSystem + kZRDateFormLongDate};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A zone with summer time, so that moving between local and universal time is exercised.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    return ZRFoundationInitialize() && ZRSInitialize() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const uint8_t choice = bytes[0];
    ZRDateTimeSettings settings;
    settings.useSystemDate = (choice & 0x80) != 0;
    settings.centuryCutoff = (choice & 0x40) != 0 ? 0 : 35;
    const int32_t from = kFromForms[(choice & 0x3F) % std::size(kFromForms)];
    const int32_t secondFrom = (choice & 0x3F) >= std::size(kFromForms) ? kZRDateFormLongTime : 0;
    ZRAutoRef<ZRStringRef> value;
    if (!ZRStringCreateWithBytes(bytes + 1, size - 1, kZRStringEncodingUTF8, false, value.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRDateTimeRecord record;
    if (!ZRDateTimeParseString(settings, value.Get(), from, secondFrom, &record))
        return 0;
    double seconds;
    if (!ZRDateTimeRecordIsValid(record) || record.zone != 0) {
        // The internet form alone may land outside the range; it must still be a valid record.
        std::abort();
    }
    if (!ZRDateTimeRecordToSeconds(record, &seconds))
        return 0;
    std::string internet;
    double unused = 0;
    bool isSeconds = false;
    if (!ZRDateTimeFormatRecord(settings, record, kZRDateFormInternetDate, 0, &internet, &unused, &isSeconds))
        std::abort();
    ZRDateTimeRecord back;
    double again;
    if (!ZRDateTimeParse(settings, internet, nullptr, 0, 0, &back) || !ZRDateTimeRecordToSeconds(back, &again) ||
        again != seconds)
        std::abort();
    return 0;
}
