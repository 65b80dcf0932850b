// Script variables and containers. A variable's value is an exec value; values are boxed only
// when read as references, and the boxed form is kept. A mutable string or data value is changed
// in place only while the variable holds the one reference to it: a value that a reader kept is
// copied first, so a value seen elsewhere never changes.
#include "exec/variable.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/script_handler.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "objects/number_format.h"
#include "platform/environment.h"

// Keeps the values of script variables and puts, extends, cuts and removes them, whole or at a
// path of array keys. A put "into" stores a copy; a put before or after first settles whether to
// join text or data, then changes the variable's value or one array element. The Ensure methods
// must succeed before m_value is changed in place, since they give the variable a mutable value of
// its own. A container pairs a variable with keys and passes its calls on to that variable.
// ZRglobals heads the list that owns the globals and s_globalIndex finds the same variables by
// name, so both must change together.
ZRVariable* ZRglobals = nullptr;

namespace {

bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Whether a mutable value may be changed in place: only its holder keeps it.
bool OwnedMutable(ZRStringRef string)
{
    // The count is read in place, first: every append asks, and most texts that are held elsewhere
    // are not looked at further.
    return string->m_refCount == 1 && ZRStringIsMutable(string);
}

bool OwnedMutable(ZRDataRef data)
{
    return ZRDataIsMutable(data) && ZRValueGetRetainCount(data) == 1;
}

bool OwnedMutable(ZRArrayRef array)
{
    return ZRArrayIsMutable(array) && ZRValueGetRetainCount(array) == 1;
}

// The text an exec value gives unconverted: a string, or a literal's immutable string or a name
// (converting those would only retain the same text); null for anything else.
ZRStringRef DirectTextOf(const ZRExecValue& value)
{
    // The text is borrowed from the value: callers keep the value until they have finished with
    // the text.
    if (value.m_type == kZRExecValueTypeStringRef)
        return value.m_stringRef;
    if (value.m_type != kZRExecValueTypeValueRef || value.m_valueRef == nullptr)
        return nullptr;
    ZRValueRef held = value.m_valueRef;
    const ZRValueTypeCode code = ZRValueGetTypeCode(held);
    if (code == kZRValueTypeCodeName)
        return ZRNameGetString(static_cast<ZRNameRef>(held));
    // A boxed string that is still mutable is refused here and takes the slower way through
    // conversion.
    if (code == kZRValueTypeCodeString && !ZRStringIsMutable(static_cast<ZRStringRef>(held)))
        return static_cast<ZRStringRef>(held);
    return nullptr;
}

bool IsText(ZRValueRef value)
{
    const ZRValueTypeCode code = ZRValueGetTypeCode(value);
    return code == kZRValueTypeCodeString || code == kZRValueTypeCodeName;
}

// Only for a value that IsText accepts, as anything that is not a name is cast to a string
// unchecked. The result is borrowed.
ZRStringRef TextOf(ZRValueRef value)
{
    return ZRValueGetTypeCode(value) == kZRValueTypeCodeName ? ZRNameGetString(static_cast<ZRNameRef>(value))
                                                            : static_cast<ZRStringRef>(value);
}

// A store that failed in the foundation: the status says so and the error is dropped, as the
// caller records its own.
bool StoreFailed(ZRExecContext& ctxt)
{
    // Returns false so that a caller can end with "return StoreFailed(ctxt)".
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

}  // namespace

// The name may be null: ZRVariableCreateWithName refuses a null name, but ZRVariableCreate makes a
// variable without one.
ZRVariable::ZRVariable(ZRNameRef name) : m_name(ZRRetain(name)) {}

ZRVariable::~ZRVariable()
{
    ZRExecValueRelease(m_value);
    ZRValueRelease(m_name);
}

// --- Reading.

bool ZRVariable::IsEmpty() const
{
    // Only a name or a string can be empty here. A clear variable, whose type is none, gives
    // false, and so does an array without elements.
    if (m_value.m_type == kZRExecValueTypeNameRef)
        return ZRNameIsEmpty(m_value.m_nameRef);
    if (m_value.m_type == kZRExecValueTypeStringRef)
        return ZRStringIsEmpty(m_value.m_stringRef);
    return false;
}

// Gives a borrowed reference, good only while the variable keeps its value. The call can change
// m_value, because a number or other unboxed value is replaced by its boxed form, so a later read
// finds it ready.
ZRValueRef ZRVariable::GetValueRef()
{
    if (m_valueIsOwnName)
        return m_name;
    if (ZRExecValueTypeIsValueRef(m_value.m_type))
        return m_value.m_valueRef;
    if (m_value.m_type == kZRExecValueTypeNone) {
        // The null is kept while the type stays none, so the variable still counts as clear
        // elsewhere: EnsureMutableString, for one, then starts from empty text instead of
        // converting a null.
        if (m_value.m_valueRef == nullptr)
            m_value.m_valueRef = ZRValueRetain(kZRNull);
        return m_value.m_valueRef;
    }
    // An unboxed value owns nothing, so a failed boxing can put it back.
    const ZRExecValue unboxed = m_value;
    // Boxing runs in a context of its own, so a failure does not touch the status of a running
    // script. The caller sees only kZRNull, the same as for a real null.
    ZRExecContext ctxt;
    ZRValueRef boxed;
    if (!ctxt.ExecValueToValueRef(m_value, &boxed)) {
        m_value = unboxed;
        return kZRNull;
    }
    ZRExecValueSetWithValueRef(m_value, boxed);
    return boxed;
}

bool ZRVariable::CopyValueRef(ZRValueRef* out)
{
    *out = ZRValueRetain(GetValueRef());
    return true;
}

// Null means that there is no such element: the variable holds no array, stands for its own name,
// or lacks the key. The element is borrowed from the array, so a caller that goes on to change the
// array must retain it first.
ZRValueRef ZRVariable::PeekValueAtPath(ZRKeyPath path, bool caseSensitive)
{
    if (m_value.m_type != kZRExecValueTypeArrayRef || m_valueIsOwnName)
        return nullptr;
    ZRValueRef element;
    if (!ZRArrayFetchValueOnPath(m_value.m_arrayRef, caseSensitive, path.m_data, uint32_t(path.m_count), &element))
        return nullptr;
    return element;
}

// Looks the key up straight from native characters, without a key path. A missing key, or a
// variable that holds no array, gives the empty string and not an error.
void ZRVariable::CopyExecValueAtKeyText(ZRExecContext& ctxt, const char* chars, uint32_t length, ZRExecValue& out)
{
    ZRValueRef element = nullptr;
    if (m_value.m_type != kZRExecValueTypeArrayRef || m_valueIsOwnName ||
        !ZRArrayFetchValueForNativeKey(m_value.m_arrayRef, ctxt.GetKeysCaseSensitive(), chars, length, &element))
        element = kZREmptyString;
    // Typed by what the element holds: a variable that takes it must know an array as one.
    ZRExecValueSetWithValueRef(out, ZRValueRetain(element));
}

bool ZRVariable::CopyValueAtPath(ZRExecContext& ctxt, ZRKeyPath path, ZRValueRef* out)
{
    if (path.m_count == 0)
        return CopyValueRef(out);
    // A missing element reads as the empty string, so this does not fail for an unknown key.
    ZRValueRef element = PeekValueAtPath(path, ctxt.GetKeysCaseSensitive());
    *out = ZRValueRetain(element != nullptr ? element : kZREmptyString);
    return true;
}

// --- Writing.

bool ZRVariable::EnsureMutableArray()
{
    if (m_value.m_type == kZRExecValueTypeArrayRef) {
        if (OwnedMutable(m_value.m_arrayRef))
            return true;
        ZRArrayRef copy;
        if (!ZRArrayMutableCopy(m_value.m_arrayRef, &copy))
            return false;
        ZRValueRelease(m_value.m_arrayRef);
        m_value.m_arrayRef = copy;
        return true;
    }
    ZRArrayRef array;
    if (!ZRArrayCreateMutable(&array))
        return false;
    ZRExecValueRelease(m_value);
    m_value.m_arrayRef = array;
    m_value.m_type = kZRExecValueTypeArrayRef;
    return true;
}

// The copy is taken before EnsureMutableArray because the value may be the variable's own: putting
// v into v["x"] while v holds a string releases that string when the array replaces it. The copy
// keeps the content alive until it is stored.
template <typename StoreInArray>
bool ZRVariable::StoreElementCopy(ZRValueRef value, StoreInArray store)
{
    ZRAutoRef<ZRValueRef> element;
    return ZRValueCopy(value != nullptr ? value : kZRNull, element.Out()) && EnsureMutableArray() &&
           store(m_value.m_arrayRef, element.Get());
}

// Stores a copy without announcing the change or setting a status; callers do both where they need
// them. A null value is stored as kZRNull.
bool ZRVariable::StoreAtPath(ZRKeyPath path, bool caseSensitive, ZRValueRef value)
{
    if (path.m_count == 0) {
        ZRValueRef copy;
        // Copied before the old value is released, since the value passed in may be the one the
        // variable holds.
        if (!ZRValueCopy(value != nullptr ? value : kZRNull, &copy))
            return false;
        ZRExecValueRelease(m_value);
        ZRExecValueSetWithValueRef(m_value, copy);
        return true;
    }
    return StoreElementCopy(value, [&](ZRArrayRef array, ZRValueRef copy) {
        return ZRArrayStoreValueOnPath(array, caseSensitive, path.m_data, uint32_t(path.m_count), copy);
    });
}

bool ZRVariable::PutValue(ZRExecContext& ctxt, ZRValueRef value, ZRPutMode mode)
{
    return PutAtPath(ctxt, value, ZRKeyPath(), mode);
}

bool ZRVariable::PutAtPath(ZRExecContext& ctxt, ZRValueRef value, ZRKeyPath path, ZRPutMode mode)
{
    // From here on the variable reads as m_value and no longer as its own name, even if the put
    // then fails.
    m_valueIsOwnName = false;
    if (mode != kZRPutInto)
        return PutBeforeOrAfter(ctxt, value, path, mode);
    if (!StoreAtPath(path, ctxt.GetKeysCaseSensitive(), value))
        return StoreFailed(ctxt);
    Changed(ctxt, true);
    return true;
}

// A put of a whole value can stay unboxed, but an array element has to be a value reference, so a
// put at a path boxes first.
bool ZRVariable::PutExecValueAtPath(ZRExecContext& ctxt, ZRExecValue& value, ZRKeyPath path, ZRPutMode mode)
{
    m_valueIsOwnName = false;
    if (mode != kZRPutInto)
        return PutExecValueBeforeOrAfter(ctxt, value, path, mode);
    if (path.m_count == 0)
        return SetExecValue(ctxt, value, mode);
    ZRValueRef boxed;
    if (!ctxt.ExecValueToValueRef(value, &boxed))
        return false;
    // PutAtPath stores its own copy, so the boxed reference is held only for the call and released
    // on return, whether the put succeeds or not.
    ZRAutoRef<ZRValueRef> held(boxed);
    return PutAtPath(ctxt, boxed, path, kZRPutInto);
}

// The counterpart of CopyExecValueAtKeyText for writing: one key, given as native characters, and
// always a put "into".
bool ZRVariable::PutExecValueAtKeyText(ZRExecContext& ctxt, ZRExecValue& value, const char* chars, uint32_t length)
{
    m_valueIsOwnName = false;
    ZRValueRef boxed;
    if (!ctxt.ExecValueToValueRef(value, &boxed))
        return false;
    ZRAutoRef<ZRValueRef> held(boxed);
    const bool caseSensitive = ctxt.GetKeysCaseSensitive();
    if (!StoreElementCopy(boxed, [&](ZRArrayRef array, ZRValueRef copy) {
            return ZRArrayStoreValueForNativeKey(array, caseSensitive, chars, length, copy);
        }))
        return StoreFailed(ctxt);
    Changed(ctxt, true);
    return true;
}

bool ZRVariable::StoreExecValue(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode)
{
    // The count of one also rules out appending a string to itself. If the value held this same
    // string, the count would be at least two and the general way would copy it first.
    if (mode == kZRPutAfter && !m_valueIsOwnName && m_value.m_type == kZRExecValueTypeStringRef &&
        OwnedMutable(m_value.m_stringRef)) {
        // Text after a string only this variable holds, the way strings are built: one append.
        if (ZRStringRef text = DirectTextOf(value)) {
            // The caller's value is emptied at once, as the store takes it over, but held must
            // outlive the append because text is only borrowed from it.
            ZRExecValue held = value;
            value = ZRExecValue();
            const bool ok = ZRStringAppend(m_value.m_stringRef, text);
            ZRExecValueRelease(held);
            if (!ok)
                return StoreFailed(ctxt);
            Changed(ctxt, true);
            return true;
        }
    }
    return StoreExecValueGeneral(ctxt, value, mode);
}

// Apart from StoreExecValue so that its append needs no large stack frame.
[[gnu::noinline]] bool ZRVariable::StoreExecValueGeneral(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode)
{
    if (mode != kZRPutInto)
        return PutExecValueBeforeOrAfter(ctxt, value, ZRKeyPath(), mode);
    // A value reference may be a mutable object that something else holds, so StoreAtPath stores a
    // copy. An unboxed value owns nothing and is simply moved in.
    if (ZRExecValueTypeIsValueRef(value.m_type)) {
        ZRAutoRef<ZRValueRef> held(value.m_valueRef);
        value = ZRExecValue();
        if (!StoreAtPath(ZRKeyPath(), false, held.Get()))
            return StoreFailed(ctxt);
    } else {
        ZRExecValueRelease(m_value);
        m_value = value;
        value = ZRExecValue();
    }
    Changed(ctxt, true);
    return true;
}

// Decides whether data can be joined on as bytes. A clear, unboxed or missing target can take
// them, and so can data or another value that is not text. Text can only if all of it fits the
// native encoding: "abc" can become bytes, while text with a character outside that encoding must
// stay a string or lose it.
bool ZRVariable::CanAppendData(ZRExecContext& ctxt, ZRKeyPath path)
{
    ZRValueRef target;
    if (path.m_count == 0) {
        if (!ZRExecValueTypeIsValueRef(m_value.m_type) && !m_valueIsOwnName)
            return true;  // unboxed or clear
        // The value is already a reference here, or the variable's own name, so this call boxes
        // nothing.
        target = GetValueRef();
    } else {
        target = PeekValueAtPath(path, ctxt.GetKeysCaseSensitive());
        if (target == nullptr)
            return true;
    }
    if (ZRValueGetTypeCode(target) == kZRValueTypeCodeData || !IsText(target))
        return true;
    return ZRStringCanBeNative(TextOf(target));
}

// Data that the target can take stays data; everything else is converted to a string. If that
// conversion fails, the target is unchanged and the status is set back to normal, with false as
// the only sign in it.
bool ZRVariable::PutBeforeOrAfter(ZRExecContext& ctxt, ZRValueRef value, ZRKeyPath path, ZRPutMode mode)
{
    if (value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeData && CanAppendData(ctxt, path))
        return AppendData(ctxt, static_cast<ZRDataRef>(value), path, mode);
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.ConvertToString(value, text.Out())) {
        ctxt.SetStatus(kZRExecStatusNormal);
        return false;
    }
    return AppendString(ctxt, text.Get(), path, mode);
}

bool ZRVariable::PutExecValueBeforeOrAfter(ZRExecContext& ctxt, ZRExecValue& value, ZRKeyPath path, ZRPutMode mode)
{
    // Text goes straight through; anything else becomes data or a string first.
    if (ZRStringRef text = DirectTextOf(value)) {
        ZRExecValue held = value;
        value = ZRExecValue();
        const bool ok = AppendString(ctxt, text, path, mode);
        ZRExecValueRelease(held);
        return ok;
    }
    // Settled before any conversion, because the value is still needed as data if the bytes are to
    // be joined.
    const bool asData = value.m_type == kZRExecValueTypeDataRef && CanAppendData(ctxt, path);
    if (asData) {
        ZRAutoRef<ZRDataRef> data(value.m_dataRef);
        value = ZRExecValue();
        return AppendData(ctxt, data.Get(), path, mode);
    }
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.ConvertExecValue(value, kZRExecValueTypeStringRef, text.Out())) {
        ctxt.SetStatus(kZRExecStatusNormal);
        return false;
    }
    return AppendString(ctxt, text.Get(), path, mode);
}

// After true, m_value is a mutable string that only this variable holds, ready for an append,
// prepend or replace. A clear variable, or a value that does not convert to text, starts as empty
// text: "b" put after such a value gives "b".
bool ZRVariable::EnsureMutableString(ZRExecContext& ctxt)
{
    if (!m_valueIsOwnName && m_value.m_type == kZRExecValueTypeStringRef && OwnedMutable(m_value.m_stringRef))
        return true;
    ZRStringRef text = nullptr;
    if (!(m_value.m_type == kZRExecValueTypeNone && !m_valueIsOwnName)) {
        if (!ctxt.ConvertToString(GetValueRef(), &text)) {
            ctxt.SetStatus(kZRExecStatusNormal);
            text = nullptr;
        }
    }
    ZRStringRef mutableText;
    // The copy takes over the reference to text only when it succeeds, which is why the failure
    // branch releases text itself. m_value is let go only afterwards, so running out of memory
    // does not lose the variable's content.
    const bool ok = text != nullptr ? ZRStringMutableCopyAndRelease(text, &mutableText)
                                    : ZRStringCreateMutable(0, &mutableText);
    if (!ok) {
        ZRValueRelease(text);
        return StoreFailed(ctxt);
    }
    ZRExecValueRelease(m_value);
    m_value.m_stringRef = mutableText;
    m_value.m_type = kZRExecValueTypeStringRef;
    return true;
}

// Does for data what EnsureMutableString does for text, with the same rules for clear values,
// failed conversions and the order of release.
bool ZRVariable::EnsureMutableData(ZRExecContext& ctxt)
{
    if (!m_valueIsOwnName && m_value.m_type == kZRExecValueTypeDataRef && OwnedMutable(m_value.m_dataRef))
        return true;
    ZRDataRef data = nullptr;
    if (!(m_value.m_type == kZRExecValueTypeNone && !m_valueIsOwnName) &&
        !ctxt.ConvertToData(GetValueRef(), &data)) {
        ctxt.SetStatus(kZRExecStatusNormal);
        data = nullptr;
    }
    ZRDataRef mutableData;
    const bool ok = data != nullptr ? ZRDataMutableCopyAndRelease(data, &mutableData)
                                    : ZRDataCreateMutable(0, &mutableData);
    if (!ok) {
        ZRValueRelease(data);
        return StoreFailed(ctxt);
    }
    ZRExecValueRelease(m_value);
    m_value.m_dataRef = mutableData;
    m_value.m_type = kZRExecValueTypeDataRef;
    return true;
}

// Runs a change on the text of one array element and stores the result. Take m["log"] holding "ab"
// and a change that appends "c": the element is retained, its place in the array is filled with
// the empty string, "ab" becomes "abc" by itself, and "abc" goes back under the same key. Each
// failure after the element is taken out must put text back, or the script would find the element
// empty.
template <typename Change>
bool ZRVariable::ChangeElementText(ZRExecContext& ctxt, ZRKeyPath path, Change change)
{
    const bool caseSensitive = ctxt.GetKeysCaseSensitive();
    ZRValueRef element = PeekValueAtPath(path, caseSensitive);
    ZRStringRef owned;
    if (element != nullptr && ZRValueGetTypeCode(element) == kZRValueTypeCodeString) {
        // Taken out of its array, an element that nothing else holds is ours alone and changes in
        // place: a loop of changes to one long element then costs the changes, not the element.
        owned = static_cast<ZRStringRef>(ZRValueRetain(element));
        if (!StoreAtPath(path, caseSensitive, kZREmptyString)) {
            ZRValueRelease(owned);
            return StoreFailed(ctxt);
        }
    } else if (!ctxt.ConvertToString(element, &owned)) {
        // Nothing has been taken out of the array on this path, so there is nothing to put back.
        return false;
    }
    ZRStringRef text;
    if (!ZRStringMutableCopyAndRelease(owned, &text)) {
        // The mutable copy failed and owned is still ours, so the old text is put back before the
        // error is reported.
        StoreAtPath(path, caseSensitive, owned);
        ZRValueRelease(owned);
        return StoreFailed(ctxt);
    }
    const bool changed = change(text);
    // Made immutable in place, it keeps its room for the next change; a failure stores it as it is.
    ZRStringRef frozen;
    if (!ZRStringCopyAndRelease(text, &frozen))
        frozen = text;
    // Stored even when the change failed, since the array may hold only the empty string at this
    // point. The result is still false unless both the change and the store worked.
    const bool stored = StoreAtPath(path, caseSensitive, frozen);
    ZRValueRelease(frozen);
    return (changed && stored) || StoreFailed(ctxt);
}

// The mode must be before or after: anything other than kZRPutAfter is prepended. The callers deal
// with kZRPutInto themselves.
bool ZRVariable::AppendString(ZRExecContext& ctxt, ZRStringRef text, ZRKeyPath path, ZRPutMode mode)
{
    if (path.m_count == 0) {
        if (!EnsureMutableString(ctxt))
            return false;
        const bool ok = mode == kZRPutAfter ? ZRStringAppend(m_value.m_stringRef, text)
                                            : ZRStringPrepend(m_value.m_stringRef, text);
        if (!ok)
            return StoreFailed(ctxt);
    } else if (!ChangeElementText(ctxt, path, [&](ZRStringRef element) {
                   return mode == kZRPutAfter ? ZRStringAppend(element, text) : ZRStringPrepend(element, text);
               })) {
        return false;
    }
    Changed(ctxt, true);
    return true;
}

bool ZRVariable::AppendData(ZRExecContext& ctxt, ZRDataRef data, ZRKeyPath path, ZRPutMode mode)
{
    if (path.m_count == 0) {
        if (!EnsureMutableData(ctxt))
            return false;
        const bool ok = mode == kZRPutAfter ? ZRDataAppend(m_value.m_dataRef, data)
                                            : ZRDataPrepend(m_value.m_dataRef, data);
        if (!ok)
            return StoreFailed(ctxt);
    } else {
        // Unlike text in ChangeElementText, a data element is not taken out of its array. It stays
        // there untouched while a copy is extended, so a failure leaves the old bytes in place,
        // but each append costs a copy of the whole element.
        ZRValueRef element = PeekValueAtPath(path, ctxt.GetKeysCaseSensitive());
        ZRAutoRef<ZRDataRef> current, combined;
        if (!ctxt.ConvertToData(element, current.Out()))
            return false;
        if (!ZRDataMutableCopy(current.Get(), combined.Out()) ||
            !(mode == kZRPutAfter ? ZRDataAppend(combined.Get(), data) : ZRDataPrepend(combined.Get(), data)) ||
            !StoreAtPath(path, ctxt.GetKeysCaseSensitive(), combined.Get()))
            return StoreFailed(ctxt);
    }
    Changed(ctxt, true);
    return true;
}

// Replaces a range with a value, as data if the value is data and the target can take bytes,
// otherwise as text. The range counts in the converted target: location 1 and length 2 in "abcd",
// replaced by "X", gives "aXd". An empty value deletes the range.
bool ZRVariable::ReplaceRange(ZRExecContext& ctxt, ZRValueRef value, ZRRange range, ZRKeyPath path)
{
    const bool asData = value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeData &&
                        CanAppendData(ctxt, path);
    bool ok;
    if (asData) {
        ZRDataRef bytes = static_cast<ZRDataRef>(value);
        if (path.m_count == 0) {
            ok = EnsureMutableData(ctxt) && ZRDataReplace(m_value.m_dataRef, range, bytes);
        } else {
            ZRAutoRef<ZRDataRef> current, changed;
            ok = ctxt.ConvertToData(PeekValueAtPath(path, ctxt.GetKeysCaseSensitive()), current.Out()) &&
                 ZRDataMutableCopy(current.Get(), changed.Out()) && ZRDataReplace(changed.Get(), range, bytes) &&
                 StoreAtPath(path, ctxt.GetKeysCaseSensitive(), changed.Get());
        }
    } else {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.ConvertToString(value, text.Out()))
            return false;
        if (path.m_count == 0) {
            ok = EnsureMutableString(ctxt) && ZRStringReplace(m_value.m_stringRef, range, text.Get());
        } else {
            ok = ChangeElementText(ctxt, path,
                                   [&](ZRStringRef element) { return ZRStringReplace(element, range, text.Get()); });
        }
    }
    // For an element, ChangeElementText may have reported the failure already; doing so again only
    // repeats the same reset and status.
    if (!ok)
        return StoreFailed(ctxt);
    Changed(ctxt, true);
    return true;
}

bool ZRVariable::DeleteRange(ZRExecContext& ctxt, ZRRange range, ZRKeyPath path)
{
    // The replacement is empty data for a data target and the empty string for the rest. With the
    // string, ReplaceRange would turn data into text just to delete from it. Unboxed values count
    // as text, so their digits can be deleted.
    ZRValueRef target = path.m_count == 0 ? (ZRExecValueTypeIsValueRef(m_value.m_type) ? m_value.m_valueRef : nullptr)
                                          : PeekValueAtPath(path, ctxt.GetKeysCaseSensitive());
    const bool isData = target != nullptr && ZRValueGetTypeCode(target) == kZRValueTypeCodeData;
    return ReplaceRange(ctxt, isData ? static_cast<ZRValueRef>(kZREmptyData) : kZREmptyString, range, path);
}

// Tells whether changes are passed on to the process environment. "$PATH" is; "$1" and "$#" are
// not, nor is a lone "$", which is too short. Only the second character is looked at, so "$1x" is
// not passed on either.
bool ZRVariable::MirrorsEnvironment() const
{
    if (!m_isEnvironmentVariable)
        return false;
    ZRStringRef name = ZRNameGetString(m_name);
    if (ZRStringGetLength(name) < 2)
        return false;
    const char16_t second = ZRStringGetCharAtIndex(name, 1);
    return !IsDigit(second) && second != u'#';
}

namespace {

// The name without its leading "$". False with out-of-memory pending.
bool EnvironmentName(ZRNameRef name, ZRStringRef* out)
{
    // "$HOME" has five characters, so the range starts at 1 with length 4 and gives "HOME". The
    // name must have at least its "$", or the length would wrap below zero; callers check this
    // first.
    ZRStringRef text = ZRNameGetString(name);
    return ZRStringCopySubstring(text, ZRRange{1, ZRStringGetLength(text) - 1}, out);
}

}  // namespace

bool ZRVariable::Remove(ZRExecContext& ctxt, ZRKeyPath path)
{
    if (path.m_count == 0) {
        Clear();
        // A null value takes the variable out of the environment. The script variable is clear by
        // then, so a failure here is dropped and the removal still counts as done.
        if (MirrorsEnvironment()) {
            ZRAutoRef<ZRStringRef> name;
            if (!EnvironmentName(m_name, name.Out()) || !ZRSystemSetEnvironmentVariable(name.Get(), nullptr))
                ZRErrorReset();
        }
        return true;
    }
    // Must come before EnsureMutableArray, which would replace a value that is not an array by an
    // empty one. Removing a key from "abc" therefore leaves "abc" and succeeds.
    if (m_value.m_type != kZRExecValueTypeArrayRef)
        return true;
    if (!EnsureMutableArray() || !ZRArrayRemoveValueOnPath(m_value.m_arrayRef, ctxt.GetKeysCaseSensitive(),
                                                           path.m_data, uint32_t(path.m_count)))
        return StoreFailed(ctxt);
    return true;
}

// Moves the value in without a copy and leaves the caller's value clear. The own-name flag is not
// changed and no change is announced.
void ZRVariable::TakeExecValue(ZRExecValue& value)
{
    ZRExecValueRelease(m_value);
    m_value = value;
    value = ZRExecValue();
}

bool ZRVariable::SetCountedString(const ZRCountedString& text)
{
    ZRStringRef string;
    // The string is made before the old value is released, so on failure the variable keeps what
    // it had.
    if (!ZRStringCreateWithNativeChars(text.chars, text.length, &string))
        return false;
    ZRExecValueRelease(m_value);
    ZRExecValueSetWithValueRef(m_value, string);
    return true;
}

// Takes over chars, which must come from the foundation's allocator: they are freed on failure
// too, so the caller must not use or free them afterwards.
bool ZRVariable::SetCharsAndFree(char* chars, uint32_t count)
{
    ZRStringRef string;
    const bool ok = ZRStringCreateWithNativeChars(chars, count, &string);
    ZRMemoryDeallocate(chars);
    if (!ok)
        return false;
    ZRExecValueRelease(m_value);
    ZRExecValueSetWithValueRef(m_value, string);
    return true;
}

namespace {

// Whether a watch's condition, read as an expression where the variable changed, gives true. A
// condition that does not evaluate is false and leaves no error behind in the running script.
bool WatchConditionHolds(ZRExecContext& ctxt, ZRStringRef condition)
{
    // Evaluating the condition can change the status, and a watch must not disturb the script it
    // observes, so the status is saved here and put back at the end.
    const ZRExecStatus status = ctxt.GetStatus();
    ZRAutoRef<ZRValueRef> value;
    ZRAutoRef<ZRBooleanRef> truth;
    bool holds;
    {
        ZRErrorSuppression suppressed;
        holds = ctxt.EvalExpressionText(condition, value.Out()) &&
                ctxt.ConvertToBoolean(value.Get(), truth.Out()) && truth.Get() == kZRTrue;
    }
    ZRErrorReset();
    ctxt.SetStatus(status);
    return holds;
}

}  // namespace

// Passes a changed value on to the environment or the message listener, then to the debugger if a
// watch fits. The status is restored after the text conversion, so a value with no text form,
// which is just not passed on, does not stop the script.
void ZRVariable::Announce(ZRExecContext& ctxt, bool notifyWatchers)
{
    const bool mirrors = MirrorsEnvironment();
    if ((mirrors || m_isMessageVariable) && !m_valueIsOwnName) {
        const ZRExecStatus status = ctxt.GetStatus();
        ZRAutoRef<ZRStringRef> text;
        if (ctxt.ConvertToString(GetValueRef(), text.Out())) {
            if (mirrors) {
                ZRAutoRef<ZRStringRef> name;
                if (!EnvironmentName(m_name, name.Out()) || !ZRSystemSetEnvironmentVariable(name.Get(), text.Get()))
                    ZRErrorReset();
            } else {
                ctxt.NotifyMessageChanged(text.Get());
            }
        }
        ctxt.SetStatus(status);
    }
    if (!notifyWatchers || ZRwatchedvariables.empty())
        return;
    for (const ZRWatchedVariable& watch : ZRwatchedvariables) {
        // A watch can be narrowed by object and by handler. One with neither is meant for globals,
        // so a local variable of the same name does not set it off.
        const bool hasObject = !(watch.object == ZRObjectHandle());
        if (hasObject && !watch.object.Refers(ctxt.GetObject()))
            continue;
        if (watch.handler != nullptr &&
            (ctxt.GetHandler() == nullptr || !ZRNameIsEqualToCaseless(ctxt.GetHandler()->GetName(), watch.handler)))
            continue;
        if (!hasObject && watch.handler == nullptr && !m_isGlobal)
            continue;
        if (!ZRNameIsEqualToCaseless(watch.variable, m_name))
            continue;
        // The condition is retained because evaluating it runs script code, which could change the
        // watch list. For the same reason watch is not used again after the evaluation.
        ZRAutoRef<ZRStringRef> condition(ZRRetain(watch.condition));
        if (ZRStringIsEmpty(condition.Get()) || WatchConditionHolds(ctxt, condition.Get()))
            ZRDebugNotifyVariableChanged(&ctxt, GetValueRef(), m_name);
        // The first watch that fits in object, handler and variable settles the matter, even if
        // its condition is false. Later watches are not tried.
        return;
    }
}

// --- Creation and the globals.

bool ZRVariableCreate(ZRVariable** out)
{
    *out = new (std::nothrow) ZRVariable();
    return *out != nullptr || ZRErrorThrowOutOfMemory();
}

bool ZRVariableCreateWithName(ZRNameRef name, ZRVariable** out)
{
    // A null name is taken as a name that could not be made, so a caller can pass on the result of
    // creating one without checking it.
    if (name == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    *out = new (std::nothrow) ZRVariable(name);
    return *out != nullptr || ZRErrorThrowOutOfMemory();
}

namespace {

// The globals by the caseless search key of their names, beside the list, so that a lookup does
// not walk every global (a start-up with many arguments makes one "$N" global each). Two names are
// caselessly equal exactly when their keys are, and a key stays while its name lives, which a
// global keeps.
std::unordered_map<uintptr_t, ZRVariable*> s_globalIndex;

}  // namespace

// Finds names without regard to case, since the key is the caseless one: "Total" and "total" give
// the same global. Null if there is none.
ZRVariable* ZRVariableFindGlobal(ZRNameRef name)
{
    const auto found = s_globalIndex.find(ZRNameGetCaselessSearchKey(name));
    return found != s_globalIndex.end() ? found->second : nullptr;
}

ZRVariable* ZRVariableFindGlobalByCString(const char* name)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithCString(name, text.Out())) {
        ZRErrorReset();
        return nullptr;
    }
    // Looks for an existing name and does not create one. A global keeps its name alive, so when
    // no such name exists there can be no such global.
    ZRNameRef key = ZRNameLookupCaseless(text.Get());
    return key != nullptr ? ZRVariableFindGlobal(key) : nullptr;
}

// A lone "$" counts here, though MirrorsEnvironment turns it down.
bool ZRVariableIsEnvironmentName(ZRNameRef name)
{
    ZRStringRef text = ZRNameGetString(name);
    return ZRStringGetLength(text) > 0 && ZRStringGetCharAtIndex(text, 0) == u'$';
}

// Returns the global of this name, making it at first use. The new variable joins the list only
// after every step that can fail, so until then deleting it is all the cleanup there is.
bool ZRVariableEnsureGlobal(ZRNameRef name, ZRVariable** out)
{
    if (name == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    if ((*out = ZRVariableFindGlobal(name)) != nullptr)
        return true;
    ZRVariable* variable;
    if (!ZRVariableCreateWithName(name, &variable))
        return false;
    variable->m_isGlobal = true;
    // The environment is read once, when the global is made, and for each name with a "$", even
    // one such as "$1" that is not written back. If there is no value, the global starts clear.
    if (ZRVariableIsEnvironmentName(name)) {
        variable->m_isEnvironmentVariable = true;
        ZRAutoRef<ZRStringRef> key, value;
        if (!EnvironmentName(name, key.Out()) || !ZRSystemGetEnvironmentVariable(key.Get(), value.Out())) {
            delete variable;
            return false;
        }
        if (value)
            ZRExecValueSetWithValueRef(variable->m_value, value.Take());
    }
    try {
        // Indexed before it is linked: if the insertion throws, the list has not been touched.
        s_globalIndex.emplace(ZRNameGetCaselessSearchKey(name), variable);
    } catch (const std::bad_alloc&) {
        delete variable;
        return ZRErrorThrowOutOfMemory();
    }
    variable->SetNext(ZRglobals);
    ZRglobals = variable;
    *out = variable;
    return true;
}

// Stores a copy quietly: no change is announced, so neither the environment nor a watch learns of
// it.
bool ZRVariableSetValue(ZRVariable* variable, ZRValueRef value)
{
    return variable->StoreAtPath(ZRKeyPath(), false, value);
}

void ZRVariableDeleteGlobals()
{
    // Emptied first, so that no lookup can return a variable that is being deleted.
    s_globalIndex.clear();
    while (ZRglobals != nullptr) {
        ZRVariable* next = ZRglobals->GetNext();
        delete ZRglobals;
        ZRglobals = next;
    }
}

// --- Containers.

bool ZRContainer::AddKey(ZRNameRef key)
{
    if (m_count == m_capacity) {
        // Beyond the keys held in the record, the array grows by eight at a time.
        const uint32_t capacity = m_capacity + 8;
        void* block;
        // The inline keys are part of the record and cannot be reallocated, so the first growth
        // allocates a block and copies them. With room for n keys inline, later growth goes from n
        // + 8 to n + 16 and so on.
        if (m_keys == m_inline) {
            if (!ZRMemoryAllocate(sizeof(ZRNameRef) * capacity, &block))
                return false;
            std::memcpy(block, m_inline, sizeof m_inline);
        } else if (!ZRMemoryReallocate(m_keys, sizeof(ZRNameRef) * capacity, &block)) {
            return false;
        }
        m_keys = static_cast<ZRNameRef*>(block);
        m_capacity = capacity;
    }
    m_keys[m_count++] = ZRRetain(key);
    return true;
}

// Adds to the keys already present, so the container should be empty first. If it fails midway,
// the keys added so far stay until Clear releases them.
bool ZRContainer::CopyFrom(const ZRContainer& other)
{
    m_variable = other.m_variable;
    for (uint32_t i = 0; i < other.m_count; ++i)
        if (!AddKey(other.m_keys[i]))
            return false;
    return true;
}

// Leaves the container ready for use again, with inline storage and no keys. The variable is only
// forgotten, not released, as a container does not own it.
void ZRContainer::Clear()
{
    for (uint32_t i = 0; i < m_count; ++i)
        ZRValueRelease(m_keys[i]);
    if (m_keys != m_inline)
        ZRMemoryDeallocate(m_keys);
    m_keys = m_inline;
    m_count = 0;
    m_capacity = kInlineKeys;
    m_variable = nullptr;
}

bool ZRContainer::Eval(ZRExecContext& ctxt, ZRValueRef* out)
{
    return m_variable->CopyValueAtPath(ctxt, GetPath(), out);
}

// Without keys the variable's value is copied as it stands, so a number need not be boxed to be
// read.
bool ZRContainer::EvalExecValue(ZRExecContext& ctxt, ZRExecValue& out)
{
    if (m_count == 0) {
        m_variable->CopyExecValue(out);
        return true;
    }
    ZRValueRef element;
    if (!m_variable->CopyValueAtPath(ctxt, GetPath(), &element))
        return false;
    ZRExecValueSetWithValueRef(out, element);
    return true;
}

// The result is borrowed, unlike that of Eval. There is no context to ask about case, so keys are
// matched without regard to it.
ZRValueRef ZRContainer::GetValueRef()
{
    if (m_count == 0)
        return m_variable->GetValueRef();
    ZRValueRef element = m_variable->PeekValueAtPath(GetPath(), false);
    return element != nullptr ? element : kZREmptyString;
}

bool ZRContainer::Set(ZRExecContext& ctxt, ZRValueRef value, ZRPutMode mode)
{
    return m_variable->PutAtPath(ctxt, value, GetPath(), mode);
}

bool ZRContainer::SetExecValue(ZRExecContext& ctxt, ZRExecValue& value, ZRPutMode mode)
{
    return m_variable->PutExecValueAtPath(ctxt, value, GetPath(), mode);
}

// Stores without a context: no announcement, no status, and keys matched without regard to case.
bool ZRContainer::StoreRaw(ZRValueRef value)
{
    if (m_variable->m_valueIsOwnName) {
        m_variable->m_valueIsOwnName = false;
        // A variable standing for its own name may hold that name as its value. It is cleared so
        // that the name does not remain as real content if the store fails.
        if (m_variable->m_value.m_type == kZRExecValueTypeNameRef &&
            ZRNameIsEqualToCaseless(m_variable->m_value.m_nameRef, m_variable->m_name))
            m_variable->Clear();
    }
    return m_variable->StoreAtPath(GetPath(), false, value);
}

bool ZRContainer::StoreEmpty()
{
    return StoreRaw(kZREmptyString);
}

bool ZRContainer::Remove(ZRExecContext& ctxt)
{
    return m_variable->Remove(ctxt, GetPath());
}
