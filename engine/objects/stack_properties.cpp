// The stack's property table, searched before the object's, and the bodies of its rows: flags
// of the stack record, the window's decorations and size limits, names and ids of the stack's
// cards and groups, and rows that hide object properties stacks do not have (a row without
// accessors answers 348 to a read and 361 to a write). Rows whose machinery is a window the
// headless engine does not have keep the values and do nothing more.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "controls/group.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/parent_script.h"
#include "exec/script_handler.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/data.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "library/interface_settings.h"
#include "library/named_color.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/dispatcher.h"
#include "objects/link_attributes.h"
#include "objects/object_pointer.h"
#include "objects/number_format.h"
#include "property_rows_private.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "system/system.h"

namespace {

// Script error: a decoration word that is not known.
constexpr ZRScriptErrorCode kErrorDecoration = 556;
// Script error: the property cannot be set on a substack.
constexpr ZRScriptErrorCode kErrorNotMainStack = 566;
// Script error: the stack cannot be script-only.
constexpr ZRScriptErrorCode kErrorScriptOnlyRefused = 887;

// The cast checks nothing: it relies on this table being the one ZRStack::GetPropertyTable
// answers, so the target's object is a stack. An accessor built on it must not go into the table
// of another kind of object.
ZRStack* StackOf(const ZRKeyedObjectTarget& target)
{
    return static_cast<ZRStack*>(target.GetObject());
}

// For failures that have no script error code of their own, such as text that could not be made:
// the pending foundation error is dropped and the context's status alone carries the failure.
// Where the script is to be told a specific reason, the accessors call ThrowError instead.
void Fail(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// The window's frame, its limits and whether it takes the pointer follow the stack at once: the
// screen restyles an open window without making it again.
void UpdateWindowStyle(ZRStack* stack)
{
    // Setters call this without looking at the stack's condition first, so a stack that is not
    // open, one without a window and a run without a screen all have to pass through as no work.
    // The value the setter stored stays in the stack either way.
    if (stack->IsOpenInWindow() && stack->GetWindow() != nullptr && ZRscreen != nullptr)
        ZRscreen->UpdateWindowStyle(stack->GetWindow());
}

// --- Decorations ---

struct Decorations {
    // False stands for "default". The word is then 0 when it came from parsing, which is not the
    // same as an explicit 0, the state with every decoration taken away.
    bool isExplicit;
    // Bits as in kDecorationNames. Bit 0x8000 is a marker beside them: the word was given as a
    // number and is to be read back as one.
    uint16_t word;
};

// Parsing and formatting need different bits because some words bring the title along: "close"
// adds 17, the title's 1 and its own 16, but a read looks for 16 alone.
struct DecorationName {
    const char* name;
    uint16_t bits;  // what the word adds when parsed
    uint16_t bit;   // what it names when formatted
};
// The order of the rows is the order of the words in a read, whatever order they were set in.
// Setting "close" stores 17 and reads back as "title,close"; setting "menu,title" stores 3 and
// reads back as "title,menu".
constexpr DecorationName kDecorationNames[] = {
    {"title", 1, 1},    {"menu", 3, 2},         {"minimize", 5, 4},        {"maximize", 9, 8},
    {"close", 17, 16},  {"metal", 64, 64},      {"system", 256, 256},      {"noshadow", 128, 128},
    {"forcetaskbar", 1024, 1024},
    // Not a window box, but a bit of the same word that a read must not lose.
    {"liveresizing", 512, 512},
};

// Compares the part of the text from start, length characters long, with the word, ignoring case.
// The comparison needs two temporary strings; when either cannot be made the answer is false, the
// same as for a word that differs.
bool EqualsCaseless(ZRStringRef text, uint32_t start, uint32_t length, const char* word)
{
    ZRAutoRef<ZRStringRef> item, expected;
    return ZRStringCopySubstring(text, ZRRange{start, length}, item.Out()) &&
           ZRStringCreateWithCString(word, expected.Out()) &&
           ZRStringIsEqualTo(item.Get(), expected.Get(), kZRStringOptionCaseless);
}

// Three forms are tried in turn: the word "default", a number, then a list of words separated by
// commas. The value points to storage for a Decorations, which is written on success and left as
// it was when a word is not known.
void ParseDecorations(ZRExecContext& ctxt, ZRStringRef text, void* value)
{
    auto* out = static_cast<Decorations*>(value);
    uint32_t length = ZRStringGetLength(text);
    // The whole text has to be the word. Inside a list "default" is not in the table of names, so
    // "title,default" is refused as an unknown word.
    if (EqualsCaseless(text, 0, length, "default")) {
        *out = {false, 0};
        return;
    }
    uint16_t number;
    // The marker bit keeps the form the script used: "5" is stored as 0x8005 and reads back as
    // "5", while "minimize" is stored as 5 and reads back as "title,minimize". The lower bits mean
    // the same in both forms, so the single decoration properties work on either.
    if (ZRStringToUInt16(text, &number)) {
        *out = {true, uint16_t(number | 0x8000)};
        return;
    }
    // No word at all: every decoration taken away, as such a word reads.
    uint16_t word = 0;
    // The test is start <= length so that a comma at the very end still yields one more, empty
    // item, which is refused. For "title" the item ends at 5 and start becomes 6, past the length,
    // so the loop ends; for "title," start becomes 6, equal to the length, and the empty item is
    // looked up.
    for (uint32_t start = 0; length != 0 && start <= length;) {
        // Blanks are skipped in front of a word but not behind it: "title, menu" is accepted,
        // while "title ,menu" looks up "title " with its blank and fails.
        while (start < length && (ZRStringGetCharAtIndex(text, start) == u' ' ||
                                  ZRStringGetCharAtIndex(text, start) == u'\t'))
            ++start;
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(text, end) != u',')
            ++end;
        bool known = false;
        for (const DecorationName& name : kDecorationNames) {
            if (EqualsCaseless(text, start, end - start, name.name)) {
                // Bits are gathered with OR, so repeated words and words that share the title bit
                // do no harm: "menu,close" gives 3 | 17 = 19, which reads back as
                // "title,menu,close".
                word |= name.bits;
                known = true;
                break;
            }
        }
        // One unknown word refuses the whole list. The words before it have changed the local word
        // alone, so nothing half parsed reaches the caller.
        if (!known) {
            ctxt.ThrowError(kErrorDecoration);
            return;
        }
        start = end + 1;
    }
    *out = {true, word};
}

// The reverse of ParseDecorations. An explicit word of 0 passes through the table without a match
// and gives empty text, which parses back to the same explicit 0 and so stays distinct from
// "default".
void FormatDecorations(ZRExecContext& ctxt, const void* value, ZRStringRef* out)
{
    const auto* decorations = static_cast<const Decorations*>(value);
    std::string text;
    if (!decorations->isExplicit) {
        text = "default";
    } else if ((decorations->word & 0x8000) != 0) {
        // The marker is masked off so that the script sees the number it gave: 0x8005 & 0x7fff is
        // 5.
        text = std::to_string(decorations->word & 0x7fff);
    } else {
        for (const DecorationName& name : kDecorationNames) {
            // Tests the word's own bit, not the bits it adds when parsed. With those, an explicit
            // 1 would match "menu" and "close" too, as their parsed values contain the title bit.
            if ((decorations->word & name.bit) == 0)
                continue;
            if (!text.empty())
                text += ',';
            text += name.name;
        }
    }
    if (!ZRStringCreateWithCString(text.c_str(), out))
        Fail(ctxt);
}

// A Decorations holds a flag and a number and owns no memory or reference, so the descriptor's
// free function has nothing to release. If the struct ever gains a string, this is where it must
// be let go.
void FreeNothing(ZRExecContext&, void*) {}

// Ties the value's size to its parse, format and free functions. The size must stay that of
// Decorations, since the accessors and both text functions cast the untyped value pointer to that
// struct.
constexpr ZRPropertyCustomDescriptor kDecorationType = {"Interface.Decoration", sizeof(Decorations),
                                                        ParseDecorations, FormatDecorations, FreeNothing};

// Hands over the flag and the word together, as the word alone cannot tell default decorations
// from an explicit empty set.
void GetDecorations(ZRExecContext&, const ZRKeyedObjectTarget& target, void* value)
{
    ZRStack* stack = StackOf(target);
    *static_cast<Decorations*>(value) = {stack->GetFlag(kZRStackFlagDecorationsExplicit), stack->GetDecorations()};
}
void SetDecorations(ZRExecContext&, const ZRKeyedObjectTarget& target, const void* value)
{
    ZRStack* stack = StackOf(target);
    const auto* decorations = static_cast<const Decorations*>(value);
    // Both parts must match before the set is skipped: going from "default" to an explicit empty
    // list may leave the word at 0 while the flag changes. Skipping spares an open window a
    // needless restyle.
    if (decorations->isExplicit == stack->GetFlag(kZRStackFlagDecorationsExplicit) &&
        decorations->word == stack->GetDecorations())
        return;
    stack->SetFlag(decorations->isExplicit, kZRStackFlagDecorationsExplicit);
    stack->SetDecorations(decorations->word);
    UpdateWindowStyle(stack);
}

// A decoration bit as a boolean: set only when the decorations are explicit.
template <uint16_t Bit>
void GetDecoration(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    // With default decorations the answer is false for each of these bits, even though a change to
    // one of them starts from the usual five being present.
    ZRStack* stack = StackOf(target);
    value = stack->GetFlag(kZRStackFlagDecorationsExplicit) && (stack->GetDecorations() & Bit) != 0;
}
// Makes the decorations explicit (the usual five when they were not) and sets or clears the bit.
void ChangeDecoration(ZRStack* stack, uint16_t bit, bool on)
{
    // The starting word 31 is 1 + 2 + 4 + 8 + 16: title, menu, minimize, maximize and close.
    // Turning "metal" (64) on for a stack with default decorations thus gives 31 | 64 = 95.
    // Starting from 0 instead would strip the window of the other decorations when one bit is
    // changed.
    if (!stack->GetFlag(kZRStackFlagDecorationsExplicit)) {
        stack->SetDecorations(31);
        stack->SetFlag(true, kZRStackFlagDecorationsExplicit);
    }
    uint16_t word = stack->GetDecorations();
    // The complement and the OR are worked out as int, hence the casts back to 16 bits. The other
    // bits are kept, the 0x8000 marker among them, so a word given as a number still reads as a
    // number afterwards.
    stack->SetDecorations(on ? uint16_t(word | bit) : uint16_t(word & ~bit));
    UpdateWindowStyle(stack);
}
template <uint16_t Bit>
void SetDecoration(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    ChangeDecoration(StackOf(target), Bit, value);
}
void SetDraggable(ZRExecContext&, const ZRKeyedObjectTarget& target, bool)
{
    ChangeDecoration(StackOf(target), 0, true);
}
// The stored bit means "noshadow", so the property is its opposite. A stack with default
// decorations answers true, whatever its word holds.
void GetShadow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    ZRStack* stack = StackOf(target);
    value = !(stack->GetFlag(kZRStackFlagDecorationsExplicit) && (stack->GetDecorations() & 0x80) != 0);
}
void SetShadow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    // Inverted to match GetShadow: shadow false sets 0x80. On default decorations that gives 31 |
    // 128 = 159 and makes them explicit.
    ChangeDecoration(StackOf(target), 0x80, !value);
}

// --- Flags and fixed answers ---

template <uint32_t Value>
void GetFixed(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    // The answer is part of the row, fixed when the template is named in the table, and does not
    // depend on the stack.
    value = Value;
}
void GetZero(ZRExecContext&, const ZRKeyedObjectTarget&, int32_t& value)
{
    value = 0;
}

// The stack's number among its parent's substacks, found by having the parent count its children
// of type stack with this one as the mark. It stays 0 for a main stack or one without a parent
// stack.
void GetNumber(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    ZRStack* stack = StackOf(target);
    ZRObject* parent = stack->GetParent();
    value = 0;
    // A main stack is owned by the home stack without being one of its substacks.
    if (parent != nullptr && parent->GetType() == kZRObjectTypeStack && !stack->IsMainStack())
        static_cast<ZRStack*>(parent)->CountChildren(kZRObjectTypeStack, stack, &value);
}

void GetStyle(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    // Maps the stack's internal style to the value of the script's enumeration. The index is not
    // checked, so a style added to the stack beyond 7 needs an entry here first.
    static constexpr uint32_t kStyles[] = {1, 3, 4, 5, 6, 1, 1, 1};
    value = kStyles[StackOf(target)->GetStyle()];
}
void SetStyle(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t value)
{
    ZRStack* stack = StackOf(target);
    // From the enumeration to the bits of the style field: 3 gives 1, 4 gives 2, 5 and 6 share 3,
    // and the rest give 0.
    uint32_t bits = value == 3 ? 1 : value == 4 ? 2 : value == 5 || value == 6 ? 3 : 0;
    // The whole field is cleared before the new bits are set, because setting adds bits to those
    // already there: going from style bits 1 to 2 without it would leave 3, another style.
    stack->SetFlag(false, kZRStackFlagStyleMask);
    stack->SetFlag(true, bits);
    if (stack->GetOpenCount() > 0)
        stack->SetMode(kZRStackModeToplevelEditable);
}

void GetWindowId(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    // The answer is 0 for a stack without a window and also when there is no screen to ask, so a
    // script can read it at any time.
    ZRWindowRecord* window = StackOf(target)->GetWindow();
    value = window != nullptr && ZRscreen != nullptr ? ZRscreen->GetWindowId(window) : 0;
}
void GetMode(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    value = int32_t(StackOf(target)->GetMode());
}
void GetScroll(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    value = StackOf(target)->GetScroll();
}

// --- Strings ---

bool Retained(ZRStringRef text, ZRStringRef& value)
{
    // The caller gets a reference of its own, which it must release, while the stack keeps the one
    // it had. A null text is passed on as null.
    value = text != nullptr ? static_cast<ZRStringRef>(ZRValueRetain(text)) : nullptr;
    return true;
}

void GetLabel(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    Retained(StackOf(target)->GetLabel(), value);
}
void SetLabel(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ZRStack* stack = StackOf(target);
    stack->SetLabel(value);
    // The label is shown in the window title, so the title is marked to be worked out again rather
    // than rebuilt at once.
    stack->SetState(true, kZRStackStateTitleDirty);
}

// An optional value arrives as a pointer to storage: setting the pointer to null means "no value",
// and writing through it gives one. Here a missing name and an empty name both count as no value.
void GetFileName(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef*& value)
{
    ZRStringRef name = StackOf(target)->GetFileName();
    if (name == nullptr || ZRStringGetLength(name) == 0)
        value = nullptr;
    else
        Retained(name, *value);
}

void GetExternals(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    Retained(StackOf(target)->GetExternals(), value);
}
void SetExternals(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    StackOf(target)->SetExternals(value);
}

// The names of the loaded externals (kind 0) or of their handlers of a kind; nothing when none
// are loaded.
template <uint8_t Kind>
void GetExternalNames(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef*& value)
{
    // The list is there once externals are loaded, which is apart from the text GetExternals
    // answers: a stack may name externals and still give no value here.
    ZRExternalHandlerList* externals = StackOf(target)->GetExternalHandlers();
    if (externals == nullptr) {
        value = nullptr;
        return;
    }
    bool listed = Kind == 0 ? externals->ListExternals(value)
                            : externals->ListHandlers(ZRScriptHandlerType(Kind), value);
    if (!listed)
        Fail(ctxt);
}

void GetStackFiles(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    // The string is built by the stack and handed over with its reference, so it is not retained
    // again here, unlike the texts that go through Retained.
    if (!StackOf(target)->GetStackFiles(&value))
        Fail(ctxt);
}
void SetStackFiles(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    if (!StackOf(target)->SetStackFiles(value))
        Fail(ctxt);
}

void GetMainStackName(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    ZRStack* main = StackOf(target)->GetMainStack();
    if (main != nullptr && !main->GetNameProperty(kZRPropertyShortName, 0, &value))
        Fail(ctxt);
}

// One line per item, from each item's own text.
template <typename T, typename Each>
bool Lines(T* ring, Each each, ZRStringRef* out)
{
    // The text is gathered in a local string, and out is written once the whole ring has been
    // walked. When an item or an append fails, the partial list is released with the local
    // reference and the caller's value is untouched.
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()))
        return false;
    // Tracks whether a line has been written, not whether an item has been visited. If the first
    // two of three items are not listed, the third still starts the text without a leading line
    // break.
    bool first = true;
    bool ok = ZRRingForEach(ring, [&](T* item) {
        ZRAutoRef<ZRStringRef> line;
        bool listed = false;
        if (!each(item, &listed, line.Out()))
            return false;
        // Returning true goes on to the next item; false ends the walk and fails the whole list.
        // An item that is left out must therefore answer true.
        if (!listed)
            return true;
        if (!first && !ZRStringAppendChar(list.Get(), u'\n'))
            return false;
        first = false;
        // The newline goes in front of each line but the first, so the text has no trailing line
        // break and an item with an empty name still takes up a line.
        return ZRStringAppend(list.Get(), line.Get());
    });
    if (!ok)
        return false;
    *out = list.Take();
    return true;
}

bool ShortName(ZRObject* object, ZRStringRef* out)
{
    return object->GetNameProperty(kZRPropertyShortName, 0, out);
}
bool IdText(ZRObject* object, ZRStringRef* out)
{
    return ZRStringFormat(out, "%u", object->GetId());
}

void GetSubstackNames(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef*& value)
{
    ZRStack* stack = StackOf(target);
    // Without substacks the property has no value at all, rather than the empty text that Lines
    // would be used to build.
    if (stack->GetSubstacks() == nullptr) {
        value = nullptr;
        return;
    }
    if (!Lines(stack->GetSubstacks(), [](ZRStack* s, bool* listed, ZRStringRef* line) {
            *listed = true;
            return ShortName(s, line);
        }, value))
        Fail(ctxt);
}

template <bool SharedOnly, bool Ids>
void GetGroupList(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    ZRStack* stack = StackOf(target);
    // While a group is being edited the stack's own controls are the saved ones, so the list is
    // taken from there. Reading the current controls at that time would list what is inside the
    // edit instead of the stack's groups.
    ZRControl* controls = stack->IsEditingGroup() ? stack->GetSavedControls() : stack->GetControls();
    if (!Lines(controls, [](ZRControl* control, bool* listed, ZRStringRef* line) {
            *listed = control->GetType() == kZRObjectTypeGroup &&
                      (SharedOnly ? control->GetFlag(kZRGroupFlagShared) : !control->GetFlag(kZRGroupFlagCardGroup));
            // An item that is not listed answers true without making its text: Lines drops it, and
            // the work and the chance to fail are spared. SharedOnly asks for groups marked
            // shared; otherwise those not marked as card groups are listed.
            return !*listed || (Ids ? IdText(control, line) : ShortName(control, line));
        }, &value))
        Fail(ctxt);
}

void GetCardIds(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& count, int32_t*& ids)
{
    // The array is allocated by ZRCardListIds and passes to whoever asked for the property. A
    // stack without cards gives a count of 0 and a null array, which is a success.
    if (!ZRCardListIds(StackOf(target)->GetCards(), &count, &ids))
        Fail(ctxt);
}
void GetCardNames(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& count, ZRStringRef*& names)
{
    if (!ZRCardListNames(StackOf(target)->GetCards(), &count, &names))
        Fail(ctxt);
}

void GetCurrentCard(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef*& value)
{
    ZRCard* card = StackOf(target)->GetCurrentCard();
    if (card == nullptr)
        value = nullptr;
    else if (!ShortName(card, value))
        Fail(ctxt);
}
void SetCurrentCard(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ZRStack* stack = StackOf(target);
    // Neither an absent value nor a name that matches no card is an error: in both cases the
    // current card stays as it is.
    if (value == nullptr)
        return;
    if (ZRCard* card = stack->GetChildCard(kZRSelectorByExpression, value, kZRObjectTypeCard))
        stack->ShowCard(card, false);
}

// --- Size limits ---

enum class Limit { kMinWidth, kMaxWidth, kMinHeight, kMaxHeight };
// One body serves four rows. Which is fixed at compile time, so each instance reads a single
// limit.
template <Limit Which>
void GetLimit(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    ZRStack* s = StackOf(target);
    value = Which == Limit::kMinWidth    ? s->GetMinWidth()
            : Which == Limit::kMaxWidth  ? s->GetMaxWidth()
            : Which == Limit::kMinHeight ? s->GetMinHeight()
                                         : s->GetMaxHeight();
}
template <Limit Which>
void SetLimit(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t value)
{
    ZRStack* s = StackOf(target);
    // All four limits are read first because the stack takes them as one set. The two that belong
    // to the other dimension are passed back unchanged.
    uint16_t minWidth = s->GetMinWidth(), maxWidth = s->GetMaxWidth();
    uint16_t minHeight = s->GetMinHeight(), maxHeight = s->GetMaxHeight();
    uint16_t v = uint16_t(value);
    // A new minimum raises the maximum to it, a new maximum lowers the minimum.
    switch (Which) {
    case Limit::kMinWidth:
        minWidth = v;
        // With limits 200 to 500, a new minimum of 600 gives 600 to 600, and a new maximum of 300
        // after that gives 300 to 300. A minimum of 300 set on 200 to 500 leaves the maximum at
        // 500.
        maxWidth = std::max(maxWidth, v);
        break;
    case Limit::kMaxWidth:
        maxWidth = v;
        minWidth = std::min(minWidth, v);
        break;
    case Limit::kMinHeight:
        minHeight = v;
        maxHeight = std::max(maxHeight, v);
        break;
    case Limit::kMaxHeight:
        maxHeight = v;
        minHeight = std::min(minHeight, v);
        break;
    }
    s->SetSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    // The window is restyled after the limits are stored, as the screen is handed just the window
    // and has to find the new limits in place.
    UpdateWindowStyle(s);
}

// --- Script-only, file versions ---

void GetScriptOnly(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = StackOf(target)->IsScriptOnly();
}
void SetScriptOnly(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value)
{
    // A stack with a password cannot become script-only text.
    if (StackOf(target)->HasPassword()) {
        // The refusal comes before any change, so a stack with a password keeps its present form
        // and the script gets an error it can report.
        ctxt.ThrowError(kErrorScriptOnlyRefused);
        return;
    }
    StackOf(target)->SetScriptOnly(value);
}

void GetMinStackFileVersion(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    // The version is a number with the major part in the thousands, the minor in the hundreds and
    // the last part in the tens, and never below 7000. 8150 gives "8.1.5"; 8100 has nothing below
    // the hundreds and gives "8.1"; a computed 5500 is raised to 7000 and gives "7.0".
    uint32_t version = std::max<uint32_t>(StackOf(target)->ComputeFileVersion(), 7000);
    bool made = version % 100 != 0
                    ? ZRStringFormat(&value, "%u.%u.%u", version / 1000, version % 1000 / 100, version % 100 / 10)
                    : ZRStringFormat(&value, "%u.%u", version / 1000, version % 1000 / 100);
    if (!made)
        Fail(ctxt);
}

// --- Window and view settings ---

// Script errors of these rows.
constexpr ZRScriptErrorCode kErrorNoValue = 354;
constexpr ZRScriptErrorCode kErrorBadTileSize = 744;
constexpr ZRScriptErrorCode kErrorCompositorUnavailable = 746;
constexpr ZRScriptErrorCode kErrorBadScale = 802;
constexpr ZRScriptErrorCode kErrorBadDocumentPath = 882;
constexpr ZRScriptErrorCode kErrorPasswordRefused = 904;

// The second flags are a word of their own beside the stack's flags, so ZRPropertyFlagRow, which
// serves the plain flags in the table, does not fit these rows.
template <uint32_t Bit>
void GetSecondFlag(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = (StackOf(target)->GetSecondFlags() & Bit) != 0;
}
template <uint32_t Bit>
void SetSecondFlag(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    StackOf(target)->ChangeSecondFlag(value, Bit);
}
void SetResizable(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    ZRStack* stack = StackOf(target);
    // Setting the value it already has stops here, so the window is not restyled for nothing.
    if (stack->GetFlag(kZRStackFlagResizable) == value)
        return;
    stack->SetFlag(value, kZRStackFlagResizable);
    UpdateWindowStyle(stack);
}
void SetIgnoreMouseEvents(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    ZRStack* stack = StackOf(target);
    // ChangeSecondFlag answers whether the window has to follow, which spares the separate
    // comparison SetResizable makes.
    if (stack->ChangeSecondFlag(value, kZRStackSecondFlagIgnoreMouseEvents))
        UpdateWindowStyle(stack);
}
template <uint32_t Bit>
void GetStateBit(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = StackOf(target)->GetState(Bit);
}
template <uint32_t Bit>
void SetStateBit(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    StackOf(target)->SetState(value, Bit);
}

void GetFullscreen(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = StackOf(target)->IsViewFullscreen();
}
void SetFullscreen(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    StackOf(target)->SetViewFullscreen(value);
}
void GetFullscreenMode(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    value = StackOf(target)->GetFullscreenMode();
}
void SetFullscreenMode(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t value)
{
    StackOf(target)->SetFullscreenMode(value);
}

// Only a main stack names its file; a substack's effective file name is its main stack's.
void SetFileName(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ZRStack* stack = StackOf(target);
    if (!stack->IsMainStack()) {
        // The check comes first, so a substack's own record is not given a name that a read of its
        // effective file name would ignore.
        ctxt.ThrowError(kErrorNotMainStack);
        return;
    }
    if (!stack->SetFileName(value))
        Fail(ctxt);
}
void GetEffectiveFileName(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef*& value)
{
    ZRStack* main = StackOf(target)->GetMainStack();
    // Goes through GetFileName with the main stack as the target, so an empty name counts as no
    // value here too. A stack that has no main stack answers for itself.
    GetFileName(ctxt, ZRKeyedObjectTarget(main != nullptr ? main : StackOf(target), 0), value);
}

void GetUnicodeLabel(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRDataRef& value)
{
    if (!ZRStringEncode(StackOf(target)->GetLabel(), kZRStringEncodingUTF16, false, &value))
        Fail(ctxt);
}
void SetUnicodeLabel(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRDataRef value)
{
    ZRAutoRef<ZRStringRef> label;
    if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, label.Out())) {
        Fail(ctxt);
        return;
    }
    // Passed to SetLabel rather than to the stack, so that the title is marked for update in the
    // same way as for the plain label.
    SetLabel(ctxt, target, label.Get());
}

// The cards of this stack in the recent-cards history: short names or long ids.
template <uint32_t NameProperty>
void GetRecent(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    // Without a history there is nothing to format and the answer is empty text, not an error. The
    // shared empty string is retained because the caller releases what it gets.
    if (ZRrecentcards == nullptr) {
        value = static_cast<ZRStringRef>(ZRValueRetain(kZREmptyString));
        return;
    }
    if (!ZRrecentcards->FormatList(ctxt, StackOf(target), NameProperty, &value))
        Fail(ctxt);
}

void GetIconic(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = StackOf(target)->IsIconified();
}
void SetIconic(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    ZRStack* stack = StackOf(target);
    // A stack without an open window has nothing to iconify, so the wish is recorded in its state
    // and reads back through IsIconified where that looks at this bit.
    if (!stack->IsOpenInWindow()) {
        stack->SetState(value, kZRStackStateIconified);
        return;
    }
    // The screen is asked, and the stack follows as when the window system reports the change.
    if (stack->GetWindow() != nullptr && ZRscreen != nullptr) {
        // The window is changed first and the stack's own record after it. The second step is
        // taken even when there is no window or screen, so the property still changes in a
        // headless run.
        if (value)
            ZRscreen->IconifyWindow(stack->GetWindow());
        else
            ZRscreen->UniconifyWindow(stack->GetWindow());
    }
    if (value)
        stack->Iconify();
    else
        stack->Uniconify();
}

void GetIcon(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    value = StackOf(target)->GetIconId();
}
// A closed stack keeps its icon.
void SetIcon(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t value)
{
    ZRStack* stack = StackOf(target);
    // The test is on the open count, so setting the icon of a closed stack is passed over in
    // silence, without an error.
    if (stack->GetOpenCount() > 0)
        stack->SetIconId(value);
}

// The long id of a substack's main stack; nothing for a main stack.
void GetOwner(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef*& value)
{
    ZRStack* stack = StackOf(target);
    ZRObject* parent = stack->GetParent();
    // The type of the parent alone does not settle it: a main stack too can have a stack as its
    // parent, the first of the main stacks, so IsMainStack has to be asked as well.
    if (parent == nullptr || parent->GetType() != kZRObjectTypeStack || stack->IsMainStack()) {
        value = nullptr;
        return;
    }
    if (!parent->GetNameProperty(kZRPropertyLongId, 0, value))
        Fail(ctxt);
}

// The first background group in the ring: the card's shown groups, or the stack's controls.
ZRGroup* FirstBackground(ZRStack* stack)
{
    // The walk stops at the first match: the test answers true to go on and false once it has
    // stored a group here.
    ZRGroup* found = nullptr;
    auto isBackground = [&](ZRControl* control) {
        if (control == nullptr || control->GetType() != kZRObjectTypeGroup || control->GetFlag(kZRGroupFlagCardGroup))
            return true;
        found = static_cast<ZRGroup*>(control);
        return false;
    };
    // The card's groups are reached through its object pointers. Such a pointer may not lead to an
    // object, which is why the test accepts null and goes on.
    if (ZRCard* card = stack->GetCurrentCard())
        ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
            return isBackground(reference->GetObject());
        });
    // The stack's controls are tried when there is no current card or the card shows no
    // background. In that case the group chosen need not be on the card.
    if (found == nullptr)
        ZRRingForEach(stack->GetControls(), isBackground);
    return found;
}

void GetEditBackground(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = StackOf(target)->IsEditingGroup();
}
// Only on an open stack: true edits the first background, false stops editing.
void SetEditBackground(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value)
{
    ZRStack* stack = StackOf(target);
    // No foundation error is pending at this point, so the status is set directly instead of
    // through Fail.
    if (stack->GetOpenCount() == 0) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // True on a stack without any background starts nothing and is not an error. The title is
    // marked for update in each case, also when starting the edit failed.
    if (!value)
        stack->StopEditingGroup();
    else if (ZRGroup* group = FirstBackground(stack); group != nullptr && !stack->StartEditingGroup(group))
        Fail(ctxt);
    stack->SetState(true, kZRStackStateTitleDirty);
}

void GetMenubar(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    ZRNameRef menubar = StackOf(target)->GetMenubar();
    // A stack without a menu bar name answers empty text, so scripts see no difference between a
    // name never given and an empty one.
    Retained(menubar != nullptr ? ZRNameGetString(menubar) : kZREmptyString, value);
}
void SetMenubar(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ZRStack* stack = StackOf(target);
    ZRNameRef menubar = stack->GetMenubar();
    ZRStringRef old = menubar != nullptr ? ZRNameGetString(menubar) : kZREmptyString;
    // Names are compared without regard to case, so setting "main" over "Main" changes nothing and
    // the menu bar is not rebuilt. An absent name compares as empty.
    if (ZRStringIsEqualTo(old, value, kZRStringOptionCaseless))
        return;
    if (!stack->SetMenubar(value))
        return Fail(ctxt);
    // Rebuilt after the new name is stored, since the update has no argument and reads what the
    // stack holds.
    stack->UpdateMenubar();
}

void SetEditMenus(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    ZRStack* stack = StackOf(target);
    // The menu bar is updated on a real change of the bit alone; setting the same value again
    // costs nothing.
    if (stack->GetState(kZRStackStateEditMenus) == value)
        return;
    stack->SetState(value, kZRStackStateEditMenus);
    stack->UpdateMenubar();
}

void GetCharset(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    value = StackOf(target)->GetState(kZRStackStateCharsetMac) ? 1 : 0;
}

// --- Link colours: the stack's own, else the engine's defaults ---

enum class Link { kColor, kHilite, kVisited };

// Picks one colour and its name out of the attributes, so that reading and writing share the
// choice. The const is cast away for the writer's sake: a reader may be given the engine's
// defaults and must not write through these pointers.
template <Link Which>
void LinkColor(const ZRLinkAttributes& attributes, ZRColor** color, ZRStringRef** name)
{
    auto& a = const_cast<ZRLinkAttributes&>(attributes);
    *color = Which == Link::kColor ? &a.color : Which == Link::kHilite ? &a.hiliteColor : &a.visitedColor;
    *name = Which == Link::kColor ? &a.colorName : Which == Link::kHilite ? &a.hiliteColorName : &a.visitedColorName;
}

template <Link Which, bool Effective>
void GetLinkColor(ZRExecContext&, const ZRKeyedObjectTarget& target, void* value)
{
    // The storage handed in is raw memory, so the value is constructed in place before anything is
    // set in it. Assigning without this would treat whatever bytes were there as an existing name.
    auto& out = *new (value) ZRInterfaceNamedColor();
    const ZRLinkAttributes* own = StackOf(target)->GetLinkAttributes();
    // The plain row does not fall back to the defaults: it answers black with an empty name. The
    // effective row goes on and reads the engine's colour, which is how a script tells an
    // inherited colour from one of the stack's own.
    if (own == nullptr && !Effective) {
        ZRInterfaceNamedColorSet(out, {0, 0, 0}, kZREmptyString);
        return;
    }
    ZRColor* color;
    ZRStringRef* name;
    LinkColor<Which>(own != nullptr ? *own : ZRdefaultlinkattributes, &color, &name);
    ZRInterfaceNamedColorSet(out, *color, *name);
}

// The stack's own link attributes, made from the defaults when it has none; null when memory ran
// out (the status is then error).
ZRLinkAttributes* OwnLinkAttributes(ZRExecContext& ctxt, ZRStack* stack)
{
    // Existing attributes are returned as they are, so changing one colour keeps the others the
    // stack was given before.
    if (const ZRLinkAttributes* own = stack->GetLinkAttributes())
        return const_cast<ZRLinkAttributes*>(own);
    ZRLinkAttributes* made = ZRLinkAttributesCreate();
    if (made == nullptr) {
        Fail(ctxt);
        return nullptr;
    }
    // A copy of the engine's settings, the names the colours were given included.
    const auto name = [](ZRStringRef given) {
        return given != nullptr ? static_cast<ZRStringRef>(ZRValueRetain(given)) : nullptr;
    };
    // Everything is copied, not just the setting about to change, because a stack with attributes
    // of its own no longer looks at the defaults. From here on a change to the engine's link
    // colours does not reach this stack.
    made->color = ZRdefaultlinkattributes.color;
    // Both records hold the name, so each needs its own reference; sharing one would release it
    // twice.
    made->colorName = name(ZRdefaultlinkattributes.colorName);
    made->hiliteColor = ZRdefaultlinkattributes.hiliteColor;
    made->hiliteColorName = name(ZRdefaultlinkattributes.hiliteColorName);
    made->visitedColor = ZRdefaultlinkattributes.visitedColor;
    made->visitedColorName = name(ZRdefaultlinkattributes.visitedColorName);
    made->underline = ZRdefaultlinkattributes.underline;
    // Handed over once it is filled in. The stack holds it from now on: the caller gets the
    // pointer to change it, not to free it.
    stack->SetLinkAttributes(made);
    return made;
}

// An empty colour drops the stack's own link attributes altogether.
template <Link Which>
void SetLinkColor(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, const void* value)
{
    ZRStack* stack = StackOf(target);
    const auto& given = *static_cast<const ZRInterfaceNamedColor*>(value);
    // The attributes are one record, so emptying the hilite colour also gives up the stack's own
    // link colour, visited colour and underline setting; all of them follow the engine again.
    if (ZRInterfaceNamedColorIsEmpty(given)) {
        stack->SetLinkAttributes(nullptr);
        return;
    }
    ZRLinkAttributes* own = OwnLinkAttributes(ctxt, stack);
    if (own == nullptr)
        return;
    ZRColor* color;
    ZRStringRef* name;
    LinkColor<Which>(*own, &color, &name);
    *color = given.color;
    // The old name is kept aside and released last, after the new one has been retained. The given
    // name may be the same string, and releasing it first could destroy it while it is still
    // needed.
    ZRStringRef old = *name;
    *name = given.name != nullptr ? static_cast<ZRStringRef>(ZRValueRetain(given.name)) : nullptr;
    ZRValueRelease(old);
}

void GetUnderlineLinks(ZRExecContext&, const ZRKeyedObjectTarget& target, bool*& value)
{
    // Without attributes of its own the stack has no value here, which the effective row turns
    // into the engine's setting.
    const ZRLinkAttributes* own = StackOf(target)->GetLinkAttributes();
    if (own == nullptr)
        value = nullptr;
    else
        *value = own->underline;
}
void GetEffectiveUnderlineLinks(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    const ZRLinkAttributes* own = StackOf(target)->GetLinkAttributes();
    value = (own != nullptr ? *own : ZRdefaultlinkattributes).underline;
}
// Nothing keeps the stack's link attributes; a value makes them when absent.
void SetUnderlineLinks(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, const bool* value)
{
    if (value == nullptr)
        return;
    // Setting the underline can be what first gives the stack its own attributes, and then the
    // three colours are fixed at the engine's present ones too. When they cannot be made, the
    // status already tells the failure.
    if (ZRLinkAttributes* own = OwnLinkAttributes(ctxt, StackOf(target)))
        own->underline = *value;
}

void GetWindowShape(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    value = StackOf(target)->GetWindowShapeId();
}
void SetWindowShape(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t value)
{
    StackOf(target)->SetWindowShapeId(value);
}

// 1 + the index of the display holding most of the stack, 0 when none does.
void GetScreen(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    const ZRDisplayInfo* display = ZRscreen != nullptr ? ZRscreen->FindDisplayForRect(StackOf(target)->GetRect()) : nullptr;
    // The display's index starts at 0 and the script's number at 1, so the first display answers 1
    // and 0 is left to mean no display.
    value = display != nullptr ? int32_t(display->index) + 1 : 0;
}

// --- Rendering ---

void GetAccelerated(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = StackOf(target)->HasTileCache();
}
void SetAccelerated(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    StackOf(target)->SetAcceleratedRendering(value);
}
void GetCompositorType(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    value = StackOf(target)->GetCompositorType();
}
// Only the software compositor exists here.
void SetCompositorType(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value)
{
    // The enumeration knows more kinds than can be used here; values 0 and 1 are taken and the
    // rest are refused before the stack is touched.
    if (value > 1) {
        ctxt.ThrowError(kErrorCompositorUnavailable);
        return;
    }
    StackOf(target)->SetCompositorType(value);
}
template <bool TileSize>
void GetCompositorNumber(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t*& value)
{
    ZRStack* stack = StackOf(target);
    // Without a tile cache the two numbers have no value, even though they can be set at that
    // time.
    if (!stack->HasTileCache())
        value = nullptr;
    else
        *value = TileSize ? stack->GetCompositorTileSize() : stack->GetCompositorCacheLimit();
}
template <bool TileSize>
void SetCompositorNumber(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, const uint32_t* value)
{
    // The rows are optional so that a read can give no value, which lets a script hand in an empty
    // one too. There is no default to return to, so that is an error.
    if (value == nullptr) {
        ctxt.ThrowError(kErrorNoValue);
        return;
    }
    if (!TileSize) {
        StackOf(target)->SetCompositorCacheLimit(*value);
    } else if (!ZRStackIsValidTileSize(*value)) {
        ctxt.ThrowError(kErrorBadTileSize);
    } else {
        StackOf(target)->SetCompositorTileSize(*value);
    }
}

void GetDeferScreenUpdates(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = StackOf(target)->GetDeferScreenUpdates();
}
void GetEffectiveDeferScreenUpdates(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    ZRStack* stack = StackOf(target);
    // The plain row answers the wish as it was set; this one answers whether it takes effect,
    // which needs a tile cache. Setting it without accelerated rendering gives true there and
    // false here.
    value = stack->GetDeferScreenUpdates() && stack->HasTileCache();
}
void SetDeferScreenUpdates(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    StackOf(target)->SetDeferScreenUpdates(value);
}

// --- Protection, scale, document ---

void GetPassword(ZRExecContext&, const ZRKeyedObjectTarget&, ZRValueRef& value)
{
    // The stack is not consulted: reading this property does not disclose whether it has a
    // password.
    value = ZRValueRetain(kZREmptyData);
}
void GetPassKey(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRValueRef& value)
{
    value = ZRValueRetain(StackOf(target)->IsContentAccessible() ? kZRTrue : kZRFalse);
}
// Only a protected stack takes a password.
void RefusePassword(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRValueRef)
{
    ctxt.ThrowError(kErrorPasswordRefused);
}

void GetScaleFactor(ZRExecContext&, const ZRKeyedObjectTarget& target, double& value)
{
    value = StackOf(target)->GetUserScaleFactor();
}
// The tests are negated so that NaN, for which each comparison is false, is refused as well. The
// range is tested before the conversion to float, as converting a value out of range is undefined.
// 0 and -1 fail the first test, 1e39 is above FLT_MAX (about 3.4e38), and 1e-50 is above 0 as a
// double but becomes 0 as a float.
void SetScaleFactor(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, double value)
{
    // The view scales in single precision: a scale beyond a float's range, or one too small to
    // stay above 0 there, would give the window no size at all.
    if (!(value > 0) || !(value <= double(FLT_MAX)) || float(value) == 0) {
        ctxt.ThrowError(kErrorBadScale);
        return;
    }
    StackOf(target)->SetUserScaleFactor(value);
}

void GetDocumentFileName(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    ZRStringRef path = StackOf(target)->GetDocumentFileName();
    Retained(path != nullptr ? path : kZREmptyString, value);
}
// A path is kept absolute.
void SetDocumentFileName(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    // An empty path clears the setting and must not be resolved, as it names no file to make
    // absolute.
    if (ZRStringGetLength(value) == 0) {
        StackOf(target)->SetDocumentFileName(value);
        return;
    }
    ZRAutoRef<ZRStringRef> path;
    if (!ZRSystemResolvePath(value, path.Out())) {
        // The foundation error is replaced by the script error, so that the script is told one
        // reason. The former path stays in place.
        ZRErrorReset();
        ctxt.ThrowError(kErrorBadDocumentPath);
        return;
    }
    StackOf(target)->SetDocumentFileName(path.Get());
}

void GetShowInvisibles(ZRExecContext&, const ZRKeyedObjectTarget& target, bool*& value)
{
    // Three states in one byte: 0 not set, 1 on, 2 off. Off needs a value of its own, or the stack
    // could not say no where it would otherwise inherit a yes.
    uint8_t setting = StackOf(target)->GetShowInvisiblesSetting();
    if (setting == 0)
        value = nullptr;
    else
        *value = setting == 1;
}
void GetEffectiveShowInvisibles(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = StackOf(target)->GetEffectiveShowInvisibles();
}
void SetShowInvisibles(ZRExecContext&, const ZRKeyedObjectTarget& target, const bool* value)
{
    StackOf(target)->SetShowInvisiblesSetting(value == nullptr ? 0 : *value ? 1 : 2);
}

// --- Main stack and substacks ---

// Script errors of the family setters.
constexpr ZRScriptErrorCode kErrorNoSuchSubstack = 559;
constexpr ZRScriptErrorCode kErrorMainStackRefused = 560;
constexpr ZRScriptErrorCode kErrorNoSuchMainStack = 565;

// Tells the stack its main stack changed, with the former and the new main stack's names.
void SendMainStackChanged(ZRStack* stack, ZRStack* before, ZRStack* after)
{
    // The names are made before the message is sent, so the handlers see the names as they were at
    // the change. The change itself is already done by now, so a failure here just drops the
    // notice and is not reported to the setter.
    ZRAutoRef<ZRStringRef> beforeName, afterName;
    ZRParameter* parameters = nullptr;
    if (!ShortName(before, beforeName.Out()) || !ShortName(after, afterName.Out())) {
        ZRErrorReset();
        return;
    }
    ZRValueRef values[] = {beforeName.Get(), afterName.Get()};
    if (!ZRParameterListCreateWithValues(values, &parameters)) {
        ZRErrorReset();
        return;
    }
    // A message name that cannot be made drops the notice, as out-of-memory above does.
    if (ZRNameRef message = ZRNAME("mainStackChanged"))
        stack->SendNotice(message, parameters);
    else
        ZRErrorReset();
    // The list is created here and deleted here, whether or not the notice went out. Returning
    // between the two would leak it.
    ZRParameterListDelete(parameters);
}

// The stack becomes a substack of the named main stack, or a main stack again when it names
// itself.
void SetMainStackName(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ZRStack* stack = StackOf(target);
    // Finding the main stack may read a stack file, and the handlers that runs may delete this
    // stack: one that is gone must not be linked into another stack's family.
    ZRObjectHandle kept(stack);
    ZRStack* main = ZRdispatcher != nullptr ? ZRdispatcher->FindStack(value) : nullptr;
    // No error is thrown for a stack that is gone: there is nothing left to change, and the
    // pointer must not be used again, even for a comparison with what was found.
    if (!kept.IsValid())
        return;
    if (main == nullptr) {
        ctxt.ThrowError(kErrorNoSuchMainStack);
        return;
    }
    // Families are one level deep, so a substack cannot take substacks of its own. The stack
    // itself is let through even when it is a substack now, since naming itself is how it becomes
    // a main stack.
    if (main != stack && !main->IsMainStack()) {
        ctxt.ThrowError(kErrorNotMainStack);
        return;
    }
    ZRStack* first = ZRdispatcher->GetStacks();
    ZRObject* parent = stack->GetParent();
    // Refused are a stack without a parent, the first main stack, which serves as the parent of
    // the others, and a stack that has substacks and would join another, which would make a second
    // level. The dispatcher needs no test here, as a main stack was found through it.
    if (parent == nullptr || stack == first || (stack->GetSubstacks() != nullptr && main != stack)) {
        ctxt.ThrowError(kErrorMainStackRefused);
        return;
    }
    // Must be read before the stack is unlinked: afterwards the answer is the new main stack, or
    // none, and the message would carry the wrong former name.
    ZRStack* before = stack->GetMainStack();
    // The stack leaves the ring it is in before it joins another. The links are the stack's own,
    // so being in two rings at once would break both.
    if (stack->IsMainStack())
        ZRdispatcher->RemoveMainStack(stack);
    else if (parent->GetType() == kZRObjectTypeStack)
        static_cast<ZRStack*>(parent)->RemoveSubstack(stack);
    if (main == stack) {
        ZRdispatcher->AddMainStack(stack);
        // Main stacks other than the first have the first as their parent, the same arrangement a
        // pasted or cloned stack gets.
        stack->SetParent(first);
    } else {
        main->AddSubstack(stack);
    }
    // Sent last, once the family is consistent, because the handlers may look at or change it. A
    // main stack that names itself also gets here, and is told the same name twice.
    SendMainStackChanged(stack, before, main);
}

// The substacks become the stacks the lines name, in that order: a substack of that name stays,
// another stack joins as a copy; the substacks no line names are deleted.
void SetSubstackNames(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ZRStack* stack = StackOf(target);
    if (!stack->IsMainStack()) {
        ctxt.ThrowError(kErrorNotMainStack);
        return;
    }
    // The mainStackChanged and deleteStack handlers this runs may delete the stack: as during a
    // message to it, it then outlasts the setter, the changes stop, and what is still set aside
    // goes with it.
    const ZRObjectHandle self(stack);
    const bool began = stack->BeginMessage();
    ZRStack* aside = nullptr;
    // All the substacks are moved to a local ring first, then the named ones are added back in the
    // order of the lines. What is left in the ring at the end is what no line named.
    while (ZRStack* substack = stack->GetSubstacks()) {
        stack->RemoveSubstack(substack);
        substack->AppendTo(aside);
    }
    bool failed = false;
    uint32_t length = value != nullptr ? ZRStringGetLength(value) : 0;
    // The handle is tested on each round, as the messages sent for the line before may have
    // deleted the stack.
    for (uint32_t start = 0; start < length && self.IsValid();) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(value, end) != u'\n')
            ++end;
        ZRAutoRef<ZRStringRef> line;
        if (end > start && !ZRStringCopySubstring(value, ZRRange{start, end - start}, line.Out())) {
            ZRErrorReset();
            // The failing paths leave the loop but not the method: the substacks set aside still
            // have to be given back, and EndMessage has to be reached.
            failed = true;
            break;
        }
        start = end + 1;
        // An empty line has made no string and is passed over, so doubled or trailing line breaks
        // do not count as unknown stacks.
        if (line.Get() == nullptr)
            continue;
        ZRStack* kept = nullptr;
        // A kept substack leaves the ring, so a name matches once. For "A" on two lines the first
        // takes the substack A itself; the second no longer finds it here and goes on to the
        // search for any stack of that name, which is copied.
        ZRRingForEach(aside, [&](ZRStack* substack) {
            if (ZRStringIsEqualTo(ZRNameGetString(substack->GetName()), line.Get(), kZRStringOptionCaseless))
                kept = substack;
            return kept == nullptr;
        });
        if (kept != nullptr) {
            kept->RemoveFrom(aside);
            stack->AddSubstack(kept);
            SendMainStackChanged(kept, stack, stack);
            continue;
        }
        ZRStack* found = ZRdispatcher != nullptr ? ZRdispatcher->FindStack(line.Get()) : nullptr;
        if (found == nullptr) {
            // An unknown name is reported but does not stop the rest: later lines are still taken,
            // and the substacks that were not named are still dropped.
            ctxt.ThrowError(kErrorNoSuchSubstack);
            continue;
        }
        auto* copy = new (std::nothrow) ZRStack(*found);
        if (copy == nullptr) {
            failed = true;
            break;
        }
        stack->AddSubstack(copy);
        // The original stays where it is, and its main stack is given as the former one, so that
        // the copy learns which family it was taken from.
        SendMainStackChanged(copy, found->GetMainStack(), stack);
    }
    // Dropped substacks go the way the delete command takes them, so one that is running a
    // handler (or may not be deleted) stays a substack instead of being destroyed under it.
    while (ZRStack* substack = aside) {
        // The substack goes back into the family before the deletion is tried, so a refusal leaves
        // it in a proper place. The ring loses one member on each round, which ends the loop even
        // when nothing can be deleted.
        substack->RemoveFrom(aside);
        stack->AddSubstack(substack);
        if (self.IsValid() && substack->Delete(false)) {
            if (ZRtodestroy != nullptr)
                ZRtodestroy->Remove(substack);
            substack->DetachPool(false);
        }
    }
    // Pairs with BeginMessage and takes its answer. The stack may be destroyed at this point if a
    // handler deleted it, so nothing after this line may touch it; Fail works on the context
    // alone.
    stack->EndMessage(began);
    if (failed)
        Fail(ctxt);
}

// The second field is the effective flag, false for a plain row. A setter left out makes the row
// read-only, and the descriptor is needed for enumerations and custom types alone.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                             ZRPropertySetter setter = {}, ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}
constexpr ZRPropertyInfo Flag(ZRPropertyCode code, ZRPropertyGetter getter, ZRPropertySetter setter = {})
{
    return {code, false, kZRPropertyTypeBool, {}, getter, setter};
}
constexpr ZRPropertyInfo Hidden(ZRPropertyCode code)
{
    return {code, false, kZRPropertyTypeAny, {}, {}, {}};
}
// Both rows of a pair carry the same code and differ in the effective flag; the last true marks
// them as belonging to a pair. Leaving the mark off one of them would make it look like a row that
// stands alone.
constexpr ZRPropertyInfo Paired(ZRPropertyCode code, bool effective, ZRPropertyType type, ZRPropertyGetter getter,
                                ZRPropertySetter setter = {})
{
    return {code, effective, type, {}, getter, setter, true};
}
// A named colour in a plain/effective pair.
constexpr ZRPropertyInfo Described(ZRPropertyCode code, bool effective, ZRPropertyGetter getter,
                                   ZRPropertySetter setter = {})
{
    return {code, effective, kZRPropertyTypeCustom, &kZRPropertyCustomNamedColor, getter, setter, true};
}

// Some rows are two names for one bit: zoomBox and maximizeBox share the maximize decoration,
// collapseBox and minimizeBox the minimize one, so setting either changes what the other reads.
// The table is built at compile time and can be read before any start-up code has run.
constinit const ZRPropertyInfo kRows[] = {
    Flag(kZRPropertyFullScreen, GetFullscreen, SetFullscreen),
    Row(kZRPropertyNumber, kZRPropertyTypeUInt16, GetNumber),
    Row(kZRPropertyLayer, kZRPropertyTypeInt16, GetZero),
    Paired(kZRPropertyFileName, false, kZRPropertyTypeOptionalString, GetFileName, SetFileName),
    Paired(kZRPropertyFileName, true, kZRPropertyTypeOptionalString, GetEffectiveFileName),
    Flag(kZRPropertySaveCompressed, ZRPropertyGetTrue, ZRPropertyIgnoreBool),
    ZRPropertyFlagRow<kZRStackFlagCantAbort>(kZRPropertyCantAbort),
    ZRPropertyFlagRow<kZRStackFlagCantDelete>(kZRPropertyCantDelete),
    Row(kZRPropertyStyle, kZRPropertyTypeEnum, GetStyle, SetStyle, &kZRVocabularyStackStyle),
    ZRPropertyFlagRow<kZRStackFlagCantModify>(kZRPropertyCantModify),
    Flag(ZRPropertyCode(314), ZRPropertyGetTrue, ZRPropertyIgnoreBool),
    ZRPropertyFlagRow<kZRStackFlagDestroyStack>(kZRPropertyDestroyStack),
    ZRPropertyFlagRow<kZRStackFlagDestroyWindow>(kZRPropertyDestroyWindow),
    ZRPropertyFlagRow<kZRStackFlagDynamicPaths>(kZRPropertyDynamicPaths),
    ZRPropertyFlagRow<kZRStackFlagAlwaysBuffer>(kZRPropertyAlwaysBuffer),
    Row(kZRPropertyLabel, kZRPropertyTypeString, GetLabel, SetLabel),
    Row(kZRPropertyUnicodeLabel, kZRPropertyTypeBinaryString, GetUnicodeLabel, SetUnicodeLabel),
    Flag(kZRPropertyCloseBox, GetDecoration<kZRDecorationClose>, SetDecoration<kZRDecorationClose>),
    Flag(kZRPropertyZoomBox, GetDecoration<kZRDecorationMaximize>, SetDecoration<kZRDecorationMaximize>),
    Flag(kZRPropertyDraggable, GetDecoration<kZRDecorationTitle>, SetDraggable),
    Flag(kZRPropertyCollapseBox, GetDecoration<kZRDecorationMinimize>, SetDecoration<kZRDecorationMinimize>),
    Flag(kZRPropertyLiveResizing, GetDecoration<kZRDecorationLiveResizing>, SetDecoration<kZRDecorationLiveResizing>),
    Flag(kZRPropertySystemWindow, GetDecoration<0x100>, SetDecoration<0x100>),
    Flag(kZRPropertyMetal, GetDecoration<0x40>, SetDecoration<0x40>),
    Flag(kZRPropertyShadow, GetShadow, SetShadow),
    Flag(kZRPropertyResizable, ZRPropertyGetFlagBit<kZRStackFlagResizable>, SetResizable),
    Flag(kZRPropertyMaximizeBox, GetDecoration<kZRDecorationMaximize>, SetDecoration<kZRDecorationMaximize>),
    Flag(kZRPropertyMinimizeBox, GetDecoration<kZRDecorationMinimize>, SetDecoration<kZRDecorationMinimize>),
    Row(kZRPropertyMinWidth, kZRPropertyTypeUInt16, GetLimit<Limit::kMinWidth>, SetLimit<Limit::kMinWidth>),
    Row(kZRPropertyMaxWidth, kZRPropertyTypeUInt16, GetLimit<Limit::kMaxWidth>, SetLimit<Limit::kMaxWidth>),
    Row(kZRPropertyMinHeight, kZRPropertyTypeUInt16, GetLimit<Limit::kMinHeight>, SetLimit<Limit::kMinHeight>),
    Row(kZRPropertyMaxHeight, kZRPropertyTypeUInt16, GetLimit<Limit::kMaxHeight>, SetLimit<Limit::kMaxHeight>),
    Row(kZRPropertyRecentNames, kZRPropertyTypeString, GetRecent<kZRPropertyShortName>),
    Row(kZRPropertyRecentCards, kZRPropertyTypeString, GetRecent<kZRPropertyLongId>),
    Flag(kZRPropertyIconic, GetIconic, SetIconic),
    ZRPropertyFlagRow<kZRStackFlagStartUpIconic>(kZRPropertyStartUpIconic),
    Row(kZRPropertyIcon, kZRPropertyTypeUInt16, GetIcon, SetIcon),
    Row(kZRPropertyOwner, kZRPropertyTypeOptionalString, GetOwner),
    Row(kZRPropertyMainStack, kZRPropertyTypeString, GetMainStackName, SetMainStackName),
    Row(kZRPropertySubStacks, kZRPropertyTypeOptionalString, GetSubstackNames, SetSubstackNames),
    Row(kZRPropertyBackgroundNames, kZRPropertyTypeString, GetGroupList<false, false>),
    Row(kZRPropertyBackgroundIds, kZRPropertyTypeString, GetGroupList<false, true>),
    Row(kZRPropertySharedGroupNames, kZRPropertyTypeString, GetGroupList<true, false>),
    Row(kZRPropertySharedGroupIds, kZRPropertyTypeString, GetGroupList<true, true>),
    Row(kZRPropertyCardIds, kZRPropertyTypeLinesOfInt, GetCardIds),
    Row(kZRPropertyCardNames, kZRPropertyTypeLinesOfString, GetCardNames),
    Flag(kZRPropertyEditBackground, GetEditBackground, SetEditBackground),
    Row(kZRPropertyExternals, kZRPropertyTypeString, GetExternals, SetExternals),
    Row(kZRPropertyExternalCommands, kZRPropertyTypeOptionalString, GetExternalNames<kZRScriptHandlerTypeCommand>),
    Row(kZRPropertyExternalFunctions, kZRPropertyTypeOptionalString, GetExternalNames<kZRScriptHandlerTypeFunction>),
    Row(kZRPropertyExternalPackages, kZRPropertyTypeOptionalString, GetExternalNames<0>),
    Row(kZRPropertyMode, kZRPropertyTypeInt16, GetMode),
    ZRPropertyFlagRow<kZRStackFlagWindowManagerPlace>(kZRPropertyWindowManagerPlace),
    Row(kZRPropertyWindowId, kZRPropertyTypeUInt32, GetWindowId),
    Row(kZRPropertyPixmapId, kZRPropertyTypeUInt16, GetFixed<0>),
    ZRPropertyFlagRow<kZRStackFlagHcAddressing>(kZRPropertyHCAddressing),
    Flag(kZRPropertyHCStack, ZRPropertyGetFlagBit<kZRStackFlagHcStack>),
    Row(kZRPropertySize, kZRPropertyTypeUInt16, GetFixed<10000>),
    Row(kZRPropertyFreeSize, kZRPropertyTypeUInt16, GetFixed<0>),
    Flag(kZRPropertyLockScreen, ZRInterfaceGetLockScreen, ZRInterfaceSetLockScreen),
    Row(kZRPropertyStackFiles, kZRPropertyTypeString, GetStackFiles, SetStackFiles),
    Row(kZRPropertyMenubar, kZRPropertyTypeString, GetMenubar, SetMenubar),
    Flag(kZRPropertyEditMenus, GetStateBit<kZRStackStateEditMenus>, SetEditMenus),
    Row(kZRPropertyVScroll, kZRPropertyTypeInt32, GetScroll),
    Row(kZRPropertyCharset, kZRPropertyTypeEnum, GetCharset, {}, &kZRVocabularyCharset),
    ZRPropertyFlagRow<kZRStackFlagFormatForPrinting>(kZRPropertyFormatForPrinting),
    Described(kZRPropertyLinkColor, false, GetLinkColor<Link::kColor, false>, SetLinkColor<Link::kColor>),
    Described(kZRPropertyLinkColor, true, GetLinkColor<Link::kColor, true>),
    Described(kZRPropertyLinkHiliteColor, false, GetLinkColor<Link::kHilite, false>, SetLinkColor<Link::kHilite>),
    Described(kZRPropertyLinkHiliteColor, true, GetLinkColor<Link::kHilite, true>),
    Described(kZRPropertyLinkVisitedColor, false, GetLinkColor<Link::kVisited, false>, SetLinkColor<Link::kVisited>),
    Described(kZRPropertyLinkVisitedColor, true, GetLinkColor<Link::kVisited, true>),
    Paired(kZRPropertyUnderlineLinks, false, kZRPropertyTypeOptionalBool, GetUnderlineLinks, SetUnderlineLinks),
    Paired(kZRPropertyUnderlineLinks, true, kZRPropertyTypeBool, GetEffectiveUnderlineLinks),
    Row(kZRPropertyWindowShape, kZRPropertyTypeUInt32, GetWindowShape, SetWindowShape),
    Row(kZRPropertyScreen, kZRPropertyTypeInt16, GetScreen),
    Row(kZRPropertyCurrentCard, kZRPropertyTypeOptionalString, GetCurrentCard, SetCurrentCard),
    Flag(kZRPropertyModifiedMark, GetSecondFlag<kZRStackSecondFlagModifiedMark>,
         SetSecondFlag<kZRStackSecondFlagModifiedMark>),
    Flag(kZRPropertyAcceleratedRendering, GetAccelerated, SetAccelerated),
    Row(kZRPropertyCompositorType, kZRPropertyTypeEnum, GetCompositorType, SetCompositorType,
        &kZRVocabularyCompositorType),
    Row(kZRPropertyCompositorCacheLimit, kZRPropertyTypeOptionalUInt32, GetCompositorNumber<false>,
        SetCompositorNumber<false>),
    Row(kZRPropertyCompositorTileSize, kZRPropertyTypeOptionalUInt32, GetCompositorNumber<true>,
        SetCompositorNumber<true>),
    Paired(kZRPropertyDeferScreenUpdates, false, kZRPropertyTypeBool, GetDeferScreenUpdates, SetDeferScreenUpdates),
    Paired(kZRPropertyDeferScreenUpdates, true, kZRPropertyTypeBool, GetEffectiveDeferScreenUpdates),
    Flag(kZRPropertyIgnoreMouseEvents, GetSecondFlag<kZRStackSecondFlagIgnoreMouseEvents>, SetIgnoreMouseEvents),
    Row(kZRPropertyDecorations, kZRPropertyTypeCustom, GetDecorations, SetDecorations, &kDecorationType),
    Hidden(kZRPropertyShowBorder),
    Hidden(kZRPropertyBorderWidth),
    Hidden(kZRPropertyEnabled),
    Hidden(kZRPropertyDisabled),
    Hidden(kZRPropertyThreeD),
    Hidden(kZRPropertyLockLocation),
    Hidden(kZRPropertyTooltip),
    Hidden(kZRPropertyUnicodeTooltip),
    Hidden(kZRPropertyLayer),
    Row(kZRPropertyFullScreenMode, kZRPropertyTypeEnum, GetFullscreenMode, SetFullscreenMode,
        &kZRVocabularyStackFullscreenMode),
    Row(kZRPropertyPassKey, kZRPropertyTypeAny, GetPassKey, RefusePassword),
    Row(kZRPropertyPassword, kZRPropertyTypeAny, GetPassword, RefusePassword),
    Row(kZRPropertyScaleFactor, kZRPropertyTypeDouble, GetScaleFactor, SetScaleFactor),
    Flag(kZRPropertyScriptOnly, GetScriptOnly, SetScriptOnly),
    Row(kZRPropertyDocumentFilename, kZRPropertyTypeString, GetDocumentFileName, SetDocumentFileName),
    Paired(kZRPropertyShowInvisibles, false, kZRPropertyTypeOptionalBool, GetShowInvisibles, SetShowInvisibles),
    Paired(kZRPropertyShowInvisibles, true, kZRPropertyTypeBool, GetEffectiveShowInvisibles),
    Row(kZRPropertyMinStackFileVersion, kZRPropertyTypeString, GetMinStackFileVersion),
};

}  // namespace

// Names the object's table as the next to search, which is why a row here hides the object's row
// of the same code. The count is taken from the array, so adding a row needs no other change.
constinit const ZRPropertyTable kZRStackPropertyTable = {&kZRObjectPropertyTable,
                                                         uint32_t(sizeof kRows / sizeof kRows[0]), kRows};

const ZRPropertyTable* ZRStack::GetPropertyTable() const
{
    return &kZRStackPropertyTable;
}

bool ZRCardListIds(ZRCard* cards, uint32_t* count, int32_t** ids)
{
    uint32_t n = 0;
    // The first walk counts so that the array is allocated once at its full size. The comma
    // expression answers true after counting, which keeps the walk going.
    ZRRingForEach(cards, [&](ZRCard*) { return ++n, true; });
    int32_t* list = nullptr;
    // Without cards nothing is allocated, and the caller gets a count of 0 with a null array.
    // Otherwise the array becomes the caller's to free. The outputs are written on success alone.
    if (n != 0 && !ZRMemoryAllocate(n * sizeof(int32_t), reinterpret_cast<void**>(&list)))
        return false;
    uint32_t i = 0;
    ZRRingForEach(cards, [&](ZRCard* card) { return list[i++] = int32_t(card->GetId()), true; });
    *count = n;
    *ids = list;
    return true;
}

bool ZRCardListNames(ZRCard* cards, uint32_t* count, ZRStringRef** names)
{
    uint32_t n = 0;
    ZRRingForEach(cards, [&](ZRCard*) { return ++n, true; });
    ZRStringRef* list = nullptr;
    if (n != 0 && !ZRMemoryAllocate(n * sizeof(ZRStringRef), reinterpret_cast<void**>(&list)))
        return false;
    uint32_t i = 0;
    // The index moves on even when making the name fails, so after a failure i is one more than
    // the number of names made.
    bool ok = ZRRingForEach(cards, [&](ZRCard* card) { return card->GetNameProperty(kZRPropertyShortName, 0, &list[i++]); });
    if (!ok) {
        // Releases the names made before the failing one. If the third card fails, i is 3 and the
        // entries 0 and 1 are released; entry 2 was not filled in and must not be touched.
        for (uint32_t j = 0; j + 1 < i; ++j)
            ZRValueRelease(list[j]);
        ZRMemoryDeallocate(list);
        return false;
    }
    *count = n;
    *names = list;
    return true;
}

void ZRStack::SetIdProperty(ZRExecContext& context, uint32_t, uint32_t id)
{
    constexpr ZRScriptErrorCode kErrorIdBelowCounter = 557;
    const uint32_t old = GetId();
    // The stack's id doubles as the counter new objects get their ids from, so it may go up but
    // not down: a lower one could hand out an id that is already in use.
    if (id < old) {
        context.ThrowError(kErrorIdBelowCounter);
        return;
    }
    // New ids count on from this one: past the range scripts name ids in, they would wrap.
    if (id > uint32_t(INT32_MAX)) {
        context.ThrowError(kZRScriptErrorPropertyNumberRange);
        return;
    }
    if (id == old)
        return;
    // The id is changed before the message is built, so idChanged reports something already done.
    // When the numbers or the parameter list cannot be made, the new id stays and the notice is
    // dropped.
    SetId(id);
    ZRAutoRef<ZRNumberRef> before, after;
    ZRParameter* parameters = nullptr;
    if (!ZRNumberCreateWithUnsignedInteger(old, before.Out()) || !ZRNumberCreateWithUnsignedInteger(id, after.Out())) {
        ZRErrorReset();
        return;
    }
    ZRValueRef values[] = {before.Get(), after.Get()};
    if (!ZRParameterListCreateWithValues(values, &parameters)) {
        ZRErrorReset();
        return;
    }
    if (ZRNameRef message = ZRNAME("idChanged"))
        SendNotice(message, parameters);
    else
        ZRErrorReset();
    ZRParameterListDelete(parameters);
}

void ZRStack::SetNameProperty(ZRExecContext& context, uint32_t partId, ZRStringRef name)
{
    ZRAutoRef<ZRStringRef> text;
    // The name is copied before it is changed, as the string belongs to the caller. Commas become
    // underscores, so "a,b" is stored as "a_b", and an empty name becomes "Untitled" (8
    // characters), so a stack named this way has a name.
    bool made = ZRStringIsEmpty(name) ? ZRStringCreateWithNativeChars("Untitled", 8, text.Out())
                                      : ZRStringMutableCopy(name, text.Out()) &&
                                            ZRStringFindAndReplaceChar(text.Get(), ',', '_', kZRStringOptionExact);
    if (!made) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return;
    }
    ZRNameRef old = GetName();
    ZRObject::SetNameProperty(context, partId, text.Get());
    // The base method may leave the name as it was, for instance after an error of its own. The
    // title and the behaviors are refreshed if the name did change.
    if (GetName() != old) {
        SetState(true, kZRStackStateTitleDirty);
        // Behaviors name their stack: those found under the old name are resolved again.
        ZRParentScriptsFlushForObject(this);
    }
}

void ZRStack::SetVisibleProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    // Read before the base method changes the flag; afterwards there would be no telling whether
    // the window has to follow.
    const bool was = GetFlag(kZRObjectFlagVisible);
    ZRObject::SetVisibleProperty(context, partId, on);
    // A stack being opened shows its window, or not, once it is placed and drawn.
    if (was == on || !IsOpenInWindow() || GetState(kZRStackStateClosing | kZRStackStateOpening) ||
        m_window == nullptr || GetState(kZRStackStateWindowBorrowed) || ZRscreen == nullptr)
        return;
    // The flag is already stored by now, so a stack that returned above still remembers the
    // choice. The title is brought up to date before the window is shown, so that it does not
    // appear with an old one.
    if (on) {
        UpdateWindowTitle();
        ZRscreen->OpenWindow(m_window, m_mode <= kZRStackModeSheet);
    } else {
        ZRscreen->CloseWindow(m_window);
    }
    // A shaped window is drawn through its shape, which a hidden window did not keep up.
    if (GetWindowShapeId() != 0)
        RedrawAll();
}
