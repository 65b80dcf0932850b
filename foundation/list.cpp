// Lists: builders of delimited text. A list holds its delimiter and, once something has been
// appended, a mutable string of the text so far. Each append adds the delimiter and the element
// in one step of the string, so a failed append leaves the text as it was.
#include "foundation/list.h"

#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "value_private.h"

// Joins element texts with a delimiter and hands the result out as a list value or a string. The
// public append functions first turn their input into one string and then pass it to AppendText,
// where mutability is checked and the joining is done. Copies are immutable: a shared mutable list
// is duplicated, while one whose only reference is given up is frozen in place. Equality, hash and
// description look at the joined text alone. ZRListInitialize registers these operations and makes
// the shared empty list, so it comes before other use.
ZRListRef kZREmptyList = nullptr;

namespace {

constexpr uint32_t kListFlagMutable = 1u << 0;

struct ListRecord : __ZRList {
    ZRStringRef m_delimiter;  // retained
    ZRStringRef m_text;       // retained; null until the first append
};

ListRecord* RecordOf(ZRListRef list)
{
    return static_cast<ListRecord*>(list);
}

bool IsMutable(ZRListRef list)
{
    return (list->m_flags & kListFlagMutable) != 0;
}

// Retains delimiter but takes over the caller's reference to text, and only on success; after a
// failure the caller still owns text.
bool Allocate(ZRStringRef delimiter, ZRStringRef text, bool isMutable, ZRListRef* out)
{
    ListRecord* list;
    if (!ZRValueAllocate(kZRValueTypeCodeList, &list))
        return false;
    if (isMutable)
        list->m_flags |= kListFlagMutable;
    list->m_delimiter = ZRRetain(delimiter);
    list->m_text = text;
    *out = list;
    return true;
}

// Appends one element's text to a mutable list.
bool AppendText(ZRListRef list, ZRStringRef element)
{
    if (!IsMutable(list))
        return ZRErrorThrowGeneric(ZRSTR("list is not mutable"));
    ListRecord* record = RecordOf(list);
    // Null, not zero length, marks the first append, so an empty first element still counts: with
    // delimiter "," appending "" and then "a" gives ",a".
    if (record->m_text != nullptr)
        return ZRStringAppendFormat(record->m_text, "%@%@", record->m_delimiter, element);
    // The new string stays local until it holds the element, so a failure leaves m_text null and
    // the list still empty.
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()) || !ZRStringAppend(text.Get(), element))
        return false;
    record->m_text = text.Take();
    return true;
}

ZRStringRef TextOrEmpty(ZRListRef list)
{
    ZRStringRef text = RecordOf(list)->m_text;
    return text != nullptr ? text : kZREmptyString;
}

// The text an element contributes: borrowed from the value where it has one, else made.
bool CopyElementText(ZRValueRef value, ZRStringRef* out)
{
    // On success out holds one reference that the caller must release. A list counts as a single
    // element, its own delimiters included: "a,b" appended to "x" with delimiter ";" gives
    // "x;a,b".
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeBoolean:
        *out = ZRRetain(value == kZRTrue ? kZRTrueString : kZRFalseString);
        return true;
    case kZRValueTypeCodeName:
        *out = ZRRetain(ZRNameGetString(static_cast<ZRNameRef>(value)));
        return true;
    case kZRValueTypeCodeString:
        *out = ZRRetain(static_cast<ZRStringRef>(value));
        return true;
    case kZRValueTypeCodeList:
        *out = ZRRetain(TextOrEmpty(static_cast<ZRListRef>(value)));
        return true;
    // The one case that formats a new string, and so the one that can fail.
    default:
        return ZRStringFormat(out, "%@", value);
    }
}

void DestroyList(ZRValueRef value)
{
    ListRecord* list = RecordOf(static_cast<ZRListRef>(value));
    ZRValueRelease(list->m_delimiter);
    ZRValueRelease(list->m_text);
}

bool CopyList(ZRValueRef value, bool release, ZRValueRef* out)
{
    ZRListRef list = static_cast<ZRListRef>(value);
    ZRListRef copy;
    if (!(release ? ZRListCopyAndRelease(list, &copy) : ZRListCopy(list, &copy)))
        return false;
    *out = copy;
    return true;
}

// Delimiter and mutability play no part: a list of "a" and "b" joined by "," equals a list holding
// the single element "a,b".
bool ListIsEqual(ZRValueRef value, ZRValueRef other)
{
    return ZRStringIsEqualTo(TextOrEmpty(static_cast<ZRListRef>(value)), TextOrEmpty(static_cast<ZRListRef>(other)),
                             kZRStringOptionExact);
}

// Hashes the same text with the same option as ListIsEqual, so equal lists hash alike. An append
// to a mutable list changes its text and with it the basis of the hash.
uint32_t HashList(ZRValueRef value)
{
    return ZRStringHash(TextOrEmpty(static_cast<ZRListRef>(value)), kZRStringOptionExact);
}

bool DescribeList(ZRValueRef value, ZRStringRef* out)
{
    return ZRValueCopyDescription(TextOrEmpty(static_cast<ZRListRef>(value)), out);
}

constexpr ZRValueKindOps kListOps = {
    .destroy = DestroyList,
    .copy = CopyList,
    .isEqual = ListIsEqual,
    .hash = HashList,
    .copyDescription = DescribeList,
};

}  // namespace

bool ZRListCreateMutable(char delimiter, ZRListRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    return ZRStringCreateWithNativeChars(&delimiter, 1, text.Out()) &&
           ZRListCreateMutableWithStringDelimiter(text.Get(), out);
}

bool ZRListCreateMutableWithStringDelimiter(ZRStringRef delimiter, ZRListRef* out)
{
    return Allocate(delimiter, nullptr, true, out);
}

bool ZRListAppend(ZRListRef list, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    return CopyElementText(value, text.Out()) && AppendText(list, text.Get());
}

bool ZRListAppendSubstring(ZRListRef list, ZRStringRef string, ZRRange range)
{
    ZRAutoRef<ZRStringRef> text;
    return ZRStringCopySubstring(string, range, text.Out()) && AppendText(list, text.Get());
}

bool ZRListAppendNativeChars(ZRListRef list, const char* chars, uint32_t count)
{
    ZRAutoRef<ZRStringRef> text;
    return ZRStringCreateWithNativeChars(chars, count, text.Out()) && AppendText(list, text.Get());
}

bool ZRListAppendFormatV(ZRListRef list, const char* format, va_list arguments)
{
    ZRAutoRef<ZRStringRef> text;
    return ZRStringFormatV(text.Out(), format, arguments) && AppendText(list, text.Get());
}

bool ZRListAppendFormat(ZRListRef list, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The result is kept so that va_end runs after a failed append too.
    bool done = ZRListAppendFormatV(list, format, arguments);
    va_end(arguments);
    return done;
}

bool ZRListCopy(ZRListRef list, ZRListRef* out)
{
    // An immutable list can be shared, so its copy is just another reference.
    if (!IsMutable(list)) {
        *out = ZRRetain(list);
        return true;
    }
    ListRecord* record = RecordOf(list);
    ZRAutoRef<ZRStringRef> text;
    if (record->m_text != nullptr && !ZRStringCopy(record->m_text, text.Out()))
        return false;
    // The guard gives up the text only after Allocate has succeeded; on failure it still releases
    // the copied text.
    if (!Allocate(record->m_delimiter, text.Get(), false, out))
        return false;
    (void)text.Take();
    return true;
}

bool ZRListCopyAndRelease(ZRListRef list, ZRListRef* out)
{
    if (!IsMutable(list)) {
        *out = list;
        return true;
    }
    // Other holders must go on seeing a mutable list, so it cannot be frozen in place. The
    // caller's reference is dropped only once the copy exists, so a failure leaves it with the
    // caller.
    if (list->m_refCount > 1) {
        if (!ZRListCopy(list, out))
            return false;
        ZRValueRelease(list);
        return true;
    }
    ListRecord* record = RecordOf(list);
    if (record->m_text != nullptr) {
        ZRStringRef frozen;
        if (!ZRStringCopyAndRelease(record->m_text, &frozen))
            return false;
        record->m_text = frozen;
    }
    // Cleared last, after the text has been frozen, so a failed freeze leaves the list mutable.
    list->m_flags &= ~kListFlagMutable;
    *out = list;
    return true;
}

bool ZRListCopyAsString(ZRListRef list, ZRStringRef* out)
{
    ZRStringRef text = RecordOf(list)->m_text;
    if (text == nullptr) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    // Copied, not retained, because later appends change m_text in place.
    return ZRStringCopy(text, out);
}

bool ZRListCopyAsStringAndRelease(ZRListRef list, ZRStringRef* out)
{
    if (!ZRListCopyAsString(list, out))
        return false;
    ZRValueRelease(list);
    return true;
}

bool ZRListIsEmpty(ZRListRef list)
{
    // Tests for a first append, not for text: a list given one empty string is not empty, though
    // ListIsEqual finds it equal to an empty list.
    return RecordOf(list)->m_text == nullptr;
}

bool ZRListIsMutable(ZRListRef list)
{
    return IsMutable(list);
}

bool ZRListInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeList, &kListOps);
    // Immutable, so appends to this shared list are refused. It retains kZRLineEndString, which
    // must therefore exist by now.
    return Allocate(kZRLineEndString, nullptr, false, &kZREmptyList);
}

void ZRListFinalize()
{
    ZRValueRelease(std::exchange(kZREmptyList, nullptr));
}
