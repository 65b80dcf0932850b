// The foundation's printf. The format is cut into segments at each %@ directive; each segment goes
// to the C library's vsnprintf with a copy of the argument list at the segment's start, while the
// parser consumes the segment's arguments from the list by their types, so the list is in step
// for the next segment and for the value of the %@ that ends it. The MSVC length modifiers "I64",
// "I32" and "I" are rewritten to their C99 forms in the segment's copy. Formats are our own
// constants; a conversion outside the C library's list (%n included) fails the call.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/value.h"
#include "string_private.h"

namespace {

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kLongDouble, kIntMax, kSize, kPtrDiff };

// Bytes with room for a short segment on the stack; growth raises out-of-memory.
class SegmentBuffer {
public:
    SegmentBuffer() = default;
    SegmentBuffer(const SegmentBuffer&) = delete;
    SegmentBuffer& operator=(const SegmentBuffer&) = delete;
    ~SegmentBuffer()
    {
        if (m_data != m_inline)
            ZRMemoryDeallocate(m_data);
    }

    bool Append(const char* bytes, size_t count)
    {
        if (m_size + count + 1 > m_capacity) {
            size_t capacity = (m_size + count + 1) * 2;
            void* grown;
            if (m_data == m_inline) {
                if (!ZRMemoryAllocate(capacity, &grown))
                    return false;
                std::memcpy(grown, m_inline, m_size);
            } else if (!ZRMemoryReallocate(m_data, capacity, &grown)) {
                return false;
            }
            m_data = static_cast<char*>(grown);
            m_capacity = capacity;
        }
        std::memcpy(m_data + m_size, bytes, count);
        m_size += count;
        m_data[m_size] = 0;
        return true;
    }

    const char* Text() const { return m_data; }
    size_t Size() const { return m_size; }
    void Clear()
    {
        m_size = 0;
        m_data[0] = 0;
    }

private:
    char m_inline[256] = {};
    char* m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = sizeof m_inline;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsFlag(char c)
{
    return c == ' ' || c == '#' || c == '+' || c == '-' || c == '0';
}

// Reads a length modifier at *p, moving past it; *rewrite receives the C99 spelling to write.
Length ParseLength(const char** p, const char** rewrite, size_t* rewriteLength)
{
    const char* s = *p;
    auto take = [&](size_t count, Length length, const char* spelling) {
        *rewrite = spelling;
        *rewriteLength = std::strlen(spelling);
        *p = s + count;
        return length;
    };
    switch (s[0]) {
    case 'I':
        if (s[1] == '6' && s[2] == '4')
            return take(3, Length::kLongLong, "ll");
        if (s[1] == '3' && s[2] == '2')
            return take(3, Length::kNone, "");
        return take(1, Length::kSize, "z");
    case 'h':
        return s[1] == 'h' ? take(2, Length::kChar, "hh") : take(1, Length::kShort, "h");
    case 'l':
        return s[1] == 'l' ? take(2, Length::kLongLong, "ll") : take(1, Length::kLong, "l");
    case 'L':
        return take(1, Length::kLongDouble, "L");
    case 'j':
        return take(1, Length::kIntMax, "j");
    case 'z':
        return take(1, Length::kSize, "z");
    case 't':
        return take(1, Length::kPtrDiff, "t");
    default:
        return take(0, Length::kNone, "");
    }
}

void ConsumeInteger(va_list* arguments, Length length)
{
    switch (length) {
    case Length::kLong:
        va_arg(*arguments, long);
        break;
    case Length::kLongLong:
    case Length::kLongDouble:  // glibc reads %Ld as long long
        va_arg(*arguments, long long);
        break;
    case Length::kIntMax:
        va_arg(*arguments, intmax_t);
        break;
    case Length::kSize:
        va_arg(*arguments, size_t);
        break;
    case Length::kPtrDiff:
        va_arg(*arguments, ptrdiff_t);
        break;
    default:  // char and short arrive promoted to int, as do wint_t and %c
        va_arg(*arguments, int);
        break;
    }
}

// Formats a segment with vsnprintf and appends its output as native characters.
bool AppendSegment(ZRStringRef result, const SegmentBuffer& segment, va_list arguments)
{
    if (segment.Size() == 0)
        return true;
    char local[512];
    va_list measure;
    va_copy(measure, arguments);
    int length = std::vsnprintf(local, sizeof local, segment.Text(), measure);
    va_end(measure);
    if (length < 0)
        return false;
    if (size_t(length) < sizeof local)
        return ZRStringAppendNativeChars(result, local, uint32_t(length));
    if (uint64_t(length) > kZRStringMaxLength)
        return ZRErrorThrowOutOfMemory();
    char* output;
    if (!ZRMemoryAllocate(size_t(length) + 1, reinterpret_cast<void**>(&output)))
        return false;
    va_list format;
    va_copy(format, arguments);
    std::vsnprintf(output, size_t(length) + 1, segment.Text(), format);
    va_end(format);
    bool appended = ZRStringAppendNativeChars(result, output, uint32_t(length));
    ZRMemoryDeallocate(output);
    return appended;
}

// Appends the text of a %@ value (or of its range) to result.
bool AppendValue(ZRStringRef result, ZRValueRef value, const ZRRange* range)
{
    ZRAutoRef<ZRStringRef> description;
    ZRStringRef text;
    if (value == nullptr) {
        text = ZRSTR("(null)");
        if (text == nullptr)
            return false;
    } else if (ZRValueGetTypeCode(value) == kZRValueTypeCodeString) {
        text = static_cast<ZRStringRef>(value);
    } else {
        if (!ZRValueCopyDescription(value, description.Out()))
            return false;
        text = description.Get();
    }
    return range != nullptr ? ZRStringAppendSubstring(result, text, *range) : ZRStringAppend(result, text);
}

bool FormatInto(ZRStringRef result, const char* format, va_list* arguments)
{
    SegmentBuffer segment;
    va_list segmentStart;
    va_copy(segmentStart, *arguments);
    bool ok = true;
    const char* p = format;
    const char* copied = format;  // format text before this is in segment already
    while (ok && *p != 0) {
        if (*p != '%') {
            ++p;
            continue;
        }
        const char* directive = p++;
        while (IsFlag(*p))
            ++p;
        bool widthStar = false;
        if (*p == '*') {
            widthStar = true;
            ++p;
        } else {
            while (IsDigit(*p))
                ++p;
        }
        bool precisionStar = false;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                precisionStar = true;
                ++p;
            } else {
                while (IsDigit(*p))
                    ++p;
            }
        }
        const char* lengthStart = p;
        const char* rewrite;
        size_t rewriteLength;
        Length length = ParseLength(&p, &rewrite, &rewriteLength);
        const char* conversionAt = p;
        char conversion = *p;
        if (conversion == '@') {
            ok = segment.Append(copied, size_t(directive - copied)) && AppendSegment(result, segment, segmentStart);
            va_end(segmentStart);
            const ZRRange* range = widthStar ? va_arg(*arguments, const ZRRange*) : nullptr;
            ZRValueRef value = va_arg(*arguments, ZRValueRef);
            ok = ok && AppendValue(result, value, range);
            segment.Clear();
            copied = ++p;
            va_copy(segmentStart, *arguments);
            continue;
        }
        // The star arguments come first, in order, as ints.
        if (widthStar)
            va_arg(*arguments, int);
        if (precisionStar)
            va_arg(*arguments, int);
        switch (conversion) {
        case '%':
            break;
        case 'A': case 'E': case 'F': case 'G': case 'a': case 'e': case 'f': case 'g':
            if (length == Length::kLongDouble)
                va_arg(*arguments, long double);
            else
                va_arg(*arguments, double);
            break;
        case 'X': case 'c': case 'd': case 'i': case 'o': case 'u': case 'x':
            ConsumeInteger(arguments, length);
            break;
        case 'p': case 's':
            va_arg(*arguments, void*);
            break;
        default:
            ok = false;
            continue;
        }
        ++p;
        ok = segment.Append(copied, size_t(lengthStart - copied)) && segment.Append(rewrite, rewriteLength) &&
             segment.Append(conversionAt, 1);
        copied = p;
    }
    ok = ok && segment.Append(copied, size_t(p - copied)) && AppendSegment(result, segment, segmentStart);
    va_end(segmentStart);
    return ok;
}

}  // namespace

bool ZRStringFormatV(ZRStringRef* out, const char* format, va_list arguments)
{
    ZRAutoRef<ZRStringRef> result;
    if (!ZRStringCreateMutable(0, result.Out()))
        return false;
    va_list list;
    va_copy(list, arguments);
    bool formatted = FormatInto(result.Get(), format, &list);
    va_end(list);
    if (!formatted || !ZRStringCopyAndRelease(result.Get(), out))
        return false;
    (void)result.Take();  // the copy took over the reference
    return true;
}

bool ZRStringFormat(ZRStringRef* out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    bool formatted = ZRStringFormatV(out, format, arguments);
    va_end(arguments);
    return formatted;
}

bool ZRStringAppendFormatV(ZRStringRef string, const char* format, va_list arguments)
{
    ZRAutoRef<ZRStringRef> formatted;
    return ZRStringFormatV(formatted.Out(), format, arguments) && ZRStringAppend(string, formatted.Get());
}

bool ZRStringAppendFormat(ZRStringRef string, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    bool appended = ZRStringAppendFormatV(string, format, arguments);
    va_end(arguments);
    return appended;
}
