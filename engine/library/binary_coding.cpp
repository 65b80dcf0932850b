// Binary packing. Numbers are reduced modulo 2 to the field's width through fmod, so no value a
// script gives reaches an undefined conversion (NaN and infinities are refused). Every size is
// computed in 64 bits and compared with the bytes left before anything is read; a field of a size
// the format asks for is checked against a data value's limit and the host's memory before it is
// made.
#include "library/binary_coding.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system.h"
#include "library/string_encodings.h"

namespace {

constexpr ZRScriptErrorCode kErrorDecodeNoSlot = 45;
constexpr ZRScriptErrorCode kErrorDecodeLetter = 46;
constexpr ZRScriptErrorCode kErrorDecodeData = 47;
constexpr ZRScriptErrorCode kErrorEncodeValue = 49;
constexpr ZRScriptErrorCode kErrorEncodeMissing = 50;

constexpr int64_t kCountAll = -1;

struct Item {
    char16_t letter;
    int64_t count;  // kCountAll for "*"
    bool hasEncoding;
    ZRStringEncoding encoding;
};

// The numeric letters: size in bytes, big-endian, signed, real.
struct NumberLetter {
    char letter;
    uint8_t size;
    bool bigEndian;
    bool isSigned;
    bool real;
};

constexpr NumberLetter kNumberLetters[] = {
    {'c', 1, false, true, false}, {'C', 1, false, false, false}, {'s', 2, false, true, false},
    {'S', 2, false, false, false}, {'n', 2, true, true, false},  {'m', 2, true, false, false},
    {'i', 4, false, true, false}, {'I', 4, false, false, false}, {'N', 4, true, true, false},
    {'M', 4, true, false, false}, {'f', 4, false, true, true},   {'d', 8, false, true, true},
};

const NumberLetter* FindNumberLetter(char16_t letter)
{
    for (const NumberLetter& row : kNumberLetters)
        if (row.letter == letter)
            return &row;
    return nullptr;
}

bool IsTextLetter(char16_t letter)
{
    switch (letter) {
    case u'a': case u'A': case u'b': case u'B': case u'h': case u'H': case u'u': case u'U': case u'x':
        return true;
    default:
        return false;
    }
}

// Reads the item at *at. False for a "{" without its "}" or an encoding name that is not known.
bool ParseItem(ZRStringRef format, uint32_t* at, Item* out)
{
    const uint32_t length = ZRStringGetLength(format);
    uint32_t i = *at;
    Item item{ZRStringGetCharAtIndex(format, i++), 1, false, kZRStringEncodingASCII};
    if (i < length && ZRStringGetCharAtIndex(format, i) == u'{') {
        uint32_t close = i + 1;
        while (close < length && ZRStringGetCharAtIndex(format, close) != u'}')
            ++close;
        if (close >= length)
            return false;
        ZRAutoRef<ZRStringRef> name;
        if (!ZRStringCopySubstring(format, {i + 1, close - i - 1}, name.Out()) ||
            !ZRStringsLookupTextEncoding(name.Get(), &item.encoding))
            return false;
        item.hasEncoding = true;
        i = close + 1;
    }
    if (i < length && ZRStringGetCharAtIndex(format, i) == u'*') {
        item.count = kCountAll;
        ++i;
    } else if (i < length && ZRStringGetCharAtIndex(format, i) >= u'0' && ZRStringGetCharAtIndex(format, i) <= u'9') {
        // A count that does not fit 32 bits does not parse, and counts as 0.
        uint64_t count = 0;
        bool fits = true;
        for (char16_t c; i < length && (c = ZRStringGetCharAtIndex(format, i)) >= u'0' && c <= u'9'; ++i) {
            count = count * 10 + uint64_t(c - u'0');
            if (count > UINT32_MAX) {
                fits = false;
                count = 0;
            }
        }
        item.count = fits ? int64_t(count) : 0;
    }
    *at = i;
    *out = item;
    return true;
}

// A real reduced modulo 2^bits and truncated toward zero; false for NaN and infinities.
bool ReduceModulo(double value, uint8_t bits, uint64_t* out)
{
    if (!std::isfinite(value))
        return false;
    const double modulus = std::ldexp(1.0, bits);
    double reduced = std::fmod(std::trunc(value), modulus);
    if (reduced < 0)
        reduced += modulus;
    *out = uint64_t(reduced);
    return true;
}

class Encoder {
public:
    Encoder(ZRExecContext& ctxt, const ZRValueRef* values, uint32_t count)
        : m_ctxt(ctxt), m_values(values), m_count(count)
    {
    }
    bool Run(ZRStringRef format, ZRDataRef* out);

private:
    bool Fail(ZRScriptErrorCode code, ZRValueRef hint = nullptr)
    {
        ZRErrorReset();
        return m_ctxt.ThrowError(code, hint);
    }
    bool FailSilently()
    {
        ZRErrorReset();
        m_ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    bool Next(ZRValueRef* out)
    {
        if (m_next >= m_count)
            return Fail(kErrorEncodeMissing);
        *out = m_values[m_next++];
        return true;
    }
    bool Append(const void* bytes, size_t count)
    {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        m_bytes.insert(m_bytes.end(), b, b + count);
        return true;
    }
    // Whether count more bytes fit a data value and the host's memory: the bytes are held twice
    // at the end, here and in the data value made from them. The host is asked again only after
    // the buffer has grown by a step, so many small fields do not each read its figures.
    bool Room(uint64_t count)
    {
        constexpr uint64_t kStep = uint64_t(16) << 20;
        const uint64_t total = m_bytes.size() + count;
        if (total >= UINT32_MAX)
            return false;
        if (total > m_approved + kStep) {
            if (!ZRSMemoryCanProvide(2 * total))
                return false;
            m_approved = total;
        }
        return true;
    }
    bool Fill(uint8_t byte, uint64_t count)
    {
        if (!Room(count))
            return FailSilently();
        m_bytes.insert(m_bytes.end(), size_t(count), byte);
        return true;
    }
    bool Text(const Item& item, ZRValueRef value);
    bool Digits(const Item& item, ZRValueRef value);
    bool Encoded(const Item& item, ZRValueRef value);
    bool Number(const NumberLetter& letter, ZRValueRef value);

    ZRExecContext& m_ctxt;
    const ZRValueRef* m_values;
    uint32_t m_count;
    uint32_t m_next = 0;
    std::vector<uint8_t> m_bytes;
    uint64_t m_approved = 0;  // the size the host was last asked for
};

bool Encoder::Run(ZRStringRef format, ZRDataRef* out)
{
    const uint32_t length = ZRStringGetLength(format);
    for (uint32_t at = 0; at < length;) {
        Item item;
        if (!ParseItem(format, &at, &item))
            return FailSilently();
        const NumberLetter* number = FindNumberLetter(item.letter);
        if (number == nullptr && !IsTextLetter(item.letter))
            return Fail(kErrorEncodeValue);
        ZRValueRef value = nullptr;
        if (item.count == 0) {
            if (!Next(&value))
                return false;
            continue;
        }
        if (number == nullptr) {
            if (!Next(&value) || !Text(item, value))
                return false;
            continue;
        }
        const int64_t values = item.count == kCountAll ? 1 : item.count;
        for (int64_t k = 0; k < values; ++k)
            if (!Next(&value) || !Number(*number, value))
                return false;
    }
    if (m_bytes.size() >= UINT32_MAX)
        return FailSilently();
    if (!ZRDataCreateWithBytes(m_bytes.data(), uint32_t(m_bytes.size()), out))
        return FailSilently();
    return true;
}

bool Encoder::Text(const Item& item, ZRValueRef value)
{
    switch (item.letter) {
    case u'u':
    case u'U':
        return Encoded(item, value);
    case u'b':
    case u'B':
    case u'h':
    case u'H':
        return Digits(item, value);
    default:
        break;
    }
    ZRAutoRef<ZRStringRef> text;
    if (!m_ctxt.ConvertToString(value, text.Out()))
        return Fail(kErrorEncodeValue, value);
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
    if (chars == nullptr)
        return FailSilently();
    // "x*" writes a zero for each character of the text as native bytes, as "a*" writes one byte
    // for each: a surrogate pair or a letter with its accent is one character, not two units.
    if (item.letter == u'x')
        return Fill(0, item.count == kCountAll ? length : uint64_t(item.count));
    // "a" and "A": the text cut or padded to the field.
    const uint64_t field = item.count == kCountAll ? length : uint64_t(item.count);
    const uint64_t kept = field < length ? field : length;
    Append(chars, size_t(kept));
    return Fill(item.letter == u'A' ? ' ' : 0, field - kept);
}

// "b", "B", "h" and "H": a text of binary or hexadecimal digits, packed from the low or the high
// end of each byte.
bool Encoder::Digits(const Item& item, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    if (!m_ctxt.ConvertToString(value, text.Out()))
        return Fail(kErrorEncodeValue, value);
    const bool bits = item.letter == u'b' || item.letter == u'B';
    const bool highFirst = item.letter == u'B' || item.letter == u'H';
    const uint32_t perByte = bits ? 8 : 2;
    const uint32_t width = bits ? 1 : 4;
    const uint32_t length = ZRStringGetLength(text.Get());
    const uint64_t digits = item.count == kCountAll ? length : uint64_t(item.count);
    const uint64_t given = digits < length ? digits : length;
    // The text is checked before any room is made for the field, which may be gigabytes.
    auto digitValue = [bits](char16_t c) {
        if (bits)
            return c == u'0' ? 0 : c == u'1' ? 1 : -1;
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
            return (c | 0x20) - u'a' + 10;
        return -1;
    };
    for (uint64_t k = 0; k < given; ++k)
        if (digitValue(ZRStringGetCharAtIndex(text.Get(), uint32_t(k))) < 0)
            return Fail(kErrorEncodeValue, value);
    const uint64_t bytes = (digits + perByte - 1) / perByte;
    if (!Room(bytes))
        return FailSilently();
    const size_t start = m_bytes.size();
    m_bytes.resize(start + size_t(bytes), 0);
    for (uint64_t k = 0; k < given; ++k) {
        const int digit = digitValue(ZRStringGetCharAtIndex(text.Get(), uint32_t(k)));
        const uint32_t slot = uint32_t(k % perByte);
        const uint32_t shift = highFirst ? (perByte - 1 - slot) * width : slot * width;
        m_bytes[start + size_t(k / perByte)] |= uint8_t(digit << shift);
    }
    return true;
}

// "u" and "U": whole characters of the text in the item's encoding, then the fill.
bool Encoder::Encoded(const Item& item, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    if (!m_ctxt.ConvertToString(value, text.Out()))
        return Fail(kErrorEncodeValue, value);
    const ZRStringEncoding encoding = item.encoding;
    // UTF-8 has no form for a surrogate without its partner: its coder would write bytes that no
    // reader takes back.
    if (encoding == kZRStringEncodingUTF8 && ZRStringsHasLoneSurrogate(text.Get()))
        return Fail(kErrorEncodeValue, value);
    const uint32_t length = ZRStringGetLength(text.Get());
    if (item.count == kCountAll) {
        ZRAutoRef<ZRDataRef> all;
        if (!ZRStringsEncodeText(text.Get(), encoding, all.Out()))
            return FailSilently();
        return Append(ZRDataGetBytePtr(all.Get()), ZRDataGetLength(all.Get()));
    }
    const uint64_t field = uint64_t(item.count);
    uint64_t written = 0;
    for (uint32_t i = 0; i < length;) {
        // One code point at a time, so that a character is written whole or not at all.
        const uint32_t units = ZRStringIsValidSurrogatePair(text.Get(), i) ? 2 : 1;
        ZRAutoRef<ZRStringRef> character;
        ZRAutoRef<ZRDataRef> bytes;
        if (!ZRStringCopySubstring(text.Get(), {i, units}, character.Out()) ||
            !ZRStringsEncodeText(character.Get(), encoding, bytes.Out()))
            return FailSilently();
        const uint32_t size = ZRDataGetLength(bytes.Get());
        if (written + size > field)
            break;
        Append(ZRDataGetBytePtr(bytes.Get()), size);
        written += size;
        i += units;
    }
    // The rest of the field is checked before it is padded, which may be gigabytes.
    if (!Room(field - written))
        return FailSilently();
    if (item.letter == u'U') {
        ZRAutoRef<ZRDataRef> space;
        ZRStringRef blank = ZRSTR(" ");
        if (blank == nullptr || !ZRStringsEncodeText(blank, encoding, space.Out()))
            return FailSilently();
        const uint32_t size = ZRDataGetLength(space.Get());
        const uint64_t spaces = size > 0 ? (field - written) / size : 0;
        const size_t start = m_bytes.size();
        m_bytes.resize(start + size_t(spaces * size));
        for (uint64_t k = 0; k < spaces; ++k)
            std::memcpy(m_bytes.data() + start + size_t(k * size), ZRDataGetBytePtr(space.Get()), size);
        written += spaces * size;
    }
    return Fill(0, field - written);
}

bool Encoder::Number(const NumberLetter& letter, ZRValueRef value)
{
    double real = 0;
    if (!m_ctxt.ConvertToReal(value, &real))
        return Fail(kErrorEncodeValue, value);
    uint8_t bytes[8];
    if (letter.real) {
        if (letter.size == 8) {
            std::memcpy(bytes, &real, 8);
        } else {
            // Past the float's range a value rounds as the hardware rounds it: within half a step of
            // the largest float to that float, further out to an infinity. Converting such a value
            // directly would be undefined.
            constexpr double kFloatOverflow = double(FLT_MAX) + 0x1p103;
            float single;
            if (!std::isfinite(real) || std::fabs(real) <= FLT_MAX)
                single = float(real);
            else if (std::fabs(real) < kFloatOverflow)
                single = std::signbit(real) ? -FLT_MAX : FLT_MAX;
            else
                single = std::signbit(real) ? -HUGE_VALF : HUGE_VALF;
            std::memcpy(bytes, &single, 4);
        }
        return Append(bytes, letter.size);
    }
    uint64_t bits;
    if (!ReduceModulo(real, uint8_t(letter.size * 8), &bits))
        return Fail(kErrorEncodeValue, value);
    for (uint8_t k = 0; k < letter.size; ++k) {
        const uint8_t byte = uint8_t(bits >> (8 * k));
        bytes[letter.bigEndian ? letter.size - 1 - k : k] = byte;
    }
    return Append(bytes, letter.size);
}

class Decoder {
public:
    Decoder(ZRExecContext& ctxt, ZRDataRef data, ZRValueRef* slots, uint32_t count)
        : m_ctxt(ctxt), m_bytes(ZRDataGetBytePtr(data)), m_length(ZRDataGetLength(data)), m_slots(slots),
          m_count(count)
    {
    }
    bool Run(ZRStringRef format, uint32_t* converted);

private:
    bool Fail(ZRScriptErrorCode code)
    {
        ZRErrorReset();
        return m_ctxt.ThrowError(code);
    }
    bool FailSilently()
    {
        ZRErrorReset();
        m_ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    uint64_t Left() const { return m_length - m_at; }
    bool Store(uint32_t slot, ZRValueRef value)
    {
        ZRValueRelease(m_slots[slot]);
        m_slots[slot] = value;
        return true;
    }
    // Decodes a text item into *out (null when the bytes are not there).
    bool Text(const Item& item, ZRValueRef* out);
    bool Number(const NumberLetter& letter, ZRValueRef* out);

    ZRExecContext& m_ctxt;
    const uint8_t* m_bytes;
    uint64_t m_length;
    uint64_t m_at = 0;
    ZRValueRef* m_slots;
    uint32_t m_count;
};

bool Decoder::Run(ZRStringRef format, uint32_t* converted)
{
    const uint32_t length = ZRStringGetLength(format);
    uint32_t slot = 0, done = 0;
    for (uint32_t at = 0; at < length && m_at < m_length;) {
        Item item;
        if (!ParseItem(format, &at, &item))
            return FailSilently();
        const NumberLetter* number = FindNumberLetter(item.letter);
        if (number == nullptr && !IsTextLetter(item.letter))
            return Fail(kErrorDecodeLetter);
        if (item.count == 0)
            continue;
        if (item.letter == u'x') {
            const uint64_t skip = item.count == kCountAll || uint64_t(item.count) > Left() ? Left() : uint64_t(item.count);
            m_at += skip;
            if (slot < m_count)
                ++slot;
            ++done;
            continue;
        }
        if (slot >= m_count)
            return Fail(kErrorDecodeNoSlot);
        if (number == nullptr) {
            ZRValueRef value = nullptr;
            if (!Text(item, &value))
                return FailSilently();
            if (value != nullptr) {
                Store(slot, value);
                ++done;
            }
            ++slot;
            continue;
        }
        const int64_t values = item.count == kCountAll ? 1 : item.count;
        bool ended = false;
        for (int64_t k = 0; k < values; ++k) {
            if (Left() < number->size) {
                ended = true;
                break;
            }
            if (slot >= m_count)
                return Fail(kErrorDecodeData);
            ZRValueRef value = nullptr;
            if (!Number(*number, &value))
                return FailSilently();
            Store(slot++, value);
            ++done;
        }
        if (ended)
            break;
    }
    *converted = done;
    return true;
}

bool Decoder::Text(const Item& item, ZRValueRef* out)
{
    const char16_t letter = item.letter;
    uint64_t needed;
    uint64_t digits = 0;
    if (letter == u'b' || letter == u'B') {
        digits = item.count == kCountAll ? Left() * 8 : uint64_t(item.count);
        needed = (digits + 7) / 8;
    } else if (letter == u'h' || letter == u'H') {
        digits = item.count == kCountAll ? Left() * 2 : uint64_t(item.count);
        needed = (digits + 1) / 2;
    } else {
        needed = item.count == kCountAll ? Left() : uint64_t(item.count);
    }
    if (needed > Left())
        return true;  // not there: nothing stored, the position stays
    const uint8_t* bytes = m_bytes + m_at;
    m_at += needed;

    ZRStringRef text = nullptr;
    if (letter == u'a' || letter == u'A') {
        uint64_t kept = needed;
        if (letter == u'A')
            while (kept > 0 && (bytes[kept - 1] == 0 || bytes[kept - 1] == ' '))
                --kept;
        if (!ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(bytes), uint32_t(kept), &text))
            return false;
    } else if (letter == u'u' || letter == u'U') {
        const ZRStringEncoding encoding = item.hasEncoding ? item.encoding : kZRStringEncodingNative;
        ZRAutoRef<ZRDataRef> field;
        ZRAutoRef<ZRStringRef> decoded;
        if (!ZRDataCreateWithBytes(bytes, uint32_t(needed), field.Out()))
            return false;
        // Bytes the decoder would drop make no text: the call fails rather than lose them.
        if (!ZRStringsDecodesWhole(field.Get(), encoding))
            return false;
        if (!ZRStringsDecodeText(field.Get(), encoding, decoded.Out()))
            return false;
        uint32_t kept = ZRStringGetLength(decoded.Get());
        if (letter == u'U')
            while (kept > 0 && ZRStringGetCharAtIndex(decoded.Get(), kept - 1) == u' ')
                --kept;
        if (!ZRStringCopySubstring(decoded.Get(), {0, kept}, &text))
            return false;
    } else {
        const bool bits = letter == u'b' || letter == u'B';
        const bool highFirst = letter == u'B' || letter == u'H';
        const uint32_t perByte = bits ? 8 : 2, width = bits ? 1 : 4;
        if (digits >= UINT32_MAX)
            return ZRErrorThrowOutOfMemory();
        std::vector<char> chars(static_cast<size_t>(digits));
        for (uint64_t k = 0; k < digits; ++k) {
            const uint32_t slot = uint32_t(k % perByte);
            const uint32_t shift = highFirst ? (perByte - 1 - slot) * width : slot * width;
            chars[size_t(k)] = "0123456789abcdef"[(bytes[k / perByte] >> shift) & (bits ? 1 : 15)];
        }
        if (!ZRStringCreateWithNativeChars(chars.data(), uint32_t(digits), &text))
            return false;
    }
    *out = text;
    return true;
}

bool Decoder::Number(const NumberLetter& letter, ZRValueRef* out)
{
    const uint8_t* bytes = m_bytes + m_at;
    m_at += letter.size;
    uint64_t bits = 0;
    for (uint8_t k = 0; k < letter.size; ++k)
        bits |= uint64_t(bytes[letter.bigEndian ? letter.size - 1 - k : k]) << (8 * k);
    ZRNumberRef number;
    bool made;
    if (letter.real) {
        double real = 0;
        if (letter.size == 8) {
            std::memcpy(&real, &bits, 8);
        } else {
            float single;
            const uint32_t low = uint32_t(bits);
            std::memcpy(&single, &low, 4);
            real = single;
        }
        made = ZRNumberCreateWithReal(real, &number);
    } else if (letter.isSigned) {
        const uint8_t shift = uint8_t(64 - 8 * letter.size);
        const int64_t value = int64_t(bits << shift) >> shift;
        made = ZRNumberCreateWithInteger(int32_t(value), &number);
    } else {
        made = ZRNumberCreateWithUnsignedInteger(uint32_t(bits), &number);
    }
    if (!made)
        return false;
    *out = number;
    return true;
}

}  // namespace

void ZRFiltersEvalBinaryEncode(ZRExecContext& ctxt, ZRStringRef format, const ZRValueRef* values, uint32_t count,
                               ZRDataRef* out)
{
    try {
        Encoder encoder(ctxt, values, count);
        encoder.Run(format, out);
    } catch (const std::bad_alloc&) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRFiltersEvalBinaryDecode(ZRExecContext& ctxt, ZRStringRef format, ZRDataRef data, ZRValueRef* slots,
                               uint32_t slotCount, uint32_t* converted)
{
    if (data == nullptr) {
        ctxt.ThrowError(kErrorDecodeData);
        return;
    }
    try {
        Decoder decoder(ctxt, data, slots, slotCount);
        decoder.Run(format, converted);
    } catch (const std::bad_alloc&) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}
