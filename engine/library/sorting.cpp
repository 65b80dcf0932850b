// Sorting. The list sort computes typed keys into arrays (doubles, strings, data or collation
// keys) and merge-sorts 32-bit indices; the entry sort compares its entries' keys directly.
// Dates are keyed by their seconds through the date reader; a value that is no date gets the
// failure key.
#include "library/sorting.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "library/date_time.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_index.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "foundation/unicode.h"
#include "library/string_units.h"

namespace {

// Sorts values, script entries and delimited text by number, date, text, bytes or collation order.
// The delimited path splits the text, passes the pieces to the list sort and joins the retained
// results again. The entry path has two steps that must be given the same sort type: one call per
// element appends a computed key to the entry array, and a later call orders that array. Both
// paths meet in one stable merge sort, so elements with equal keys keep their input order in
// either direction. Keys that can't be read are replaced by a failure or empty key, and the saved
// execution status is put back.
constexpr double kFailureNumber = -DBL_MAX;
// The chunk type for which ZRInterfaceSortDelimitedText splits at the item delimiter; it treats
// any other value as lines.
constexpr uint32_t kChunkItem = 64;

// Top-down merge sort of items[0, n) through scratch; takeRight(left, right) says when the right
// element goes first, which must be false for equal keys.
template <typename T, typename TakeRight>
void MergeSort(T* items, T* scratch, uint32_t n, const TakeRight& takeRight)
{
    // Ends the recursion, and also covers an empty array, for which items and scratch may be null.
    if (n < 2)
        return;
    const uint32_t half = n / 2;
    // Both halves can use the same scratch from its start, because each call has copied its result
    // back into items before it returns. With n = 5 the halves hold 2 and 3 elements.
    MergeSort(items, scratch, half, takeRight);
    MergeSort(items + half, scratch, n - half, takeRight);
    uint32_t i = 0, j = half, k = 0;
    // On a tie takeRight is false and the left element is taken, which is what makes the sort
    // stable.
    while (i < half && j < n)
        scratch[k++] = takeRight(items[i], items[j]) ? items[j++] : items[i++];
    while (i < half)
        scratch[k++] = items[i++];
    while (j < n)
        scratch[k++] = items[j++];
    for (uint32_t m = 0; m < n; ++m)
        items[m] = scratch[m];
}

// Turns a three-way compare into the takeRight test of MergeSort. Any direction other than
// kZRSortDescending sorts ascending.
template <typename T, typename Compare>
void SortDirected(T* items, uint32_t n, uint32_t direction, const Compare& compare)
{
    std::vector<T> scratch(n);
    // Descending isn't the ascending result reversed: the strict test on (r, l) keeps ties in
    // input order both ways. Keys 2, 1, 2 sort descending as the first 2, the second 2, then 1.
    if (direction == kZRSortDescending)
        MergeSort(items, scratch.data(), n, [&](const T& l, const T& r) { return compare(r, l) > 0; });
    else
        MergeSort(items, scratch.data(), n, [&](const T& l, const T& r) { return compare(r, l) < 0; });
}

int CompareBytes(const uint8_t* a, uint32_t na, const uint8_t* b, uint32_t nb)
{
    // An empty side skips memcmp, since its pointer may be null, and leaves the decision to the
    // lengths.
    const int c = na == 0 || nb == 0 ? 0 : std::memcmp(a, b, na < nb ? na : nb);
    if (c != 0)
        return c;
    // When the shared prefix is equal the shorter run goes first: bytes 1 2 come before 1 2 3, and
    // two empty runs are equal.
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// A NaN would compare equal to everything here and break the ordering, so NumericKey replaces it
// before it gets this far.
int CompareDoubles(double a, double b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// The key source of an element: the "by" expression's value over it, or null when that fails.
bool EvalByKey(ZRExecContext& ctxt, ZRValueRef element, ZRExpression* by, ZRValueRef* out)
{
    // The element has to be in the each variable before the expression is evaluated, because that
    // is where the expression finds it.
    if (ZReachvariable == nullptr || !ZReachvariable->PutValue(ctxt, element, kZRPutInto)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusNormal);
        return false;
    }
    bool evaluated;
    {
        // Suppression lasts for the evaluation alone; the braces end it before the status is
        // looked after.
        ZRErrorSuppression suppressed;
        evaluated = ctxt.EvalExprAsValue(by, 0, out);
    }
    // A failed expression must not stop the sort, so the status goes back to normal and the caller
    // picks a substitute key source.
    if (!evaluated)
        ctxt.SetStatus(kZRExecStatusNormal);
    return evaluated;
}

// The number of a numeric key: the value as a number, else the leading run of digits, signs and
// points after white space; the failure key when neither gives one.
double NumericKey(ZRExecContext& ctxt, ZRValueRef value)
{
    // Saved so that a failed conversion below can be undone; one unreadable value then doesn't
    // fail the whole sort.
    const ZRExecStatus status = ctxt.GetStatus();
    ZRAutoRef<ZRStringRef> text;
    if (value == nullptr || !ctxt.ConvertToString(value, text.Out())) {
        ctxt.SetStatus(status);
        // As -DBL_MAX this key lies below every other finite number, so such values come first
        // ascending and last descending, in input order among themselves.
        return kFailureNumber;
    }
    // Empty text is settled here, so its key doesn't depend on how ConvertToReal treats it.
    if (ZRStringIsEmpty(text.Get()))
        return kFailureNumber;
    // Not-a-number orders against nothing, which would leave numbers out of order around it;
    // it sorts with the values that are no number.
    double number;
    if (ctxt.ConvertToReal(value, &number))
        return std::isnan(number) ? kFailureNumber : number;
    // The value isn't a number as a whole, so the failed attempt is cleared before the leading run
    // is tried.
    ctxt.SetStatus(status);
    const uint32_t length = ZRStringGetLength(text.Get());
    uint32_t start = 0;
    while (start < length && ZRUnicodeIsWhitespace(ZRStringGetCodepointAtIndex(text.Get(), start)))
        ++start;
    uint32_t end = start;
    // For "  12px" start is 2 and the scan stops at "p" with end 4, so the run is "12" and the key
    // 12. The scan checks characters, not their order, so a run such as "+-" can still fail to
    // convert below.
    for (; end < length; ++end) {
        const char16_t unit = ZRStringGetCharAtIndex(text.Get(), end);
        if (!((unit >= u'0' && unit <= u'9') || unit == u'+' || unit == u'-' || unit == u'.'))
            break;
    }
    ZRAutoRef<ZRStringRef> run;
    if (end == start || !ZRStringCopySubstring(text.Get(), ZRRange{start, end - start}, run.Out())) {
        ZRErrorReset();
        return kFailureNumber;
    }
    if (!ctxt.ConvertToReal(run.Get(), &number)) {
        ctxt.SetStatus(status);
        return kFailureNumber;
    }
    return std::isnan(number) ? kFailureNumber : number;
}

// A date key: the seconds of the date the value reads as.
double DateKey(ZRExecContext& ctxt, ZRValueRef value)
{
    double seconds;
    return ZRDateTimeSortKey(ctxt, value, &seconds) ? seconds : kFailureNumber;
}

// The code points of a value's text as the comparison operators read them under the options
// (folded and normalised as they say), so that a sort orders texts as "<" does. A value without
// text gives the empty key.
void ComparisonKey(ZRExecContext& ctxt, ZRValueRef value, ZRStringOptions options, std::u32string* out)
{
    out->clear();
    const ZRExecStatus status = ctxt.GetStatus();
    ZRAutoRef<ZRStringRef> text;
    if (value == nullptr || !ctxt.ConvertToString(value, text.Out())) {
        ctxt.SetStatus(status);
        return;
    }
    // Code points are at most the units, unless normalisation lengthens the text.
    out->resize(ZRStringGetLength(text.Get()));
    // The returned count is the number of code points the key needs, even when the buffer is too
    // small; the branch below relies on this to size its second call.
    const uint32_t count = ZRStringGetComparisonCodepoints(text.Get(), options, out->data(), uint32_t(out->size()));
    if (count > out->size()) {
        out->resize(count);
        ZRStringGetComparisonCodepoints(text.Get(), options, out->data(), count);
    }
    // Cuts off unused space, which would otherwise take part in the comparison as zero code
    // points. Three units holding a surrogate pair and a letter, for instance, can leave a count
    // of 2.
    out->resize(count);
}

// A null or unconvertible value gets empty data and still counts as success; false means that even
// the empty data couldn't be created. On success the caller owns the data in out.
bool DataKey(ZRExecContext& ctxt, ZRValueRef value, ZRDataRef* out)
{
    const ZRExecStatus status = ctxt.GetStatus();
    if (value != nullptr && ctxt.ConvertToData(value, out))
        return true;
    ctxt.SetStatus(status);
    ZRErrorReset();
    return ZRDataCreateWithBytes(nullptr, 0, out);
}

// The collator's key of the text, which keeps its storage (a variable's value or an array's element).
bool CollationKeyOfText(ZRCollatorRef collator, ZRStringRef text, std::string* out)
{
    // Declared outside the call because units may point into it; it has to live until the sort key
    // has been made.
    std::u16string widened;
    const char16_t* units = ZRStringGetUnitsKeepingStorage(text, &widened);
    if (units == nullptr)
        return false;
    uint8_t* key;
    uint32_t length;
    if (!ZRCollatorCreateSortKey(collator, units, ZRStringGetLength(text), &key, &length))
        return false;
    // The length is passed explicitly, so zero bytes within the key are kept. The collator's
    // buffer belongs to this function and is freed once copied.
    out->assign(reinterpret_cast<const char*>(key), length);
    ZRMemoryDeallocate(key);
    return true;
}

// A value without text gives an empty key and returns true; false is left for a failure in
// CollationKeyOfText, which makes ZRStringsSortValues give up.
bool CollationKey(ZRExecContext& ctxt, ZRCollatorRef collator, ZRValueRef value, std::string* out)
{
    const ZRExecStatus status = ctxt.GetStatus();
    ZRAutoRef<ZRStringRef> text;
    if (value == nullptr || !ctxt.ConvertToString(value, text.Out())) {
        ctxt.SetStatus(status);
        out->clear();
        return true;
    }
    return CollationKeyOfText(collator, text.Get(), out);
}

// The range test depends on the sort types being numbered without gaps from kZRSortText to
// kZRSortDateTime; a type added outside that range is refused by ZRStringsSortValues.
bool IsKnownType(uint32_t type)
{
    return type >= kZRSortText && type <= kZRSortDateTime;
}

}  // namespace

// Writes the values to out in sorted order, each with a reference the caller must release. On
// failure out is left untouched and nothing needs releasing.
bool ZRStringsSortValues(ZRExecContext& ctxt, const ZRValueRef* values, uint32_t count, ZRExpression* by,
                         uint32_t type, uint32_t direction, ZRValueRef* out)
{
    // Returns without setting a status; ZRInterfaceSortDelimitedText sets the error itself in this
    // case.
    if (!IsKnownType(type))
        return false;
    // The key sources: the values, or the "by" expression's values over them.
    std::vector<ZRAutoRef<ZRValueRef>> sources(count);
    // Holds borrowed pointers: to the caller's values, or to results that sources keeps alive, so
    // sources must outlive the key computation. An element whose expression fails keeps its own
    // value as key source, unlike in ZRStringsComputeSortKey.
    std::vector<ZRValueRef> keys(values, values + count);
    if (by != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            if (EvalByKey(ctxt, values[i], by, sources[i].Out()))
                keys[i] = sources[i].Get();

    // Indices are sorted instead of values, so the key arrays stay in input order and can be
    // looked up by index. Numbers 3, 1, 2 sorted ascending give the order 1, 2, 0.
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    const ZRStringOptions options = ctxt.GetStringOptions();
    bool ok = true;
    switch (type) {
    case kZRSortNumeric:
    case kZRSortDateTime: {
        std::vector<double> numbers(count);
        for (uint32_t i = 0; i < count; ++i)
            numbers[i] = type == kZRSortNumeric ? NumericKey(ctxt, keys[i]) : DateKey(ctxt, keys[i]);
        SortDirected(order.data(), count, direction,
                     [&](uint32_t a, uint32_t b) { return CompareDoubles(numbers[a], numbers[b]); });
        break;
    }
    case kZRSortText: {
        std::vector<std::u32string> texts(count);
        for (uint32_t i = 0; i < count; ++i)
            ComparisonKey(ctxt, keys[i], options, &texts[i]);
        SortDirected(order.data(), count, direction,
                     [&](uint32_t a, uint32_t b) { return texts[a].compare(texts[b]); });
        break;
    }
    case kZRSortBinary: {
        std::vector<ZRAutoRef<ZRDataRef>> datas(count);
        for (uint32_t i = 0; i < count && ok; ++i)
            ok = DataKey(ctxt, keys[i], datas[i].Out());
        if (ok)
            SortDirected(order.data(), count, direction, [&](uint32_t a, uint32_t b) {
                return CompareBytes(ZRDataGetBytePtr(datas[a].Get()), ZRDataGetLength(datas[a].Get()),
                                    ZRDataGetBytePtr(datas[b].Get()), ZRDataGetLength(datas[b].Get()));
            });
        break;
    }
    case kZRSortInternational: {
        ZRCollatorRef collator;
        if (!ZRLocaleCreateCollator(kZRDefaultLocale, ZRUnicodeCollateOptionsFromStringOptions(options),
                                    &collator)) {
            ok = false;
            break;
        }
        std::vector<std::string> collated(count);
        for (uint32_t i = 0; i < count && ok; ++i)
            ok = CollationKey(ctxt, collator, keys[i], &collated[i]);
        // The comparisons need just the finished keys, so the collator can go before the sort, and
        // this one call also covers a key that failed.
        ZRCollatorDestroy(collator);
        if (ok)
            SortDirected(order.data(), count, direction,
                         [&](uint32_t a, uint32_t b) { return collated[a].compare(collated[b]); });
        break;
    }
    }
    if (!ok) {
        // Reached when a binary or collation key, or the collator, couldn't be created.
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    // The elements themselves are returned, not the keys they were sorted by.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ZRRetain(values[order[i]]);
    return true;
}

// Appends one key at entries[count] and then raises count, so the array must have room for one
// more entry. The key carries a reference owned by the entry; no other field of the entry is
// written.
void ZRStringsComputeSortKey(ZRExecContext& ctxt, ZRSortEntry* entries, uint32_t& count, uint32_t type,
                             ZRValueRef element, ZRExpression* by)
{
    ZRAutoRef<ZRValueRef> source;
    ZRValueRef from = element;
    if (by != nullptr)
        from = EvalByKey(ctxt, element, by, source.Out()) ? source.Get() : nullptr;
    ZRValueRef key = nullptr;
    switch (type) {
    case kZRSortNumeric:
    case kZRSortDateTime: {
        ZRNumberRef number;
        const double value = type == kZRSortNumeric ? NumericKey(ctxt, from) : DateKey(ctxt, from);
        if (ZRNumberCreateWithReal(value, &number))
            key = number;
        break;
    }
    case kZRSortBinary: {
        ZRDataRef data;
        if (DataKey(ctxt, from, &data))
            key = data;
        break;
    }
    // International and text sorts both store plain text here; collating and lowering wait until
    // ZRStringsSortEntries, which has the options.
    default: {
        const ZRExecStatus status = ctxt.GetStatus();
        ZRStringRef text;
        if (from != nullptr && ctxt.ConvertToString(from, &text)) {
            key = text;
        } else {
            ctxt.SetStatus(status);
            key = ZRRetain<ZRValueRef>(kZREmptyString);
        }
        break;
    }
    }
    // An entry is appended even if its key couldn't be created. The substitute is a string
    // whatever the type, which is why the entry sort checks type codes for numbers and data.
    if (key == nullptr) {
        ZRErrorReset();
        key = ZRRetain<ZRValueRef>(kZREmptyString);
    }
    entries[count].key = key;
    ++count;
}

// Reorders entries in place, moving each whole so that its key's reference travels with it and no
// counts change. The text and international cases cast keys to strings unchecked, so type must be
// the one the keys were computed with.
void ZRStringsSortEntries(ZRSortEntry* entries, uint32_t count, uint32_t direction, uint32_t type,
                          ZRStringOptions options)
{
    switch (type) {
    case kZRSortNumeric:
    case kZRSortDateTime: {
        const auto number = [](ZRValueRef key) {
            // The empty string that stands in for a failed key is no number and must not be read
            // as one; it gets the failure key.
            return ZRValueGetTypeCode(key) == kZRValueTypeCodeNumber
                       ? ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(key))
                       : kFailureNumber;
        };
        SortDirected(entries, count, direction, [&](const ZRSortEntry& a, const ZRSortEntry& b) {
            return CompareDoubles(number(a.key), number(b.key));
        });
        return;
    }
    case kZRSortBinary: {
        const auto bytes = [](ZRValueRef key, uint32_t* length) -> const uint8_t* {
            // A key that isn't data counts as zero bytes, and CompareBytes doesn't touch the null
            // pointer then.
            if (ZRValueGetTypeCode(key) != kZRValueTypeCodeData) {
                *length = 0;
                return nullptr;
            }
            *length = ZRDataGetLength(reinterpret_cast<ZRDataRef>(key));
            return ZRDataGetBytePtr(reinterpret_cast<ZRDataRef>(key));
        };
        SortDirected(entries, count, direction, [&](const ZRSortEntry& a, const ZRSortEntry& b) {
            uint32_t na, nb;
            const uint8_t* pa = bytes(a.key, &na);
            const uint8_t* pb = bytes(b.key, &nb);
            return CompareBytes(pa, na, pb, nb);
        });
        return;
    }
    case kZRSortInternational: {
        ZRCollatorRef collator;
        if (!ZRLocaleCreateCollator(kZRDefaultLocale, ZRUnicodeCollateOptionsFromStringOptions(options),
                                    &collator)) {
            // Without a collator the entries stay in the order they came in, and no failure is
            // reported.
            ZRErrorReset();
            return;
        }
        // Each key is collated once; a key that cannot be collated sorts as the empty text.
        std::vector<std::string> collated(count);
        // Entries can't be moved during this sort, because collated is matched to them by their
        // original position.
        std::vector<uint32_t> order(count);
        for (uint32_t i = 0; i < count; ++i) {
            order[i] = i;
            if (!CollationKeyOfText(collator, reinterpret_cast<ZRStringRef>(entries[i].key), &collated[i])) {
                ZRErrorReset();
                collated[i].clear();
            }
        }
        ZRCollatorDestroy(collator);
        SortDirected(order.data(), count, direction,
                     [&](uint32_t a, uint32_t b) { return collated[a].compare(collated[b]); });
        // A second array is needed because writing straight into entries would overwrite ones
        // still to be read: with the order 2, 0, 1, filling slot 0 destroys the entry that slot 1
        // needs.
        std::vector<ZRSortEntry> sorted(count);
        for (uint32_t i = 0; i < count; ++i)
            sorted[i] = entries[order[i]];
        for (uint32_t i = 0; i < count; ++i)
            entries[i] = sorted[i];
        return;
    }
    default: {
        // Caseless text compares the keys lowered once, not per comparison.
        std::vector<ZRAutoRef<ZRStringRef>> lowered(count);
        std::vector<uint32_t> order(count);
        for (uint32_t i = 0; i < count; ++i) {
            order[i] = i;
            ZRStringRef key = reinterpret_cast<ZRStringRef>(entries[i].key);
            ZRAutoRef<ZRStringRef> copy;
            // Lowering works on a copy, so the entry's own key keeps its case. If copying or
            // lowering fails, the key is compared as it stands.
            if ((options & kZRStringOptionCaseless) != 0 && ZRStringMutableCopy(key, copy.Out()) &&
                ZRStringLowercase(copy.Get(), nullptr)) {
                lowered[i] = std::move(copy);
            } else {
                ZRErrorReset();
                // Takes a reference of its own, so that lowered can release its elements alike
                // whether they are copies or the original keys.
                lowered[i] = ZRAutoRetain(key);
            }
        }
        SortDirected(order.data(), count, direction, [&](uint32_t a, uint32_t b) {
            // The case was already folded above if asked for, so an exact comparison is enough.
            return ZRStringCompareTo(lowered[a].Get(), lowered[b].Get(), kZRStringOptionExact);
        });
        std::vector<ZRSortEntry> sorted(count);
        for (uint32_t i = 0; i < count; ++i)
            sorted[i] = entries[order[i]];
        for (uint32_t i = 0; i < count; ++i)
            entries[i] = sorted[i];
        return;
    }
    }
}

// Yields at least one piece: text without the separator, or an empty separator, gives the whole
// text. On success the caller owns the array and frees it with ZRStringsFreeSplit; on failure out
// and count aren't written.
bool ZRStringsSplitAtString(ZRStringRef text, ZRStringRef separator, ZRStringRef** out, uint32_t* count)
{
    const uint32_t length = ZRStringGetLength(text);
    std::vector<ZRRange> pieces;
    uint32_t start = 0;
    for (;;) {
        ZRRange found;
        if (ZRStringGetLength(separator) == 0 ||
            !ZRStringFind(text, ZRRange{start, length - start}, separator, kZRStringOptionExact, &found)) {
            // The rest after the last separator is kept even when empty: "a,b," split at "," gives
            // the ranges {0,1}, {2,1} and {4,0}, so three pieces.
            pieces.push_back(ZRRange{start, length - start});
            break;
        }
        pieces.push_back(ZRRange{start, found.offset - start});
        start = found.offset + found.length;
    }
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRStringRef) * pieces.size(), &block))
        return false;
    auto* strings = static_cast<ZRStringRef*>(block);
    for (uint32_t i = 0; i < pieces.size(); ++i)
        if (!ZRStringCopySubstring(text, pieces[i], &strings[i])) {
            // The first i pieces exist at this point, so exactly those are released, along with
            // the block.
            ZRStringsFreeSplit(strings, i);
            return false;
        }
    *out = strings;
    *count = uint32_t(pieces.size());
    return true;
}

// Releases the pieces and then the array itself, so count must not exceed the number of pieces
// filled in.
void ZRStringsFreeSplit(ZRStringRef* pieces, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        ZRValueRelease(pieces[i]);
    ZRMemoryDeallocate(pieces);
}

bool ZRInterfaceSortDelimitedText(ZRExecContext& ctxt, ZRStringRef text, uint32_t chunkType, uint32_t direction,
                                  uint32_t type, ZRExpression* by, ZRStringRef* out)
{
    if (ZRStringIsEmpty(text)) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    ZRStringRef delimiter = chunkType == kChunkItem ? ctxt.GetItemDelimiter() : ctxt.GetLineDelimiter();
    // An empty delimiter would leave the text as a single piece with nothing to sort, so it is
    // reported as an error.
    if (ZRStringIsEmpty(delimiter)) {
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    ZRStringRef* pieces;
    uint32_t count;
    if (!ZRStringsSplitAtString(text, delimiter, &pieces, &count)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    // Lines ending in a delimiter split into a last empty piece that isn't a line. Sorting
    // "b\na\n" orders just "b" and "a" and puts the final delimiter back later; otherwise the
    // empty piece would come first ascending. For items an empty last piece is sorted like the
    // others.
    const bool trailing = chunkType != kChunkItem && count > 1 && ZRStringIsEmpty(pieces[count - 1]);
    const uint32_t sorted = trailing ? count - 1 : count;
    std::vector<ZRValueRef> order(sorted);
    bool ok = ZRStringsSortValues(ctxt, reinterpret_cast<ZRValueRef*>(pieces), sorted, by, type, direction,
                                  order.data());
    ZRAutoRef<ZRListRef> joined;
    if (ok) {
        ok = ZRListCreateMutableWithStringDelimiter(delimiter, joined.Out());
        for (uint32_t i = 0; i < sorted && ok; ++i)
            ok = ZRListAppend(joined.Get(), order[i]);
        // Runs even if an append failed, since the sort has already handed over one reference per
        // element. When the sort itself fails there are none to release.
        for (ZRValueRef value : order)
            ZRValueRelease(value);
        if (ok)
            ok = ZRListCopyAsString(joined.Get(), out);
        if (ok && trailing) {
            // Holds the joined text while out is overwritten with the longer string that ends in
            // the delimiter.
            ZRAutoRef<ZRStringRef> body(*out);
            ok = ZRStringCreateWithStrings(out, body.Get(), delimiter);
        }
        if (!ok) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
        }
    } else if (ctxt.GetStatus() != kZRExecStatusError) {
        ctxt.SetStatus(kZRExecStatusError);
    }
    // Uses count and not sorted, so that the trailing empty piece left out of the sort is released
    // too.
    ZRStringsFreeSplit(pieces, count);
    return ok;
}
