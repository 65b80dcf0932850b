// The object's default key handling: a key press becomes "rawKeyDown", then the message of the
// key's kind ("returnKey", "arrowKey", "functionKey" ...) or "keyDown" with its text; a release
// becomes "rawKeyUp" and "keyUp". A message counts as used only when a handler took it without
// passing it. Key codes are keysym-style: printable characters are their codes, named keys
// 0xFF00 and up.
#include "objects/object.h"

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "platform/key_codes.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

constexpr uint16_t kShift = 1;
constexpr uint16_t kControl = 2;
constexpr uint16_t kAlt = 4;

constexpr const char* kArrowNames[] = {"left", "up", "right", "down"};

bool Handled(ZRExecStatus status)
{
    return status == kZRExecStatusNormal;
}

bool Send(ZRObject* object, ZRNameRef message)
{
    return Handled(object->SendMessage(message));
}

bool SendNumber(ZRObject* object, ZRNameRef message, double number)
{
    return Handled(object->SendNumberMessage(message, number));
}

bool SendText(ZRObject* object, ZRNameRef message, ZRStringRef text)
{
    ZRParameter parameter;
    parameter.SetValue(text);
    return Handled(object->SendMessage(message, &parameter));
}

bool SendCString(ZRObject* object, ZRNameRef message, const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ZRStringCreateWithCString(text, string.Out())) {
        ZRErrorReset();  // without memory the key goes unused
        return false;
    }
    return SendText(object, message, string.Get());
}

// Tab moves the focus on the card of the object's stack: backwards with shift.
void MoveFocus(ZRObject* object)
{
    ZRObjectHandle handle = object->GetStack();
    auto* stack = dynamic_cast<ZRStack*>(handle.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr)
        return;
    if ((ZRmodifierstate & kShift) != 0)
        card->CanFocusPrevious(false);
    else
        card->CanFocusNext(false);
}

// The message of a key without a kind of its own, and whether it was used.
bool SendCharacterKey(ZRObject* object, ZRStringRef text, uint32_t key)
{
    ZRNameRef message = (ZRmodifierstate & kControl) != 0 ? ZREngineName<"commandKeyDown">()
                        : (ZRmodifierstate & kAlt) != 0   ? ZREngineName<"optionKeyDown">()
                                                          : ZREngineName<"keyDown">();
    const bool keypad = key >= kZRKeyKeypadFirst && key <= kZRKeyKeypadLast;
    if (key >= 256 && key < 0x1000000 && !keypad)
        return SendNumber(object, message, key);
    if ((ZRmodifierstate & kControl) != 0) {
        const char character[2] = {char(key & 0xFF), 0};
        return SendCString(object, message, character);
    }
    if (ZRStringGetLength(text) == 0)
        return false;
    return SendText(object, message, text);
}

// Control with C, X, V or Z: the message of the edit key, and whether it was used.
bool SendEditKey(ZRObject* object, uint32_t key)
{
    switch (key) {
    case 'c':
    case 'C':
        return Send(object, ZREngineName<"copyKey">());
    case 'x':
    case 'X':
        return Send(object, ZREngineName<"cutKey">());
    case 'v':
    case 'V':
        return Send(object, ZREngineName<"pasteKey">());
    case 'z':
    case 'Z':
        return Send(object, ZREngineName<"undoKey">());
    default:
        return false;
    }
}

}  // namespace

bool ZRObject::KeyDown(ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    if (SendNumber(this, ZREngineName<"rawKeyDown">(), key) || !self.IsValid())
        return true;
    if (key >= kZRKeyF1 && key <= kZRKeyF35) {
        if (SendNumber(this, ZREngineName<"functionKey">(), key - kZRKeyF1 + 1) || !self.IsValid())
            return true;
        if (key == kZRKeyF1 && SendText(this, ZREngineName<"help">(), text))
            return true;
        return false;
    }
    const bool alt = (ZRmodifierstate & kAlt) != 0;
    const bool shift = (ZRmodifierstate & kShift) != 0;
    const bool control = (ZRmodifierstate & kControl) != 0;
    bool used = false;
    switch (key) {
    case kZRKeyBackspace:
        used = Send(this, alt ? ZREngineName<"undoKey">() : ZREngineName<"backspaceKey">());
        break;
    case kZRKeyTab:
        used = Send(this, ZREngineName<"tabKey">());
        if (!used && self.IsValid())
            MoveFocus(this);
        break;
    case kZRKeyReturn:
        used = Send(this, ZREngineName<"returnKey">());
        break;
    case kZRKeyEscape:
        used = Send(this, ZREngineName<"escapeKey">());
        break;
    case kZRKeyEnter:
        used = Send(this, ZREngineName<"enterKey">());
        break;
    case kZRKeyDelete:
        used = Send(this, shift ? ZREngineName<"cutKey">() : ZREngineName<"deleteKey">());
        break;
    case kZRKeyInsert:
        if (control)
            used = Send(this, ZREngineName<"copyKey">());
        else if (shift)
            used = Send(this, ZREngineName<"pasteKey">());
        break;
    case kZRKeyVendorCopy:
    case kZRKeyVendorCut:
    case kZRKeyVendorPaste:
    case kZRKeyVendorUndo:
    case kZRKeyVendorHelp: {
        ZRNameRef message = key == kZRKeyVendorCopy    ? ZREngineName<"copyKey">()
                            : key == kZRKeyVendorCut   ? ZREngineName<"cutKey">()
                            : key == kZRKeyVendorPaste ? ZREngineName<"pasteKey">()
                            : key == kZRKeyVendorUndo  ? ZREngineName<"undoKey">()
                                                       : ZREngineName<"help">();
        if (Send(this, message) || !self.IsValid())
            return true;
        // A menu may have the vendor key as its accelerator; no letter follows.
        return ZRstacks != nullptr && ZRstacks->HandleAccelerator(key);
    }
    default:
        if (key >= kZRKeyLeft && key <= kZRKeyDown)
            used = SendCString(this, ZREngineName<"arrowKey">(), kArrowNames[key - kZRKeyLeft]);
        else
            used = SendCharacterKey(this, text, key);
        break;
    }
    if (used || !self.IsValid())
        return true;
    // A key past the characters, or one held with control or option, may be a menu's
    // accelerator.
    if ((key > 255 || (ZRmodifierstate & (kControl | kAlt)) != 0) && ZRstacks != nullptr &&
        ZRstacks->HandleAccelerator(key))
        return true;
    if (!ZRemacskeybindings && (ZRmodifierstate & kControl) != 0 && self.IsValid() && SendEditKey(this, key))
        return true;
    return self.IsValid() && TrackPopupMenuKey(text, key);
}

bool ZRObject::KeyUp(ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    if (SendNumber(this, ZREngineName<"rawKeyUp">(), key) || !self.IsValid())
        return true;
    if (ZRStringGetLength(text) > 0) {
        const char16_t first = ZRStringGetCharAtIndex(text, 0);
        if (first < 32 || first == 127)
            return false;
    }
    if (key >= kZRKeyLeft && key <= kZRKeyDown)
        return false;
    return SendText(this, ZREngineName<"keyUp">(), text);
}
