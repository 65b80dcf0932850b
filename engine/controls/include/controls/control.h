// The base of every control (buttons, fields, images, groups ...): what a stack asks of any of
// its controls when it looks one up. A stack keeps its controls in one ring; cards refer to them.
// The control kinds fill in the rest of the control's operations.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object.h"

class ZRStack;

class ZRControl : public ZRObject {
public:
    ZRControl() = default;
    ZRControl(const ZRControl& source) : ZRObject(source) {}

    // A copy of the control with its kind and its id, owned by nobody yet; null when memory runs
    // out. Each kind copies itself.
    virtual ZRControl* Clone() const = 0;
    // The control when it is of the kind (kZRObjectTypeAnyControl takes any control) and a
    // script's name names it (ZRObjectNameMatches); otherwise null. A group may answer a member.
    virtual ZRControl* MatchName(ZRObjectType kind, ZRStringRef name);
    // The control when it is of the kind and has the id; otherwise null.
    virtual ZRControl* MatchId(ZRObjectType kind, uint32_t id);
    // A depth-first search of the control and, for a group, of its members, by kind and id; a
    // control that holds nothing answers MatchId.
    virtual ZRControl* FindObjectById(ZRObjectType kind, uint32_t id);
    // Counting controls of a kind in layer order: a control of the kind takes its turn when
    // *remaining is 0 and answers itself, else it lowers *remaining; a group then asks its members.
    // Null when the turn did not come.
    virtual ZRControl* FindByNumber(ZRObjectType kind, uint32_t* remaining);
    // Adds the controls of the kind (a group: itself and its members) to *count, stopping at
    // upTo; true when upTo was reached (and counted when it is of the kind).
    virtual bool CountOfType(ZRObjectType kind, const ZRObject* upTo, uint32_t* count);

    // Registers and withdraws the control's accelerator key for the stack in the open-stack
    // list's table; buttons have keys, other controls do nothing.
    virtual void RegisterAccelerator(ZRStack*) {}
    virtual void WithdrawAccelerator(ZRStack*) {}
    // The compact command's work on the control; most controls have none.
    virtual void Compact() {}

    // True when a control of this type is of the kind asked (49 takes every control).
    bool IsOfKind(ZRObjectType kind) const
    {
        return kind == GetType() || (kind == kZRObjectTypeAnyControl && GetType() > kZRObjectTypeCard);
    }
};
