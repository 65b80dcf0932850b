// Filtered comparison of the string library over the Unicode services. A text is filtered as the
// comparison options say: its code points (native bytes mapped to Unicode) are simple-case-folded
// for the caseless options, then NFC-normalised for the normalising ones, except native text,
// which is always in NFC already. Without normalisation the texts are read in place; with it they
// are copied into buffers that stay on the stack for short texts. A prefix is matched segment by
// segment, a segment starting at a grapheme base or white space, so that the units of the longer
// text that a prefix covers are known.
#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "native_charset_private.h"
#include "string_unicode_private.h"

namespace {

bool Caseless(ZRStringOptions options)
{
    return options == kZRStringOptionCaseless || options == kZRStringOptionFolded;
}

bool Normalizing(ZRStringOptions options, const ZRStringText& text)
{
    return !text.m_native && (options == kZRStringOptionNormalized || options == kZRStringOptionFolded);
}

// The code point at *index (a valid surrogate pair joined, anything else as its own value),
// moving *index past it.
uint32_t NextCodepoint(const ZRStringText& text, uint32_t* index)
{
    uint32_t i = (*index)++;
    if (text.m_native)
        return ZRNativeCharToUnicode(uint8_t(text.Native()[i]));
    char16_t unit = text.Units()[i];
    if (ZRUnicodeIsHighSurrogate(unit) && i + 1 < text.m_length && ZRUnicodeIsLowSurrogate(text.Units()[i + 1])) {
        ++*index;
        return ZRStringSurrogatesToCodepoint(unit, text.Units()[i + 1]);
    }
    return unit;
}

// The code point ending just before *index, moving *index to its start.
uint32_t PreviousCodepoint(const ZRStringText& text, uint32_t* index)
{
    uint32_t i = --*index;
    if (text.m_native)
        return ZRNativeCharToUnicode(uint8_t(text.Native()[i]));
    char16_t unit = text.Units()[i];
    if (ZRUnicodeIsLowSurrogate(unit) && i > 0 && ZRUnicodeIsHighSurrogate(text.Units()[i - 1])) {
        --*index;
        return ZRStringSurrogatesToCodepoint(text.Units()[i - 1], unit);
    }
    return unit;
}

uint32_t Fold(uint32_t codepoint, bool fold)
{
    return fold ? uint32_t(ZRUnicodeGetCodepointMappingProperty(codepoint, kZRUnicodePropertySimpleCaseFolding))
                : codepoint;
}

// UTF-16 units with room for short texts on the stack; growth raises out-of-memory.
class UnitBuffer {
public:
    UnitBuffer() = default;
    UnitBuffer(const UnitBuffer&) = delete;
    UnitBuffer& operator=(const UnitBuffer&) = delete;
    ~UnitBuffer()
    {
        if (m_data != m_inline)
            ZRMemoryDeallocate(m_data);
    }

    char16_t* Data() { return m_data; }
    uint32_t Size() const { return m_size; }
    ZRStringText Text() const { return {m_data, m_size, false}; }
    void Clear() { m_size = 0; }

    bool Reserve(uint64_t count)
    {
        if (count <= m_capacity)
            return true;
        if (count > kZRStringMaxLength)
            return ZRErrorThrowOutOfMemory();
        uint64_t capacity = count > 2 * uint64_t(m_capacity) ? count : 2 * uint64_t(m_capacity);
        void* grown;
        if (m_data == m_inline) {
            if (!ZRMemoryAllocate(size_t(capacity) * sizeof(char16_t), &grown))
                return false;
            std::memcpy(grown, m_inline, m_size * sizeof(char16_t));
        } else if (!ZRMemoryReallocate(m_data, size_t(capacity) * sizeof(char16_t), &grown)) {
            return false;
        }
        m_data = static_cast<char16_t*>(grown);
        m_capacity = uint32_t(capacity);
        return true;
    }

    bool Append(uint32_t codepoint)
    {
        if (!Reserve(uint64_t(m_size) + 2))
            return false;
        m_size += ZRStringCodepointToSurrogates(codepoint, m_data + m_size);
        return true;
    }

    void SetSize(uint32_t size) { m_size = size; }

private:
    char16_t m_inline[128];
    char16_t* m_data = m_inline;
    uint32_t m_size = 0;
    uint32_t m_capacity = 128;
};

// Replaces buffer's units from `from` on with their NFC form.
bool NormalizeTail(UnitBuffer& buffer, uint32_t from)
{
    char16_t* normalized;
    uint32_t length;
    if (!ZRUnicodeNormaliseNFC(buffer.Data() + from, buffer.Size() - from, &normalized, &length))
        return false;
    bool fits = buffer.Reserve(uint64_t(from) + length);
    if (fits) {
        std::memcpy(buffer.Data() + from, normalized, size_t(length) * sizeof(char16_t));
        buffer.SetSize(from + length);
    }
    ZRMemoryDeallocate(normalized);
    return fits;
}

// Appends the filtered code points of text[begin, end) to out.
bool AppendFiltered(const ZRStringText& text, uint32_t begin, uint32_t end, ZRStringOptions options, UnitBuffer& out)
{
    uint32_t from = out.Size();
    bool fold = Caseless(options);
    for (uint32_t i = begin; i < end;)
        if (!out.Append(Fold(NextCodepoint(text, &i), fold)))
            return false;
    return !Normalizing(options, text) || NormalizeTail(out, from);
}

int32_t CompareCodepoints(const ZRStringText& a, const ZRStringText& b, bool fold)
{
    uint32_t i = 0, j = 0;
    while (i < a.m_length && j < b.m_length) {
        uint32_t x = Fold(NextCodepoint(a, &i), fold);
        uint32_t y = Fold(NextCodepoint(b, &j), fold);
        if (x != y)
            return int32_t(x) - int32_t(y);
    }
    return i < a.m_length ? 1 : j < b.m_length ? -1 : 0;
}

uint32_t HashUnit(uint32_t hash, char16_t unit)
{
    hash = (hash ^ (unit & 0xFF)) * 16777619u;
    return (hash ^ (unit >> 8)) * 16777619u;
}

// Whether the code point at index starts a segment: each does without normalisation; with it a
// grapheme base or white space does, as in the normalising text filter.
bool IsSegmentStart(const ZRStringText& text, uint32_t index, ZRStringOptions options)
{
    if (!Normalizing(options, text))
        return true;
    uint32_t i = index;
    uint32_t codepoint = Fold(NextCodepoint(text, &i), Caseless(options));
    return ZRUnicodeHasProperty(codepoint, kZRUnicodePropertyGraphemeBase) ||
           ZRUnicodeHasProperty(codepoint, kZRUnicodePropertyWhiteSpace);
}

}  // namespace

int32_t ZRUnicodeCompare(ZRStringText a, ZRStringText b, ZRStringOptions options)
{
    if (!Normalizing(options, a) && !Normalizing(options, b))
        return CompareCodepoints(a, b, Caseless(options));
    UnitBuffer fa, fb;
    if (!AppendFiltered(a, 0, a.m_length, options, fa) || !AppendFiltered(b, 0, b.m_length, options, fb))
        return 1;
    return CompareCodepoints(fa.Text(), fb.Text(), false);
}

uint32_t ZRUnicodeHash(ZRStringText text, ZRStringOptions options)
{
    uint32_t hash = 0x811C9DC5u;
    if (!Normalizing(options, text)) {
        bool fold = Caseless(options);
        for (uint32_t i = 0; i < text.m_length;) {
            uint32_t codepoint = Fold(NextCodepoint(text, &i), fold);
            char16_t units[2];
            for (uint32_t k = 0, n = ZRStringCodepointToSurrogates(codepoint, units); k < n; ++k)
                hash = HashUnit(hash, units[k]);
        }
        return hash;
    }
    UnitBuffer filtered;
    if (!AppendFiltered(text, 0, text.m_length, options, filtered))
        return hash;
    for (uint32_t i = 0; i < filtered.Size(); ++i)
        hash = HashUnit(hash, filtered.Data()[i]);
    return hash;
}

// Walks a segment by segment (a normalisation segment, or one code point when not normalising),
// growing its filtered form until it equals b's filtered form, or can no longer become it.
bool ZRUnicodeBeginsWith(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLength)
{
    UnitBuffer want, have;
    if (!AppendFiltered(b, 0, b.m_length, options, want))
        return false;
    uint32_t end = 0;
    while (have.Size() < want.Size() && end < a.m_length) {
        uint32_t begin = end;
        NextCodepoint(a, &end);
        while (end < a.m_length && !IsSegmentStart(a, end, options))
            NextCodepoint(a, &end);
        uint32_t from = have.Size();
        if (!AppendFiltered(a, begin, end, options, have))
            return false;
        if (have.Size() > want.Size() ||
            std::memcmp(have.Data() + from, want.Data() + from, (have.Size() - from) * sizeof(char16_t)) != 0)
            return false;
    }
    if (have.Size() != want.Size())
        return false;
    *outLength = end;
    return true;
}

// The mirror image of ZRUnicodeBeginsWith, collecting a's segments from its end.
bool ZRUnicodeEndsWith(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLength)
{
    UnitBuffer want, segment;
    if (!AppendFiltered(b, 0, b.m_length, options, want))
        return false;
    uint32_t matched = 0;  // units at the end of want matched so far
    uint32_t begin = a.m_length;
    while (matched < want.Size() && begin > 0) {
        uint32_t end = begin;
        PreviousCodepoint(a, &begin);
        while (begin > 0 && !IsSegmentStart(a, begin, options))
            PreviousCodepoint(a, &begin);
        segment.Clear();
        if (!AppendFiltered(a, begin, end, options, segment))
            return false;
        if (matched + segment.Size() > want.Size())
            return false;
        matched += segment.Size();
        if (std::memcmp(segment.Data(), want.Data() + want.Size() - matched, segment.Size() * sizeof(char16_t)) != 0)
            return false;
    }
    if (matched != want.Size())
        return false;
    *outLength = a.m_length - begin;
    return true;
}

bool ZRUnicodeNarrowLossy(const char16_t* units, uint32_t count, char** outChars, uint32_t* outCount)
{
    char16_t* normalized;
    uint32_t length;
    if (!ZRUnicodeNormaliseNFC(units, count, &normalized, &length))
        return false;
    char* chars;
    if (!ZRMemoryAllocate(size_t(length) + 1, reinterpret_cast<void**>(&chars))) {
        ZRMemoryDeallocate(normalized);
        return false;
    }
    ZRStringText text{normalized, length, false};
    uint32_t written = 0;
    for (uint32_t i = 0; i < length;) {
        uint32_t begin = i;
        uint32_t codepoint = NextCodepoint(text, &i);
        while (i < length) {
            uint32_t next = i;
            uint32_t following = NextCodepoint(text, &next);
            if (ZRUnicodeIsGraphemeBreakBetween(codepoint, following))
                break;
            codepoint = following;
            i = next;
        }
        uint8_t byte;
        chars[written++] = i - begin == 1 && ZRUnicodeCharMapToNative(normalized[begin], &byte) ? char(byte) : '?';
    }
    chars[written] = 0;
    ZRMemoryDeallocate(normalized);
    *outChars = chars;
    *outCount = written;
    return true;
}
