// Shared set-up of the stack tests: the deletion pools, the engine names, a dispatcher, the card
// histories and the stack lists, all made fresh for each test; a plain control kind; and handlers
// built in place from one statement that runs a test action.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/control.h"
#include "controls/group.h"
#include "engine/objects/object_fixture.h"
#include "exec/exec_context.h"
#include "exec/script_handler.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/ui_context.h"

// A control of any kind, copying itself as a plain control.
class TestControl : public ZRControl {
public:
    explicit TestControl(ZRObjectType type = kZRObjectTypeButton) : m_type(type) {}
    TestControl(const TestControl& source) : ZRControl(source), m_type(source.m_type) {}
    ZRObjectType GetType() const override { return m_type; }
    // A plain control's visit: it is none of the kinds whose visits read it as their class.
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    ZRControl* Clone() const override;

private:
    ZRObjectType m_type;
};

// Gives the object a handler of one statement that runs action and then leaves status.
void AddHandler(ZRObject* object, ZRScriptHandlerType type, const char* name,
                std::function<void(ZRExecContext&)> action, ZRExecStatus status = kZRExecStatusNormal);

// A screen without windows that lists one display of 800 by 600.
class OneDisplayScreen : public ZRUIContext {
public:
    bool IsDisplayCacheValid() override { return true; }
    bool ListDisplays(bool workArea, ZRDisplayInfo** out, uint32_t* count) override;
};

class StackTest : public ObjectTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new main stack of the dispatcher, named (unless null), with n cards named "c1", "c2" ...
    ZRStack* NewMainStack(const char* name, uint32_t cards = 0);
    // A new substack of main, named.
    ZRStack* NewSubstack(ZRStack* main, const char* name);
    // Appends a new card named name to the stack's ring (no messages).
    ZRCard* AppendCard(ZRStack* stack, const char* name);
    // A new control of the kind in the stack's ring with the id and name.
    TestControl* NewControl(ZRStack* stack, ZRObjectType type, uint32_t id, const char* name);
    // A new empty group in the stack's ring with a new id and the flag bits set.
    ZRGroup* NewFlaggedGroup(ZRStack* stack, uint32_t flags);

    std::string m_log;
};
