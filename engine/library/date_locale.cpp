// The table of the user's locale: the locale's calendar names and pictures (from the foundation's
// locale data) rewritten into the format language, built once on first use. A locale whose data
// cannot be read gets the English table.
#include "foundation/auto_ref.h"
#include "foundation/date_symbols.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "foundation/utf8_text.h"
#include "library/date_time.h"
#include "platform/environment.h"

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The conversion for a run of one pattern letter, or nothing.
const char* ConversionOf(char letter, size_t run)
{
    switch (letter) {
    case 'd':
        return run == 1 ? "%#d" : run == 2 ? "%d" : "";
    case 'E':
    case 'c':
    case 'e':
        if (letter != 'E' && run < 3)
            return "";  // numeric weekdays have no conversion
        return run == 4 ? "%A" : "%a";
    case 'M':
    case 'L':
        return run == 1 ? "%#m" : run == 2 ? "%m" : run == 3 ? "%b" : run == 4 ? "%B" : "";
    case 'y':
        return run == 2 ? "%y" : run == 1 ? "%#Y" : "%Y";
    case 'H':
    case 'k':
        return run == 1 ? "%#H" : run == 2 ? "%H" : "";
    case 'h':
        return run == 1 ? "%#I" : run == 2 ? "%I" : "";
    case 'K':
        return run == 1 ? "%#J" : run == 2 ? "%J" : "";
    case 'm':
        return run == 1 ? "%#M" : run == 2 ? "%M" : "";
    case 's':
        return run == 1 ? "%#S" : run == 2 ? "%S" : "";
    case 'a':
    case 'b':
    case 'B':
        // Day periods ("in the afternoon") have no conversion of their own; the designators
        // still tell a 12-hour time's morning from its afternoon.
        return "%p";
    default:
        return "";
    }
}

// The spaces pictures use between fields (no-break, narrow no-break, thin) read as a space.
size_t SpaceLength(std::string_view text, size_t at)
{
    static constexpr std::string_view kSpaces[] = {"\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89"};
    for (std::string_view space : kSpaces) {
        if (text.substr(at, space.size()) == space)
            return space.size();
    }
    return 0;
}

// Full weekday and month names become abbreviated ones in the conversions of a format.
std::string Abbreviated(std::string format)
{
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        size_t letter = i + 1;
        if (format[letter] == '#' && letter + 1 < format.size())
            ++letter;
        if (format[letter] == 'A')
            format[letter] = 'a';
        else if (format[letter] == 'B')
            format[letter] = 'b';
        i = letter;
    }
    return format;
}

// The locale scripts' dates follow: LC_ALL, LC_TIME, then LANG, without encoding or modifier.
// The picture after its mark. Appending the picture to the mark, rather than putting the mark
// before it, keeps GCC 12's overlap check quiet in optimised builds.
std::string Marked(char mark, const std::string& picture)
{
    std::string marked(1, mark);
    marked += picture;
    return marked;
}

std::string UserLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        ZRAutoRef<ZRStringRef> name, value;
        if (!ZRStringCreateWithCString(variable, name.Out()) ||
            !ZRSystemGetEnvironmentVariable(name.Get(), value.Out())) {
            ZRErrorReset();
            continue;
        }
        if (value.Get() == nullptr)
            continue;
        std::string text = ZRStringToUTF8StdString(value.Get());
        text.resize(text.find_first_of(".@") == std::string::npos ? text.size() : text.find_first_of(".@"));
        if (text.empty())
            continue;
        if (text == "C" || text == "POSIX")
            return "en_US";
        return text;
    }
    return "en_US";
}

struct SystemTable {
    ZRDateTimeLocaleTexts texts;
    ZRDateTimeLocale views;

    SystemTable()
    {
        if (!ZRDateTimeBuildLocale(UserLocaleName().c_str(), &texts)) {
            for (size_t i = 0; i < texts.size(); ++i)
                texts[i] = ZRenglishdatelocale[i];
        }
        views = ZRDateTimeLocaleViews(texts);
    }
};

}  // namespace

std::string ZRDateTimeConvertPicture(std::string_view picture)
{
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            // Quoted text is copied; two quotes in a row are one quote.
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                out.push_back('\'');
                i += 2;
                continue;
            }
            ++i;
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        out.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // A quoted "%" is written as the format language's "%%".
                if (picture[i] == '%')
                    out.push_back('%');
                out.push_back(picture[i++]);
            }
            continue;
        }
        if (IsLetter(c)) {
            size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            out.append(ConversionOf(c, run));
            i += run;
            continue;
        }
        if (const size_t space = SpaceLength(picture, i)) {
            out.push_back(' ');
            i += space;
            continue;
        }
        if (c == '%')
            out.push_back('%');
        out.push_back(c);
        ++i;
    }
    return out;
}

bool ZRDateTimeBuildLocale(const char* localeName, ZRDateTimeLocaleTexts* out)
{
    ZRLocaleRef locale = nullptr;
    if (!ZRLocaleCreateWithCString(localeName, &locale)) {
        ZRErrorReset();
        return false;
    }
    ZRStringRef symbols[kZRLocaleDateSymbolCount] = {};
    const bool made = ZRLocaleCopyDateSymbols(locale, symbols);
    ZRLocaleRelease(locale);
    if (!made) {
        ZRErrorReset();
        return false;
    }
    ZRDateTimeLocaleTexts& texts = *out;
    for (uint32_t i = 0; i < kZRLocaleDateShortPicture; ++i)
        texts[i] = ZRStringToUTF8StdString(symbols[i]);
    const std::string full = ZRDateTimeConvertPicture(ZRStringToUTF8StdString(symbols[kZRLocaleDateFullPicture]));
    texts[kZRDateTimeShortDate] = Marked('^', ZRDateTimeConvertPicture(ZRStringToUTF8StdString(symbols[kZRLocaleDateShortPicture])));
    texts[kZRDateTimeAbbreviatedDate] = Abbreviated(full);
    texts[kZRDateTimeLongDate] = full;
    texts[kZRDateTimeShortTime12] =
        Marked('!', ZRDateTimeConvertPicture(ZRStringToUTF8StdString(symbols[kZRLocaleDateShortTimePicture])));
    const std::string longTime = Marked('!', ZRDateTimeConvertPicture(ZRStringToUTF8StdString(symbols[kZRLocaleDateMediumTimePicture])));
    texts[kZRDateTimeLongTime12] = texts[kZRDateTimeShortTime24] = texts[kZRDateTimeLongTime24] = longTime;
    texts[kZRDateTimeBeforeNoon] = ZRStringToUTF8StdString(symbols[kZRLocaleDateBeforeNoon]);
    texts[kZRDateTimeAfterNoon] = ZRStringToUTF8StdString(symbols[kZRLocaleDateAfterNoon]);
    for (ZRStringRef symbol : symbols)
        ZRValueRelease(symbol);
    return true;
}

ZRDateTimeLocale ZRDateTimeLocaleViews(const ZRDateTimeLocaleTexts& texts)
{
    ZRDateTimeLocale views;
    for (size_t i = 0; i < texts.size(); ++i)
        views[i] = texts[i];
    return views;
}

const ZRDateTimeLocale& ZRDateTimeGetSystemLocale()
{
    static const SystemTable table;
    return table.views;
}
