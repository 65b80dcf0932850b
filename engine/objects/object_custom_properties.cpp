// Custom properties: reading and writing a key of a set through the getProp and setProp messages,
// and the rows that show the sets themselves. A getProp or setProp handler in the object's path
// may answer for the stored value or veto the change; one that reads or writes its own property
// reaches the stored value, since the message is not sent again while it runs. The message carries
// its key and value only when a handler may take it: most go along a path with none.
#include <new>
#include <span>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/exec_value.h"
#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "object_property_rows_private.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/property_set.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "syntax/property_code.h"

namespace {

// Whether a handler of the kind and name may run for a message sent to the object: false only when
// there is no front script, back script or stack in use to offer it to, no path is redirected, and
// every object from this one up to the dispatcher is plain (its public handler alone answers for
// it) and has no handler of the kind and name. A stack that names externals may load them when
// the message reaches it.
bool MayRunHandler(ZRObject* object, ZRScriptHandlerType kind, ZRNameRef message)
{
    if (!ZRfrontscripts.empty() || !ZRbackscripts.empty() || !ZRstacksinuse.empty() || ZRdynamicpath)
        return true;
    if (object->GetType() == kZRObjectTypeStack) {
        const auto* stack = dynamic_cast<const ZRStack*>(object);
        if (stack != nullptr && !ZRStringIsEmpty(stack->GetExternals()))
            return true;
    }
    for (ZRObject* on = object; on != nullptr && on != ZRdispatcher; on = on->GetMessageParent()) {
        // A card is plain but for the backgrounds on it.
        if (!on->IsPlainOnPath() && (on->GetType() != kZRObjectTypeCard || on->GetParentScript() != nullptr ||
                                     (on->GetHandlerList() == nullptr && !on->HasNothingToRun()) ||
                                     static_cast<ZRCard*>(on)->HoldsBackground()))
            return true;
        ZRScriptHandlerList* list = on->GetHandlerList();
        if (list != nullptr && list->LookUpHandler(kind, message) != nullptr)
            return true;
    }
    return false;
}

// Sends getProp (value null) or setProp for the property; for getProp with 1, *out holds the
// result's value.
ZRExecStatus SendPropMessage(ZRObject* object, ZRExecContext& context, ZRScriptHandlerType kind, ZRNameRef setName,
                             ZRNameRef propName, ZRValueRef value, ZRValueRef* out)
{
    bool named = !ZRNameIsEmpty(setName);
    ZRNameRef message = named ? setName : propName;
    ZRNameRef key = named ? propName : kZREmptyName;
    if (ZRlockmessages)
        return kZRExecStatusNotHandled;
    ZRScriptHandler* running = context.GetHandler();
    if (context.GetObject() == object && running != nullptr && ZRNameIsEqualToCaseless(running->GetName(), message))
        return kZRExecStatusNotHandled;

    ZRValueRef values[] = {ZRNameGetString(key), value};
    ZRParameter* parameters = nullptr;
    if (MayRunHandler(object, kind, message) &&
        !ZRParameterListCreateWithValues(std::span(values, value != nullptr ? 2 : 1), &parameters)) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return kZRExecStatusError;
    }
    ZRObjectHandle oldDefault = ZRdefaultstack;
    ZRObjectHandle oldTarget = ZRtarget;
    uint32_t oldTargetPart = ZRtargetpart;
    ZRdefaultstack = object->GetStack();
    ZRtarget = ZRObjectHandle(object);
    ZRtargetpart = 0;
    bool pushed = ZRExecContextStackGetDepth() < kZRExecContextStackCapacity && ZRExecContextStackPush(&context);
    // As for any message to the object: a handler that deletes it, and waits, must not free it
    // under the caller, which still stores into or marks it afterwards.
    bool began = object->BeginMessage();

    ZRObjectHandle self(object);
    ZRExecStatus status = ZRSendToFrontScripts(kind, message, parameters);
    if (status == kZRExecStatusPass || status == kZRExecStatusNotHandled)
        status = self.Get() != nullptr ? object->HandleMessage(kind, message, parameters, object) : kZRExecStatusNormal;
    object->EndMessage(began);

    if (pushed)
        ZRExecContextStackPop();
    ZRtarget = oldTarget;
    ZRtargetpart = oldTargetPart;
    if (oldDefault.Get() != nullptr && oldDefault.Get() != ZRdefaultstack.Get())
        ZRdefaultstack = oldDefault;
    ZRParameterListDelete(parameters);

    if (status == kZRExecStatusNormal && out != nullptr && !ZRresult->CopyValueRef(out)) {
        ZRErrorReset();
        return kZRExecStatusError;
    }
    return status;
}

// The set a row names: by its key, or the current set for none.
ZRObjectPropertySet* RowSet(ZRRowTarget target)
{
    ZRObjectPropertySet* set = nullptr;
    target.GetObject()->FindPropertySet(target.key != nullptr ? target.key : kZREmptyName, true, &set);
    return set;
}

}  // namespace

ZRExecStatus ZRObject::SendGetPropMessage(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName,
                                          ZRValueRef* out)
{
    return SendPropMessage(this, context, kZRScriptHandlerTypeGetProp, setName, propName, nullptr, out);
}

ZRExecStatus ZRObject::SendSetPropMessage(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName,
                                          ZRValueRef value)
{
    return SendPropMessage(this, context, kZRScriptHandlerTypeSetProp, setName, propName, value, nullptr);
}

bool ZRObject::GetCustomProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRExecValue& out)
{
    // The set's name may be lent by the set itself, which a handler can delete.
    ZRAutoRef<ZRNameRef> heldSet(ZRRetain(setName));
    ZRValueRef value = nullptr;
    switch (SendGetPropMessage(context, setName, propName, &value)) {
    case kZRExecStatusNormal:
        ZRExecValueSetWithValueRef(out, value);
        return true;
    case kZRExecStatusPass:
    case kZRExecStatusNotHandled: {
        ZRObjectPropertySet* set;
        if (!FindPropertySet(setName, false, &set) || !set->FetchProperty(context, propName, &value))
            value = ZRRetain(kZREmptyString);
        ZRExecValueSetWithValueRef(out, value);
        return true;
    }
    default:
        context.SetStatus(kZRExecStatusError);
        return false;
    }
}

bool ZRObject::SetCustomProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRExecValue& value)
{
    ZRAutoRef<ZRNameRef> heldSet(ZRRetain(setName));
    ZRAutoRef<ZRValueRef> boxed;
    if (!context.ExecValueToValueRef(value, boxed.Out()))
        return false;
    switch (SendSetPropMessage(context, setName, propName, boxed.Get())) {
    case kZRExecStatusNormal:
        return true;
    case kZRExecStatusPass:
    case kZRExecStatusNotHandled: {
        ZRObjectPropertySet* set;
        if (!EnsurePropertySet(setName, false, &set) || !set->StoreProperty(context, propName, boxed.Get()))
            return ZRObjectPropertyFailMemory(context);
        MarkPropertyChanged(kZRPropertyCustomProperty);
        return true;
    }
    default:
        context.SetStatus(kZRExecStatusError);
        return false;
    }
}

bool ZRObject::SetCurrentPropertySet(ZRNameRef name)
{
    if (m_propertySets == nullptr && (m_propertySets = ZRPropertySetCreate(kZREmptyName)) == nullptr)
        return false;
    if (ZRNameIsEqualToCaseless(m_propertySets->name, name))
        return true;
    ZRObjectPropertySet** link = &m_propertySets->next;
    while (*link != nullptr && !ZRNameIsEqualToCaseless((*link)->name, name))
        link = &(*link)->next;
    ZRObjectPropertySet* set = *link;
    if (set != nullptr) {
        *link = set->next;
    } else if ((set = ZRPropertySetCreate(name)) == nullptr) {
        return false;
    }
    set->next = m_propertySets;
    m_propertySets = set;
    return true;
}

bool ZRObject::SetPropertySetNames(uint32_t count, const ZRNameRef* names)
{
    // Make every missing set first, so that running out of memory leaves the list as it was.
    ZRObjectPropertySet* made = nullptr;
    ZRObjectPropertySet** madeTail = &made;
    for (uint32_t i = 0; i < count; ++i) {
        ZRObjectPropertySet* existing;
        if (FindPropertySet(names[i], false, &existing))
            continue;
        // A name listed twice, in any case, makes one set.
        bool listed = false;
        for (ZRObjectPropertySet* set = made; set != nullptr && !listed; set = set->next)
            listed = ZRNameIsEqualToCaseless(set->name, names[i]);
        if (listed)
            continue;
        ZRObjectPropertySet* set = ZRPropertySetCreate(names[i]);
        if (set == nullptr) {
            while (made != nullptr) {
                ZRObjectPropertySet* next = made->next;
                ZRPropertySetDestroy(made);
                made = next;
            }
            return false;
        }
        *madeTail = set;
        madeTail = &set->next;
    }
    ZRObjectPropertySet* old = m_propertySets;
    ZRObjectPropertySet* fresh = nullptr;
    ZRObjectPropertySet** tail = &fresh;
    for (uint32_t i = 0; i < count; ++i) {
        ZRObjectPropertySet** link = &old;
        while (*link != nullptr && !ZRNameIsEqualToCaseless((*link)->name, names[i]))
            link = &(*link)->next;
        ZRObjectPropertySet* set = *link;
        if (set != nullptr) {
            *link = set->next;
        } else {
            // Made above, unless the same name was listed twice (the first one took it).
            ZRObjectPropertySet** m = &made;
            while (*m != nullptr && !ZRNameIsEqualToCaseless((*m)->name, names[i]))
                m = &(*m)->next;
            if (*m == nullptr)
                continue;
            set = *m;
            *m = set->next;
        }
        set->next = nullptr;
        *tail = set;
        tail = &set->next;
    }
    ZRObjectPropertySet* defaultSet = nullptr;
    while (old != nullptr) {
        ZRObjectPropertySet* next = old->next;
        if (defaultSet == nullptr && ZRNameIsEmpty(old->name)) {
            defaultSet = old;
            defaultSet->next = nullptr;
        } else {
            ZRPropertySetDestroy(old);
        }
        old = next;
    }
    if (defaultSet == nullptr && fresh != nullptr && !ZRNameIsEmpty(fresh->name))
        defaultSet = ZRPropertySetCreate(kZREmptyName);  // out of memory here only loses the placeholder
    if (defaultSet == nullptr)
        ZRErrorReset();
    if (defaultSet != nullptr) {
        defaultSet->next = fresh;
        fresh = defaultSet;
    }
    m_propertySets = fresh;
    return true;
}

// --- The set rows ---

void ZRObjectGetCustomPropertySet(ZRExecContext&, ZRRowTarget target, ZRStringRef& out)
{
    out = static_cast<ZRStringRef>(ZRRetain(ZRNameGetString(target.GetObject()->GetCurrentPropertySetName())));
}

void ZRObjectSetCustomPropertySet(ZRExecContext& context, ZRRowTarget target, ZRStringRef text)
{
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(text, name.Out()) || !target.GetObject()->SetCurrentPropertySet(name.Get()))
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectGetCustomPropertySets(ZRExecContext& context, ZRRowTarget target, uint32_t& count, ZRStringRef*& names)
{
    uint32_t total = 0;
    for (ZRObjectPropertySet* set = target.GetObject()->GetPropertySets(); set != nullptr; set = set->next)
        total += ZRNameIsEmpty(set->name) ? 0 : 1;
    count = 0;
    names = nullptr;
    if (total == 0)
        return;
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRStringRef) * total, &block)) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    names = static_cast<ZRStringRef*>(block);
    for (ZRObjectPropertySet* set = target.GetObject()->GetPropertySets(); set != nullptr; set = set->next)
        if (!ZRNameIsEmpty(set->name))
            names[count++] = static_cast<ZRStringRef>(ZRRetain(ZRNameGetString(set->name)));
}

void ZRObjectSetCustomPropertySets(ZRExecContext& context, ZRRowTarget target, uint32_t count,
                                   const ZRStringRef* names)
{
    void* block = nullptr;
    if (count != 0 && !ZRMemoryAllocate(sizeof(ZRNameRef) * count, &block)) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    auto* keys = static_cast<ZRNameRef*>(block);
    uint32_t made = 0;
    bool ok = true;
    // The default set is never listed and always stays: an empty line (a final line feed among
    // them) does not name it, or it would be taken out and a fresh, empty one put first.
    for (uint32_t i = 0; i < count && ok; ++i) {
        if (ZRStringIsEmpty(names[i]))
            continue;
        ok = ZRNameCreate(names[i], &keys[made]);
        if (ok)
            ++made;
    }
    ok = ok && target.GetObject()->SetPropertySetNames(made, keys);
    for (uint32_t i = 0; i < made; ++i)
        ZRValueRelease(keys[i]);
    ZRMemoryDeallocate(block);
    if (!ok)
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectGetCustomKeys(ZRExecContext& context, ZRRowTarget target, ZRStringRef& out)
{
    ZRObjectPropertySet* set = RowSet(target);
    if (set == nullptr) {
        out = nullptr;
        return;
    }
    if (!set->ListKeys(&out))
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectSetCustomKeys(ZRExecContext& context, ZRRowTarget target, ZRStringRef keys)
{
    if (ZRStringIsEmpty(keys)) {
        if (ZRObjectPropertySet* set = RowSet(target))
            set->Clear();
        return;
    }
    ZRObjectPropertySet* set;
    if (!target.GetObject()->EnsurePropertySet(target.key != nullptr ? target.key : kZREmptyName, true, &set) ||
        !set->SetKeys(context, keys))
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectGetCustomProperties(ZRExecContext& context, ZRRowTarget target, ZRValueRef& out)
{
    ZRObjectPropertySet* set = RowSet(target);
    if (set == nullptr) {
        out = ZRRetain(kZREmptyString);
        return;
    }
    ZRArrayRef array;
    if (!set->CopyProperties(&array)) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    out = array;
}

void ZRObjectSetCustomProperties(ZRExecContext& context, ZRRowTarget target, ZRValueRef value)
{
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeArray) {
        if (ZRObjectPropertySet* set = RowSet(target))
            set->Clear();
        return;
    }
    ZRObjectPropertySet* set;
    if (!target.GetObject()->EnsurePropertySet(target.key != nullptr ? target.key : kZREmptyName, true, &set) ||
        !set->SetProperties(static_cast<ZRArrayRef>(value)))
        ZRObjectPropertyFailMemory(context);
}
