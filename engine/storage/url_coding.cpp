// URL form coding. The replacement of every byte comes from one table built at compile time;
// encoding measures the output first so that it is written into one buffer of the right size.
#include "storage/url_coding.h"

#include <cstdint>
#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The replacement text of each byte and its length.
struct EncodeTable {
    // The longest replacement, "%0D%0A", has six characters, so a six-byte copy from any row stays
    // inside it.
    char text[256][7];
    uint8_t length[256];
    // Zeroing both arrays first gives the unused tail of each row a defined value, which the
    // encoder copies along with the text.
    constexpr EncodeTable() : text(), length()
    {
        for (int b = 0; b < 256; ++b) {
            const bool kept = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' ||
                              b == '-' || b == '.' || b == '_';
            if (kept) {
                text[b][0] = char(b);
                length[b] = 1;
            } else if (b == ' ') {
                text[b][0] = '+';
                length[b] = 1;
            } else if (b == '\n') {
                // A newline goes out as a carriage return and line feed pair; the decoder drops
                // the decoded carriage return to get the single newline back.
                const char crlf[] = "%0D%0A";
                for (int i = 0; i < 6; ++i)
                    text[b][i] = crlf[i];
                length[b] = 6;
            } else {
                // The high half of the byte picks the first digit and the low half the second: '/'
                // is 0x2F and becomes "%2F".
                text[b][0] = '%';
                text[b][1] = kHexDigits[b >> 4];
                text[b][2] = kHexDigits[b & 15];
                length[b] = 3;
            }
        }
    }
};
constexpr EncodeTable kEncode;

// A character that is no hex digit counts as 0, so "%4G" decodes to 0x40, '@'.
uint8_t HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return uint8_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return uint8_t(c - 'a' + 10);
    return 0;
}

// The text's bytes: borrowed native characters, or a UTF-8 copy the holder frees.
class TextBytes {
public:
    ~TextBytes() { ZRMemoryDeallocate(m_copy); }
    // Native mode leaves m_copy null and points into the string itself, so the string must outlive
    // this object. Otherwise m_bytes points to the copy that the destructor releases.
    bool Read(ZRStringRef string, bool native)
    {
        if (native) {
            uint32_t length;
            m_bytes = ZRStringGetNativeCharPtrAndLength(string, &length);
            m_length = length;
            return m_bytes != nullptr;
        }
        if (!ZRStringConvertToUTF8(string, &m_copy, &m_length))
            return false;
        m_bytes = m_copy;
        return true;
    }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(m_bytes); }
    size_t Length() const { return m_length; }

private:
    const char* m_bytes = nullptr;
    char* m_copy = nullptr;
    size_t m_length = 0;
};

}  // namespace

bool ZRFiltersURLEncodeBytes(ZRStringRef string, bool native, ZRStringRef* out)
{
    TextBytes text;
    if (!text.Read(string, native))
        return false;
    const uint8_t* bytes = text.Bytes();
    // 64 bits wide because a replacement can be six times as long as its byte, which could
    // overflow a 32-bit sum.
    uint64_t total = 0;
    for (size_t i = 0; i < text.Length(); ++i)
        total += kEncode.length[bytes[i]];
    // Keeps both total and total + 1, passed below as 32-bit values, from wrapping.
    if (total >= UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    char* buffer;
    // Six bytes of slack: each replacement is copied whole, whatever its length.
    if (!ZRMemoryAllocate(size_t(total) + 6, reinterpret_cast<void**>(&buffer)))
        return false;
    char* write = buffer;
    for (size_t i = 0; i < text.Length(); ++i) {
        const uint8_t b = bytes[i];
        // The fixed-size copy may write zeros past the replacement, but the next one starts at the
        // advanced write and covers them. "a b" advances by 1, 1 and 1 and ends as "a+b".
        std::memcpy(write, kEncode.text[b], 6);
        write += kEncode.length[b];
    }
    // On success the new string owns the buffer; on failure it still belongs to this function and
    // has to be freed.
    if (!ZRStringCreateWithNativeCharBufferAndRelease(buffer, uint32_t(total), uint32_t(total) + 1, out)) {
        ZRMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

bool ZRFiltersURLDecodeBytes(ZRStringRef string, bool native, ZRStringRef* out)
{
    TextBytes text;
    if (!text.Read(string, native))
        return false;
    const char* bytes = reinterpret_cast<const char*>(text.Bytes());
    const size_t length = text.Length();
    char* buffer;
    // Decoding never lengthens the text, since each step reads at least as many bytes as it
    // writes, so the input length plus one is enough.
    if (!ZRMemoryAllocate(length + 1, reinterpret_cast<void**>(&buffer)))
        return false;
    char* write = buffer;
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        // Needs two characters after the '%'. One nearer the end, as in "100%", falls through to
        // the last branch and is copied unchanged.
        if (c == '%' && length - i > 2) {
            const char decoded = char(HexValue(bytes[i + 1]) << 4 | HexValue(bytes[i + 2]));
            i += 2;
            if (decoded != '\r')
                *write++ = decoded;
        } else if (c == '+') {
            *write++ = ' ';
        } else if (c == '\r') {
            *write++ = '\n';
            // Swallows the line feed of a raw pair so that it yields one newline, not two.
            if (i + 1 < length && bytes[i + 1] == '\n')
                ++i;
        } else {
            *write++ = c;
        }
    }
    const size_t count = size_t(write - buffer);
    bool made;
    // Native text hands its buffer to the string, with the allocated size as capacity. Otherwise
    // the decoded bytes are read as UTF-8 into a new string.
    if (native)
        made = ZRStringCreateWithNativeCharBufferAndRelease(buffer, uint32_t(count), uint32_t(length) + 1, out);
    else
        made = ZRStringCreateWithBytes(buffer, count, kZRStringEncodingUTF8, false, out);
    // The buffer has passed to the string only when a native creation succeeded; in the other
    // cases it is freed here.
    if (!made || !native)
        ZRMemoryDeallocate(buffer);
    return made;
}
