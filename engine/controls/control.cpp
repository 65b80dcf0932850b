// The control base's lookups by name and id.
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
