// The dispatcher: its rings of stacks, the end of the message path, the stack and object searches
// over every loaded stack, the menu owner and the library mappings. Searches walk the main stacks
// in load order; a stack file is loaded only when no loaded stack answers to the name.
#include "objects/dispatcher.h"

#include <algorithm>
#include <new>

#include "controls/control.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/secure_mode.h"
#include "exec/url_contents.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/interpreter.h"
#include "syntax/property_code.h"
#include "widgets/extension.h"

// Takes what the message path leaves over and answers questions that concern the loaded stacks as
// a whole. HandleMessage offers a message to the stacks in use, then the back scripts, then, for
// commands and functions, the extensions. The three rings (main stacks, menus, engine stacks) own
// what is linked on them: the destructor deletes whatever is still there, so a stack that is to
// live on must be removed first. Searches go through the main ring, and an image search falls back
// on a cache of images made from URLs, which later searches also prune.
ZRDispatcher* ZRdispatcher = nullptr;
// While this is null MakeURLImage gives no image, even when the contents could be fetched.
ZRURLImageFactory ZRurlimagefactory = nullptr;
// Stacks offered messages from the back of the vector to the front, so the one added at the end is
// asked first. The pointers are plain, and handlers may change the vector while HandleMessage
// walks it.
std::vector<ZRStack*> ZRstacksinuse;
ZRObjectHandle ZRmenuobject;

namespace {

// Both outcomes let a message travel on; any other status ends its journey and is returned to the
// sender.
bool IsPassOrNotHandled(ZRExecStatus status)
{
    return status == kZRExecStatusPass || status == kZRExecStatusNotHandled;
}

// Tells whether the stack is on the ring, by a walk that stops at it: ZRRingForEach returns false
// when its callback does, hence the negation. The walk takes a mutable head, so the const is cast
// away, but nothing is changed.
bool RingContains(const ZRStack* head, const ZRStack* stack)
{
    if (stack == nullptr)
        return false;
    return !ZRRingForEach(const_cast<ZRStack*>(head), [stack](ZRStack* node) { return node != stack; });
}

// The characters a stack name may hold that a file name should not.
bool IsReplacedInFileName(char16_t c)
{
    switch (c) {
    case '\r': case '\n': case '\t': case ' ': case '*': case '?': case '<': case '>': case '/': case '\\':
    case '(': case ')': case '[': case ']': case '{': case '}': case '|': case '\'': case '`': case '"':
        return true;
    default:
        return false;
    }
}

// Tells the target that nobody handled the message: "messageNotHandled" with the handler kind and
// the message name, tracing off meanwhile and the result kept.
void AnnounceNotHandled(ZRObject* target, ZRScriptHandlerType kind, ZRNameRef message)
{
    ZRAutoRef<ZRStringRef> kindText;
    ZRParameter* first = new (std::nothrow) ZRParameter;
    ZRParameter* second = new (std::nothrow) ZRParameter;
    // One test covers all three allocations. Deleting a null parameter does nothing, so either may
    // have failed; the notice is then dropped and the message's own outcome stays as it was.
    if (first == nullptr || second == nullptr || !ZRStringCreateWithCString(ZRScriptHandlerTypeWord(kind), kindText.Out())) {
        delete first;
        delete second;
        ZRErrorReset();
        return;
    }
    first->SetValue(kindText.Get());
    second->SetValue(ZRNameGetString(message));
    // From here the second parameter belongs to the list, and the one ZRParameterListDelete call
    // below frees both.
    first->m_next = second;
    ZRAutoRef<ZRValueRef> savedResult;
    if (ZRresult != nullptr && !ZRresult->CopyValueRef(savedResult.Out()))
        ZRErrorReset();
    // Besides tracing, this flag is what HandleMessage tests before it announces. With it off, a
    // notice that itself ends here unhandled is not announced in turn, which could go on without
    // end. Setting it back to true is right only because the caller found it true.
    ZRmessagemessages = false;
    target->SendNotice(ZREngineName<"messageNotHandled">(), first, false);
    ZRmessagemessages = true;
    // If the copy above failed, savedResult is still null and the result is left as the notice's
    // handlers made it.
    if (ZRresult != nullptr && savedResult.Get() != nullptr && !ZRVariableSetValue(ZRresult, savedResult.Get()))
        ZRErrorReset();
    ZRParameterListDelete(first);
}

}  // namespace

// The menu object can be recorded in two places, the dispatcher's menu owner and the ZRmenuobject
// global, and either one counts. The first test allows for there being no dispatcher.
bool ZRObjectIsMenuObject(const ZRObject* object)
{
    return (ZRdispatcher != nullptr && ZRdispatcher->GetMenuOwner() == object) || ZRmenuobject.Refers(object);
}

// Lower-cases the name, puts an underscore for each character a file name should not hold, and
// appends the extension: "My Stack?" with ".zr" gives "my_stack_.zr". Returns false if a string
// operation fails; on success the caller owns the string in out.
bool ZRDispatcherStackFileName(ZRStringRef name, const char* extension, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringMutableCopy(name, text.Out()) || !ZRStringLowercase(text.Get(), nullptr))
        return false;
    uint32_t length = ZRStringGetLength(text.Get());
    ZRAutoRef<ZRStringRef> result;
    // The extra 8 leaves room for the extension; the two that FindStack uses have 3 and 4
    // characters.
    if (!ZRStringCreateMutable(length + 8, result.Out()))
        return false;
    for (uint32_t i = 0; i < length; ++i) {
        char16_t c = ZRStringGetCharAtIndex(text.Get(), i);
        if (IsReplacedInFileName(c))
            c = u'_';
        if (!ZRStringAppendChars(result.Get(), &c, 1))
            return false;
    }
    if (!ZRStringAppendNativeChars(result.Get(), extension, uint32_t(std::char_traits<char>::length(extension))))
        return false;
    return ZRStringCopy(result.Get(), out);
}

ZRDispatcher::ZRDispatcher()
{
    // If naming fails the mappings are not created either, so m_libraryMappings may be null for
    // the dispatcher's whole life. The mapping methods and the destructor test for that.
    if (!SetNameFromCString("dispatch") || !ZRArrayCreateMutable(&m_libraryMappings))
        ZRErrorReset();  // an unnamed dispatcher without mappings still dispatches
}

ZRDispatcher::~ZRDispatcher()
{
    while (m_stacks != nullptr) {
        // Main stacks go from the last to the first. Each is unlinked before it is deleted, so the
        // ring holds no dying stack while a destructor runs.
        ZRStack* last = m_stacks->Previous<ZRStack>();
        delete last->RemoveFrom(m_stacks);
    }
    // Menus whose buttons did not let them go. Cascades are built before the menus holding
    // their items, so going from the first no item is left naming a deleted menu.
    while (m_menus != nullptr) {
        ZRStack* first = m_menus;
        delete first->RemoveFrom(m_menus);
    }
    // The engine's own stacks (popups made on first use) live as long as the dispatcher.
    while (m_engineStacks != nullptr) {
        ZRStack* last = m_engineStacks->Previous<ZRStack>();
        delete last->RemoveFrom(m_engineStacks);
    }
    for (ZRControl* image : m_urlImages)
        delete image;
    m_urlImages.clear();
    if (m_startFolder != nullptr)
        ZRValueRelease(m_startFolder);
    if (m_engineFolder != nullptr)
        ZRValueRelease(m_engineFolder);
    if (m_libraryMappings != nullptr)
        ZRValueRelease(m_libraryMappings);
    // Cleared last, so code run by the deletions above still finds the dispatcher. A global that
    // names another dispatcher is left alone.
    if (ZRdispatcher == this)
        ZRdispatcher = nullptr;
}

bool ZRDispatcher::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnObject(this);
}

bool ZRDispatcher::AllowsEditing(bool flag) const
{
    return flag || ZRnoui;
}

// Offers the message in turn and stops at the first object that neither passes it nor leaves it
// unhandled. If nobody stops it, the result is pass when at least one object passed it, otherwise
// not handled.
ZRExecStatus ZRDispatcher::HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                                         ZRObject*)
{
    // Checked before any handler runs, so a script that keeps sending messages ends with an error.
    // The error is recorded against the first main stack.
    if (ZRRecursionLimitExceeded()) [[unlikely]] {
        ZRexecerrors.AddAtPosition(kZRErrorRecursionLimit, 0, 0);
        ZRerrorobject.Assign(m_stacks);
        return kZRExecStatusError;
    }
    ZRExecStatus status = kZRExecStatusNotHandled;
    // Kept apart from status, which each offer overwrites: if one stack passes the message and a
    // back script then does not handle it, status says not handled but the message still counts as
    // passed.
    bool passed = false;
    auto offer = [&](ZRObject* object) {
        status = object->HandleMessage(kind, message, parameters, nullptr);
        if (status == kZRExecStatusPass)
            passed = true;
        return IsPassOrNotHandled(status);
    };
    for (size_t i = ZRstacksinuse.size(); i > 0;) {
        ZRStack* stack = ZRstacksinuse[i - 1];
        if (!offer(stack))
            return status;
        // A handler may start or stop using stacks: go on below the one just offered, where it
        // now stands, so that none is offered twice.
        auto at = std::find(ZRstacksinuse.begin(), ZRstacksinuse.end(), stack);
        // With A, B, C in use, C is offered at i = 3 and found at index 2, so B is next. If C's
        // handler removed A, C is now at index 1 and B, at 0, is still next. If C removed itself,
        // i becomes the smaller of 2 and the new size 2, and again B follows.
        i = at != ZRstacksinuse.end() ? size_t(at - ZRstacksinuse.begin()) : std::min(i - 1, ZRstacksinuse.size());
    }
    if (!ZRbackscripts.empty()) {
        for (const ZRObjectHandle& handle : ZRScriptRingObjects(ZRbackscripts)) {
            ZRObject* object = handle.Get();
            // The walk goes over handles, and an earlier script may have deleted an object or
            // taken it out of the back scripts. Both are checked just before the offer, so such an
            // object gets no message.
            if (object != nullptr && ZRScriptRingHolds(ZRbackscripts, object) && !offer(object))
                return status;
        }
    }
    // A command or function no script took goes to the library extensions' handlers last.
    if ((kind == kZRScriptHandlerTypeCommand || kind == kZRScriptHandlerTypeFunction) &&
        (passed || IsPassOrNotHandled(status))) {
        // An extension that takes the message decides the outcome, even when a script passed it
        // earlier.
        ZRExecStatus extension = ZREngineCallExtensionHandler(message, parameters);
        if (extension != kZRExecStatusNotHandled)
            return extension;
    }
    ZRObject* target = ZRtarget.Get();
    // A message that someone passed had a handler, so only one that found none is announced.
    if (ZRmessagemessages && !passed && status != kZRExecStatusPass && target != nullptr)
        AnnounceNotHandled(target, kind, message);
    return passed ? kZRExecStatusPass : status;
}

// --- Stack rings ---

void ZRDispatcher::AddMainStack(ZRStack* stack)
{
    stack->AppendTo(m_stacks);
}

// Takes the stack off the ring and returns it, after which the dispatcher no longer deletes it. A
// null stack, or one that is not on the ring, is returned unchanged.
ZRStack* ZRDispatcher::RemoveMainStack(ZRStack* stack)
{
    if (RingContains(m_stacks, stack))
        stack->RemoveFrom(m_stacks);
    return stack;
}

bool ZRDispatcher::IsMainStack(const ZRStack* stack) const
{
    return RingContains(m_stacks, stack);
}

// Builds the short names one to a line, with a break before every name but the first, so the list
// does not end in a break. A name that cannot be read makes the whole call fail and out is not
// set.
bool ZRDispatcher::ListMainStacks(ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()))
        return false;
    bool first = true;
    bool ok = ZRRingForEach(m_stacks, [&](ZRStack* stack) {
        ZRAutoRef<ZRStringRef> name;
        if (!stack->GetNameProperty(kZRPropertyShortName, 0, name.Out()))
            return false;
        if (!first && !ZRStringAppendNativeChars(list.Get(), "\n", 1))
            return false;
        first = false;
        return ZRStringAppend(list.Get(), name.Get());
    });
    return ok && ZRStringCopy(list.Get(), out);
}

void ZRDispatcher::AddEngineStack(ZRStack* stack)
{
    stack->AppendTo(m_engineStacks);
}

void ZRDispatcher::RemoveEngineStack(ZRStack* stack)
{
    if (RingContains(m_engineStacks, stack))
        stack->RemoveFrom(m_engineStacks);
}

bool ZRDispatcher::IsEngineStack(const ZRStack* stack) const
{
    return RingContains(m_engineStacks, stack);
}

void ZRDispatcher::AddMenu(ZRStack* stack)
{
    stack->AppendTo(m_menus);
}

void ZRDispatcher::RemoveMenu(ZRStack* stack)
{
    if (RingContains(m_menus, stack))
        stack->RemoveFrom(m_menus);
}

// --- Lookups ---

ZRStack* ZRDispatcher::FindStackByWindow(ZRWindowRecord* window)
{
    return window != nullptr && ZRscreen != nullptr ? FindStackByWindowId(ZRscreen->GetWindowId(window)) : nullptr;
}

// Asks the main stacks, then the menus, then the engine stacks. The value of the chain is not
// used: its && keeps the later rings from being searched, and found from being overwritten, once a
// stack has matched. Id 0 means no window and matches nothing.
ZRStack* ZRDispatcher::FindStackByWindowId(uint32_t windowId)
{
    if (windowId == 0)
        return nullptr;
    ZRStack* found = nullptr;
    auto search = [&](ZRStack* stack) { return (found = stack->FindByWindow(windowId)) == nullptr; };
    ZRRingForEach(m_stacks, search) && ZRRingForEach(m_menus, search) && ZRRingForEach(m_engineStacks, search);
    return found;
}

// Goes from cheap to costly: the loaded stacks and their substacks, the stack files each main
// stack lists, a file of the name as given, then file names derived from it. "My Tools" is tried
// last as "my_tools.zr" and "my_tools.wex". An empty name finds nothing, and running out of memory
// also counts as not found.
ZRStack* ZRDispatcher::FindStack(ZRStringRef name)
{
    if (name == nullptr || ZRStringIsEmpty(name))
        return nullptr;
    ZRStack* found = nullptr;
    ZRRingForEach(m_stacks, [&](ZRStack* stack) { return (found = stack->FindSubstackByName(name)) == nullptr; });
    if (found != nullptr)
        return found;
    // Loading a stack file may run handlers ("reloadStack") that delete main stacks, so the walk
    // holds handles rather than following the ring.
    std::vector<ZRObjectHandle> listing;
    try {
        // The comma expression returns true whatever emplace_back gives, so the walk covers the
        // whole ring.
        ZRRingForEach(m_stacks, [&](ZRStack* stack) { return listing.emplace_back(stack), true; });
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (const ZRObjectHandle& handle : listing) {
        auto* stack = static_cast<ZRStack*>(handle.Get());
        // A valid handle is not enough: a handler may have taken the stack off the main ring
        // without deleting it, and its files are then no longer searched.
        if (stack != nullptr && IsMainStack(stack) && (found = stack->FindStackInStackFiles(name)) != nullptr)
            return found;
    }
    if (LocateStackFile(name, &found) == 0 && found != nullptr)
        return found;
    for (const char* extension : {".zr", ".wex"}) {
        ZRAutoRef<ZRStringRef> fileName;
        if (!ZRDispatcherStackFileName(name, extension, fileName.Out())) {
            ZRErrorReset();
            return nullptr;
        }
        // Cleared so that nothing left by the attempt before can pass for this one's answer.
        found = nullptr;
        if (LocateStackFile(fileName.Get(), &found) == 0 && found != nullptr)
            return found;
    }
    return nullptr;
}

ZRStack* ZRDispatcher::FindStackByAltId(uint32_t altId)
{
    if (altId == 0)
        return nullptr;
    ZRStack* found = nullptr;
    ZRRingForEach(m_stacks, [&](ZRStack* stack) { return (found = stack->FindSubstackById(altId)) == nullptr; });
    return found;
}

ZRObject* ZRDispatcher::FindObjectById(ZRObjectType kind, uint32_t id)
{
    ZRObject* found = nullptr;
    ZRRingForEach(m_stacks, [&](ZRStack* stack) { return (found = stack->FindObjectInFamilyById(kind, id)) == nullptr; });
    return found;
}

// Searches the loaded stacks first, and only for images goes on to the URL cache, making a new
// image if the name is a URL not yet cached. A cached image that nobody has opened lasts only
// until a later image search prunes it, so a caller must not keep the pointer without opening the
// image.
ZRObject* ZRDispatcher::FindObjectByName(ZRObjectType kind, ZRStringRef name)
{
    ZRObject* found = nullptr;
    ZRRingForEach(m_stacks,
                  [&](ZRStack* stack) { return (found = stack->FindObjectInFamilyByName(kind, name)) == nullptr; });
    if (found != nullptr || kind != kZRObjectTypeImage)
        return found;
    bool isURL = false;
    // A colon anywhere in the name makes it a URL. A name without one still runs the loop below,
    // which then only prunes.
    for (uint32_t i = 0, length = ZRStringGetLength(name); i < length && !isURL; ++i)
        isURL = ZRStringGetCharAtIndex(name, i) == ':';
    for (size_t i = 0; i < m_urlImages.size();) {
        ZRControl* image = m_urlImages[i];
        // The match is tested before the open count, so a wanted image is returned even if nobody
        // has it open. Images after it are not looked at this time.
        if (isURL && ZRStringIsEqualTo(ZRNameGetString(image->GetName()), name, kZRStringOptionCaseless))
            return image;
        if (image->GetOpenCount() == 0) {
            // Erasing moves the next image into slot i, so i advances only when an image is kept.
            m_urlImages.erase(m_urlImages.begin() + ptrdiff_t(i));
            delete image;
        } else {
            ++i;
        }
    }
    return isURL ? MakeURLImage(name) : nullptr;
}

// Fetches the URL's contents, has the factory turn them into an image, and caches it under the
// URL. The cache owns the image. Null is returned for refused access, a failed fetch, no factory
// or lack of memory.
ZRControl* ZRDispatcher::MakeURLImage(ZRStringRef url)
{
    ZRExecContext fresh;
    fresh.SetObject(ZRdefaultstack.Get());
    // Outside a running script there is no active context, so a fresh one that stands for the
    // default stack does the access checks and the fetch.
    ZRExecContext& ctxt = ZRactivecontext != nullptr ? *ZRactivecontext : fresh;
    // The name may come from anywhere: it reads the disk or the network only where allowed.
    bool disk = ZRStringBeginsWithCString(url, "file:", kZRStringOptionCaseless) ||
                ZRStringBeginsWithCString(url, "binfile:", kZRStringOptionCaseless) ||
                ZRStringBeginsWithCString(url, "resfile:", kZRStringOptionCaseless);
    if (!(disk ? ZRSecurityEnsureCanAccessDisk(&ctxt) : ZRSecurityEnsureCanUseNetwork(&ctxt)))
        return nullptr;
    // The fetch can report failure through the result as well as its return value. Clearing the
    // result first ensures that text found there afterwards is not left from an earlier command.
    ZRExecContextClearResult(&ctxt);
    ZRAutoRef<ZRValueRef> contents;
    if (!ZRExecContextGetURLContents(ctxt, url, contents.Out()))
        return nullptr;
    if (ZRresult != nullptr && !ZRresult->IsClear() && !ZRresult->IsEmpty())
        return nullptr;
    if (ZRurlimagefactory == nullptr)
        return nullptr;
    // Text becomes its native bytes, or its UTF-16 units when it is not native.
    ZRAutoRef<ZRDataRef> data;
    bool made;
    if (ZRValueGetTypeCode(contents.Get()) == kZRValueTypeCodeData) {
        // The reference added here is the one data releases, so contents and data each drop their
        // own.
        data = ZRAutoRef<ZRDataRef>(static_cast<ZRDataRef>(ZRRetain(contents.Get())));
        made = true;
    } else if (ZRValueGetTypeCode(contents.Get()) == kZRValueTypeCodeString) {
        auto text = static_cast<ZRStringRef>(contents.Get());
        uint32_t length = ZRStringGetLength(text);
        if (ZRStringIsNative(text)) {
            made = ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(ZRStringGetNativeCharPtr(text)), length,
                                         data.Out());
        } else {
            const char16_t* units = ZRStringGetCharPtr(text);
            // The length counts units, not bytes: 3 units give 6 bytes, in the machine's byte
            // order.
            made = units != nullptr && ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(units),
                                                             length * uint32_t(sizeof(char16_t)), data.Out());
        }
    } else {
        // Contents that are neither data nor text become empty data, which still goes to the
        // factory.
        made = ZRDataCreateWithBytes(nullptr, 0, data.Out());
    }
    ZRAutoRef<ZRNameRef> name;
    // The name is made before the image, so a failure here leaves no image to undo.
    if (!made || !ZRNameCreate(url, name.Out())) {
        ZRErrorReset();
        return nullptr;
    }
    ZRControl* image = ZRurlimagefactory(data.Get());
    if (image == nullptr)
        return nullptr;
    try {
        m_urlImages.push_back(image);
    } catch (const std::bad_alloc&) {
        delete image;
        return nullptr;
    }
    // FindObjectByName compares this name with the URL, ignoring case, so the next search finds
    // the cached image instead of fetching again.
    image->SetName(name.Get());
    return image;
}

bool ZRDispatcher::ForEachStack(ZRStackCallback callback, void* data)
{
    return ZRRingForEach(m_stacks, [&](ZRStack* stack) { return stack->ForEachInFamily(callback, data); });
}

bool ZRDispatcher::ForEachOwnedSubstack(ZRStackCallback callback, void* data)
{
    return ZRRingForEach(m_stacks, [&](ZRStack* stack) { return stack->ForEachOwnedSubstack(callback, data); });
}

void ZRDispatcher::CloseMenu()
{
    ZRObject* owner = m_menuOwner.Get();
    if (owner == nullptr)
        return;
    owner->CloseMenu(true, true);
    // Closing the menu may have changed ZRmenuobject, so it is cleared only if it still refers to
    // this owner. The dispatcher's own owner handle is not cleared here.
    if (ZRmenuobject.Refers(owner))
        ZRmenuobject.Clear();
}

ZRObject* ZRDispatcher::SetMenuOwner(ZRObject* owner)
{
    m_menuOwner.Assign(owner);
    return owner != nullptr ? owner->GetCard(0) : nullptr;
}

// --- Library mappings ---

bool ZRDispatcher::AddLibraryMapping(ZRStringRef text)
{
    uint32_t length = ZRStringGetLength(text), colon = 0;
    while (colon < length && ZRStringGetCharAtIndex(text, colon) != ':')
        ++colon;
    if (colon == length || m_libraryMappings == nullptr)
        return true;
    ZRAutoRef<ZRStringRef> nameText, path;
    ZRAutoRef<ZRNameRef> name;
    return ZRStringCopySubstring(text, ZRRange{0, colon}, nameText.Out()) &&
           ZRStringCopySubstring(text, ZRRange{colon + 1, length - colon - 1}, path.Out()) &&
           ZRNameCreate(nameText.Get(), name.Out()) &&
           ZRArrayStoreValue(m_libraryMappings, false, name.Get(), path.Get());
}

// On success the caller gets its own reference to the path; on failure path is not touched. An
// empty path counts as no mapping, so adding "db:" makes "db" look unmapped.
bool ZRDispatcher::LookupLibraryMapping(ZRStringRef name, ZRStringRef* path)
{
    ZRAutoRef<ZRNameRef> key;
    ZRValueRef value;
    if (m_libraryMappings == nullptr || !ZRNameCreate(name, key.Out())) {
        ZRErrorReset();
        return false;
    }
    if (!ZRArrayFetchValue(m_libraryMappings, false, key.Get(), &value) ||
        ZRValueGetTypeCode(value) != kZRValueTypeCodeString || ZRStringIsEmpty(ZRStringRef(value)))
        return false;
    *path = ZRRetain(ZRStringRef(value));
    return true;
}

bool ZRDispatcher::HasLibraryMapping(ZRStringRef name)
{
    ZRAutoRef<ZRStringRef> path;
    return LookupLibraryMapping(name, path.Out());
}

// --- Folders and start-up ---

void ZRDispatcher::SetStartFolder(ZRStringRef folder)
{
    ZRStringRef old = m_startFolder;
    // The new folder is retained before the old one is released, so passing the string already
    // held is harmless. Null clears the folder. SetEngineFolder keeps the same order.
    m_startFolder = folder != nullptr ? ZRRetain(folder) : nullptr;
    if (old != nullptr)
        ZRValueRelease(old);
}

void ZRDispatcher::SetEngineFolder(ZRStringRef folder)
{
    ZRStringRef old = m_engineFolder;
    m_engineFolder = folder != nullptr ? ZRRetain(folder) : nullptr;
    if (old != nullptr)
        ZRValueRelease(old);
}

// Sends "startUp" to the current card of the default stack, with the starting-up state set
// meanwhile. Returns null if there is no default stack or the handler deleted it. A stack without
// a card gets no message but is still returned.
ZRStack* ZRDispatcher::SendStartup()
{
    ZRObject* object = ZRdefaultstack.Get();
    if (object == nullptr || object->GetType() != kZRObjectTypeStack)
        return nullptr;
    auto* stack = static_cast<ZRStack*>(object);
    ZRObjectHandle handle(stack);
    stack->SetState(true, kZRStackStateStartingUp);
    if (ZRCard* card = stack->EnsureCurrentCard())
        card->SendMessage(ZREngineName<"startUp">());
    else
        ZRErrorReset();
    // The handler may have deleted the stack, so the handle is asked before the pointer is used
    // again.
    if (!handle.IsValid())
        return nullptr;
    stack->SetState(false, kZRStackStateStartingUp);
    return stack;
}
