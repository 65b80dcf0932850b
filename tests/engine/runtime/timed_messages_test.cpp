// Timed messages: due order, delivery with and without dispatching, cancelling, the listing of
// pending messages, the scheduling limit, and allocation failures. The clock is a test clock, so
// every due time and every wait is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "foundation/testing.h"
#include "runloop_fixture.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "runtime/pending_message_list.h"
#include "runtime/runloop_services.h"

namespace {

// Pins down the screen's timed messages by filling its pending list, then draining it at times the
// test picks. Messages go in through the fixture's add helpers or the screen's own calls; HandleAt
// takes them out one per call, and what was delivered is read from m_log. Listing and
// GetPendingMessageCount show what still waits: the listing covers script messages only, the count
// engine messages too. The last tests drive a ZRPendingMessageList of their own, with callbacks
// that count how many messages a walk or a cancel looks at.
class TimedMessages : public RunloopTest {
protected:
    // Delivers at most one message at the given time without waiting.
    bool HandleAt(double seconds, bool dispatch, double* next = nullptr)
    {
        // The time is handed in as now, so a test steps through time without moving m_clock.
        double now = m_start + seconds;
        // A far upper bound that the call lowers to the earliest due time it has to wait for. All
        // due times in these tests lie well below it.
        double nextDue = m_start + 1000;
        bool delivered = m_screen->HandlePendingMessages(&now, &nextDue, dispatch);
        // Given back relative to the start, so it compares directly with the seconds passed to the
        // add helpers.
        if (next != nullptr)
            *next = nextDue - m_start;
        return delivered;
    }
    // The pending script messages as text, one per line as "id,due,name,long id". The string
    // belongs to the caller, so it is released once its characters are copied.
    std::string Listing()
    {
        ZRStringRef listing;
        EXPECT_TRUE(m_screen->ListPendingMessages(nullptr, &listing));
        uint32_t length;
        const char* chars = ZRStringGetNativeCharPtrAndLength(listing, &length);
        std::string text(chars, length);
        ZRValueRelease(listing);
        return text;
    }
};

}  // namespace

TEST_F(TimedMessages, EqualDueTimesAreDeliveredInTheOrderAdded)
{
    LoggingObject* a = NewObject("a");
    AddEngineMessage(a, "second", 5);
    AddEngineMessage(a, "third", 5);
    AddEngineMessage(a, "first", 2);
    // A script message between engine messages with the same due time: the order of adding
    // decides, whatever the kind.
    AddScriptMessage(a, "fourth", 5);
    AddEngineMessage(a, "fifth", 5);
    // Each call delivers one message at most, so the loop runs until a call finds nothing due.
    while (HandleAt(10, true)) {
    }
    EXPECT_EQ(m_log, "a:first;a:second;a:third;a:fourth;a:fifth;");
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 0u);
}

TEST_F(TimedMessages, WithoutADeliveryServiceTheObjectsTimerOperationRuns)
{
    // With no service to call, delivery falls back to the target's Timer, which logs "timer"
    // before the name. That prefix tells the two routes apart in m_log.
    ZRrunloopservices.deliverMessage = nullptr;
    LoggingObject* a = NewObject("a");
    AddEngineMessage(a, "first", 1);
    AddScriptMessage(a, "second", 2);
    while (HandleAt(10, true)) {
    }
    EXPECT_EQ(m_log, "a:timer first;a:timer second;");
}

TEST_F(TimedMessages, NothingIsDeliveredBeforeItsDueTime)
{
    LoggingObject* a = NewObject("a");
    AddEngineMessage(a, "later", 3);
    double next;
    EXPECT_FALSE(HandleAt(2.5, true, &next));
    EXPECT_EQ(next, 3);  // the wait sleeps until the message is due
    EXPECT_EQ(m_log, "");
    // A message is due at exactly its due time, not only after it.
    EXPECT_TRUE(HandleAt(3, true));
    EXPECT_EQ(m_log, "a:later;");
}

TEST_F(TimedMessages, WithoutDispatchingScriptMessagesWaitAndIdleIsPushedBack)
{
    LoggingObject* a = NewObject("a");
    AddEngineMessage(a, "idle", 1);
    AddScriptMessage(a, "scripted", 1);
    AddEngineMessage(a, "mouseStillDown", 2);
    // One call pushes "idle" back by the idle rate and delivers the engine message behind it.
    EXPECT_TRUE(HandleAt(2, false));
    // "scripted" was due before "mouseStillDown" but is passed over, because script messages need
    // dispatching. "idle" moved to 2 + 0.2 = 2.2, so it is no longer due at 2 and the next call
    // finds nothing.
    EXPECT_EQ(m_log, "a:mouseStillDown;");
    EXPECT_FALSE(HandleAt(2, false));
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 2u);

    // "idle" is now due idlerate (200 ms) after the moment it was pushed back.
    m_log.clear();
    EXPECT_TRUE(HandleAt(2.2, true));
    EXPECT_TRUE(HandleAt(2.2, true));
    // "scripted" kept its due time of 1 while it was passed over, so it comes before "idle" at
    // 2.2.
    EXPECT_EQ(m_log, "a:scripted;a:idle;");
}

TEST_F(TimedMessages, AWaitWithoutDispatchingSleepsOnlyForEngineMessages)
{
    LoggingObject* a = NewObject("a");
    AddScriptMessage(a, "scripted", 1);
    AddEngineMessage(a, "mouseStillDown", 2);
    double next;
    EXPECT_FALSE(HandleAt(0, false, &next));
    // The script message due at 1 must not shorten this wait: the loop would wake for a message it
    // may not deliver yet. With dispatching, the same list gives 1.
    EXPECT_EQ(next, 2);
    EXPECT_FALSE(HandleAt(0, true, &next));
    EXPECT_EQ(next, 1);
}

TEST_F(TimedMessages, MessagesOfDeletedObjectsDisappearSilently)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* gone = NewObject("gone");
    AddScriptMessage(gone, "lost", 1);
    AddScriptMessage(a, "kept", 2);
    DeleteObject(gone);
    // The dead object's message is left out of the listing, though it stays in the list until its
    // turn comes. The due time reads 1002 because the test clock starts at 1000.
    EXPECT_EQ(Listing(), "2,1002,kept," + LongId(a));
    // Taking out a message whose target is gone still counts as handling one, so the call returns
    // true and "kept" needs a second call.
    EXPECT_TRUE(HandleAt(5, true));  // the lost message goes without any call
    EXPECT_TRUE(HandleAt(5, true));
    EXPECT_EQ(m_log, "a:kept;");
}

TEST_F(TimedMessages, AnObjectThatRemovesItsReferencesTakesItsMessagesAlong)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    AddScriptMessage(a, "one", 1);
    AddEngineMessage(a, "two", 2);
    AddScriptMessage(b, "kept", 3);
    // Unlike deletion in the test above, this empties the list of the object's messages at once,
    // script and engine alike, as the count shows straight away.
    a->RemoveReferences();
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 1u);
}

TEST_F(TimedMessages, ListingShowsScriptMessagesInDueOrder)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    AddEngineMessage(a, "idle", 0.5);
    EXPECT_EQ(AddScriptMessage(a, "later", 12.25), 1u);
    EXPECT_EQ(AddScriptMessage(b, "sooner", 3), 2u);
    // Due times are written with at most six decimals and no trailing zeros: 1003.1234567 becomes
    // 1003.123457, while 1012.25 and 1003 stay short.
    EXPECT_EQ(AddScriptMessage(b, "fraction", 3.1234567), 3u);
    // Ids follow the order of adding and lines follow due time, so id 1 comes last. "idle" is due
    // first but is an engine message, so it is not listed.
    EXPECT_EQ(Listing(), "2,1003,sooner," + LongId(b) + "\n3,1003.123457,fraction," + LongId(b) +
                             "\n1,1012.25,later," + LongId(a));
}

TEST_F(TimedMessages, ListingIsEmptyWithoutScriptMessages)
{
    AddEngineMessage(NewObject("a"), "idle", 1);
    EXPECT_EQ(Listing(), "");
}

TEST_F(TimedMessages, CancellingByNameArgumentAndId)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    ZRValueRef argument = kZRTrueString;
    ZRValueRef other = kZRFalseString;
    ASSERT_TRUE(m_screen->DelayMessageWithArgument(a, argument, Name("internal"), 1000));
    ASSERT_TRUE(m_screen->DelayMessageWithArgument(a, other, Name("internal"), 1000));
    ASSERT_TRUE(m_screen->DelayMessage(b, Name("idle"), 1000));
    uint32_t first = AddScriptMessage(a, "ping", 1);
    AddScriptMessage(a, "ping", 1);

    // A cancelled argument removes only the messages carrying that very value.
    m_screen->CancelMessage(a, Name("INTERNAL"), argument);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 4u);
    // Id 0 is no script message's id: nothing goes.
    m_screen->CancelMessageById(0);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 4u);
    m_screen->CancelMessageById(first);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 3u);
    // A null name and null argument match everything of the object: the remaining "internal" and
    // the second "ping" go, and b's "idle" stays.
    m_screen->CancelMessage(a, nullptr, nullptr);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 1u);

    while (HandleAt(10, true)) {
    }
    EXPECT_EQ(m_log, "b:idle;");
}

TEST_F(TimedMessages, DelayingAgainReplacesTheEarlierMessage)
{
    LoggingObject* a = NewObject("a");
    ASSERT_TRUE(m_screen->DelayMessage(a, Name("idle"), 100));
    // The name matches whatever its case, so this replaces "idle" instead of adding a third
    // message. The new spelling and the new delay both apply.
    ASSERT_TRUE(m_screen->DelayMessage(a, Name("IDLE"), 300));
    ASSERT_TRUE(m_screen->DelayMessage(a, Name("tooltip"), 200));
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 2u);
    // The first "idle" would have been due at 0.1, so a delivery here would mean it had survived
    // its replacement.
    EXPECT_FALSE(HandleAt(0.15, true));
    EXPECT_TRUE(HandleAt(0.3, true));
    EXPECT_TRUE(HandleAt(0.3, true));
    EXPECT_EQ(m_log, "a:tooltip;a:IDLE;");
}

TEST_F(TimedMessages, PostedMessagesCarryTheirParametersAndAreDueNow)
{
    LoggingObject* a = NewObject("a");
    // A second parameter without a first is dropped: the log shows "none" with no parameters at
    // all.
    ASSERT_TRUE(m_screen->PostPendingMessage(a, Name("none"), nullptr, kZRTrueString));
    ASSERT_TRUE(m_screen->PostPendingMessage(a, Name("one"), kZRTrueString, nullptr));
    ASSERT_TRUE(m_screen->PostPendingMessage(a, Name("two"), kZRTrueString, kZRFalseString));
    while (HandleAt(0, true)) {
    }
    EXPECT_EQ(m_log, "a:none;a:one(\"true\");a:two(\"true\",\"false\");");
}

TEST_F(TimedMessages, ScriptsMayHaveAtMost65535MessagesPending)
{
    LoggingObject* a = NewObject("a");
    ZRNameRef name = Name("m");
    uint32_t id = 0;
    // Each add must succeed, and the ids run from 1 up to 65535, the full number a script may have
    // pending.
    for (uint32_t i = 0; i < 65535; ++i)
        ASSERT_TRUE(m_screen->AddMessageFromThread(a, name, m_start + 1, nullptr, &id));
    EXPECT_EQ(id, 65535u);
    // Cleared so that the check below can tell that a refused add leaves the id alone.
    id = 0;
    EXPECT_FALSE(m_screen->AddMessageFromThread(a, name, m_start + 1, nullptr, &id));
    // Reaching the limit is no error: the caller learns of it only from the false result.
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 65535u);
}

TEST_F(TimedMessages, AllocationFailuresLeaveNothingBehind)
{
    LoggingObject* a = NewObject("a");
    ZRNameRef name = Name("m");
    // One screen call per case, false on failure. The lambdas capture nothing, so they convert to
    // plain function pointers.
    struct Case {
        const char* what;
        bool (*call)(ZRUIContext* screen, ZRObject* target, ZRNameRef name);
    };
    static const Case kCases[] = {
        {"add", [](ZRUIContext* s, ZRObject* t, ZRNameRef n) { return s->AddMessage(t, n, 1, 0, nullptr); }},
        {"delay with argument",
         [](ZRUIContext* s, ZRObject* t, ZRNameRef n) { return s->DelayMessageWithArgument(t, kZRTrueString, n, 5); }},
        {"post", [](ZRUIContext* s, ZRObject* t, ZRNameRef n) {
             return s->PostPendingMessage(t, n, kZRTrueString, kZRFalseString);
         }},
        {"list", [](ZRUIContext* s, ZRObject*, ZRNameRef) {
             ZRStringRef listing;
             if (!s->ListPendingMessages(nullptr, &listing))
                 return false;
             ZRValueRelease(listing);
             return true;
         }},
    };
    // Gives the "list" case a script message to write out, since engine messages are not listed.
    AddScriptMessage(a, "listed", 2);
    for (const Case& c : kCases) {
        // Fails the first allocation of the call, then the second and so on, until the call gets
        // through. Each allocation the call makes is thus made to fail once.
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << c.what << ", failing allocation " << n);
            // Read anew on each attempt, because the messages of cases that succeeded stay in the
            // list.
            uint32_t before = m_screen->GetPendingMessageCount();
            ZRTestingFailAllocation(n);
            bool ok = c.call(m_screen, a, name);
            // Read before the injection is switched off. It shows that the failure really came
            // from the injected allocation and not from another cause.
            bool injected = !ZRTestingAllocationFailurePending();
            ZRTestingFailAllocation(0);
            if (ok)
                break;
            ASSERT_TRUE(injected);
            ZRErrorReset();
            EXPECT_EQ(m_screen->GetPendingMessageCount(), before);
        }
    }
}

TEST_F(TimedMessages, ManyMessagesKeepDueOrderThenPostingOrder)
{
    // Enough messages, with few distinct due times, that the list's storage splits and empties
    // many times; the listing must always equal a stable sort by due time.
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    ZRNameRef name = Name("m");
    struct Expected { double due; uint32_t id; LoggingObject* target; };
    std::vector<Expected> expected;
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // A fixed generator, so each run posts the same messages. The first step gives a seed
        // whose upper half is 54236, and 54236 % 37 = 31, so the first message is due at start +
        // 31.
        seed = seed * 1103515245 + 12345;
        double due = m_start + double((seed >> 16) % 37);
        // Every third message goes to b: 1000 to b and 2000 to a, mixed among the same due times.
        LoggingObject* target = i % 3 == 0 ? b : a;
        uint32_t id = 0;
        ASSERT_TRUE(m_screen->AddMessageFromThread(target, name, due, nullptr, &id));
        expected.push_back({due, id, target});
    }
    // Compares the list with a model. It captures expected by reference, so each stage sees the
    // entries erased since the last one; the stable sort keeps equal due times in posting order.
    auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        std::vector<Expected> sorted = expected;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Expected& x, const Expected& y) { return x.due < y.due; });
        std::string listing = Listing();
        std::string want;
        // The due times are whole seconds, so printing them as int gives the same text as the
        // listing.
        for (const Expected& e : sorted)
            want += std::to_string(e.id) + "," + std::to_string(int(e.due)) + ",m," + LongId(e.target) + "\n";
        if (!want.empty())
            want.pop_back();
        EXPECT_EQ(listing, want);
        EXPECT_EQ(m_screen->GetPendingMessageCount(), sorted.size());
    };
    check("added");
    // Cancels indexes 0, 7, 14 and so on, 429 messages in all, and the erase below drops the same
    // indexes from the model. 2571 remain.
    for (size_t i = 0; i < expected.size(); i += 7)
        m_screen->CancelMessageById(expected[i].id);
    std::erase_if(expected, [n = size_t(0)](const Expected&) mutable { return n++ % 7 == 0; });
    check("some cancelled by id");
    // b still has 857 messages, 1000 less the 143 whose index divides by both 3 and 7. The 1714 of
    // a remain to be delivered.
    m_screen->CancelMessage(b, nullptr, nullptr);
    std::erase_if(expected, [b](const Expected& e) { return e.target == b; });
    check("one object's cancelled");

    size_t delivered = 0;
    while (HandleAt(100, true))
        ++delivered;
    EXPECT_EQ(delivered, expected.size());
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 0u);
}

TEST_F(TimedMessages, DelayingWithoutANameOnlyCancels)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    AddEngineMessage(a, "idle", 1);
    AddScriptMessage(a, "scripted", 1);
    AddEngineMessage(b, "tooltip", 1);
    // Every message of a goes; a message without a name would have nothing to deliver.
    ASSERT_TRUE(m_screen->DelayMessage(a, nullptr, 100));
    // The call returns true although it added nothing, and both the engine and the script message
    // of a are gone.
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 1u);
    while (HandleAt(10, true)) {
    }
    EXPECT_EQ(m_log, "b:tooltip;");
}

// A due time that is not a number is due when the message is added; it must not hold back the
// messages behind it.
TEST_F(TimedMessages, ANaNDueTimeIsDueNow)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* what; bool script; };
    static constexpr Case kCases[] = {{"engine message", false}, {"script message", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        LoggingObject* a = NewObject("a");
        AddEngineMessage(a, "one", 1);
        uint32_t id = 0;
        // Both ways in must replace the NaN. It compares false with every number, so left in place
        // it would never test as due, and a walk that stops at the first message not yet due would
        // stop there.
        ASSERT_TRUE(c.script ? m_screen->AddMessageThreadSafe(a, Name("nan"), kNaN, nullptr, &id)
                             : m_screen->AddMessage(a, Name("nan"), kNaN, 0, nullptr));
        AddEngineMessage(a, "two", 2);
        AddScriptMessage(a, "three", 3);
        while (HandleAt(5, true)) {
        }
        // "nan" takes the clock's time at the add, which is the start, so it comes before "one" at
        // start + 1.
        EXPECT_EQ(m_log, "a:nan;a:one;a:two;a:three;");
        EXPECT_EQ(m_screen->GetPendingMessageCount(), 0u);
    }
}

// Without dispatching, one call looks at each due message once, however many "idle" messages it
// pushes back among many waiting script messages.
TEST(PendingMessageList, OneWalkLooksAtEachDueMessageOnce)
{
    ZRPendingMessageList list;
    constexpr uint32_t kScripts = 2000, kIdles = 300;
    for (uint32_t i = 0; i < kScripts + kIdles; ++i) {
        // The step is 2300 / 300 = 7 in whole numbers, so "idle" stands at 0, 7 and so on up to
        // 2093, exactly 300 of them. The others get i + 1, which is never 0.
        bool idle = i % ((kScripts + kIdles) / kIdles) == 0 && i / ((kScripts + kIdles) / kIdles) < kIdles;
        ASSERT_TRUE(list.Add(1.0, ZRPendingMessage(ZRObjectHandle(), nullptr, nullptr, idle ? 0 : i + 1)));
    }
    uint64_t looked = 0;
    // Accepts no message: id 0 is pushed back and the rest are passed over, so TakeDue has to walk
    // all that is due and return false.
    auto decide = [&looked](const ZRPendingMessage& message) {
        ++looked;
        return message.id == 0 ? ZRPendingMessageList::Skip::kReschedule : ZRPendingMessageList::Skip::kSkip;
    };
    ZRPendingMessage taken;
    double due = 0;
    // Pushed-back messages land at 2.2, beyond the now of 2.0, so the same walk does not meet them
    // again.
    EXPECT_FALSE(list.TakeDue(2.0, decide, [](double now) { return now + 0.2; }, &taken, &due));
    EXPECT_EQ(looked, uint64_t(kScripts + kIdles));
    EXPECT_EQ(list.GetCount(), kScripts + kIdles);
    // The pushed-back messages now come after every script message, in their order.
    std::vector<double> dues;
    list.Visit([&dues](double dueTime, const ZRPendingMessage&) { dues.push_back(dueTime); });
    EXPECT_TRUE(std::is_sorted(dues.begin(), dues.end()));
    // Exact comparison works because 2.0 + 0.2 rounds to the same double as 2.2.
    EXPECT_EQ(std::count(dues.begin(), dues.end(), 2.2), ptrdiff_t(kIdles));
}

// Cancelling by id finds each message among many due at the same time, also after engine messages
// between them were pushed back, and takes out exactly that one.
TEST(PendingMessageList, CancellingByIdTakesOutThatMessageAmongEqualDueTimes)
{
    ZRPendingMessageList list;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 1500; ++i) {
        // Every fifth message is an engine message with id 0, 300 in all. The other 1200 take
        // rising ids, so among equal due times the list order is also id order.
        uint32_t id = i % 5 == 0 ? 0 : list.TakeNextId();
        ASSERT_TRUE(list.Add(1.0, ZRPendingMessage(ZRObjectHandle(), nullptr, nullptr, id)));
        if (id != 0)
            ids.push_back(id);
    }
    auto decide = [](const ZRPendingMessage& message) {
        return message.id == 0 ? ZRPendingMessageList::Skip::kReschedule : ZRPendingMessageList::Skip::kSkip;
    };
    ZRPendingMessage taken;
    double due = 0;
    // Moves the engine messages just behind the script messages. The step is tiny but large enough
    // to give a double other than 1.0, so they are no longer due at 1.0.
    EXPECT_FALSE(list.TakeDue(1.0, decide, [](double) { return 1.0 + 1e-9; }, &taken, &due));

    uint32_t seed = 7;
    std::vector<uint32_t> left = ids;
    while (!left.empty()) {
        seed = seed * 1103515245 + 12345;
        size_t at = (seed >> 8) % left.size();
        uint32_t id = left[at];
        left.erase(left.begin() + ptrdiff_t(at));
        {
            // Receives what is taken out. The block ends its life before the list is visited
            // below.
            ZRPendingMessageList::Removed removed;
            list.TakeFirstWithId(id, removed);
        }
        // Checks the whole list only at 1164, 1067 and so on down to 0 left, 13 times, since a
        // full visit after each of the 1200 removals would be slow.
        if (left.size() % 97 == 0) {
            std::vector<uint32_t> listed;
            list.Visit([&listed](double, const ZRPendingMessage& message) {
                if (message.id != 0)
                    listed.push_back(message.id);
            });
            std::vector<uint32_t> expected = left;
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(listed, expected);
        }
    }
    EXPECT_EQ(list.GetCount(), 300u);
}

// An object's messages are found without looking at any other object's: cancelling them for each
// of many objects, among many messages of another, stays linear. Messages of an object that went
// are taken out once enough cancels have paid for a walk of the whole list.
TEST_F(TimedMessages, CancellingAnObjectsMessagesLooksOnlyAtThem)
{
    ZRPendingMessageList list;
    auto add = [&list](LoggingObject* target, uint32_t id) {
        ASSERT_TRUE(list.Add(1.0, ZRPendingMessage(ZRObjectHandle(target), nullptr, nullptr, id)));
    };
    LoggingObject* busy = NewObject("busy");
    for (uint32_t i = 0; i < 3000; ++i)
        add(busy, 0);
    std::vector<LoggingObject*> others;
    for (uint32_t i = 0; i < 200; ++i) {
        others.push_back(NewObject("other"));
        add(others.back(), list.TakeNextId());
        add(others.back(), 0);
    }
    LoggingObject* gone = NewObject("gone");
    add(gone, list.TakeNextId());
    // The message stays behind in this list, which the screen does not know. The count below
    // includes it: 3000 + 200 * 2 + 1 = 3401.
    DeleteObject(gone);
    EXPECT_EQ(list.GetCount(), 3401u);

    uint64_t looked = 0;
    auto cancel = [&list, &looked](LoggingObject* target) {
        ZRPendingMessageList::Removed removed;
        // The callback runs for each candidate the list offers, so looked measures the cost of a
        // cancel and not only its matches.
        list.TakeOfTargetMatching(target, removed, [&looked, target](const ZRPendingMessage& message) {
            ++looked;
            return message.target.Get() == target;
        });
    };
    for (LoggingObject* other : others)
        cancel(other);
    // Two messages for each of the 200 objects: none of the 3000 messages of busy was offered.
    EXPECT_EQ(looked, 400u);
    // Fewer cancels than messages so far: the gone object's message is still there.
    EXPECT_EQ(list.GetCount(), 3001u);
    for (uint32_t i = 0; i < 3001; ++i)
        cancel(nullptr);
    EXPECT_EQ(list.GetCount(), 3000u);
    cancel(busy);
    EXPECT_EQ(list.GetCount(), 0u);
    // 400 from before plus the 3000 of busy. The gone object's message was removed without being
    // offered to the callback.
    EXPECT_EQ(looked, 3400u);
}
