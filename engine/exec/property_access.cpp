// The typed fetch and store of property rows. Each is one switch over the property types in their
// code order. A row's accessors have the native form of its type (tables are checked for it), so
// taking the getter or setter out of its variant cannot miss; a type no table may use, or a store
// through a read-only type, is our bug and asserts. Custom native values live in one aligned
// buffer on the stack while they are parsed, handed over and freed.
#include "exec/property_access.h"

#include <cassert>
#include <cinttypes>
#include <utility>

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/property_lists.h"
#include "exec/property_words.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/number_format.h"

namespace {

// The template arguments are the outputs a getter writes: Getter<bool&, uint32_t&> is handed a
// mixed flag and a number.
template <typename... Outputs>
using Getter = ZRPropertyGetterOf<Outputs...>;
// The arguments are what a setter is given: a plain value, a pointer that may be null for optional
// types, or a count and an array.
template <typename... Inputs>
using Setter = ZRPropertySetterOf<Inputs...>;

// Calls the row's getter, whose form the row's type fixes. True when it left no error.
template <typename Form, typename... Args>
bool Get(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target, Args&&... args)
{
    // The form has to match exactly. Asking a row that holds Getter<uint32_t&> for
    // Getter<int32_t&> gives null, so a case in FetchValue and the getters of its type must change
    // together.
    const Form* getter = std::get_if<Form>(&row.getter);
    assert(getter != nullptr && "a getter of another form than its row's type");
    (*getter)(context, target, std::forward<Args>(args)...);
    // The getter's return value is not looked at, so the context is the one place it can report
    // failure. An error left there from before the call would make a good fetch look failed.
    return !context.HasError();
}

template <typename Form, typename... Args>
bool Set(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target, Args&&... args)
{
    // Works as Get does, with the setter's form chosen by the store code.
    const Form* setter = std::get_if<Form>(&row.setter);
    assert(setter != nullptr && "a setter of another form than its row's type");
    (*setter)(context, target, std::forward<Args>(args)...);
    return !context.HasError();
}

// Memory ran out: the foundation error is dropped and the step fails, as conversions do.
bool FailOutOfMemory(ZRExecContext& context)
{
    // The result is false in every case, so callers can return it directly.
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
    return false;
}

// Takes over text (null for the empty string) as the exec value.
void SetText(ZRExecValue& out, ZRValueRef text, ZRValueRef fallback = kZREmptyString)
{
    // The reference in text passes to out, while fallback is a shared constant and needs a
    // reference of its own. Binary and name rows pass their own empty constant, so an empty result
    // keeps its kind.
    ZRExecValueSetWithValueRef(out, text != nullptr ? text : ZRValueRetain(fallback));
}

// Takes over the text a formatter made, or fails the step when it could not. text is taken by
// reference so that it is read after the formatter, an argument of the same call, has run.
bool SetFormatted(ZRExecContext& context, ZRExecValue& out, bool made, const ZRStringRef& text)
{
    // When made is false the formatter may have left text unset, so it is not read.
    if (!made)
        return FailOutOfMemory(context);
    SetText(out, text);
    return true;
}

void SetMixed(ZRExecValue& out)
{
    // SetText takes over a reference, so the shared constant is retained first.
    SetText(out, ZRValueRetain(kZRMixedString));
}

void SetRectangle(ZRExecValue& out, const ZRRectangle& rectangle)
{
    // The bits are zeroed before the rectangle is written, so nothing of an earlier value remains
    // beside it. The other order could wipe the rectangle.
    out.m_bits = 0;
    out.m_rectangle = rectangle;
    out.m_type = kZRExecValueTypeRectangle;
}

void SetPoint(ZRExecValue& out, const ZRPoint& point)
{
    // Cleared first for the same reason as in SetRectangle.
    out.m_bits = 0;
    out.m_point = point;
    out.m_type = kZRExecValueTypePoint;
}

// A value's word; a value no word has reads as empty.
bool SetWord(ZRExecContext& context, const ZRPropertyInfo& row, uint32_t value, ZRExecValue& out)
{
    // The formatter returns false in two cases: with a pending error memory ran out, and without
    // one the value has no word.
    if (ZRExecFormatEnumValue(*row.descriptor.enumeration, value, out))
        return true;
    if (ZRErrorIsPending())
        return FailOutOfMemory(context);
    SetText(out, nullptr);
    return true;
}

// The buffer a custom native value lives in during one fetch or store.
struct CustomBuffer {
    // Zeroed at the start, so a getter or parser that fills just part of the value leaves no
    // random bytes for format or free.
    alignas(kZRPropertyCustomValueAlignment) unsigned char bytes[kZRPropertyCustomValueMaxSize] = {};
};

// Formats and frees the native value the getter wrote.
bool SetCustom(ZRExecContext& context, const ZRPropertyInfo& row, CustomBuffer& buffer, ZRExecValue& out)
{
    const ZRPropertyCustomDescriptor& custom = *row.descriptor.custom;
    ZRStringRef text = nullptr;
    custom.format(context, buffer.bytes, &text);
    // The native value is freed before the error check, so it does not leak when formatting fails.
    custom.free(context, buffer.bytes);
    if (context.HasError()) {
        // The formatter may have made text before it reported the error, and nobody else would
        // release it.
        ZRValueRelease(text);
        return false;
    }
    SetText(out, text);
    return true;
}

// A heap array a list getter hands over, or a list parse makes; freed (strings released) at the
// end of the fetch or store.
template <typename T>
struct HeapList {
    uint32_t count = 0;
    T* items = nullptr;

    HeapList() = default;
    // A copy would free the same array a second time.
    HeapList(const HeapList&) = delete;
    HeapList& operator=(const HeapList&) = delete;
    ~HeapList()
    {
        // Strings hold references that must be given up one by one; the other element types need
        // just the array freed.
        if constexpr (std::is_same_v<T, ZRStringRef>) {
            // A count may be set while the array is null, so items is tested too.
            for (uint32_t i = 0; items != nullptr && i < count; ++i)
                ZRValueRelease(items[i]);
        }
        ZRMemoryDeallocate(items);
    }
};

bool SetStringList(ZRExecContext& context, const HeapList<ZRStringRef>& list, ZRExecValue& out)
{
    ZRStringRef text;
    return SetFormatted(context, out, ZRExecFormatStringList(list.count, list.items, '\n', &text), text);
}

bool SetIntegerList(ZRExecContext& context, const HeapList<int32_t>& list, char delimiter, ZRExecValue& out)
{
    ZRStringRef text;
    return SetFormatted(context, out, ZRExecFormatIntegerList(list.count, list.items, delimiter, &text), text);
}

// A proper list's elements as text, joined by line feeds.
bool SetProperLines(ZRExecContext& context, ZRProperListRef list, ZRExecValue& out)
{
    // The text grows in a mutable string, and the copy made at the end is what the script
    // receives.
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return FailOutOfMemory(context);
    uint64_t iterator = 0;
    ZRValueRef element;
    // The line feed goes before each element but the first, so a, b and c give two separators and
    // no trailing one. An empty list gives an empty string.
    for (bool first = true; ZRProperListIterate(list, &iterator, &element); first = false) {
        ZRAutoRef<ZRStringRef> line;
        // A failed conversion reports through the context, so false is enough. The appends report
        // through the foundation and need FailOutOfMemory.
        if (!context.ConvertToString(element, line.Out()))
            return false;
        if ((!first && !ZRStringAppendNativeChar(text.Get(), '\n')) || !ZRStringAppend(text.Get(), line.Get()))
            return FailOutOfMemory(context);
    }
    ZRStringRef result;
    return SetFormatted(context, out, ZRStringCopy(text.Get(), &result), result);
}

// Each case writes out only once it knows the fetch succeeded.
bool FetchValue(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                ZRExecValue& out)
{
    // Used by the Mixed types alone. Their getters take it as the first output, and when it is set
    // the value beside it is ignored.
    bool mixed = false;
    switch (row.type) {
    case kZRPropertyTypeAny: {
        ZRAutoRef<ZRValueRef> value;
        if (!Get<Getter<ZRValueRef&>>(context, row, target, *value.Out()))
            return false;
        // A null result reads as the empty string, so scripts do not meet a null reference.
        out.m_valueRef = value.Get() != nullptr ? value.Take() : ZRValueRetain(kZREmptyString);
        out.m_type = kZRExecValueTypeValueRef;
        return true;
    }
    case kZRPropertyTypeBool: {
        bool flag = false;
        if (!Get<Getter<bool&>>(context, row, target, flag))
            return false;
        ZRExecValueSetBool(out, flag);
        return true;
    }
    case kZRPropertyTypeInt16:
    // Both widths use one getter form with a 32-bit number; the narrower range matters just when
    // storing.
    case kZRPropertyTypeInt32: {
        int32_t number = 0;
        if (!Get<Getter<int32_t&>>(context, row, target, number))
            return false;
        ZRExecValueSetInt(out, number);
        return true;
    }
    case kZRPropertyTypeUInt16:
    case kZRPropertyTypeUInt32: {
        uint32_t number = 0;
        if (!Get<Getter<uint32_t&>>(context, row, target, number))
            return false;
        ZRExecValueSetUInt(out, number);
        return true;
    }
    case kZRPropertyTypeDouble: {
        double number = 0;
        if (!Get<Getter<double&>>(context, row, target, number))
            return false;
        ZRExecValueSetDouble(out, number);
        return true;
    }
    case kZRPropertyTypeString: {
        ZRAutoRef<ZRStringRef> text;
        // The holder releases whatever the getter wrote if the fetch fails; on success Take passes
        // the reference on without a further retain.
        if (!Get<Getter<ZRStringRef&>>(context, row, target, *text.Out()))
            return false;
        SetText(out, text.Take());
        return true;
    }
    case kZRPropertyTypeBinaryString: {
        ZRAutoRef<ZRDataRef> data;
        if (!Get<Getter<ZRDataRef&>>(context, row, target, *data.Out()))
            return false;
        SetText(out, data.Take(), kZREmptyData);
        return true;
    }
    case kZRPropertyTypeRectangle: {
        ZRRectangle rectangle = {};
        if (!Get<Getter<ZRRectangle&>>(context, row, target, rectangle))
            return false;
        SetRectangle(out, rectangle);
        return true;
    }
    case kZRPropertyTypeRectangle32: {
        ZRRectangle32 r = {};
        if (!Get<Getter<ZRRectangle32&>>(context, row, target, r))
            return false;
        // Right and bottom are summed in 64 bits, so that no edge wraps.
        ZRStringRef text;
        // The text gives edges, not sizes: x 10, y 20, width 30 and height 40 read as 10,20,40,60.
        // StoreValue turns the edges back into sizes.
        return SetFormatted(context, out,
                            ZRStringFormat(&text, "%d,%d,%" PRId64 ",%" PRId64, int(r.x), int(r.y),
                                           int64_t(r.x) + r.width, int64_t(r.y) + r.height),
                            text);
    }
    case kZRPropertyTypePoint: {
        ZRPoint point = {};
        if (!Get<Getter<ZRPoint&>>(context, row, target, point))
            return false;
        SetPoint(out, point);
        return true;
    }
    case kZRPropertyTypePoint32: {
        ZRPoint32 point = {};
        if (!Get<Getter<ZRPoint32&>>(context, row, target, point))
            return false;
        ZRStringRef text;
        return SetFormatted(context, out, ZRStringFormat(&text, "%d,%d", int(point.x), int(point.y)), text);
    }
    // The four edges are written as they are; unlike a rectangle's, they are not computed from a
    // size.
    case kZRPropertyTypeEdges16: {
        ZREdges32 e = {};
        if (!Get<Getter<ZREdges32&>>(context, row, target, e))
            return false;
        ZRStringRef text;
        return SetFormatted(
            context, out,
            ZRStringFormat(&text, "%d,%d,%d,%d", int(e.left), int(e.top), int(e.right), int(e.bottom)), text);
    }
    case kZRPropertyTypeArray: {
        ZRAutoRef<ZRArrayRef> array;
        if (!Get<Getter<ZRArrayRef&>>(context, row, target, *array.Out()))
            return false;
        // SetText takes any value reference, so an array fits too, and a null one reads as the
        // empty string.
        SetText(out, array.Take());
        return true;
    }
    case kZRPropertyTypeSet: {
        uint32_t bits = 0;
        if (!Get<Getter<uint32_t&>>(context, row, target, bits))
            return false;
        // A false from the set formatter is taken as lack of memory, whereas SetWord also allows
        // for a value without a word.
        return ZRExecFormatSetValue(*row.descriptor.enumeration, bits, out) || FailOutOfMemory(context);
    }
    case kZRPropertyTypeEnum: {
        uint32_t value = 0;
        if (!Get<Getter<uint32_t&>>(context, row, target, value))
            return false;
        return SetWord(context, row, value, out);
    }
    case kZRPropertyTypeCustom: {
        CustomBuffer buffer;
        // When the getter reports an error the buffer is not freed, so a failing getter must leave
        // nothing in it that needs freeing.
        if (!Get<Getter<void*>>(context, row, target, static_cast<void*>(buffer.bytes)))
            return false;
        return SetCustom(context, row, buffer, out);
    }
    case kZRPropertyTypeOptionalBool: {
        // The getter receives a pointer to a local. It writes through the pointer, or sets it to
        // null to say there is no value, which reads as empty. Pointing it at other storage works
        // too, since the result is read through it.
        bool flag = false, *value = &flag;
        if (!Get<Getter<bool*&>>(context, row, target, value))
            return false;
        value != nullptr ? ZRExecValueSetBool(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeOptionalInt16: {
        int32_t number = 0, *value = &number;
        if (!Get<Getter<int32_t*&>>(context, row, target, value))
            return false;
        value != nullptr ? ZRExecValueSetInt(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeOptionalUInt16:
    case kZRPropertyTypeOptionalUInt32: {
        uint32_t number = 0, *value = &number;
        if (!Get<Getter<uint32_t*&>>(context, row, target, value))
            return false;
        value != nullptr ? ZRExecValueSetUInt(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeOptionalDouble: {
        double number = 0, *value = &number;
        if (!Get<Getter<double*&>>(context, row, target, value))
            return false;
        value != nullptr ? ZRExecValueSetDouble(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeOptionalString: {
        ZRAutoRef<ZRStringRef> text;
        // Here the pointer just tells whether there is a value. The string itself is taken from
        // text, so the getter has to write it through the pointer it was given.
        ZRStringRef* value = text.Out();
        if (!Get<Getter<ZRStringRef*&>>(context, row, target, value))
            return false;
        SetText(out, value != nullptr ? text.Take() : nullptr);
        return true;
    }
    case kZRPropertyTypeOptionalRectangle: {
        ZRRectangle rectangle = {}, *value = &rectangle;
        if (!Get<Getter<ZRRectangle*&>>(context, row, target, value))
            return false;
        value != nullptr ? SetRectangle(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeOptionalPoint: {
        ZRPoint point = {}, *value = &point;
        if (!Get<Getter<ZRPoint*&>>(context, row, target, value))
            return false;
        value != nullptr ? SetPoint(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeOptionalEnum: {
        uint32_t number = 0, *value = &number;
        if (!Get<Getter<uint32_t*&>>(context, row, target, value))
            return false;
        // Tested before SetWord, which needs an actual number.
        if (value == nullptr) {
            SetText(out, nullptr);
            return true;
        }
        return SetWord(context, row, *value, out);
    }
    case kZRPropertyTypeName: {
        ZRAutoRef<ZRNameRef> name;
        if (!Get<Getter<ZRNameRef&>>(context, row, target, *name.Out()))
            return false;
        SetText(out, name.Take(), kZREmptyName);
        return true;
    }
    case kZRPropertyTypeProperLinesOfString: {
        ZRAutoRef<ZRProperListRef> list;
        if (!Get<Getter<ZRProperListRef&>>(context, row, target, *list.Out()))
            return false;
        // A null list reads as empty and must not reach SetProperLines, which iterates over it.
        if (list.Get() == nullptr) {
            SetText(out, nullptr);
            return true;
        }
        return SetProperLines(context, list.Get(), out);
    }
    case kZRPropertyTypeLinesOfString: {
        HeapList<ZRStringRef> list;
        // The getter passes ownership of the array and its strings. The HeapList frees them on
        // return, also when the getter fails after filling them.
        if (!Get<Getter<uint32_t&, ZRStringRef*&>>(context, row, target, list.count, list.items))
            return false;
        return SetStringList(context, list, out);
    }
    case kZRPropertyTypeLinesOfInt:
    case kZRPropertyTypeItemsOfInt: {
        HeapList<int32_t> list;
        if (!Get<Getter<uint32_t&, int32_t*&>>(context, row, target, list.count, list.items))
            return false;
        // The two types share a getter form and differ just in the text: 1, 2 and 3 come out on
        // three lines or as 1,2,3.
        return SetIntegerList(context, list, row.type == kZRPropertyTypeLinesOfInt ? '\n' : ',', out);
    }
    case kZRPropertyTypeLinesOfDouble: {
        HeapList<double> list;
        if (!Get<Getter<uint32_t&, double*&>>(context, row, target, list.count, list.items))
            return false;
        ZRStringRef text;
        return SetFormatted(context, out, ZRExecFormatRealList(list.count, list.items, '\n', &text), text);
    }
    case kZRPropertyTypeMixedBool: {
        bool flag = false;
        // The mixed flag comes before the value in the getter's parameters. Both are outputs, so
        // the order must agree with the form in the table.
        if (!Get<Getter<bool&, bool&>>(context, row, target, mixed, flag))
            return false;
        mixed ? SetMixed(out) : ZRExecValueSetBool(out, flag);
        return true;
    }
    case kZRPropertyTypeMixedInt16: {
        int32_t number = 0;
        if (!Get<Getter<bool&, int32_t&>>(context, row, target, mixed, number))
            return false;
        mixed ? SetMixed(out) : ZRExecValueSetInt(out, number);
        return true;
    }
    case kZRPropertyTypeMixedUInt8:
    case kZRPropertyTypeMixedUInt16: {
        uint32_t number = 0;
        if (!Get<Getter<bool&, uint32_t&>>(context, row, target, mixed, number))
            return false;
        mixed ? SetMixed(out) : ZRExecValueSetUInt(out, number);
        return true;
    }
    case kZRPropertyTypeMixedOptionalBool: {
        bool flag = false, *value = &flag;
        if (!Get<Getter<bool&, bool*&>>(context, row, target, mixed, value))
            return false;
        // The mixed flag is tested first, so a getter that sets it need not care what the pointer
        // holds. Then a null pointer reads as empty.
        mixed ? SetMixed(out) : value != nullptr ? ZRExecValueSetBool(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeMixedOptionalInt16: {
        int32_t number = 0, *value = &number;
        if (!Get<Getter<bool&, int32_t*&>>(context, row, target, mixed, value))
            return false;
        mixed ? SetMixed(out) : value != nullptr ? ZRExecValueSetInt(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeMixedOptionalUInt8:
    case kZRPropertyTypeMixedOptionalUInt16: {
        uint32_t number = 0, *value = &number;
        if (!Get<Getter<bool&, uint32_t*&>>(context, row, target, mixed, value))
            return false;
        mixed ? SetMixed(out) : value != nullptr ? ZRExecValueSetUInt(out, *value) : SetText(out, nullptr);
        return true;
    }
    case kZRPropertyTypeMixedString: {
        ZRAutoRef<ZRStringRef> text;
        if (!Get<Getter<bool&, ZRStringRef&>>(context, row, target, mixed, *text.Out()))
            return false;
        mixed ? SetMixed(out) : SetText(out, text.Take());
        return true;
    }
    case kZRPropertyTypeMixedCustom: {
        CustomBuffer buffer;
        if (!Get<Getter<bool&, void*>>(context, row, target, mixed, static_cast<void*>(buffer.bytes)))
            return false;
        // SetCustom frees the buffer itself, so the call below runs for the mixed case alone and
        // the value is freed once on either path.
        if (!mixed)
            return SetCustom(context, row, buffer, out);
        row.descriptor.custom->free(context, buffer.bytes);
        SetMixed(out);
        return true;
    }
    case kZRPropertyTypeMixedEnum: {
        uint32_t value = 0;
        if (!Get<Getter<bool&, uint32_t&>>(context, row, target, mixed, value))
            return false;
        if (mixed) {
            SetMixed(out);
            return true;
        }
        return SetWord(context, row, value, out);
    }
    case kZRPropertyTypeMixedOptionalEnum: {
        uint32_t number = 0, *value = &number;
        if (!Get<Getter<bool&, uint32_t*&>>(context, row, target, mixed, value))
            return false;
        // Both cases without a usable number are settled here, before the pointer is dereferenced.
        if (mixed || value == nullptr) {
            mixed ? SetMixed(out) : SetText(out, nullptr);
            return true;
        }
        return SetWord(context, row, *value, out);
    }
    case kZRPropertyTypeMixedItemsOfInt: {
        HeapList<int32_t> list;
        if (!Get<Getter<bool&, uint32_t&, int32_t*&>>(context, row, target, mixed, list.count, list.items))
            return false;
        // The list is still freed when mixed is set, even though its contents are not shown.
        if (mixed) {
            SetMixed(out);
            return true;
        }
        return SetIntegerList(context, list, ',', out);
    }
    case kZRPropertyTypeExecValue: {
        ZRExecValue value;
        if (!Get<Getter<ZRExecValue&>>(context, row, target, value)) {
            // A getter may have stored a value before it recorded an error, so it is released
            // here.
            ZRExecValueRelease(value);
            return false;
        }
        // A plain assignment hands the value over. The local is not released afterwards, as out
        // now owns what it holds.
        out = value;
        return true;
    }
    case kZRPropertyTypePointList: {
        HeapList<ZRPoint> list;
        if (!Get<Getter<uint32_t&, ZRPoint*&>>(context, row, target, list.count, list.items))
            return false;
        ZRStringRef text;
        return SetFormatted(context, out, ZRExecFormatPointList(list.count, list.items, '\n', &text), text);
    }
    }
    assert(false && "a property type no table may use");
    return false;
}

// --- Store.

// True for the types whose setter takes no value for an empty one.
bool IsOptional(ZRPropertyType type)
{
    // kZRPropertyTypeOptionalString is not in the list: its setter takes a plain string, so an
    // empty value is stored as an empty string and not as null.
    switch (type) {
    case kZRPropertyTypeOptionalBool:
    case kZRPropertyTypeOptionalInt16:
    case kZRPropertyTypeOptionalUInt16:
    case kZRPropertyTypeOptionalUInt32:
    case kZRPropertyTypeOptionalDouble:
    case kZRPropertyTypeOptionalRectangle:
    case kZRPropertyTypeOptionalPoint:
    case kZRPropertyTypeOptionalEnum:
    case kZRPropertyTypeMixedOptionalBool:
    case kZRPropertyTypeMixedOptionalInt16:
    case kZRPropertyTypeMixedOptionalUInt8:
    case kZRPropertyTypeMixedOptionalUInt16:
    case kZRPropertyTypeMixedOptionalEnum:
        return true;
    default:
        return false;
    }
}

// The setter of an optional type with no value.
bool SetNothing(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target)
{
    // The null pointer is typed to match the setter's form. An optional type added to IsOptional
    // needs a case here unless its setter takes const uint32_t*.
    switch (row.type) {
    case kZRPropertyTypeOptionalBool:
    case kZRPropertyTypeMixedOptionalBool:
        return Set<Setter<const bool*>>(context, row, target, static_cast<const bool*>(nullptr));
    case kZRPropertyTypeOptionalInt16:
    case kZRPropertyTypeMixedOptionalInt16:
        return Set<Setter<const int32_t*>>(context, row, target, static_cast<const int32_t*>(nullptr));
    case kZRPropertyTypeOptionalDouble:
        return Set<Setter<const double*>>(context, row, target, static_cast<const double*>(nullptr));
    case kZRPropertyTypeOptionalRectangle:
        return Set<Setter<const ZRRectangle*>>(context, row, target, static_cast<const ZRRectangle*>(nullptr));
    case kZRPropertyTypeOptionalPoint:
        return Set<Setter<const ZRPoint*>>(context, row, target, static_cast<const ZRPoint*>(nullptr));
    // The remaining optional types are the unsigned and enumerated ones, which share this form.
    default:
        return Set<Setter<const uint32_t*>>(context, row, target, static_cast<const uint32_t*>(nullptr));
    }
}

// Records 453 unless number lies in low..high.
bool CheckRange(ZRExecContext& context, int64_t number, int64_t low, int64_t high)
{
    // The number is compared in 64 bits, so an unsigned 4000000000 stays positive and is rejected
    // by an upper limit of 65535. Both limits are allowed values.
    return (number >= low && number <= high) || context.ThrowError(kZRScriptErrorPropertyNumberRange);
}

template <typename T>
bool Convert(ZRExecContext& context, ZRExecValue& value, ZRExecValueType to, T* out)
{
    return context.ConvertExecValue(value, to, out);
}

bool ToText(ZRExecContext& context, ZRExecValue& value, ZRAutoRef<ZRStringRef>& text)
{
    return context.ConvertExecValue(value, kZRExecValueTypeStringRef, text.Out());
}

// The limits of the integer types' stores.
struct Range {
    int64_t low;
    int64_t high;
};
constexpr Range kInt16 = {-32768, 32767};
constexpr Range kUInt8 = {0, 255};
constexpr Range kUInt16 = {0, 65535};

// The value as a signed integer, where a number past the 32-bit range saturates (as unsigned
// stores do) instead of reading as the most negative integer: 3e9 scrolls to the end, not the top.
bool ConvertSaturating(ZRExecContext& context, ZRExecValue& value, int32_t* out)
{
    ZRExecValue kept;
    // The copy keeps the value as it was before the conversion, for the second look below.
    ZRExecValueCopy(value, kept);
    if (!Convert(context, value, kZRExecValueTypeInt, out)) {
        ZRExecValueRelease(kept);
        return false;
    }
    double real;
    // INT32_MIN can mean that the number did not fit. For 3e9 the second conversion gives a
    // positive double, so the result becomes INT32_MAX; -3e9 is negative and stays at INT32_MIN.
    if (*out == INT32_MIN && Convert(context, kept, kZRExecValueTypeDouble, &real) && real > 0)
        *out = INT32_MAX;
    // The copy holds its own reference, so the failure path above releases it too.
    ZRExecValueRelease(kept);
    return true;
}

bool StoreInteger(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                  ZRExecValue& value, const Range* range, bool optional)
{
    // A null range accepts the full 32 bits. The optional flag chooses the setter that takes a
    // pointer, and must agree with the row's type.
    int32_t number;
    if (!ConvertSaturating(context, value, &number))
        return false;
    // Saturation comes first, so for a 16-bit row 3e9 arrives here as INT32_MAX and is an error,
    // not a clipped 32767.
    if (range != nullptr && !CheckRange(context, number, range->low, range->high))
        return false;
    // The pointer refers to a local, so the setter has to copy the number if it keeps it.
    if (optional)
        return Set<Setter<const int32_t*>>(context, row, target, static_cast<const int32_t*>(&number));
    return Set<Setter<int32_t>>(context, row, target, number);
}

bool StoreUnsigned(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                   ZRExecValue& value, const Range* range, bool optional)
{
    uint32_t number;
    // Unlike the signed store, this needs no second look, because the unsigned conversion already
    // saturates.
    if (!Convert(context, value, kZRExecValueTypeUInt, &number))
        return false;
    if (range != nullptr && !CheckRange(context, number, range->low, range->high))
        return false;
    if (optional)
        return Set<Setter<const uint32_t*>>(context, row, target, static_cast<const uint32_t*>(&number));
    return Set<Setter<uint32_t>>(context, row, target, number);
}

bool StoreWord(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
               ZRExecValue& value, bool optional)
{
    uint32_t word;
    // A failed parse returns before the setter runs, so the property keeps its old value.
    if (!context.ParseEnumValue(*row.descriptor.enumeration, value, &word))
        return false;
    if (optional)
        return Set<Setter<const uint32_t*>>(context, row, target, static_cast<const uint32_t*>(&word));
    return Set<Setter<uint32_t>>(context, row, target, word);
}

bool StoreCustom(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                 ZRExecValue& value)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ToText(context, value, text))
        return false;
    const ZRPropertyCustomDescriptor& custom = *row.descriptor.custom;
    CustomBuffer buffer;
    custom.parse(context, text.Get(), buffer.bytes);
    // After a failed parse the buffer is not freed, so parse must give up whatever it took before
    // it reports an error.
    if (context.HasError())
        return false;
    // The outcome is kept in a variable so that the native value is freed whether or not the
    // setter succeeded. The setter must copy what it wants to keep.
    bool stored = Set<Setter<const void*>>(context, row, target, static_cast<const void*>(buffer.bytes));
    custom.free(context, buffer.bytes);
    return stored;
}

// Maps a list parse's failure to the error of the type, or to a failed step when memory ran out.
bool ListParsed(ZRExecContext& context, ZRExecListParse result, ZRScriptErrorCode code)
{
    switch (result) {
    case ZRExecListParse::kParsed:
        return true;
    case ZRExecListParse::kBadItem:
        return context.ThrowError(code);
    case ZRExecListParse::kOutOfMemory:
        // Leaves the switch for the shared ending, which clears the foundation error and fails the
        // step.
        break;
    }
    return FailOutOfMemory(context);
}

bool StoreIntegerList(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                      ZRExecValue& value, char delimiter)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ToText(context, value, text))
        return false;
    HeapList<int32_t> list;
    // An item that is not a usable integer gives the number error rather than the list error used
    // for string lists.
    if (!ListParsed(context, ZRExecParseIntegerList(text.Get(), delimiter, &list.count, &list.items),
                    kZRScriptErrorPropertyNumberRange))
        return false;
    // The array is freed when this function returns, so the setter has to copy the elements.
    return Set<Setter<uint32_t, const int32_t*>>(context, row, target, list.count,
                                                 static_cast<const int32_t*>(list.items));
}

bool StoreValue(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                ZRExecValue& value)
{
    // Decided before the switch, so that an empty value reaches the setter as null and is not put
    // through a conversion. The optional cases below therefore have a value to convert.
    if (IsOptional(row.type) && ZRExecValueIsEmpty(value))
        return SetNothing(context, row, target);

    switch (row.type) {
    case kZRPropertyTypeAny: {
        ZRValueRef boxed;
        if (!context.ExecValueToValueRef(value, &boxed))
            return false;
        // The boxed reference belongs to this function. It is wrapped after the check, because a
        // failed boxing may leave the variable unset.
        ZRAutoRef<ZRValueRef> reference(boxed);
        return Set<Setter<ZRValueRef>>(context, row, target, reference.Get());
    }
    case kZRPropertyTypeBool:
    case kZRPropertyTypeMixedBool: {
        bool flag;
        // The setter runs just when the conversion succeeded, so flag is not read unset. The
        // similar cases below follow the same pattern.
        return Convert(context, value, kZRExecValueTypeBool, &flag) &&
               Set<Setter<bool>>(context, row, target, flag);
    }
    case kZRPropertyTypeInt16:
    case kZRPropertyTypeMixedInt16:
        // Mixed types store like plain ones: a store gives one value for the whole target, so
        // there is no mixed flag to pass.
        return StoreInteger(context, row, target, value, &kInt16, false);
    case kZRPropertyTypeInt32:
        return StoreInteger(context, row, target, value, nullptr, false);
    case kZRPropertyTypeUInt16:
    case kZRPropertyTypeMixedUInt16:
        return StoreUnsigned(context, row, target, value, &kUInt16, false);
    case kZRPropertyTypeUInt32:
        return StoreUnsigned(context, row, target, value, nullptr, false);
    case kZRPropertyTypeDouble: {
        double number;
        return Convert(context, value, kZRExecValueTypeDouble, &number) &&
               Set<Setter<double>>(context, row, target, number);
    }
    case kZRPropertyTypeString:
    case kZRPropertyTypeOptionalString:
    case kZRPropertyTypeMixedString: {
        ZRAutoRef<ZRStringRef> text;
        return ToText(context, value, text) && Set<Setter<ZRStringRef>>(context, row, target, text.Get());
    }
    case kZRPropertyTypeBinaryString: {
        ZRAutoRef<ZRDataRef> data;
        // The target is a data reference, not a string, so the value is converted separately from
        // the text types.
        return Convert(context, value, kZRExecValueTypeDataRef, data.Out()) &&
               Set<Setter<ZRDataRef>>(context, row, target, data.Get());
    }
    case kZRPropertyTypeRectangle: {
        ZRRectangle rectangle;
        return Convert(context, value, kZRExecValueTypeRectangle, &rectangle) &&
               Set<Setter<ZRRectangle>>(context, row, target, rectangle);
    }
    case kZRPropertyTypeRectangle32: {
        ZRAutoRef<ZRStringRef> text;
        if (!ToText(context, value, text))
            return false;
        int32_t left, top, right, bottom;
        if (!ZRStringToRectangle32(text.Get(), &left, &top, &right, &bottom))
            return context.ThrowError(kZRScriptErrorPropertyRectangle);
        // A width or height that does not fit 32 bits is no rectangle either.
        int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
        // The cast changes a size that does not fit. Edges from -2000000000 to 2000000000 give a
        // width of 4000000000, which becomes -294967296 as int32_t, so the two differ and the
        // rectangle is refused.
        if (width != int32_t(width) || height != int32_t(height))
            return context.ThrowError(kZRScriptErrorPropertyRectangle);
        // Turns edges into a size: 10,20,40,60 is stored as x 10, y 20, width 30, height 40, the
        // reverse of the fetch.
        ZRRectangle32 rectangle = {left, top, int32_t(width), int32_t(height)};
        return Set<Setter<const ZRRectangle32*>>(context, row, target,
                                                 static_cast<const ZRRectangle32*>(&rectangle));
    }
    case kZRPropertyTypePoint: {
        ZRPoint point;
        return Convert(context, value, kZRExecValueTypePoint, &point) &&
               Set<Setter<ZRPoint>>(context, row, target, point);
    }
    case kZRPropertyTypePoint32: {
        ZRAutoRef<ZRStringRef> text;
        if (!ToText(context, value, text))
            return false;
        // The coordinates pass through 16 bits, so a store can give values from -32768 to 32767
        // even though the setter takes a 32-bit point.
        int16_t x, y;
        if (!ZRStringToPoint(text.Get(), &x, &y))
            return context.ThrowError(kZRScriptErrorPropertyPoint);
        ZRPoint32 point = {x, y};
        return Set<Setter<const ZRPoint32*>>(context, row, target, static_cast<const ZRPoint32*>(&point));
    }
    case kZRPropertyTypeEdges16: {
        ZRAutoRef<ZRStringRef> text;
        if (!ToText(context, value, text))
            return false;
        int16_t left, top, right, bottom;
        if (!ZRStringToRectangle(text.Get(), &left, &top, &right, &bottom))
            return context.ThrowError(kZRScriptErrorPropertyRectangle);
        // The parser for rectangles serves here because both are four numbers, but they are kept
        // as edges and no width or height is computed.
        ZREdges32 edges = {left, top, right, bottom};
        return Set<Setter<const ZREdges32*>>(context, row, target, static_cast<const ZREdges32*>(&edges));
    }
    case kZRPropertyTypeArray: {
        ZRValueRef boxed;
        if (!context.ExecValueToValueRef(value, &boxed))
            return false;
        ZRAutoRef<ZRValueRef> reference(boxed);
        ZRAutoRef<ZRArrayRef> array;
        // The conversion to an array needs a value reference, hence the boxing before it. Both
        // references are released after the setter, which must retain the array to keep it.
        return context.ConvertToArray(reference.Get(), array.Out(), false) &&
               Set<Setter<ZRArrayRef>>(context, row, target, array.Get());
    }
    case kZRPropertyTypeSet: {
        uint32_t bits;
        // Works as an enumerated store does, but the words of a list are combined into one number
        // of bits.
        return context.ParseSetValue(*row.descriptor.enumeration, value, &bits) &&
               Set<Setter<uint32_t>>(context, row, target, bits);
    }
    case kZRPropertyTypeEnum:
    case kZRPropertyTypeMixedEnum:
        return StoreWord(context, row, target, value, false);
    case kZRPropertyTypeCustom:
    case kZRPropertyTypeMixedCustom:
        return StoreCustom(context, row, target, value);
    case kZRPropertyTypeOptionalBool:
    case kZRPropertyTypeMixedOptionalBool: {
        bool flag;
        // The flag exists, so the setter gets a pointer that is not null even when the flag is
        // false. That keeps false apart from no value.
        return Convert(context, value, kZRExecValueTypeBool, &flag) &&
               Set<Setter<const bool*>>(context, row, target, static_cast<const bool*>(&flag));
    }
    case kZRPropertyTypeOptionalInt16:
    case kZRPropertyTypeMixedOptionalInt16:
        return StoreInteger(context, row, target, value, &kInt16, true);
    case kZRPropertyTypeOptionalUInt16:
    case kZRPropertyTypeMixedOptionalUInt16:
        return StoreUnsigned(context, row, target, value, &kUInt16, true);
    case kZRPropertyTypeOptionalUInt32:
        return StoreUnsigned(context, row, target, value, nullptr, true);
    case kZRPropertyTypeMixedOptionalUInt8:
        // The limit here is 255, so 256 is an error although the setter's number has 32 bits.
        return StoreUnsigned(context, row, target, value, &kUInt8, true);
    case kZRPropertyTypeOptionalDouble: {
        double number;
        return Convert(context, value, kZRExecValueTypeDouble, &number) &&
               Set<Setter<const double*>>(context, row, target, static_cast<const double*>(&number));
    }
    case kZRPropertyTypeOptionalRectangle: {
        ZRRectangle rectangle;
        return Convert(context, value, kZRExecValueTypeRectangle, &rectangle) &&
               Set<Setter<const ZRRectangle*>>(context, row, target, static_cast<const ZRRectangle*>(&rectangle));
    }
    case kZRPropertyTypeOptionalPoint: {
        ZRPoint point;
        return Convert(context, value, kZRExecValueTypePoint, &point) &&
               Set<Setter<const ZRPoint*>>(context, row, target, static_cast<const ZRPoint*>(&point));
    }
    case kZRPropertyTypeOptionalEnum:
    case kZRPropertyTypeMixedOptionalEnum:
        return StoreWord(context, row, target, value, true);
    case kZRPropertyTypeName: {
        ZRAutoRef<ZRNameRef> name;
        return Convert(context, value, kZRExecValueTypeNameRef, name.Out()) &&
               Set<Setter<ZRNameRef>>(context, row, target, name.Get());
    }
    case kZRPropertyTypeLinesOfString: {
        ZRAutoRef<ZRStringRef> text;
        if (!ToText(context, value, text))
            return false;
        // The list releases its strings when the case ends, so the setter has to retain the ones
        // it keeps.
        HeapList<ZRStringRef> list;
        if (!ListParsed(context, ZRExecParseStringList(text.Get(), '\n', &list.count, &list.items),
                        kZRScriptErrorPropertyList))
            return false;
        return Set<Setter<uint32_t, const ZRStringRef*>>(context, row, target, list.count,
                                                         static_cast<const ZRStringRef*>(list.items));
    }
    case kZRPropertyTypeLinesOfInt:
        return StoreIntegerList(context, row, target, value, '\n');
    case kZRPropertyTypeItemsOfInt:
    // Commas are used here and line feeds above, matching what the fetch writes, so a fetched list
    // can be stored again.
    case kZRPropertyTypeMixedItemsOfInt:
        return StoreIntegerList(context, row, target, value, ',');
    case kZRPropertyTypeLinesOfDouble: {
        ZRAutoRef<ZRStringRef> text;
        if (!ToText(context, value, text))
            return false;
        HeapList<double> list;
        if (!ListParsed(context, ZRExecParseRealList(text.Get(), '\n', &list.count, &list.items),
                        kZRScriptErrorPropertyNumberRange))
            return false;
        return Set<Setter<uint32_t, const double*>>(context, row, target, list.count,
                                                    static_cast<const double*>(list.items));
    }
    case kZRPropertyTypeExecValue:
        // The value is passed on without conversion. It is released by ZRExecStoreProperty
        // afterwards, so the setter has to make its own copy.
        return Set<Setter<const ZRExecValue&>>(context, row, target, static_cast<const ZRExecValue&>(value));
    case kZRPropertyTypePointList: {
        ZRAutoRef<ZRStringRef> text;
        if (!ToText(context, value, text))
            return false;
        // The list starts with count 0 and a null array, so text that yields no points stores an
        // empty list.
        HeapList<ZRPoint> list;
        // A pair that does not scan is a separator, not an error; only memory can fail here.
        if (!ZRStringToPointList(text.Get(), &list.items, &list.count) && ZRErrorIsPending())
            return FailOutOfMemory(context);
        return Set<Setter<uint32_t, const ZRPoint*>>(context, row, target, list.count,
                                                     static_cast<const ZRPoint*>(list.items));
    }
    // These two can be fetched but have no store, so they share the assert with unknown types.
    case kZRPropertyTypeProperLinesOfString:
    case kZRPropertyTypeMixedUInt8:
        break;
    }
    assert(false && "a store through a read-only or unknown property type");
    return false;
}

}  // namespace

bool ZRExecFetchProperty(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                         ZRExecValue& out)
{
    // On success out owns its value and the caller has to release it.
    return FetchValue(context, row, target, out);
}

bool ZRExecStoreProperty(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                         ZRExecValue& value)
{
    bool stored = StoreValue(context, row, target, value);
    // The value is used up whether or not the store worked, so the caller must not use or release
    // it again. This has to come after StoreValue, which may pass the setter references taken from
    // it.
    ZRExecValueRelease(value);
    // The context is checked once more because something may fail after the setter's own check,
    // such as the free step in StoreCustom.
    return stored && !context.HasError();
}
