// The control base's lookups by name, id and number, and its count.
#include "controls/control.h"

#include "objects/object_name_match.h"

ZRControl* ZRControl::MatchName(ZRObjectType kind, ZRStringRef name)
{
    return IsOfKind(kind) && ZRObjectNameMatches(name, GetType(), GetName()) ? this : nullptr;
}

ZRControl* ZRControl::MatchId(ZRObjectType kind, uint32_t id)
{
    return IsOfKind(kind) && GetId() == id ? this : nullptr;
}

ZRControl* ZRControl::FindObjectById(ZRObjectType kind, uint32_t id)
{
    return MatchId(kind, id);
}

ZRControl* ZRControl::FindByNumber(ZRObjectType kind, uint32_t* remaining)
{
    if (!IsOfKind(kind))
        return nullptr;
    if (*remaining == 0)
        return this;
    --*remaining;
    return nullptr;
}

bool ZRControl::CountOfType(ZRObjectType kind, const ZRObject* upTo, uint32_t* count)
{
    if (IsOfKind(kind))
        ++*count;
    return upTo == this;
}
