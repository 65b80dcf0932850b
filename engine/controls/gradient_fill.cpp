// Gradients of graphics: the default record, copies, the ramp text, the saved layout and the
// script array's keys. The ramp reader goes on past a number it cannot read (reporting it at the
// end) and always moves forward, so that no text can hold it in place.
#include "controls/gradient_fill.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <new>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/number_format.h"
#include "objects/object_record.h"
#include "storage/io_handle.h"
#include "storage/object_stream.h"

namespace {

// Creates and copies gradients, and carries them to and from ramp text, a packed byte layout and
// script values looked up by key. A script name first becomes a ZRGradientKey, which the get and
// set functions switch on; the ramp key leads on to ZRGradientRampFormat and ZRGradientRampParse.
// The stops are the state these paths share. A stop's step depends on the offset of the stop after
// it, so code that fills or reorders the stops has to work the steps out again. Failed allocations
// of stops are caught here and come back as null, false or an error status.
constexpr ZRScriptErrorCode kErrorNotAKind = 855;
constexpr ZRScriptErrorCode kErrorBadRamp = 661;

struct Word {
    const char* text;
    uint8_t code;
};

// The kind words in table order: the first word of a code is the one read back.
constexpr Word kKinds[] = {{"linear", 3}, {"radial", 4}, {"conical", 5}, {"diamond", 6}, {"spiral", 7},
                           {"xy", 8},     {"sqrtxy", 9}, {"none", 0},    {"0", 0}};
constexpr Word kQualities[] = {{"normal", 0}, {"good", 1}};
// Indexed by ZRGradientKey: ZRGradientKeyFromName casts the index to a key and
// ZRGradientFillGetArray goes the other way, so this order must match the enum's. A new key needs
// its word at the same place.
constexpr const char* kKeyWords[kZRGradientKeyCount] = {"type",    "ramp",   "from",   "to",  "via",
                                                        "quality", "mirror", "repeat", "wrap"};

// The dividend of a stop's step. Step times distance to the next stop comes to this value or
// slightly less, so the product still fits in 32 bits.
constexpr uint32_t kOpaque = 0xFF000000;

// Gives the empty string for a code with no word. A loaded record can hold such codes, since
// ZRGradientFillLoad takes four bits of kind and two of quality without looking them up: quality 2
// or 3 has no entry in kQualities.
template <size_t N>
const char* WordFor(const Word (&table)[N], uint8_t code)
{
    for (const Word& word : table)
        if (word.code == code)
            return word.text;
    return "";
}

// Compares without regard to case and writes to out only on a match, so a caller must not read the
// code after false.
template <size_t N>
bool CodeFor(const Word (&table)[N], ZRStringRef text, uint8_t* out)
{
    for (const Word& word : table)
        if (ZRStringIsEqualToNativeChars(text, word.text, uint32_t(std::char_traits<char>::length(word.text)),
                                         kZRStringOptionCaseless)) {
            *out = word.code;
            return true;
        }
    return false;
}

// On success the caller owns the new string in out; on failure out is left as it was. MakePoint
// and MakeInteger keep the same rule.
bool MakeText(const char* text, ZRValueRef* out)
{
    ZRStringRef string;
    if (!ZRStringCreateWithCString(text, &string))
        return false;
    *out = string;
    return true;
}

// Scripts see a point as text, x first: the point 50, 40 becomes "50,40".
bool MakePoint(ZRPoint point, ZRValueRef* out)
{
    ZRStringRef string;
    if (!ZRStringFormat(&string, "%d,%d", int(point.x), int(point.y)))
        return false;
    *out = string;
    return true;
}

// The number is handed over as decimal text rather than as a number value, so a repeat of 3 reads
// back as "3".
bool MakeInteger(uint32_t value, ZRValueRef* out)
{
    ZRStringRef string;
    if (!ZRStringFormat(&string, "%u", unsigned(value)))
        return false;
    *out = string;
    return true;
}

}  // namespace

// Needs the stops in ascending order, because the distance is an unsigned subtraction. The last
// stop has no successor and keeps its step, as does a stop that shares its offset with the next
// one, where the division would be by zero. Two stops at 0 and 65535 give the first a step of
// 4278190080 / 65535 = 65280.
void ZRGradientFill::ComputeSteps()
{
    // Written as i + 1 < size because size - 1 would wrap round to a huge count for an empty list.
    for (size_t i = 0; i + 1 < stops.size(); ++i)
        if (stops[i + 1].offset != stops[i].offset)
            stops[i].step = kOpaque / (stops[i + 1].offset - stops[i].offset);
}

// The caller owns the result, or gets null when memory runs out. The ramp runs from opaque black
// to opaque white.
ZRGradientFill* ZRGradientFillCreateDefault(const ZRRectangle& rect)
{
    auto* gradient = new (std::nothrow) ZRGradientFill();
    if (gradient == nullptr)
        return nullptr;
    try {
        gradient->stops = {ZRGradientStop{0, 0xFF000000, 0xFF000000, 0},
                           ZRGradientStop{65535, 0xFFFFFFFF, 0xFFFFFFFF, 0}};
    } catch (const std::bad_alloc&) {
        delete gradient;
        return nullptr;
    }
    gradient->ComputeSteps();
    const int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // The gradient starts at the centre of the rectangle and its other two points lie seven
    // eighths across and seven eighths down. For a rectangle at 10, 20 of 80 by 40, from is 50,
    // 40, to is 80, 40 and via is 50, 55. The sums are done in 32 bits and narrowed only at the
    // end, so that h * 7 can't overflow 16 bits.
    gradient->from = ZRPoint{int16_t(x + w / 2), int16_t(y + h / 2)};
    gradient->to = ZRPoint{int16_t(x + w * 7 / 8), int16_t(y + h / 2)};
    gradient->via = ZRPoint{int16_t(x + w / 2), int16_t(y + h * 7 / 8)};
    return gradient;
}

// Null in gives null out, and so does a failed allocation. A caller that must tell the two apart
// has to look at the source as well, as ZRGraphic::Clone does.
ZRGradientFill* ZRGradientFillCopy(const ZRGradientFill* gradient)
{
    if (gradient == nullptr)
        return nullptr;
    auto* copy = new (std::nothrow) ZRGradientFill();
    if (copy == nullptr)
        return nullptr;
    try {
        // The steps travel inside the stops, so ComputeSteps isn't needed here.
        copy->stops = gradient->stops;
    } catch (const std::bad_alloc&) {
        delete copy;
        return nullptr;
    }
    copy->kind = gradient->kind;
    copy->quality = gradient->quality;
    copy->mirror = gradient->mirror;
    copy->wrap = gradient->wrap;
    copy->repeat = gradient->repeat;
    copy->from = gradient->from;
    copy->to = gradient->to;
    copy->via = gradient->via;
    return copy;
}

// Writes one line per stop: offset, red, green, blue, and alpha only when it isn't 255, which is
// the value the reader assumes when alpha is absent. The text is built in a mutable string that is
// released on every way out, and out receives a copy of it.
bool ZRGradientRampFormat(const std::vector<ZRGradientStop>& stops, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return false;
    for (size_t i = 0; i < stops.size(); ++i) {
        const ZRGradientStop& stop = stops[i];
        const uint32_t alpha = stop.color >> 24;
        // Five decimals, rounded half up by adding half a unit of the last one and cutting.
        const uint32_t place = uint32_t((stop.offset / 65535.0 + 0.000005) * 100000);
        char line[96];
        // Alpha is passed in both cases; the shorter format has no conversion for it, and printf
        // formatting ignores surplus arguments.
        int length = std::snprintf(line, sizeof line, alpha == 255 ? "%s%u.%05u,%u,%u,%u" : "%s%u.%05u,%u,%u,%u,%u",
                                   i == 0 ? "" : "\n", unsigned(place / 100000), unsigned(place % 100000),
                                   unsigned(stop.color >> 16 & 0xFF), unsigned(stop.color >> 8 & 0xFF),
                                   unsigned(stop.color & 0xFF), unsigned(alpha));
        if (length < 0 || !ZRStringAppendNativeChars(text.Get(), line, uint32_t(length)))
            return false;
    }
    return ZRStringCopy(text.Get(), out);
}

// The old stops are cleared first and new ones are kept even when the result is false, so a caller
// must treat the list as changed either way. Reading ends at kZRGradientMaxStops, and text beyond
// that has no effect on the result.
bool ZRGradientRampParse(const char* chars, uint32_t length, std::vector<ZRGradientStop>& stops)
{
    bool readAll = true;
    bool unordered = false;
    stops.clear();
    const char* cursor = chars;
    uint32_t remaining = length;
    // Works on cursor and remaining by reference, so the order of the calls below is the order of
    // the fields in the text. Values are clamped before the cast: 300 becomes 255 and -5 becomes
    // 0, and neither can spill into a neighbouring byte of the colour.
    auto component = [&](bool* done) {
        int32_t value = ZRCStringToInteger(cursor, remaining, ',', done, false, false);
        return uint32_t(std::clamp(value, 0, 255));
    };
    while (remaining > 0 && stops.size() < kZRGradientMaxStops) {
        const char* start = cursor;
        bool done = true, all = true;
        double offset = ZRCStringToNumber(cursor, remaining, ',', &done, false);
        all &= done;
        // Only NaN differs from itself. It has to be caught before the clamp, which would let it
        // through to an undefined conversion to an integer.
        offset = offset != offset ? 0 : std::clamp(offset, 0.0, 1.0);
        const uint32_t red = component(&done);
        all &= done;
        const uint32_t green = component(&done);
        all &= done;
        const uint32_t blue = component(&done);
        all &= done;
        uint32_t alpha = 255;
        // The character just before the cursor tells whether the line ended after blue. If it is a
        // newline the stop stays opaque and the next number belongs to the next stop; otherwise a
        // fourth component is read as alpha.
        if (remaining > 0 && cursor > chars && cursor[-1] != '\n') {
            alpha = component(&done);
            all &= done;
        }
        // Moves on to the next digit or sign, so blank lines and stray words between two stops
        // don't become stops of their own.
        while (remaining > 0 && !(*cursor >= '0' && *cursor <= '9') && *cursor != '+' && *cursor != '-') {
            ++cursor;
            --remaining;
        }
        // A stop that took nothing would be read again for ever.
        if (cursor == start) {
            ++cursor;
            --remaining;
        }
        readAll &= all;
        const uint32_t color = alpha << 24 | red << 16 | green << 8 | blue;
        // The small addend makes up for the five decimals cut by the writer. At offset 1 the
        // product is about 65535.33, which still cuts to 65535.
        ZRGradientStop stop{uint32_t((offset + 0.000005) * 65535), color, color, 0};
        if (!stops.empty() && stop.offset < stops.back().offset)
            unordered = true;
        try {
            stops.push_back(stop);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The distance is known only once the next stop has arrived, so each pass fills in the
        // step of the stop before it. Stops at 0 and 32768 give 4278190080 / 32768 = 130560.
        if (stops.size() >= 2 && stops[stops.size() - 2].offset != stop.offset)
            stops[stops.size() - 2].step = kOpaque / (stop.offset - stops[stops.size() - 2].offset);
    }
    if (unordered) {
        // The sort must be stable: two stops at the same offset make a hard edge, and their order
        // in the text says which colour lies on which side. Sorting changes the neighbours, so the
        // steps are worked out again.
        std::stable_sort(stops.begin(), stops.end(),
                         [](const ZRGradientStop& a, const ZRGradientStop& b) { return a.offset < b.offset; });
        for (size_t i = 0; i + 1 < stops.size(); ++i)
            if (stops[i + 1].offset != stops[i].offset)
                stops[i].step = kOpaque / (stops[i + 1].offset - stops[i].offset);
    }
    return readAll;
}

// Must agree with what ZRGradientFillSave writes: three single bytes, six 16-bit coordinates, then
// two bytes of offset and four of colour per stop. Two stops take 15 + 12 = 27 bytes.
uint32_t ZRGradientFillGetSavedSize(const ZRGradientFill& gradient)
{
    return 15 + 6 * uint32_t(gradient.stops.size());
}

ZRIOStatus ZRGradientFillSave(const ZRGradientFill& gradient, ZRObjectOutputStream& stream)
{
    // Kind fills the high four bits, quality the next two, then mirror and wrap. Radial (4) with
    // good quality (1) and mirror on packs to 0x46. Once a write fails, the status checks below
    // skip all the later ones.
    ZRIOStatus status = stream.WriteUInt8(uint8_t(gradient.kind << 4 | (gradient.quality & 3) << 2 |
                                                  (gradient.mirror ? 2 : 0) | (gradient.wrap ? 1 : 0)));
    if (status == kZRIOStatusNormal)
        status = stream.WriteUInt8(gradient.repeat);
    if (status == kZRIOStatusNormal)
        status = stream.WriteUInt8(uint8_t(gradient.stops.size()));
    for (ZRPoint point : {gradient.from, gradient.to, gradient.via})
        for (int16_t value :
             {ZRRecordOffsetApply(point.x, ZRrecordoffset.x), ZRRecordOffsetApply(point.y, ZRrecordoffset.y)})
            if (status == kZRIOStatusNormal)
                status = stream.WriteUInt16(uint16_t(value));
    for (const ZRGradientStop& stop : gradient.stops) {
        if (status == kZRIOStatusNormal)
            status = stream.WriteUInt16(uint16_t(stop.offset));
        if (status == kZRIOStatusNormal)
            status = stream.WriteUInt32(stop.color);
    }
    return status;
}

// Reads the fields in the order ZRGradientFillSave writes them. Kind, repeat and the points go
// straight into the gradient, so a failure part way may leave those new while the stops are still
// the old ones.
ZRIOStatus ZRGradientFillLoad(ZRGradientFill& gradient, ZRObjectInputStream& stream)
{
    uint8_t packed, repeat, count;
    ZRIOStatus status;
    if ((status = stream.ReadUInt8(&packed)) != kZRIOStatusNormal ||
        (status = stream.ReadUInt8(&repeat)) != kZRIOStatusNormal ||
        (status = stream.ReadUInt8(&count)) != kZRIOStatusNormal)
        return status;
    gradient.kind = packed >> 4;
    gradient.quality = packed >> 2 & 3;
    gradient.mirror = (packed >> 1 & 1) != 0;
    gradient.wrap = (packed & 1) != 0;
    gradient.repeat = repeat;
    for (ZRPoint* point : {&gradient.from, &gradient.to, &gradient.via})
        for (int16_t* value : {&point->x, &point->y})
            if ((status = stream.ReadInt16(value)) != kZRIOStatusNormal)
                return status;
    std::vector<ZRGradientStop> stops;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t offset;
        uint32_t color;
        if ((status = stream.ReadUInt16(&offset)) != kZRIOStatusNormal ||
            (status = stream.ReadUInt32(&color)) != kZRIOStatusNormal)
            return status;
        try {
            stops.push_back(ZRGradientStop{offset, color, color, 0});
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
    }
    // The stops are exchanged only after the last one has been read. Steps aren't part of the
    // layout and must be computed from the offsets.
    gradient.stops.swap(stops);
    gradient.ComputeSteps();
    return kZRIOStatusNormal;
}

// An unknown name gives kZRGradientKeyCount, for which the getter returns the empty string and the
// setter returns false.
ZRGradientKey ZRGradientKeyFromName(ZRNameRef key)
{
    ZRStringRef text = ZRNameGetString(key);
    for (uint32_t i = 0; i < kZRGradientKeyCount; ++i)
        if (ZRStringIsEqualToNativeChars(text, kKeyWords[i], uint32_t(std::char_traits<char>::length(kKeyWords[i])),
                                         kZRStringOptionCaseless))
            return ZRGradientKey(i);
    return kZRGradientKeyCount;
}

// The caller receives a reference of its own in out, either a new string or a retained constant.
// Without a gradient every key reads as the empty string.
bool ZRGradientFillGetKeyValue(const ZRGradientFill* gradient, ZRGradientKey key, ZRValueRef* out)
{
    if (gradient == nullptr) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    switch (key) {
    case kZRGradientKeyType:
        return MakeText(WordFor(kKinds, gradient->kind), out);
    case kZRGradientKeyRamp: {
        ZRStringRef text;
        if (!ZRGradientRampFormat(gradient->stops, &text))
            return false;
        *out = text;
        return true;
    }
    case kZRGradientKeyFrom:
        return MakePoint(gradient->from, out);
    case kZRGradientKeyTo:
        return MakePoint(gradient->to, out);
    case kZRGradientKeyVia:
        return MakePoint(gradient->via, out);
    case kZRGradientKeyQuality:
        return MakeText(WordFor(kQualities, gradient->quality), out);
    case kZRGradientKeyMirror:
        *out = ZRRetain(gradient->mirror ? kZRTrue : kZRFalse);
        return true;
    case kZRGradientKeyRepeat:
        return MakeInteger(gradient->repeat, out);
    case kZRGradientKeyWrap:
        *out = ZRRetain(gradient->wrap ? kZRTrue : kZRFalse);
        return true;
    case kZRGradientKeyCount:
        break;
    }
    *out = ZRRetain(kZREmptyString);
    return true;
}

// Without a gradient the result is an empty array and still a success. An error at any key
// releases the partly filled array and leaves out untouched.
bool ZRGradientFillGetArray(const ZRGradientFill* gradient, ZRArrayRef* out)
{
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    if (gradient != nullptr) {
        for (uint32_t i = 0; i < kZRGradientKeyCount; ++i) {
            ZRAutoRef<ZRValueRef> value;
            ZRAutoRef<ZRNameRef> key;
            if (!ZRGradientFillGetKeyValue(gradient, ZRGradientKey(i), value.Out()) ||
                !ZRNameCreateWithNativeChars(kKeyWords[i], uint32_t(std::char_traits<char>::length(kKeyWords[i])),
                                             key.Out()) ||
                !ZRArrayStoreValue(array.Get(), false, key.Get(), value.Get()))
                return false;
        }
    }
    *out = array.Take();
    return true;
}

// A false result means the value was refused or couldn't be converted. For type, quality, mirror,
// wrap and repeat, changed tells whether the stored value really differs; points and the ramp
// count as changed without being compared.
bool ZRGradientFillSetKeyValue(ZRExecContext& context, ZRGradientFill& gradient, ZRGradientKey key, ZRValueRef value,
                               bool* changed)
{
    *changed = false;
    switch (key) {
    case kZRGradientKeyType:
    case kZRGradientKeyQuality: {
        ZRAutoRef<ZRStringRef> text;
        if (!context.ConvertToString(value, text.Out()))
            return false;
        uint8_t code;
        if (!(key == kZRGradientKeyType ? CodeFor(kKinds, text.Get(), &code) : CodeFor(kQualities, text.Get(), &code)))
            return context.ThrowError(kErrorNotAKind, text.Get());
        uint8_t& field = key == kZRGradientKeyType ? gradient.kind : gradient.quality;
        *changed = field != code;
        field = code;
        return true;
    }
    case kZRGradientKeyRamp: {
        ZRAutoRef<ZRStringRef> text;
        if (!context.ConvertToString(value, text.Out()))
            return false;
        uint32_t length = 0;
        const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
        if (chars == nullptr) {
            ZRErrorReset();
            context.SetStatus(kZRExecStatusError);
            return false;
        }
        *changed = true;
        // The flag is set before parsing because the parser replaces the stops even when it then
        // reports unreadable text and the error is thrown.
        if (!ZRGradientRampParse(chars, length, gradient.stops))
            return context.ThrowError(kErrorBadRamp);
        return true;
    }
    case kZRGradientKeyFrom:
    case kZRGradientKeyTo:
    case kZRGradientKeyVia: {
        ZRPoint point;
        if (!context.ConvertToPoint(value, &point))
            return false;
        ZRPoint& field = key == kZRGradientKeyFrom ? gradient.from
                         : key == kZRGradientKeyTo ? gradient.to
                                                   : gradient.via;
        field = point;
        gradient.ClearRelativePoints();
        *changed = true;
        return true;
    }
    case kZRGradientKeyMirror:
    case kZRGradientKeyWrap: {
        bool flag;
        if (!context.ConvertToBool(value, &flag))
            return false;
        bool& field = key == kZRGradientKeyMirror ? gradient.mirror : gradient.wrap;
        *changed = field != flag;
        field = flag;
        return true;
    }
    case kZRGradientKeyRepeat: {
        int32_t number;
        if (!context.ConvertToInteger(value, &number))
            return false;
        // Zero becomes 1, and negative or large numbers become the highest count a byte can hold:
        // -3 and 300 both give 255.
        const uint8_t repeat = number == 0 ? 1 : number < 0 || number > 255 ? 255 : uint8_t(number);
        *changed = gradient.repeat != repeat;
        gradient.repeat = repeat;
        return true;
    }
    case kZRGradientKeyCount:
        break;
    }
    return false;
}
