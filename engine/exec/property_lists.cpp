// List texts of properties. Reading cuts the text at every delimiter character and converts the
// pieces one by one into a block that grows by one element per item; nothing is handed out until
// every item has converted.
#include "exec/property_lists.h"

#include <cinttypes>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "objects/number_format.h"
#include "objects/point_list.h"

namespace {

// Joins count texts that format(i, string) appends, each after the delimiter but the first.
template <typename AppendItem>
bool Join(uint32_t count, char delimiter, ZRStringRef* out, AppendItem appendItem)
{
    // An empty list never reaches the mutable string; its text is the shared empty constant, which
    // ForEachItem reads back as zero items.
    if (count == 0)
        return ZRStringCopy(kZREmptyString, out);
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0 && !ZRStringAppendNativeChar(text.Get(), delimiter))
            return false;
        if (!appendItem(i, text.Get()))
            return false;
    }
    // The caller's string is written only once all items are appended, so a failed append leaves
    // *out as it was.
    return ZRStringCopy(text.Get(), out);
}

// A growing block of T.
template <typename T>
class Block {
public:
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    // Frees the array alone. Elements that own something, such as string references, must be
    // released by the user of the block first.
    ~Block() { ZRMemoryDeallocate(m_items); }

    bool Push(const T& item)
    {
        if (m_count == m_capacity) {
            // Capacity runs 8, 16, 32 and so on, so the ninth Push is the first that has to move
            // existing items.
            uint32_t capacity = m_capacity == 0 ? 8 : m_capacity * 2;
            void* grown;
            if (!ZRMemoryReallocate(m_items, sizeof(T) * capacity, &grown))
                return false;
            // The members change only after the reallocation succeeded; until then they still
            // describe the old array, which the destructor frees.
            m_items = static_cast<T*>(grown);
            m_capacity = capacity;
        }
        m_items[m_count++] = item;
        return true;
    }
    uint32_t Count() const { return m_count; }
    T* Items() const { return m_items; }
    void HandOver(uint32_t* count, T** items)
    {
        *count = m_count;
        *items = m_items;
        // Forgetting the array keeps the destructor from freeing what the caller now owns. If
        // nothing was pushed, the caller receives a null array and a count of 0.
        m_items = nullptr;
        m_count = m_capacity = 0;
    }

private:
    T* m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

// Calls convert(text, range) for each item of text cut at delimiter. A delimiter at the very end
// starts a last, empty item only when trailingItem is set.
template <typename Convert>
ZRExecListParse ForEachItem(ZRStringRef text, char delimiter, bool trailingItem, Convert convert)
{
    uint32_t length = ZRStringGetLength(text);
    uint32_t start = 0;
    // With ';' the text "a;b;" has length 4, and after "b" start is 4: trailingItem then allows
    // one more pass with the empty range {4, 0}, otherwise the loop ends after two items. The test
    // start != 0 keeps an empty text at zero items in both modes.
    while (start < length || (trailingItem && start == length && start != 0)) {
        uint32_t end = start;
        // Going through uint8_t stops a delimiter above 0x7F from being sign-extended where char
        // is signed; 0xE9 would otherwise become 0xFFE9 and not match.
        while (end < length && ZRStringGetCharAtIndex(text, end) != char16_t(uint8_t(delimiter)))
            ++end;
        ZRExecListParse result = convert(ZRRange{start, end - start});
        if (result != ZRExecListParse::kParsed)
            return result;
        if (end == length)
            break;
        start = end + 1;
    }
    return ZRExecListParse::kParsed;
}

// Shared by the integer and real parsers. On failure count and items stay untouched, and the
// block's destructor frees the numbers gathered so far.
template <typename T, typename ConvertItem>
ZRExecListParse ParseNumbers(ZRStringRef text, char delimiter, uint32_t* count, T** items, ConvertItem convertItem)
{
    Block<T> block;
    ZRExecListParse result = ForEachItem(text, delimiter, false, [&](ZRRange range) {
        T item{};
        // An empty piece skips the converter and keeps the zero from T item{}, so "1;;3" cut at
        // ';' gives 1, 0, 3.
        if (range.length != 0) {
            ZRAutoRef<ZRStringRef> piece;
            if (!ZRStringCopySubstring(text, range, piece.Out()))
                return ZRExecListParse::kOutOfMemory;
            if (!convertItem(piece.Get(), &item))
                return ZRExecListParse::kBadItem;
        }
        return block.Push(item) ? ZRExecListParse::kParsed : ZRExecListParse::kOutOfMemory;
    });
    if (result == ZRExecListParse::kParsed)
        block.HandOver(count, items);
    return result;
}

}  // namespace

// A last empty string survives the round trip: "a" and "" joined with ';' give "a;", which
// ZRExecParseStringList cuts into two items again.
bool ZRExecFormatStringList(uint32_t count, const ZRStringRef* items, char delimiter, ZRStringRef* out)
{
    return Join(count, delimiter, out, [&](uint32_t i, ZRStringRef text) { return ZRStringAppend(text, items[i]); });
}

bool ZRExecFormatIntegerList(uint32_t count, const int32_t* items, char delimiter, ZRStringRef* out)
{
    return Join(count, delimiter, out,
                [&](uint32_t i, ZRStringRef text) { return ZRStringAppendFormat(text, "%d", int(items[i])); });
}

bool ZRExecFormatRealList(uint32_t count, const double* items, char delimiter, ZRStringRef* out)
{
    return Join(count, delimiter, out,
                [&](uint32_t i, ZRStringRef text) { return ZRStringAppendFormat(text, "%f", items[i]); });
}

bool ZRExecFormatPointList(uint32_t count, const ZRPoint* items, char delimiter, ZRStringRef* out)
{
    return Join(count, delimiter, out, [&](uint32_t i, ZRStringRef text) {
        // Both coordinates must match. Join still adds the delimiters around the empty item, so
        // (1,2), separator, (3,4) with a newline delimiter become "1,2", an empty line and "3,4".
        if (items[i].x == kZRPointSeparator && items[i].y == kZRPointSeparator)
            return true;  // the separator is an empty line
        return ZRStringAppendFormat(text, "%d,%d", int(items[i].x), int(items[i].y));
    });
}

// On success the caller owns the array and one reference to each string in it. Empty pieces are
// kept as empty strings, also after a final delimiter.
ZRExecListParse ZRExecParseStringList(ZRStringRef text, char delimiter, uint32_t* count, ZRStringRef** items)
{
    Block<ZRStringRef> block;
    ZRExecListParse result = ForEachItem(text, delimiter, true, [&](ZRRange range) {
        ZRAutoRef<ZRStringRef> piece;
        // Push comes before Take, so if the block cannot grow, piece still owns the substring and
        // releases it.
        if (!ZRStringCopySubstring(text, range, piece.Out()) || !block.Push(piece.Get()))
            return ZRExecListParse::kOutOfMemory;
        (void)piece.Take();  // the block holds it now
        return ZRExecListParse::kParsed;
    });
    if (result == ZRExecListParse::kParsed) {
        block.HandOver(count, items);
        return result;
    }
    // The block's destructor does not release its elements, so the strings stored before the
    // failure are released here.
    for (uint32_t i = 0; i < block.Count(); ++i)
        ZRValueRelease(block.Items()[i]);
    return result;
}

// A final delimiter adds no number: "4;5;" cut at ';' gives two integers, where
// ZRExecParseStringList would give three strings.
ZRExecListParse ZRExecParseIntegerList(ZRStringRef text, char delimiter, uint32_t* count, int32_t** items)
{
    return ParseNumbers<int32_t>(text, delimiter, count, items, ZRStringToInteger);
}

ZRExecListParse ZRExecParseRealList(ZRStringRef text, char delimiter, uint32_t* count, double** items)
{
    // The lambda fixes the converter's third argument, giving it the two-parameter shape
    // ParseNumbers calls.
    return ParseNumbers<double>(text, delimiter, count, items, [](ZRStringRef piece, double* item) {
        return ZRTypeConvertStringToReal(piece, item, false);
    });
}
