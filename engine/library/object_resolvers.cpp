// The object lookups of chunk expressions, one per kind of step, and the texts that text chunks
// of objects work on. Each lookup raises its own error and leaves an empty target when it finds
// nothing, so the chunk walk only has to stop.
#include "library/object_resolvers.h"

#include <algorithm>

#include "controls/control.h"
#include "controls/control_templates.h"
#include "controls/field.h"
#include "controls/group.h"
#include "exec/chunk_marking.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_search.h"
#include "foundation/data.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "media/audio_clip.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/number_format.h"
#include "objects/object_name_match.h"
#include "objects/object.h"
#include "objects/selected_list.h"
#include "objects/random.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "storage/io_handle.h"
#include "syntax/property_code.h"
#include "syntax/script_point.h"

// Weak handles shared by the lookups here and by the queries. Each one answers null once its
// object is gone, so readers call Get() at every use and do not keep the pointer.
ZRObjectHandle ZRclickfield;
ZRObjectHandle ZRactivefield;
ZRObjectHandle ZRactiveimage;
ZRObjectHandle ZRfocusedstack;
ZRObjectHandle ZRplayingclip;
ZRObjectHandle ZRmenubar;
ZRObjectHandle ZRdefaultmenubar;
uint32_t ZRdropindex = 0;

// The default stack steps in only when the engine runs without a user interface; with one, no
// focused stack means null. An object of another class gives null too.
ZRStack* ZRInterfaceGetKeyboardStack()
{
    ZRObject* holder = ZRfocusedstack.Get();
    if (holder == nullptr && ZRnoui)
        holder = ZRdefaultstack.Get();
    return dynamic_cast<ZRStack*>(holder);
}

namespace {

constexpr uint32_t kParentKindBackground = 45;
constexpr uint32_t kParentKindCard = 46;
// Codes that ZRInterfaceResolveTemplate compares with the origin it is given; they must stay equal
// to what callers pass, or the wrong template or none is found.
constexpr uint32_t kOriginTemplateButton = 7;
constexpr uint32_t kOriginTemplateCard = 8;
constexpr uint32_t kOriginTemplateField = 9;
constexpr uint32_t kOriginTemplateGroup = 10;
constexpr uint32_t kOriginTemplateImage = 11;
constexpr uint32_t kOriginTemplateGraphic = 12;
constexpr uint32_t kOriginTemplateEps = 13;
constexpr uint32_t kOriginTemplateScrollbar = 14;
constexpr uint32_t kOriginTemplateAudioClip = 15;
constexpr uint32_t kOriginTemplatePlayer = 17;
constexpr uint32_t kOriginTemplateStack = 18;
constexpr uint32_t kSelectorRecent = 9;

// Clears the target before raising the error, so a failed step never leaves the container of the
// step before as its apparent result.
bool Fail(ZRExecContext& ctxt, ZRObjectTarget& io, uint16_t code)
{
    io.Clear();
    return ctxt.ThrowError(code);
}

// The object is handed in as a pointer already read, so replacing the target it came from is
// harmless; the part goes in together with it.
bool Found(ZRObjectTarget& io, ZRObject* object, uint32_t part)
{
    io = ZRObjectTarget(object, part);
    return true;
}

// An engine object held by a weak handle, with part 0.
bool ResolveHandle(ZRExecContext& ctxt, const ZRObjectHandle& handle, ZRObjectTarget& out, uint16_t code)
{
    ZRObject* object = handle.Get();
    return object != nullptr ? Found(out, object, 0) : Fail(ctxt, out, code);
}

// An object of a kind answering for its type code may still be another class (a stand-in), so
// the class is checked as well.
ZRStack* AsStack(ZRObject* object)
{
    return object != nullptr && object->GetType() == kZRObjectTypeStack ? dynamic_cast<ZRStack*>(object) : nullptr;
}

ZRCard* AsCard(ZRObject* object)
{
    return object != nullptr && object->GetType() == kZRObjectTypeCard ? dynamic_cast<ZRCard*>(object) : nullptr;
}

ZRGroup* AsGroup(ZRObject* object)
{
    return object != nullptr && object->GetType() == kZRObjectTypeGroup ? dynamic_cast<ZRGroup*>(object) : nullptr;
}

// Separates the selectors that name a position from the others, such as those by id or by
// expression, which OrdinalNumber would turn into 0.
bool IsCountingOrdinal(uint32_t selector)
{
    return (selector >= kZRSelectorFirst && selector <= kZRSelectorTenth) || selector == kZRSelectorLast ||
           selector == kZRSelectorMiddle || selector == kZRSelectorAny;
}

// The number an ordinal names among count items (1-based), or 0 for none.
uint32_t OrdinalNumber(uint32_t selector, uint32_t count)
{
    // The first ten are answered without looking at the count, so callers may pass 0 for them.
    // "Fifth" of three items gives 5, and the lookup by number then finds nothing.
    if (selector >= kZRSelectorFirst && selector <= kZRSelectorTenth)
        return selector - kZRSelectorFirst + 1;
    // Guards the cases below: "middle" of nothing would otherwise be 1, and the random draw would
    // get an empty range.
    if (count == 0)
        return 0;
    switch (selector) {
    case kZRSelectorLast:
        return count;
    case kZRSelectorMiddle:
        // With an even count this is the later of the two middle items: 5 items give 3, 4 items
        // give 3 and 2 items give 2.
        return count / 2 + 1;
    case kZRSelectorAny:
        return uint32_t(ZRRandomInteger(int32_t(count))) + 1;
    default:
        return 0;
    }
}

// A button used as a menu is looked up as a button.
ZRObjectType LookupKind(ZRObjectType kind)
{
    return kind == kZRObjectTypeMenu ? kZRObjectTypeButton : kind;
}

// --- Controls of a card (its own lookups) or of a group (its members in layer order, nested
// members included).

ZRControl* GroupChildByNumber(ZRGroup* group, ZRObjectType kind, uint32_t number)
{
    // Numbers start at 1; without this test the subtraction below would wrap 0 to the largest
    // value.
    if (number == 0)
        return nullptr;
    // Counts the matches still to be passed over and is shared by all members, so a nested group
    // lowers it for its own matches too. For number 3 it starts at 2, and the member that meets 0
    // with a match ends the walk.
    uint32_t remaining = number - 1;
    ZRControl* found = nullptr;
    ZRRingForEach(group->GetControls(), [&](ZRControl* member) {
        return (found = member->FindByNumber(LookupKind(kind), &remaining)) == nullptr;
    });
    return found;
}

// Uses the same walk and the same kind mapping as GroupChildByNumber, so "last" counted here is a
// number that the lookup there can reach.
uint32_t GroupChildCount(ZRGroup* group, ZRObjectType kind)
{
    uint32_t count = 0;
    ZRRingForEach(group->GetControls(), [&](ZRControl* member) {
        member->CountOfType(LookupKind(kind), nullptr, &count);
        return true;
    });
    return count;
}

ZRControl* GroupChildByOrdinal(ZRGroup* group, ZRObjectType kind, uint32_t selector)
{
    if (!IsCountingOrdinal(selector))
        return nullptr;
    // Only "last", "middle" and "any" depend on the count, so the members are walked twice for
    // these alone.
    const bool counted = selector < kZRSelectorFirst || selector > kZRSelectorTenth;
    return GroupChildByNumber(group, kind, OrdinalNumber(selector, counted ? GroupChildCount(group, kind) : 0));
}

ZRControl* GroupChildByName(ZRGroup* group, ZRObjectType kind, ZRStringRef name)
{
    uint16_t number;
    if (name == nullptr)
        return nullptr;
    // Text that reads as a number is a position, not a name: "3" is the third member of the kind,
    // even if some member is called "3".
    if (ZRStringToObjectNumber(name, &number))
        return GroupChildByNumber(group, kind, number);
    ZRControl* found = nullptr;
    // The walk goes on while the callback returns true, so the first match in layer order wins
    // when several members share a name.
    ZRRingForEach(group->GetControls(),
                  [&](ZRControl* member) { return (found = member->MatchName(LookupKind(kind), name)) == nullptr; });
    return found;
}

ZRControl* GroupChildById(ZRGroup* group, ZRObjectType kind, uint32_t id)
{
    ZRControl* found = nullptr;
    ZRRingForEach(group->GetControls(),
                  [&](ZRControl* member) { return (found = member->FindObjectById(LookupKind(kind), id)) == nullptr; });
    return found;
}

// A lookup on the card in io; error 94 when io holds no card.
template <typename Find>
bool ControlOnCard(ZRExecContext& ctxt, ZRObjectTarget& io, uint16_t code, Find find)
{
    ZRCard* card = AsCard(io.GetObject());
    if (card == nullptr)
        return Fail(ctxt, io, kZRErrorObjectHasNoText);
    // The lookup runs only once the card is known, so the callbacks can use their argument
    // unchecked. The part of the step before is kept, since the control is seen on the same card.
    ZRControl* control = find(card);
    return control != nullptr ? Found(io, control, io.part) : Fail(ctxt, io, code);
}

// By id on the card, else anywhere in the card's stack with part 0.
bool ControlOnCardOrStack(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind, uint32_t parentKind, uint32_t id,
                          uint16_t code)
{
    ZRCard* card = AsCard(io.GetObject());
    if (card == nullptr)
        return Fail(ctxt, io, kZRErrorObjectHasNoText);
    // The card's own control wins; the search of the whole stack is made only when the card has
    // none with that id.
    if (ZRControl* control = card->GetChildById(id, kind, ZRObjectType(parentKind)))
        return Found(io, control, io.part);
    ZRStack* stack = AsStack(card->GetParent());
    ZRControl* control = stack != nullptr ? stack->GetObjectById(LookupKind(kind), id, true) : nullptr;
    // Part 0, because a control found through the stack need not be on the card the walk came
    // from.
    return control != nullptr ? Found(io, control, 0) : Fail(ctxt, io, code);
}

template <typename Find>
bool ControlInGroup(ZRExecContext& ctxt, ZRObjectTarget& io, uint16_t code, Find find)
{
    ZRGroup* group = AsGroup(io.GetObject());
    if (group == nullptr)
        return Fail(ctxt, io, kZRErrorObjectHasNoText);
    ZRControl* control = find(group);
    return control != nullptr ? Found(io, control, io.part) : Fail(ctxt, io, code);
}

// --- Stacks, cards and backgrounds.

ZRStack* ContainerStack(const ZRObjectTarget& io)
{
    // Works on a copy: the resolver replaces the target it is given, while the caller still needs
    // the original object and part in io.
    ZRObjectTarget stack = io;
    ZRInterfaceResolveStackOfObject(stack);
    return AsStack(stack.GetObject());
}

bool FoundStack(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStack* stack)
{
    return stack != nullptr ? Found(io, stack, io.part) : Fail(ctxt, io, kZRErrorNoSuchStack);
}

// A card lookup on the stack of io, with the marked filter for its length when asked.
template <typename Find>
bool FindCard(ZRExecContext& ctxt, ZRObjectTarget& io, bool marked, Find find)
{
    ZRStack* stack = ContainerStack(io);
    if (stack == nullptr)
        return Fail(ctxt, io, kZRErrorNoSuchCard);
    // The filter is state of the stack that outlives this call, so it is taken off afterwards only
    // if this call put it on. It must be in place while find runs, so that ordinals count marked
    // cards alone.
    const bool wasMarked = stack->GetState(kZRStackStateMarkedFilter);
    if (marked)
        stack->SetMarkedFilter();
    ZRCard* card = find(stack);
    if (marked && !wasMarked)
        stack->ClearMarkedFilter();
    // A card's part is its own id, which lets later steps find out on which card a shared control
    // is seen.
    return card != nullptr ? Found(io, card, card->GetId()) : Fail(ctxt, io, kZRErrorNoSuchCard);
}

ZRCard* RecentCard()
{
    // One step back from the present position in the history; without a history there is no recent
    // card.
    return ZRrecentcards != nullptr ? ZRrecentcards->GetRelative(-1) : nullptr;
}

template <typename Find>
bool FindBackground(ZRExecContext& ctxt, ZRObjectTarget& io, Find find)
{
    ZRStack* stack = ContainerStack(io);
    ZRControl* group = stack != nullptr ? find(stack) : nullptr;
    return group != nullptr ? Found(io, group, io.part) : Fail(ctxt, io, kZRErrorNoSuchGroup);
}

template <typename Find>
bool FilterBackground(ZRObjectTarget& io, Find find)
{
    ZRStack* stack = ContainerStack(io);
    ZRControl* group = stack != nullptr ? find(stack) : nullptr;
    // No error is raised here, unlike in the other lookups: the target is cleared and false
    // returned. A group can only come from a stack, so the stack is known not to be null below
    // this test.
    if (group == nullptr) {
        io.Clear();
        return false;
    }
    // The filter stays on the stack when this returns, and the target becomes the stack itself.
    // The card lookup of the next step sees only the cards of that background, and
    // FindCardOfBackground takes the filter off.
    stack->SetBackgroundFilter(group);
    return Found(io, stack, io.part);
}

// The text belongs to the holder, so the holder must live as long as the text is used. When
// formatting fails the error is dropped and the answer is null.
ZRStringRef IdText(uint32_t id, ZRAutoRef<ZRStringRef>& holder)
{
    if (!ZRStringFormat(holder.Out(), "%u", id))
        ZRErrorReset();
    return holder.Get();
}

// A card of a background filter: the lookup, then the filter goes on every path.
template <typename Find>
bool FindCardOfBackground(ZRExecContext& ctxt, ZRObjectTarget& io, Find find)
{
    // The stack is fetched before the lookup, because the lookup overwrites io with the card or
    // clears it, and the filter must come off in either case.
    ZRStack* stack = ContainerStack(io);
    if (stack == nullptr)
        return Fail(ctxt, io, kZRErrorNoSuchCard);
    const bool found = find();
    stack->ClearBackgroundFilter();
    return found;
}

}  // namespace

// --- Engine objects.

bool ZRInterfaceResolveDefaultStack(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return ResolveHandle(ctxt, ZRdefaultstack, out, kZRErrorNoSuchStack);
}

bool ZRInterfaceResolveTopStack(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return ResolveHandle(ctxt, ZRtopstack, out, kZRErrorNoSuchObject);
}

bool ZRInterfaceResolveClickStack(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return ResolveHandle(ctxt, ZRclickstack, out, kZRErrorNoSuchObject);
}

bool ZRInterfaceResolveMouseStack(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return ResolveHandle(ctxt, ZRmousestack, out, kZRErrorNoSuchObject);
}

bool ZRInterfaceResolveClickField(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return ResolveHandle(ctxt, ZRclickfield, out, kZRErrorNoSuchObject);
}

bool ZRInterfaceResolveFoundField(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return ResolveHandle(ctxt, ZRfoundfield, out, kZRErrorNoSuchObject);
}

bool ZRInterfaceResolveSelectedField(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return ResolveHandle(ctxt, ZRactivefield, out, kZRErrorNoSuchObject);
}

bool ZRInterfaceResolveSelectedImage(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return ResolveHandle(ctxt, ZRactiveimage, out, kZRErrorNoSuchObject);
}

bool ZRInterfaceResolveSelectedObject(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    ZRObject* object = ZRselected.GetFirst();
    return object != nullptr ? Found(out, object, 0) : Fail(ctxt, out, kZRErrorNoSuchObject);
}

// The mouse stack's current card knows which control is under the mouse; a missing stack or card
// gives null, like a missing control.
ZRControl* ZRInterfaceGetMouseControl()
{
    ZRStack* stack = AsStack(ZRmousestack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    return card != nullptr ? card->GetMouseControl() : nullptr;
}

// Tells two cases apart: no mouse stack is an error, whereas a mouse over a stack but over no
// control succeeds with an empty target.
bool ZRInterfaceResolveMouseControl(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    if (!ZRmousestack.IsValid())
        return Fail(ctxt, out, kZRErrorNoSuchObject);
    ZRControl* control = ZRInterfaceGetMouseControl();
    if (control == nullptr) {
        out.Clear();
        return true;
    }
    // Needs no null tests: a control was found just above by going through this same stack and
    // card.
    ZRCard* card = AsStack(ZRmousestack.Get())->GetCurrentCard();
    return Found(out, control, card->GetId());
}

// Looks in the default stack, whereas the query that writes the focused object as text starts at
// the stack with the keyboard. Without a focused control the card itself is the answer.
bool ZRInterfaceResolveFocusedObject(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    ZRStack* stack = AsStack(ZRdefaultstack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr)
        return Fail(ctxt, out, kZRErrorNoSuchObject);
    if (ZRControl* focused = card->GetFocusedControl())
        return Found(out, focused, card->GetId());
    return Found(out, card, card->GetId());
}

bool ZRInterfaceResolveMenubar(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    // The current menu bar comes first and the default one fills in when none is set or its group
    // is gone.
    ZRObject* group = ZRmenubar.Get();
    if (group == nullptr)
        group = ZRdefaultmenubar.Get();
    return group != nullptr ? Found(out, group, 0) : Fail(ctxt, out, kZRErrorNoSuchGroup);
}

bool ZRInterfaceResolveTarget(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    ZRObject* target = ZRtarget.Get();
    // The target keeps the part recorded along with it, so a shared control is still tied to the
    // card on which it got the message.
    return target != nullptr ? Found(out, target, ZRtargetpart) : Fail(ctxt, out, kZRErrorNoSuchObject);
}

// The card, the stack and the audio clip are handled apart, as they do not fit the control pointer
// of the chain below. An unknown origin and a template that does not exist end in the same error.
bool ZRInterfaceResolveTemplate(ZRExecContext& ctxt, uint32_t origin, ZRObjectTarget& out)
{
    if (origin == kOriginTemplateCard && ZRtemplatecard != nullptr)
        return Found(out, ZRtemplatecard, 0);
    if (origin == kOriginTemplateStack && ZRtemplatestack != nullptr)
        return Found(out, ZRtemplatestack, 0);
    if (origin == kOriginTemplateAudioClip && ZRtemplateaudioclip != nullptr)
        return Found(out, ZRtemplateaudioclip, 0);
    ZRControl* control = origin == kOriginTemplateButton      ? ZRtemplatebutton
                         : origin == kOriginTemplateField     ? ZRtemplatefield
                         : origin == kOriginTemplateGroup     ? ZRtemplategroup
                         : origin == kOriginTemplateScrollbar ? ZRtemplatescrollbar
                         : origin == kOriginTemplateGraphic   ? ZRtemplategraphic
                         : origin == kOriginTemplatePlayer    ? ZRtemplateplayer
                         : origin == kOriginTemplateImage     ? ZRtemplateimage
                         : origin == kOriginTemplateEps       ? ZRtemplateeps
                                                              : nullptr;
    if (control != nullptr)
        return Found(out, control, 0);
    return Fail(ctxt, out, kZRErrorNoSuchObject);
}

bool ZRInterfaceResolveOwner(ZRExecContext& ctxt, ZRObjectTarget& io)
{
    ZRObject* object = io.GetObject();
    ZRObject* owner = object != nullptr ? object->GetParent() : nullptr;
    if (owner == nullptr || owner->GetType() == kZRObjectTypeNone)
        return Fail(ctxt, io, kZRErrorNoSuchObject);
    // A control the stack holds directly is seen on the card of its part.
    if (owner->GetType() == kZRObjectTypeStack && ZRObjectTypeIsControl(object->GetType()))
        if (ZRObject* card = object->GetCard(io.part))
            owner = card;
    // A card as owner brings its own id as the part. A group or a stack keeps the part of the
    // object, so that asking for the owner again still ends on the same card.
    return Found(io, owner, owner->GetType() == kZRObjectTypeCard ? owner->GetId() : io.part);
}

// --- Stacks.

bool ZRInterfaceIsStackText(ZRStringRef text)
{
    if (text == nullptr)
        return false;
    ZRAutoRef<ZRStringRef> marker;
    if (ZRStringCreateWithCString("# Fenwarra ", marker.Out()) &&
        ZRStringContains(text, marker.Get(), kZRStringOptionExact))
        return true;
    ZRErrorReset();
    const uint32_t length = ZRStringGetLength(text);
    // Each byte of the prefix is made unsigned before it is widened; otherwise 0xEF could become a
    // negative value and never equal the character. Text shorter than the prefix does not match.
    auto beginsWith = [&](const char* prefix) {
        for (uint32_t i = 0; prefix[i] != 0; ++i)
            if (i >= length || ZRStringGetCharAtIndex(text, i) != char16_t(uint8_t(prefix[i])))
                return false;
        return true;
    };
    if (length > 8 && beginsWith("WEXM"))
        return true;
    // A script-only stack read as native text keeps the three bytes of its UTF-8 mark.
    if (length >= 13 && beginsWith("\xEF\xBB\xBFscript \""))
        return true;
    ZRScriptPoint sp;
    if (!ZRScriptPointInitWithText(sp, text)) {
        ZRErrorReset();
        return false;
    }
    // Accepted are the word script and a quoted name, alone on their line. The word test ignores
    // what follows, so the next tokens must rule out text that merely starts with that word.
    ZRScriptSymbol symbol;
    if (ZRScriptPointNextNonEmptyToken(sp, &symbol) != kZRParseNormal || !sp.TokenIs("script"))
        return false;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolQuote)
        return false;
    ZRParseStatus next = ZRScriptPointNext(sp, &symbol);
    // The header may go on to name the stack's behavior, as the script-only reader accepts.
    if (next == kZRParseNormal && symbol != kZRScriptSymbolQuote && sp.TokenIs("with")) {
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || !sp.TokenIs("behavior") ||
            ZRScriptPointNext(sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolQuote) {
            ZRErrorReset();
            return false;
        }
        next = ZRScriptPointNext(sp, &symbol);
    }
    ZRErrorReset();
    // Anything more on the header line makes it ordinary text; the end of the text counts like the
    // end of the line.
    return next == kZRParseEndOfLine || next == kZRParseEndOfScript;
}

namespace {

// True when every character of the text has a native form.
bool FitsNative(ZRStringRef text)
{
    // Text already stored in native form needs no look at its characters; otherwise a single
    // character without a native form settles the answer.
    if (ZRStringIsNative(text))
        return true;
    uint32_t length = ZRStringGetLength(text);
    uint8_t byte;
    for (uint32_t i = 0; i < length; ++i)
        if (!ZRUnicodeCharMapToNative(ZRStringGetCharAtIndex(text, i), &byte))
            return false;
    return true;
}

}  // namespace

// Encodes the text, wraps the bytes in a memory reader and lets the dispatcher load a stack from
// it as from a file. Every failure ends in null with the pending error dropped, so the caller
// chooses the error to raise.
ZRStack* ZRInterfaceBuildStackFromText(ZRStringRef text)
{
    if (ZRdispatcher == nullptr || text == nullptr)
        return nullptr;
    // A binary stack's bytes read as text are native characters, taken back byte for byte. Text
    // with characters the native set lacks can only be a script-only stack: it goes as UTF-8
    // behind a byte-order mark, so that none of them becomes "?".
    static constexpr uint8_t kUTF8Mark[3] = {0xEF, 0xBB, 0xBF};
    // The bytes must outlive the reader, which gets a pointer to them; the holder keeps them until
    // the function ends, after the reader is released.
    ZRAutoRef<ZRDataRef> bytes, encoded, mark;
    bool made = FitsNative(text) ? ZRStringEncode(text, kZRStringEncodingNative, false, bytes.Out())
                                 : ZRStringEncode(text, kZRStringEncodingUTF8, false, encoded.Out()) &&
                                       ZRDataCreateWithBytes(kUTF8Mark, sizeof kUTF8Mark, mark.Out()) &&
                                       ZRDataCreateWithData(bytes.Out(), mark.Get(), encoded.Get());
    if (!made) {
        ZRErrorReset();
        return nullptr;
    }
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(ZRDataGetBytePtr(bytes.Get()), ZRDataGetLength(bytes.Get()));
    if (reader == nullptr) {
        ZRErrorReset();
        return nullptr;
    }
    ZRStack* stack = nullptr;
    // A nonzero result means the load failed, so whatever was put into the pointer is not used.
    if (ZRdispatcher->LoadStackFile(nullptr, nullptr, reader, &stack) != 0)
        stack = nullptr;
    ZRIOHandleRelease(&reader);
    ZRErrorReset();
    return stack;
}

bool ZRInterfaceResolveStackFromData(ZRExecContext& ctxt, ZRStringRef data, ZRObjectTarget& out)
{
    ZRStack* stack = ZRInterfaceBuildStackFromText(data);
    return stack != nullptr ? Found(out, stack, 0) : Fail(ctxt, out, kZRErrorNoSuchStack);
}

// With an object as the starting point its stack does the search; without one the dispatcher
// searches. The lookups by id and for substacks have no such second way and fail without a
// starting stack.
bool ZRInterfaceResolveStackByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name)
{
    ZRStack* from = ContainerStack(io);
    ZRStack* stack = from != nullptr ? from->FindStackByName(name)
                                     : (ZRdispatcher != nullptr ? ZRdispatcher->FindStack(name) : nullptr);
    return FoundStack(ctxt, io, stack);
}

bool ZRInterfaceResolveStackById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id)
{
    ZRStack* from = ContainerStack(io);
    return FoundStack(ctxt, io, from != nullptr ? from->FindStackById(id) : nullptr);
}

bool ZRInterfaceResolveSubstackByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name)
{
    ZRStack* from = ContainerStack(io);
    return FoundStack(ctxt, io, from != nullptr ? from->FindSubstackByName(name) : nullptr);
}

bool ZRInterfaceResolveSubstackById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id)
{
    ZRStack* from = ContainerStack(io);
    return FoundStack(ctxt, io, from != nullptr ? from->FindSubstackById(id) : nullptr);
}

// Replaces an object by its stack and keeps the part. An empty target or a stack is left as it is,
// so calling this twice does no harm.
void ZRInterfaceResolveStackOfObject(ZRObjectTarget& io)
{
    ZRObject* object = io.GetObject();
    if (object == nullptr || object->GetType() == kZRObjectTypeStack)
        return;
    // The way leads through the card of the part when there is one, and only otherwise through the
    // object's own stack.
    ZRObject* card = object->GetType() == kZRObjectTypeCard ? object : object->GetCard(io.part);
    ZRObject* stack = card != nullptr ? card->GetStack().Get() : object->GetStack().Get();
    io = ZRObjectTarget(stack, io.part);
}

// --- Clips.

namespace {

bool FindClip(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind, uint32_t selector, ZRStringRef text)
{
    ZRStack* stack = ContainerStack(io);
    ZRObject* clip = stack != nullptr ? stack->GetClip(selector, text, kind) : nullptr;
    return clip != nullptr ? Found(io, clip, io.part) : Fail(ctxt, io, kZRErrorNoSuchControl);
}

bool FindClipById(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind, uint32_t id)
{
    ZRStack* stack = ContainerStack(io);
    ZRObject* clip = nullptr;
    if (stack != nullptr) {
        clip = stack->FindClipById(kind, id);
        // A second, wider search by the same id follows when the stack's clip lookup does not know
        // the clip.
        if (clip == nullptr)
            clip = stack->GetObjectOfKindById(kind, id);
    }
    return clip != nullptr ? Found(io, clip, io.part) : Fail(ctxt, io, kZRErrorNoSuchControl);
}

}  // namespace

bool ZRInterfaceResolveAudioClipByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector)
{
    return FindClip(ctxt, io, kZRObjectTypeAudioClip, selector, nullptr);
}

bool ZRInterfaceResolveAudioClipById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id)
{
    return FindClipById(ctxt, io, kZRObjectTypeAudioClip, id);
}

bool ZRInterfaceResolveAudioClipByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name)
{
    ZRStack* stack = ContainerStack(io);
    ZRObject* clip = nullptr;
    if (stack != nullptr && stack->FindClipByName(kZRObjectTypeAudioClip, name, &clip))
        return Found(io, clip, io.part);
    // A clip that is playing can be named even when the stack does not hold it, or when there is
    // no stack. It is compared regardless of letter case, and a stack's own clip of that name
    // comes first.
    ZRObject* playing = ZRplayingclip.Get();
    if (playing != nullptr && name != nullptr) {
        if (ZRStringIsEqualTo(ZRNameGetString(playing->GetName()), name, kZRStringOptionCaseless))
            return Found(io, playing, io.part);
    }
    return Fail(ctxt, io, kZRErrorNoSuchControl);
}

bool ZRInterfaceResolveVideoClipByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector)
{
    return FindClip(ctxt, io, kZRObjectTypeVideoClip, selector, nullptr);
}

bool ZRInterfaceResolveVideoClipById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id)
{
    return FindClipById(ctxt, io, kZRObjectTypeVideoClip, id);
}

bool ZRInterfaceResolveVideoClipByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name)
{
    ZRStack* stack = ContainerStack(io);
    ZRObject* clip = nullptr;
    if (stack != nullptr && stack->FindClipByName(kZRObjectTypeVideoClip, name, &clip))
        return Found(io, clip, io.part);
    // A player of that name stands in for the clip.
    ZRObject* player = stack != nullptr ? stack->FindObject(kZRObjectTypePlayer, name) : nullptr;
    // The type is checked again, so an object of another kind returned by the search is not passed
    // off as a player.
    if (player != nullptr && player->GetType() == kZRObjectTypePlayer)
        return Found(io, player, io.part);
    return Fail(ctxt, io, kZRErrorNoSuchControl);
}

// --- Backgrounds.

bool ZRInterfaceResolveBackgroundByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector)
{
    return FindBackground(ctxt, io,
                          [&](ZRStack* s) { return s->GetBackground(selector, nullptr, kZRObjectTypeGroup); });
}

bool ZRInterfaceResolveBackgroundById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id)
{
    // Declared outside the callback, because the text is used while the lookup runs and must not
    // be released before that.
    ZRAutoRef<ZRStringRef> text;
    ZRStringRef idText = IdText(id, text);
    return FindBackground(ctxt, io,
                          [&](ZRStack* s) { return s->GetBackground(kZRSelectorById, idText, kZRObjectTypeGroup); });
}

bool ZRInterfaceResolveBackgroundByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name)
{
    return FindBackground(
        ctxt, io, [&](ZRStack* s) { return s->GetBackground(kZRSelectorByExpression, name, kZRObjectTypeGroup); });
}

// The three filter lookups are the first half of finding a card of a background; they leave a
// stack, not a group, in io. One of the lookups named CardOfBackground has to follow, or the
// filter stays set.
bool ZRInterfaceResolveBackgroundFilterByOrdinal(ZRExecContext&, ZRObjectTarget& io, uint32_t selector)
{
    return FilterBackground(io, [&](ZRStack* s) { return s->GetBackground(selector, nullptr, kZRObjectTypeGroup); });
}

bool ZRInterfaceResolveBackgroundFilterById(ZRExecContext&, ZRObjectTarget& io, uint32_t id)
{
    ZRAutoRef<ZRStringRef> text;
    ZRStringRef idText = IdText(id, text);
    return FilterBackground(io,
                            [&](ZRStack* s) { return s->GetBackground(kZRSelectorById, idText, kZRObjectTypeGroup); });
}

bool ZRInterfaceResolveBackgroundFilterByName(ZRExecContext&, ZRObjectTarget& io, ZRStringRef name)
{
    return FilterBackground(
        io, [&](ZRStack* s) { return s->GetBackground(kZRSelectorByExpression, name, kZRObjectTypeGroup); });
}

// Prepares a target for counting or finding cards. A group becomes its stack with the filter set
// to that group, and the caller must clear the filter later; a card becomes its stack with part 0;
// other objects stay.
void ZRInterfaceResolveCardContainer(ZRObjectTarget& io)
{
    ZRObject* object = io.GetObject();
    if (object == nullptr)
        return;
    if (object->GetType() == kZRObjectTypeGroup) {
        ZRObjectTarget stack = io;
        ZRInterfaceResolveStackOfObject(stack);
        if (ZRStack* s = AsStack(stack.GetObject())) {
            s->SetBackgroundFilter(object);
            io = ZRObjectTarget(s, io.part);
        }
    } else if (object->GetType() == kZRObjectTypeCard) {
        io = ZRObjectTarget(object->GetStack().Get(), 0);
    }
}

// --- Cards.

bool ZRInterfaceResolveCardByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector, bool marked)
{
    // The recent card comes from the history, so neither the container in io nor the marked filter
    // plays a part.
    if (selector == kSelectorRecent) {
        ZRCard* card = RecentCard();
        return card != nullptr ? Found(io, card, card->GetId()) : Fail(ctxt, io, kZRErrorNoSuchCard);
    }
    return FindCard(ctxt, io, marked,
                    [&](ZRStack* s) { return s->GetChildCard(selector, nullptr, kZRObjectTypeCard); });
}

bool ZRInterfaceResolveCardById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id, bool marked)
{
    return FindCard(ctxt, io, marked, [&](ZRStack* s) { return s->GetCardById(id); });
}

bool ZRInterfaceResolveCardByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name, bool marked)
{
    // The exact lowercase word "window" means the present card, whatever marked says. When the
    // word does not match, or its text could not be made, the reset clears the error and the
    // normal lookup goes on.
    ZRAutoRef<ZRStringRef> window;
    if (name != nullptr && ZRStringCreateWithCString("window", window.Out()) &&
        ZRStringIsEqualTo(name, window.Get(), kZRStringOptionExact))
        return ZRInterfaceResolveThisCard(ctxt, io);
    ZRErrorReset();
    return FindCard(ctxt, io, marked, [&](ZRStack* s) {
        // A number is a card's position; anything else its name, where "Window" is a name.
        uint16_t number;
        if (ZRStringToObjectNumber(name, &number))
            return s->GetChildCard(kZRSelectorByExpression, name, kZRObjectTypeCard);
        return s->GetCardByName(name);
    });
}

bool ZRInterfaceResolveThisCard(ZRExecContext& ctxt, ZRObjectTarget& io)
{
    ZRObject* object = io.GetObject();
    // A card is already the answer, and a group is kept too, so the step leaves io untouched in
    // both cases.
    if (object != nullptr && (object->GetType() == kZRObjectTypeCard || object->GetType() == kZRObjectTypeGroup))
        return true;
    ZRStack* stack = ContainerStack(io);
    // The stack may have to set up its current card first. An error from that is dropped, and only
    // a missing card counts as failure.
    ZRCard* card = stack != nullptr ? stack->EnsureCurrentCard() : nullptr;
    ZRErrorReset();
    return card != nullptr ? Found(io, card, card->GetId()) : Fail(ctxt, io, kZRErrorNoSuchCard);
}

// The second half of a card lookup within a background: io holds the stack that a filter lookup
// left behind. The plain lookup does the work, and the wrapper takes the filter off whether or not
// a card was found.
bool ZRInterfaceResolveCardOfBackgroundByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector,
                                                 bool marked)
{
    return FindCardOfBackground(ctxt, io,
                                [&]() { return ZRInterfaceResolveCardByOrdinal(ctxt, io, selector, marked); });
}

bool ZRInterfaceResolveCardOfBackgroundById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id, bool marked)
{
    return FindCardOfBackground(ctxt, io, [&]() { return ZRInterfaceResolveCardById(ctxt, io, id, marked); });
}

bool ZRInterfaceResolveCardOfBackgroundByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name, bool marked)
{
    return FindCardOfBackground(ctxt, io, [&]() { return ZRInterfaceResolveCardByName(ctxt, io, name, marked); });
}

// --- Groups and controls.

bool ZRInterfaceResolveGroupOfCardByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t parentKind,
                                            uint32_t selector)
{
    return ControlOnCard(ctxt, io, kZRErrorNoSuchGroup, [&](ZRCard* card) {
        return card->GetChildByOrdinal(selector, kZRObjectTypeGroup, ZRObjectType(parentKind));
    });
}

bool ZRInterfaceResolveGroupOfCardById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t parentKind, uint32_t id)
{
    return ControlOnCard(ctxt, io, kZRErrorNoSuchGroup, [&](ZRCard* card) {
        return card->GetChildById(id, kZRObjectTypeGroup, ZRObjectType(parentKind));
    });
}

bool ZRInterfaceResolveGroupOfCardByName(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t parentKind, ZRStringRef name)
{
    return ControlOnCard(ctxt, io, kZRErrorNoSuchGroup, [&](ZRCard* card) {
        return card->GetChildByName(name, kZRObjectTypeGroup, ZRObjectType(parentKind));
    });
}

// Differs from the plain lookup by id in what happens when the card has no such group: the whole
// stack is searched, and a hit there comes with part 0.
bool ZRInterfaceResolveGroupOfCardByIdAnywhere(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t parentKind,
                                               uint32_t id)
{
    return ControlOnCardOrStack(ctxt, io, kZRObjectTypeGroup, parentKind, id, kZRErrorNoSuchGroup);
}

// Members of nested groups count as well, so "group 2" may be a group inside the first one.
bool ZRInterfaceResolveGroupOfGroupByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector)
{
    return ControlInGroup(ctxt, io, kZRErrorNoSuchGroup,
                          [&](ZRGroup* group) { return GroupChildByOrdinal(group, kZRObjectTypeGroup, selector); });
}

bool ZRInterfaceResolveGroupOfGroupById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id)
{
    return ControlInGroup(ctxt, io, kZRErrorNoSuchGroup,
                          [&](ZRGroup* group) { return GroupChildById(group, kZRObjectTypeGroup, id); });
}

bool ZRInterfaceResolveGroupOfGroupByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name)
{
    return ControlInGroup(ctxt, io, kZRErrorNoSuchGroup,
                          [&](ZRGroup* group) { return GroupChildByName(group, kZRObjectTypeGroup, name); });
}

bool ZRInterfaceResolveControlOfCardByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                              uint32_t parentKind, uint32_t selector)
{
    return ControlOnCard(ctxt, io, kZRErrorNoSuchControl, [&](ZRCard* card) {
        return card->GetChildByOrdinal(selector, kind, ZRObjectType(parentKind));
    });
}

bool ZRInterfaceResolveControlOfCardById(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                         uint32_t parentKind, uint32_t id)
{
    return ControlOnCard(ctxt, io, kZRErrorNoSuchControl,
                         [&](ZRCard* card) { return card->GetChildById(id, kind, ZRObjectType(parentKind)); });
}

bool ZRInterfaceResolveControlOfCardByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                           uint32_t parentKind, ZRStringRef name)
{
    return ControlOnCard(ctxt, io, kZRErrorNoSuchControl,
                         [&](ZRCard* card) { return card->GetChildByName(name, kind, ZRObjectType(parentKind)); });
}

bool ZRInterfaceResolveControlOfCardByIdAnywhere(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                                 uint32_t parentKind, uint32_t id)
{
    return ControlOnCardOrStack(ctxt, io, kind, parentKind, id, kZRErrorNoSuchControl);
}

// The ordinal counts controls of this kind alone: with a field, a button and another field, field
// 2 is the third member.
bool ZRInterfaceResolveControlOfGroupByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                               uint32_t selector)
{
    return ControlInGroup(ctxt, io, kZRErrorNoSuchControl,
                          [&](ZRGroup* group) { return GroupChildByOrdinal(group, kind, selector); });
}

bool ZRInterfaceResolveControlOfGroupById(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind, uint32_t id)
{
    return ControlInGroup(ctxt, io, kZRErrorNoSuchControl,
                          [&](ZRGroup* group) { return GroupChildById(group, kind, id); });
}

bool ZRInterfaceResolveControlOfGroupByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                            ZRStringRef name)
{
    return ControlInGroup(ctxt, io, kZRErrorNoSuchControl,
                          [&](ZRGroup* group) { return GroupChildByName(group, kind, name); });
}

// --- Text sources.

namespace {

bool ObjectTextProperty(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRMarkedText& out)
{
    ZRObject* o = object.GetObject();
    ZRStringRef text = nullptr;
    // The property is read with the part of the target, since a shared field may hold different
    // text on each card. On failure the marked text is left untouched.
    if (!o->GetStringProp(ctxt, object.part, kZRPropertyText, false, &text))
        return false;
    out.Reset(text);
    return true;
}

}  // namespace

// Never fails for lack of text: an empty target or an object of another kind gives an empty string
// and success. ZRInterfaceGetChunkSourceText is the strict counterpart.
bool ZRInterfaceGetFieldOrButtonText(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRMarkedText& out)
{
    ZRObject* o = object.GetObject();
    if (o != nullptr && (o->GetType() == kZRObjectTypeField || o->GetType() == kZRObjectTypeButton))
        return ObjectTextProperty(ctxt, object, out);
    out.Reset(ZRRetain(kZREmptyString));
    return true;
}

bool ZRInterfaceGetChunkSourceText(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRMarkedText& out)
{
    ZRObject* o = object.GetObject();
    const ZRObjectType type = o != nullptr ? o->GetType() : kZRObjectTypeNone;
    switch (type) {
    case kZRObjectTypeAudioClip:
    case kZRObjectTypeVideoClip:
    case kZRObjectTypeImage:
        return ObjectTextProperty(ctxt, object, out);
    case kZRObjectTypeField:
    case kZRObjectTypeButton:
        return ZRInterfaceGetFieldOrButtonText(ctxt, object, out);
    default:
        // The text is set to empty before the error is raised, so the caller's marked text does
        // not keep an older value.
        out.Reset(ZRRetain(kZREmptyString));
        return ctxt.ThrowError(kZRErrorObjectHasNoText);
    }
}

// The flag is not looked at; the answer is the same with either value.
bool ZRInterfaceGetObjectText(ZRExecContext& ctxt, const ZRObjectTarget& object, bool, ZRMarkedText& out)
{
    return ZRInterfaceGetChunkSourceText(ctxt, object, out);
}

// --- Puts and counts.

bool ZRObjectPutText(ZRExecContext& ctxt, ZRObjectChunkTarget& target, ZRStringRef value,
                     ZRChunkPreposition preposition)
{
    ZRObject* object = target.object.GetObject();
    const uint32_t part = target.object.part;
    // Replacing all of the text does not depend on the old text, so it is not read at all.
    if (target.kind == kZRChunkTermNone && preposition == kZRChunkPrepositionInto)
        return object->SetStringProp(ctxt, part, kZRPropertyText, false, value);
    ZRMarkedText& marked = target.text;
    // For a chunk the caller has already marked the text; for the whole object it is fetched here,
    // because before and after need its start and finish.
    if (target.kind == kZRChunkTermNone && !ZRInterfaceGetObjectText(ctxt, target.object, false, marked))
        return false;
    // In "one two three", word 2 has start 4 and finish 7. Into replaces 3 characters from 4,
    // after inserts at 7 and before inserts at 4, the last two with a length of 0.
    ZRRange range{marked.start, marked.GetLength()};
    if (preposition == kZRChunkPrepositionAfter)
        range = ZRRange{marked.finish, 0};
    else if (preposition == kZRChunkPrepositionBefore)
        range.length = 0;
    auto* field = dynamic_cast<ZRField*>(object);
    if (field != nullptr) {
        // A field replaces the range in place: the rest of its text keeps its paragraphs and styles.
        // The delimiters that a chunk past the end needed stand just before it; they go in first.
        ZRAutoRef<ZRStringRef> filler;
        // Putting into item 4 of "a,b" needs two more commas: added is 2 and start is 5, so the
        // filler is the 2 characters from 3. The field still holds "a,b", and the filler goes in
        // at 3 before the value goes in at 5. The minimum keeps the subtraction from going below
        // 0.
        const uint32_t at = marked.start - std::min(marked.added, marked.start);
        if (marked.added != 0 && !ZRStringCopySubstring(static_cast<ZRStringRef>(marked.text),
                                                        ZRRange{at, marked.start - at}, filler.Out())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return false;
        }
        // The filler has been copied and the range is held by value, so the marked text is no
        // longer needed once the field starts to change.
        marked.Release();
        if ((filler.Get() != nullptr && !field->SetTextRange(part, at, at, filler.Get())) ||
            !field->SetTextRange(part, range.offset, range.offset + range.length, value)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return false;
        }
        return true;
    }
    ZRAutoRef<ZRStringRef> text;
    // The range fits this text as it stands, since added delimiters are already part of it; a
    // missing text counts as empty.
    ZRStringRef current = marked.text != nullptr ? static_cast<ZRStringRef>(marked.text) : kZREmptyString;
    // The change is made on a copy, so a failure leaves the object's text as it was.
    if (!ZRStringMutableCopy(current, text.Out()) || !ZRStringReplace(text.Get(), range, value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    marked.Release();
    return object->SetStringProp(ctxt, part, kZRPropertyText, false, text.Get());
}

// Counts by the kind of container: cards under a filter, children of a stack, or controls of a
// card or group. A container that holds none of these gives 0 and success.
bool ZRInterfaceCountObjects(ZRExecContext&, const ZRObjectTarget& container, uint32_t kind, uint32_t parentKind,
                             uint32_t* out)
{
    *out = 0;
    ZRObject* object = container.GetObject();
    // Cards of a group are the cards of its stack that hold it, as marked cards are.
    const bool cardsOfGroup = kind == kZRChunkTermCard && AsGroup(object) != nullptr;
    if (kind == kZRChunkTermMarked || cardsOfGroup) {
        // A copy of the container is turned into its stack. For a group this also sets the
        // background filter, so marked cards of a group are counted under both filters at once.
        ZRObjectTarget context = container;
        ZRInterfaceResolveCardContainer(context);
        ZRStack* stack = ContainerStack(context);
        if (stack == nullptr)
            return true;
        const bool wasMarked = stack->GetState(kZRStackStateMarkedFilter);
        if (!cardsOfGroup)
            stack->SetMarkedFilter();
        stack->CountChildren(kZRObjectTypeCard, nullptr, out);
        // A marked filter that was already on before the call stays on, whereas the background
        // filter is cleared in any case.
        if (!wasMarked)
            stack->ClearMarkedFilter();
        stack->ClearBackgroundFilter();
        return true;
    }
    if (ZRStack* stack = AsStack(object)) {
        // Cards and other kinds that are not controls are counted by the stack itself. Controls
        // and menus go on to the current card below.
        if (!ZRObjectTypeIsControl(ZRObjectType(kind)) && kind != kZRObjectTypeMenu)
            return stack->CountChildren(ZRObjectType(kind), nullptr, out);
        // Controls are those of the current card.
        object = stack->EnsureCurrentCard();
        ZRErrorReset();
    }
    if (ZRCard* card = AsCard(object))
        card->CountChildren(ZRObjectType(kind), ZRObjectType(parentKind), nullptr, out, true);
    else if (ZRGroup* group = AsGroup(object))
        *out = GroupChildCount(group, ZRObjectType(kind));
    return true;
}
