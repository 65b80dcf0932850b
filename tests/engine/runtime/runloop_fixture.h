// Shared test doubles of the run-loop tests: an object that logs the input and timed messages it
// receives (as "timer <message>" when one reaches its own timer operation), and a fixture that
// starts what the run loop stands on (deletion pools, globals, engine names, the event queue) with
// a screen without windows on a test clock, and installs run-loop services that log deliveries
// instead of running scripts. Its objects hang under a root object, so that messages sent to them
// travel their path, where a front script logs each as "<target>:send <message>;" (a target that
// is no logging object, such as a stack's card, as "card").
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objects/object.h"
#include "runtime/ui_context.h"
#include "support/test_clock.h"

// Every call is appended to the log as "name:what;".
class LoggingObject : public ZRObject {
public:
    LoggingObject(std::string* log, const char* name) : m_log(log), m_label(name) {}

    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    void FocusIn() override { Log("focusIn"); }
    void FocusOut() override { Log("focusOut"); }
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    bool KeyUp(ZRStringRef text, uint32_t key) override;
    bool MouseMove(int16_t x, int16_t y) override;
    void MouseLeave() override { Log("mouseLeave"); }
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;

    const std::string& GetLabel() const { return m_label; }
    void Log(const std::string& what) { *m_log += m_label + ":" + what + ";"; }

private:
    std::string* m_log;
    std::string m_label;
};

class RunloopTest : public testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A name value (borrowed: the test keeps it until TearDown).
    ZRNameRef Name(const char* text);
    // A logging object under the root that the fixture deletes at the end unless the test deletes
    // it first.
    LoggingObject* NewObject(const char* label);
    // The object's long id, as listings name it (each new object has an id of its own).
    static std::string LongId(ZRObject* object);
    void DeleteObject(LoggingObject* object);

    // Engine messages for the object, due at the test clock's start plus seconds.
    void AddEngineMessage(LoggingObject* target, const char* message, double seconds);
    // A script message with its new id.
    uint32_t AddScriptMessage(LoggingObject* target, const char* message, double seconds);

    // What was delivered and sent, in order.
    std::string m_log;
    std::unique_ptr<TestClock> m_clock;
    ZRUIContext* m_screen = nullptr;
    double m_start = 0;

    // A hook a test sets to act inside a delivery (after it is logged).
    void (*m_onDeliver)(RunloopTest* test, ZRObject* target, ZRNameRef message) = nullptr;

private:
    static void Deliver(ZRObject* target, ZRNameRef message, const ZRMessageParameters* parameters);

    std::vector<ZRValueRef> m_values;
    std::vector<LoggingObject*> m_objects;
    LoggingObject* m_root = nullptr;
    LoggingObject* m_spy = nullptr;
};
