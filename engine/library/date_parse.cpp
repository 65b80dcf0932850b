// The lenient date reader: one format of the language at a time, then the ways a value is tried
// (a count of seconds, date items, an internet date, any date and time of a table in either
// order, or the formats a convert form names) and completion from today's date.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/text_to_number.h"
#include "library/date_time.h"

namespace {

// Turns text into a date and time record in universal time. ZRDateTimeParseString gets the text as
// UTF-8 and hands it, with its numeric value if it has one, to ZRDateTimeParse, which chooses the
// ways of reading from the requested forms. All of them but the count of seconds end in
// ZRDateTimeParseWithFormat. One read position, one record and one set of field flags pass from
// format to format, so that a date and a time add up. Complete then fills the gaps that the flags
// show and converts from local time.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Folds ASCII letters only, whatever the C locale is. The bytes of other letters in UTF-8 pass
// through unchanged, so an accented letter in a name has to match the input in its case too.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether input continues at position with name, caselessly; an empty name never matches.
bool ContinuesWith(std::string_view input, size_t position, std::string_view name)
{
    // The subtraction is unsigned, so position must not be past the end of input.
    if (name.empty() || input.size() - position < name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (Lower(input[position + i]) != Lower(name[i]))
            return false;
    }
    return true;
}

// The index (0-based) of the longest of count names at first that input continues with, or -1.
// The longest, since one name may begin another (Turkish "Cuma" and "Cumartesi").
int32_t MatchName(const ZRDateTimeLocale& locale, uint8_t first, int32_t count, std::string_view input,
                  size_t position)
{
    if (position >= input.size())
        return -1;
    // Most names fail on their first letter; dates are read by the hundred thousand when sorting.
    const char initial = Lower(input[position]);
    int32_t match = -1;
    size_t length = 0;
    for (int32_t i = 0; i < count; ++i) {
        const std::string_view name = locale[size_t(first + i)];
        // The length test comes first because name[0] needs a name that is not empty. Being
        // strict, it also keeps the earlier of two names of equal length.
        if (name.size() > length && Lower(name[0]) == initial && ContinuesWith(input, position, name)) {
            match = i;
            length = name.size();
        }
    }
    return match;
}

// A name of the list at first; a lenient read also takes one of the other list (full names for
// abbreviated ones and back), the longer when both match, since a full name begins with its
// abbreviation. *list says which list matched.
int32_t MatchEitherName(const ZRDateTimeLocale& locale, bool lenient, uint8_t first, uint8_t other, int32_t count,
                        std::string_view input, size_t position, uint8_t* list)
{
    int32_t match = MatchName(locale, first, count, input, position);
    *list = first;
    if (!lenient)
        return match;
    const int32_t alternative = MatchName(locale, other, count, input, position);
    // On equal length the requested list keeps the match, as when a month's full name is its own
    // abbreviation ("May").
    if (alternative >= 0 &&
        (match < 0 || locale[size_t(other + alternative)].size() > locale[size_t(first + match)].size())) {
        match = alternative;
        *list = other;
    }
    return match;
}

enum class NumberRead { kRead, kMissing, kTooLarge };

// An optional sign and one or more digits; the value must fit 32 bits.
NumberRead ReadNumber(std::string_view input, size_t* position, int64_t* out)
{
    size_t at = *position;
    bool negative = false;
    if (at < input.size() && (input[at] == '+' || input[at] == '-'))
        negative = input[at++] == '-';
    const size_t digits = at;
    int64_t value = 0;
    while (at < input.size() && input[at] >= '0' && input[at] <= '9') {
        value = value * 10 + (input[at++] - '0');
        // Stopping here keeps the 64-bit sum from overflowing on a long run of digits. 2147483648
        // itself must get through, since with a minus sign it is the smallest 32-bit value; the
        // test after the sign refuses it without one.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return NumberRead::kTooLarge;
    }
    if (at == digits)
        return NumberRead::kMissing;
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return NumberRead::kTooLarge;
    *position = at;
    *out = value;
    return NumberRead::kRead;
}

size_t NextConversion(std::string_view format, size_t from)
{
    const size_t next = format.find('%', from);
    return next == std::string_view::npos ? format.size() : next;
}

// A single conversion ("%y", "%#y"), or nothing.
bool IsSingleConversionOrNothing(std::string_view rest)
{
    return rest.empty() || (rest.size() == 2 && rest[0] == '%') ||
           (rest.size() == 3 && rest[0] == '%' && rest[1] == '#');
}

constexpr uint32_t kDateFields = kZRDateFieldYear | kZRDateFieldMonth | kZRDateFieldDay;

// The time formats in the order they are tried: long and short 12-hour, long and short 24-hour.
constexpr uint8_t kTimeFormats[] = {kZRDateTimeLongTime12, kZRDateTimeShortTime12, kZRDateTimeLongTime24,
                                    kZRDateTimeShortTime24};

// Reads one time at position, changing position, record and fields only on success. For the
// English table the first format that fits is taken, not the one that reads furthest.
bool ParseTime(const ZRDateTimeLocale& table, int32_t cutoff, std::string_view value, size_t* position,
               ZRDateTimeRecord* record, uint32_t* fields)
{
    if (&table == &ZRenglishdatelocale) {
        for (uint8_t index : kTimeFormats) {
            if (ZRDateTimeParseWithFormat(table, cutoff, true, table[index], value, position, record, fields))
                return true;
        }
        return false;
    }
    // The English formats come first, but one of them may read only the digits of a time that the
    // table writes with its own designator after them (Arabic afternoons); the reading that goes
    // furthest wins, the earlier on a tie.
    bool found = false;
    size_t bestPosition = *position;
    ZRDateTimeRecord bestRecord = *record;
    uint32_t bestFields = *fields;
    for (const ZRDateTimeLocale* names : {&ZRenglishdatelocale, &table}) {
        for (uint8_t index : kTimeFormats) {
            size_t at = *position;
            ZRDateTimeRecord read = *record;
            uint32_t readFields = *fields;
            // Without !found, a first reading that ends where it began would be lost. After it,
            // only a reading that goes further replaces the best one.
            if (ZRDateTimeParseWithFormat(*names, cutoff, true, (*names)[index], value, &at, &read, &readFields) &&
                (!found || at > bestPosition)) {
                found = true;
                bestPosition = at;
                bestRecord = read;
                bestFields = readFields;
            }
        }
    }
    if (!found)
        return false;
    *position = bestPosition;
    *record = bestRecord;
    *fields = bestFields;
    return true;
}

// A fixed format, strict and over the whole value, with English names.
bool ParseWhole(std::string_view format, std::string_view value, ZRDateTimeRecord* out)
{
    size_t position = 0;
    uint32_t fields = 0;
    ZRDateTimeRecord record{};
    // The century cutoff is 35 here whatever the settings say: a two-digit 34 becomes 2034 and 35
    // becomes 1935. Text left after the format fails the read.
    if (!ZRDateTimeParseWithFormat(ZRenglishdatelocale, 35, false, format, value, &position, &record, &fields) ||
        position != value.size())
        return false;
    *out = record;
    return true;
}

// Date items, normalised and read as local time.
bool ParseItems(std::string_view value, ZRDateTimeRecord* out)
{
    ZRDateTimeRecord record;
    // The items may be out of range, such as month 13. Normalizing has to bring them into the
    // calendar before the conversion to universal time, which refuses a record that is not valid.
    if (!ParseWhole(kZRDateTimeItemsFormat, value, &record) || !ZRDateTimeRecordNormalize(&record) ||
        !ZRDateTimeLocalToUniversal(&record))
        return false;
    *out = record;
    return true;
}

// An internet date; its own offset gives universal time.
bool ParseInternet(std::string_view value, ZRDateTimeRecord* out)
{
    ZRDateTimeRecord record;
    if (!ParseWhole(kZRDateTimeInternetFormat, value, &record) || !ZRDateTimeRecordIsValid(record))
        return false;
    // zone is in minutes east, so it is taken off, and the minute may leave its range: 00:10 with
    // +0130 gives 10 - 90 = -80, which normalizing turns into 22:40 of the day before.
    record.minute -= record.zone;
    record.zone = 0;
    if (!ZRDateTimeRecordNormalize(&record))
        return false;
    *out = record;
    return true;
}

// Any date and any time of the settings' table, at most one of each, in either order.
bool ParseGeneral(const ZRDateTimeSettings& settings, std::string_view value, ZRDateTimeRecord* record,
                  uint32_t* fields)
{
    const ZRDateTimeLocale& table = settings.useSystemDate ? ZRDateTimeGetSystemLocale() : ZRenglishdatelocale;
    size_t position = 0;
    bool haveDate = false;
    bool haveTime = false;
    // Each round must read something or the loop ends, and a part once read is not tried again. A
    // time is tried right after the date in the same round; when the time stands first, the date
    // is found in the next round.
    while (position < value.size()) {
        bool found = false;
        if (!haveDate) {
            for (uint8_t index : {kZRDateTimeLongDate, kZRDateTimeAbbreviatedDate, kZRDateTimeShortDate}) {
                if (ZRDateTimeParseWithFormat(table, settings.centuryCutoff, true, table[index], value, &position,
                                              record, fields)) {
                    found = haveDate = true;
                    break;
                }
            }
        }
        if (!haveTime && position < value.size() &&
            ParseTime(table, settings.centuryCutoff, value, &position, record, fields))
            found = haveTime = true;
        if (!found)
            return position == value.size();
    }
    return true;
}

// The fields a value left out: the date from today, the time as midnight.
bool Complete(ZRDateTimeRecord* record, uint32_t fields)
{
    // Given the checks in ZRDateTimeParseWithFormat, what is missing is the year alone or the
    // whole date. A year taken from today can make the day invalid: 29 February is then refused
    // unless this year is a leap year.
    if ((fields & kDateFields) != kDateFields) {
        ZRDateTimeRecord today;
        if (!ZRDateTimeGetLocalTime(&today))
            return false;
        if ((fields & kZRDateFieldYear) == 0)
            record->year = today.year;
        if ((fields & kZRDateFieldMonth) == 0)
            record->month = today.month;
        if ((fields & kZRDateFieldDay) == 0)
            record->day = today.day;
    }
    if ((fields & kZRDateFieldHour) != 0) {
        if ((fields & kZRDateFieldSecond) == 0)
            record->second = 0;
    } else {
        record->hour = record->minute = record->second = record->zone = 0;
    }
    return ZRDateTimeRecordIsValid(*record) && ZRDateTimeLocalToUniversal(record);
}

// Takes a form without its table offset. Which time form it was makes no difference afterwards,
// since ParseTime tries all four time formats.
bool IsTimeForm(int32_t base)
{
    return base >= 7 && base <= kZRDateFormLongTime;
}

// The single format of a date form, or null.
const std::string_view* DateFormatOfForm(const ZRDateTimeLocale& table, int32_t base)
{
    switch (base) {
    case 11:
    case kZRDateFormShortDate:
        return &table[kZRDateTimeShortDate];
    case kZRDateFormAbbreviatedDate:
        return &table[kZRDateTimeAbbreviatedDate];
    case kZRDateFormLongDate:
        return &table[kZRDateTimeLongDate];
    default:
        return nullptr;
    }
}

}  // namespace

// Matches input from position against one format. Results are gathered in locals and handed over
// at the end, so a failure leaves position, record and fields as they were and callers can try one
// format after another. Input may be left over on success; the caller compares position with the
// size. Ranges are not checked: month 13 passes here, and validating or normalizing is left to the
// caller.
bool ZRDateTimeParseWithFormat(const ZRDateTimeLocale& locale, int32_t centuryCutoff, bool lenient,
                               std::string_view format, std::string_view input, size_t* position,
                               ZRDateTimeRecord* record, uint32_t* fields)
{
    size_t at = *position;
    size_t f = 0;
    bool optionalTail = false;
    // '!' keeps the format strict even when the caller asks for leniency. '^' counts only in a
    // lenient read, where it limits what a literal that does not match may skip.
    if (!format.empty() && format[0] == '!') {
        lenient = false;
        f = 1;
    } else if (!format.empty() && format[0] == '^' && lenient) {
        optionalTail = true;
        f = 1;
    }
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, zone = 0;
    uint32_t read = 0;
    bool afterNoon = false;
    // Leniency passes over what does not match: on to the format's next conversion, and over
    // whitespace in the input.
    const auto skip = [&] {
        f = NextConversion(format, f);
        while (at < input.size() && IsSpace(input[at]))
            ++at;
    };
    while (f < format.size()) {
        const char c = format[f];
        if (c != '%') {
            if (IsSpace(c)) {
                while (at < input.size() && IsSpace(input[at]))
                    ++at;
                while (f < format.size() && IsSpace(format[f]))
                    ++f;
            } else if (at < input.size() && input[at] == c) {
                ++at;
                ++f;
            } else if (!lenient) {
                return false;
            } else if (!optionalTail) {
                skip();
            } else {
                const size_t next = NextConversion(format, f);
                // With "^%d/%m/%y" and the input "3/4", the second slash finds no match and only
                // "%y" is left, so the year may be absent. With "3" alone the first slash fails,
                // "%m/%y" is left and the read fails.
                if (!IsSingleConversionOrNothing(format.substr(next)))
                    return false;
                f = next;
                while (at < input.size() && IsSpace(input[at]))
                    ++at;
            }
            continue;
        }
        size_t l = f + 1;
        if (l < format.size() && format[l] == '#')
            ++l;
        if (l >= format.size() || format[l] < 'A' || format[l] > 'z')
            return false;
        const char letter = format[l];
        f = l + 1;
        // Taken before the spaces are passed, so that they count in the width of a year: one space
        // and a 5 are two wide and get a century, two spaces and a 5 are three wide and stay year
        // 5.
        const size_t began = at;
        while (at < input.size() && input[at] == ' ')
            ++at;
        switch (letter) {
        case 'd':
        case 'm':
        case 'H':
        case 'J':
        case 'I':
        case 'M':
        case 'S':
        case 'w':
        case 'z':
        case 'y':
        case 'Y': {
            int64_t value = 0;
            const NumberRead outcome = ReadNumber(input, &at, &value);
            if (outcome == NumberRead::kTooLarge)
                return false;
            if (outcome == NumberRead::kMissing) {
                // Among the numbers only a year may be absent in a lenient read, and Complete
                // supplies it later.
                if (lenient && (letter == 'y' || letter == 'Y')) {
                    skip();
                    break;
                }
                return false;
            }
            switch (letter) {
            case 'd':
                day = value;
                read |= kZRDateFieldDay;
                break;
            case 'm':
                month = value;
                read |= kZRDateFieldMonth;
                break;
            case 'I':
                // 12 counts as 0, and the afternoon adds twelve hours at the end: 12 AM gives 0,
                // 12 PM gives 12 and 3 PM gives 15.
                if (value == 12)
                    value = 0;
                [[fallthrough]];
            case 'H':
            case 'J':
                hour = value;
                read |= kZRDateFieldHour;
                break;
            case 'M':
                minute = value;
                read |= kZRDateFieldMinute;
                break;
            case 'S':
                second = value;
                read |= kZRDateFieldSecond;
                break;
            case 'z':
                // Turns hours and minutes written as one number into minutes: 130 - 1 * 40 = 90,
                // and -530 + 5 * 40 = -330, since division truncates towards zero. No field flag
                // records that a zone was read.
                zone = value - (value / 100) * 40;
                break;
            case 'w':
                break;
            default:  // years
                // A year written with more than two characters is taken as it stands, so "099" is
                // year 99. For shorter ones the cutoff picks the century: with 50, "49" is 2049
                // and "50" is 1950.
                if (value < 100 && at - began <= 2)
                    value += value < centuryCutoff ? 2000 : 1900;
                year = value;
                read |= kZRDateFieldYear;
                break;
            }
            break;
        }
        case 'a':
        case 'A': {
            const uint8_t first = letter == 'A' ? kZRDateTimeWeekdays : kZRDateTimeAbbreviatedWeekdays;
            const uint8_t other = letter == 'A' ? kZRDateTimeAbbreviatedWeekdays : kZRDateTimeWeekdays;
            uint8_t list = first;
            // The weekday is passed over without being compared with the date. list is needed
            // because an abbreviation and a full name advance the input by different lengths.
            const int32_t match = MatchEitherName(locale, lenient, first, other, 7, input, at, &list);
            if (match >= 0)
                at += locale[size_t(list + match)].size();
            else if (lenient)
                skip();
            else
                return false;
            break;
        }
        case 'b':
        case 'B': {
            const uint8_t first = letter == 'B' ? kZRDateTimeMonths : kZRDateTimeAbbreviatedMonths;
            const uint8_t other = letter == 'B' ? kZRDateTimeAbbreviatedMonths : kZRDateTimeMonths;
            uint8_t list = first;
            const int32_t match = MatchEitherName(locale, lenient, first, other, 12, input, at, &list);
            // Unlike a weekday, a month name is required even in a lenient read.
            if (match < 0)
                return false;
            at += locale[size_t(list + match)].size();
            month = match + 1;
            read |= kZRDateFieldMonth;
            break;
        }
        case 'p': {
            const std::string_view before = locale[kZRDateTimeBeforeNoon];
            const std::string_view after = locale[kZRDateTimeAfterNoon];
            // A table with no before-noon designator lets a time without one pass as morning.
            // Where it has one, a time with neither designator fails here, and ParseTime goes on
            // to its next format.
            if (ContinuesWith(input, at, after)) {
                afterNoon = true;
                at += after.size();
            } else if (!before.empty()) {
                if (!ContinuesWith(input, at, before))
                    return false;
                at += before.size();
            }
            break;
        }
        default:
            return false;
        }
    }
    const auto has = [&](uint32_t field) { return (read & field) != 0; };
    // Leniency may have skipped parts, so only sound groups are accepted: a month with its day, a
    // year only with both, an hour with its minute, a second only with those.
    if ((has(kZRDateFieldYear) && !has(kZRDateFieldMonth)) || has(kZRDateFieldMonth) != has(kZRDateFieldDay) ||
        has(kZRDateFieldHour) != has(kZRDateFieldMinute) || (has(kZRDateFieldSecond) && !has(kZRDateFieldMinute)))
        return false;
    if (afterNoon)
        hour += 12;
    // The zone is stored even when the format had none, as 0. The other parts are stored only if
    // they were read, so that a time read after a date leaves the date in place.
    record->zone = int32_t(zone);
    if (has(kZRDateFieldYear))
        record->year = int32_t(year);
    if (has(kZRDateFieldMonth))
        record->month = int32_t(month);
    if (has(kZRDateFieldDay))
        record->day = int32_t(day);
    if (has(kZRDateFieldHour))
        record->hour = int32_t(hour);
    if (has(kZRDateFieldMinute))
        record->minute = int32_t(minute);
    if (has(kZRDateFieldSecond))
        record->second = int32_t(second);
    *position = at;
    *fields |= read;
    return true;
}

const ZRDateTimeLocale& ZRDateTimeTableOfConvertForm(const ZRDateTimeSettings& settings, int32_t form,
                                                     int32_t* base)
{
    // The larger offset has to be tested first, as 2011 is above both. It gives the system table
    // and base 11, 1011 gives the English table and base 11, and plain 11 the table the settings
    // choose.
    if (form >= kZRDateFormSystem) {
        *base = form - kZRDateFormSystem;
        return ZRDateTimeGetSystemLocale();
    }
    if (form >= kZRDateFormEnglish) {
        *base = form - kZRDateFormEnglish;
        return ZRenglishdatelocale;
    }
    *base = form;
    return settings.useSystemDate ? ZRDateTimeGetSystemLocale() : ZRenglishdatelocale;
}

bool ZRDateTimeParse(const ZRDateTimeSettings& settings, std::string_view value, const double* number,
                     int32_t from, int32_t secondFrom, ZRDateTimeRecord* out)
{
    if (value.empty())
        return false;
    ZRDateTimeRecord record{};
    uint32_t fields = 0;
    if (from == 0) {
        // A numeric value is taken as seconds or refused; it is not tried as a date, whatever its
        // digits look like.
        if (number != nullptr) {
            // Written as a negated range so that a NaN, which fails both comparisons, is refused
            // too.
            if (!(*number >= 0 && *number <= kZRDateTimeLastSecond))
                return false;
            return ZRDateTimeSecondsToUniversal(*number, out);
        }
        if (ParseItems(value, out) || ParseInternet(value, out))
            return true;
        if (!ParseGeneral(settings, value, &record, &fields) || !Complete(&record, fields))
            return false;
        *out = record;
        return true;
    }
    int32_t base;
    const ZRDateTimeLocale* table = &ZRDateTimeTableOfConvertForm(settings, from, &base);
    // These forms take the whole value, so secondFrom is not looked at with them.
    switch (base) {
    case kZRDateFormSeconds:
        return number != nullptr && ZRDateTimeSecondsToUniversal(*number, out);
    case kZRDateFormItems:
        return ParseItems(value, out);
    case kZRDateFormInternet:
    case kZRDateFormInternetDate:
        return ParseInternet(value, out);
    default:
        break;
    }
    size_t position = 0;
    // Both forms share position, record and fields: the second goes on where the first stopped,
    // and may name another table. from is not 0 here, so the test skips only an absent secondFrom.
    for (int32_t form : {from, secondFrom}) {
        if (form == 0)
            continue;
        table = &ZRDateTimeTableOfConvertForm(settings, form, &base);
        if (IsTimeForm(base)) {
            if (!ParseTime(*table, settings.centuryCutoff, value, &position, &record, &fields))
                return false;
        } else if (const std::string_view* format = DateFormatOfForm(*table, base)) {
            if (!ZRDateTimeParseWithFormat(*table, settings.centuryCutoff, true, *format, value, &position, &record,
                                           &fields))
                return false;
        } else {
            return false;
        }
    }
    if (position != value.size() || !Complete(&record, fields))
        return false;
    *out = record;
    return true;
}

bool ZRDateTimeParseString(const ZRDateTimeSettings& settings, ZRStringRef value, int32_t from, int32_t secondFrom,
                           ZRDateTimeRecord* out)
{
    double number;
    const bool isNumber = ZRTypeConvertStringToReal(value, &number, false);
    // Native text without bytes above 0x7F is already UTF-8.
    if (const char* native = ZRStringGetNativeCharPtr(value)) {
        const std::string_view text(native, ZRStringGetLength(value));
        if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
            return ZRDateTimeParse(settings, text, isNumber ? &number : nullptr, from, secondFrom, out);
    }
    char* bytes = nullptr;
    size_t count = 0;
    if (!ZRStringConvertToUTF8(value, &bytes, &count)) {
        // A value that cannot be converted simply counts as not being a date, so the error is
        // cleared and not left for the caller.
        ZRErrorReset();
        return false;
    }
    const bool parsed =
        ZRDateTimeParse(settings, std::string_view(bytes, count), isNumber ? &number : nullptr, from, secondFrom, out);
    ZRMemoryDeallocate(bytes);
    return parsed;
}
