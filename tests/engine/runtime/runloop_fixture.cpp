// The run-loop test doubles.
#include "runloop_fixture.h"

#include <algorithm>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "exec/message_path.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/object_visitor.h"
#include "runtime/engine_names.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "runtime/runloop_services.h"
#include "system/system.h"

namespace {

// Sets up enough of the engine to test its run loop without a full start: globals, names, an event
// queue, a screen, a test clock and objects that write down what reaches them. Messages from the
// loop arrive through Deliver and input through LoggingObject's handlers, while a front script
// notes what is sent along the message path, so the order of events can be read from one log.
// Deliver and the wall clock are plain functions without a context, and they find the running test
// through this pointer, which SetUp sets and TearDown clears.
RunloopTest* s_current = nullptr;

// The wall clock reads the test clock, so that the engine's seconds (the due times scripts see)
// are the test's own.
double TestWallSeconds()
{
    return s_current != nullptr ? s_current->m_clock->Seconds() : 0;
}

std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(chars, length);
}

std::string Describe(ZRValueRef value)
{
    ZRStringRef description;
    // On success the description belongs to this function, which releases it once its text is
    // copied.
    if (!ZRValueCopyDescription(value, &description))
        return "?";
    std::string text = Text(description);
    ZRValueRelease(description);
    return text;
}

}  // namespace

bool LoggingObject::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnObject(this);
}

bool LoggingObject::KeyDown(ZRStringRef text, uint32_t key)
{
    std::string units;
    // The characters are logged as numbers, so control characters stay readable. The text "ab"
    // with key 98 gives "keyDown 97 98 98", where the last number is the key.
    for (uint32_t i = 0; i < ZRStringGetLength(text); ++i)
        units += std::to_string(ZRStringGetCharAtIndex(text, i)) + " ";
    Log("keyDown " + units + std::to_string(key));
    return true;
}

bool LoggingObject::KeyUp(ZRStringRef text, uint32_t key)
{
    Log("keyUp " + std::to_string(ZRStringGetLength(text)) + " " + std::to_string(key));
    return true;
}

bool LoggingObject::MouseMove(int16_t x, int16_t y)
{
    Log("mouseMove " + std::to_string(x) + "," + std::to_string(y));
    return true;
}

bool LoggingObject::MouseDown(uint16_t button)
{
    Log("mouseDown " + std::to_string(button));
    return true;
}

bool LoggingObject::MouseUp(uint16_t button, bool release)
{
    Log("mouseUp " + std::to_string(button) + (release ? " outside" : ""));
    return true;
}

bool LoggingObject::MouseDoubleDown(uint16_t button)
{
    Log("mouseDoubleDown " + std::to_string(button));
    return true;
}

bool LoggingObject::MouseDoubleUp(uint16_t button)
{
    Log("mouseDoubleUp " + std::to_string(button));
    return true;
}

void LoggingObject::Timer(ZRNameRef message, const ZRMessageParameters*)
{
    Log("timer " + Text(ZRNameGetString(message)));
}

namespace {

// A front script that logs every message sent, under its target's label.
class MessageSpy : public LoggingObject {
public:
    using LoggingObject::LoggingObject;
    ZRExecStatus HandleMessage(ZRScriptHandlerType, ZRNameRef message, ZRParameter*, ZRObject*) override
    {
        // The cast gives null for a target of another kind as well as for no target, and both are
        // logged as "card".
        auto* target = dynamic_cast<LoggingObject*>(ZRtarget.Get());
        std::string label = target != nullptr ? target->GetLabel() : "card";
        *m_spyLog += label + ":send " + Text(ZRNameGetString(message)) + ";";
        // Reports the message as not handled, so that the spy only listens and the message goes on
        // along its path.
        return kZRExecStatusNotHandled;
    }
    bool HandlesOnlyByScript() const override { return false; }
    // Used without a null check, so it must be set before the spy is put among the front scripts,
    // as SetUp does.
    std::string* m_spyLog = nullptr;
};

}  // namespace

void RunloopTest::SetUp()
{
    ASSERT_TRUE(ZRDeletionPoolsInitialize());
    ASSERT_TRUE(ZREngineInitGlobals());
    ASSERT_TRUE(ZREngineCreateNames());
    ZREventQueueInitialize();
    m_clock = std::make_unique<TestClock>(1000000000);
    // Due times in the tests are offsets from this reading, so they do not depend on the clock's
    // first value.
    m_start = m_clock->Seconds();
    m_screen = new ZRUIContext();
    ZRscreen = m_screen;
    s_current = this;
    ZRPlatformClockSetWallReading(TestWallSeconds);
    // Comes after the wall reading is replaced, so that the engine's time base is taken from the
    // test clock.
    ZRSystemResetTimeBase();
    ZRrunloopservices = {};
    ZRrunloopservices.deliverMessage = Deliver;
    m_root = new LoggingObject(&m_log, "root");
    ZRdefaultstack.Assign(m_root);
    auto* spy = new MessageSpy(&m_log, "spy");
    spy->m_spyLog = &m_log;
    m_spy = spy;
    ZRfrontscripts.push_back({ZRObjectHandle(m_spy), false});
}

void RunloopTest::TearDown()
{
    // Goes first, so that nothing is delivered through the fixture while its objects are being
    // taken down.
    ZRrunloopservices = {};
    ZRscreen = nullptr;
    // The screen goes before the objects and names, since messages still waiting in it may refer
    // to them.
    delete m_screen;
    ZREventQueueFinalize();
    ZRmousestack.Clear();
    ZRclickstack.Clear();
    for (LoggingObject* object : m_objects)
        delete object;
    // The list holds a handle to the spy, so it is emptied before the spy is deleted.
    ZRfrontscripts.clear();
    delete m_spy;
    delete m_root;
    ZRdefaultstack.Clear();
    for (ZRValueRef value : m_values)
        ZRValueRelease(value);
    m_clock.reset();
    ZRPlatformClockSetWallReading(nullptr);
    ZRSystemResetTimeBase();
    ZREngineReleaseNames();
    ZREngineReleaseGlobals();
    ZRDeletionPoolsFinalize();
    s_current = nullptr;
    // Fails a test that leaves an error pending. One that provokes an error has to reset it first.
    EXPECT_FALSE(ZRErrorIsPending());
}

ZRNameRef RunloopTest::Name(const char* text)
{
    ZRNameRef name = nullptr;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(text, uint32_t(strlen(text)), &name));
    // The fixture keeps the reference and releases it in TearDown, so callers must not release the
    // name themselves.
    m_values.push_back(name);
    return name;
}

LoggingObject* RunloopTest::NewObject(const char* label)
{
    LoggingObject* object = new LoggingObject(&m_log, label);
    object->SetParent(m_root);
    object->SetId(uint32_t(2000 + m_objects.size()));
    m_objects.push_back(object);
    return object;
}

void RunloopTest::DeleteObject(LoggingObject* object)
{
    // Taken off the list first, or TearDown would delete it a second time. The object must come
    // from NewObject and still be listed, since erasing the end position is not allowed.
    m_objects.erase(std::find(m_objects.begin(), m_objects.end(), object));
    delete object;
}

void RunloopTest::AddEngineMessage(LoggingObject* target, const char* message, double seconds)
{
    ASSERT_TRUE(m_screen->AddMessage(target, Name(message), m_start + seconds, 0, nullptr));
}

uint32_t RunloopTest::AddScriptMessage(LoggingObject* target, const char* message, double seconds)
{
    uint32_t id = 0;
    EXPECT_TRUE(m_screen->AddMessageFromThread(target, Name(message), m_start + seconds, nullptr, &id));
    return id;
}

void RunloopTest::Deliver(ZRObject* target, ZRNameRef message, const ZRMessageParameters* parameters)
{
    std::string what = Text(ZRNameGetString(message));
    // Null parameters log the bare name, while a list with no entries adds "()", so the two can be
    // told apart.
    if (parameters != nullptr) {
        what += "(";
        for (uint32_t i = 0; i < parameters->GetCount(); ++i)
            what.append(i > 0 ? "," : "").append(Describe(parameters->GetValue(i)));
        what += ")";
    }
    // The cast is unchecked: a message handled by this function must have a LoggingObject as its
    // target.
    static_cast<LoggingObject*>(target)->Log(what);
    // Called last, after the message is logged. The target is not used again here, so the callback
    // may delete it.
    if (s_current->m_onDeliver != nullptr)
        s_current->m_onDeliver(s_current, target, message);
}

std::string RunloopTest::LongId(ZRObject* object)
{
    ZRAutoRef<ZRStringRef> id;
    EXPECT_TRUE(object->CopyLongId(id.Out()));
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(id.Get(), &length);
    // Copies the characters before the reference to the id is dropped on return.
    return std::string(chars, length);
}
