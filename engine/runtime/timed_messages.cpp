// Timed messages: scheduling, cancelling, listing and delivering the screen's pending messages.
// Delivery takes one due message out of the list and only then calls into the object model, so a
// handler it runs may schedule, cancel or wait freely; a message it posts lands in the list and is
// delivered by a later pass. Values are released only outside the list's lock.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "exec/exec_context.h"
#include "foundation/string.h"
#include "objects/number_format.h"
#include "objects/object.h"
#include "platform/clock.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "runtime/runloop_services.h"
#include "exec/interface_state.h"
#include "runtime/ui_context.h"
#include "system/system.h"

namespace {

// Scripts may have at most this many messages pending at once.
constexpr uint32_t kMaxPendingMessages = 65535;

// A pending message without its parameters, as the listing needs it.
struct ListedMessage {
    uint32_t id;
    double dueTime;
    ZRAutoRef<ZRNameRef> message;
    ZRObjectHandle target;
};

// A due time in the context's number format, or the default format without a context.
bool FormatDueTime(ZRExecContext* context, double value, ZRStringRef* out)
{
    if (context == nullptr)
        return ZRFormatReal(value, 8, 6, 0, out);
    return ZRFormatReal(value, context->GetNumberFormatWidth(), context->GetNumberFormatTrailing(),
                        context->GetNumberFormatForced(), out);
}

}  // namespace

double ZRRunloopGetTime()
{
    return double(ZRPlatformClockNow()) / 1e6;
}

bool ZRUIContext::AddMessage(ZRObject* target, ZRNameRef message, double dueTime, uint32_t id,
                             ZRMessageParameters* parameters)
{
    // A due time that is no number cannot be ordered; it would hold back every message behind it.
    if (std::isnan(dueTime))
        dueTime = ZRRunloopGetTime();
    ZRValueRetain(message);
    return m_pending.Add(dueTime, ZRPendingMessage(ZRObjectHandle(target), message, parameters, id));
}

bool ZRUIContext::DelayMessage(ZRObject* target, ZRNameRef message, uint32_t delayMillis)
{
    CancelMessage(target, message, nullptr);
    // Without a name there is nothing to deliver: the call only cancels.
    if (message == nullptr)
        return true;
    return AddMessage(target, message, ZRRunloopGetTime() + delayMillis / 1000.0, 0, nullptr);
}

bool ZRUIContext::DelayMessageWithArgument(ZRObject* target, ZRValueRef argument, ZRNameRef message,
                                           uint32_t delayMillis)
{
    CancelMessage(target, message, argument);
    ZRMessageParameters* parameters;
    if (!ZRMessageParameters::Create({&argument, 1}, &parameters))
        return false;
    return AddMessage(target, message, ZRRunloopGetTime() + delayMillis / 1000.0, 0, parameters);
}

void ZRUIContext::CancelMessage(ZRObject* target, ZRNameRef message, ZRValueRef argument)
{
    ZRPendingMessageList::Removed removed;
    m_pending.TakeOfTargetMatching(target, removed, [&](const ZRPendingMessage& pending) {
        if (target == nullptr || pending.target.Get() != target)
            return false;
        if (message != nullptr && !ZRNameIsEqualToCaseless(pending.message, message))
            return false;
        if (argument == nullptr)
            return true;
        return pending.parameters != nullptr && pending.parameters->GetCount() > 0 &&
               pending.parameters->GetValue(0) == argument;
    });
}

void ZRUIContext::CancelMessageById(uint32_t id)
{
    // Engine messages carry id 0; a script must not reach them through an id it never got.
    if (id == 0)
        return;
    ZRPendingMessageList::Removed removed;
    m_pending.TakeFirstWithId(id, removed);
}

bool ZRUIContext::AddMessageThreadSafe(ZRObject* target, ZRNameRef message, double dueTime,
                                       ZRMessageParameters* parameters, uint32_t* id)
{
    uint32_t newId = m_pending.TakeNextId();
    if (!AddMessage(target, message, dueTime, newId, parameters))
        return false;
    *id = newId;
    PingWait();
    return true;
}

bool ZRUIContext::AddMessageFromThread(ZRObject* target, ZRNameRef message, double dueTime,
                                       ZRMessageParameters* parameters, uint32_t* id)
{
    if (m_pending.GetCount() >= kMaxPendingMessages) {
        ZRMessageParameters::Destroy(parameters);
        return false;
    }
    return AddMessageThreadSafe(target, message, dueTime, parameters, id);
}

bool ZRUIContext::PostPendingMessage(ZRObject* target, ZRNameRef message, ZRValueRef first, ZRValueRef second)
{
    ZRValueRef values[] = {first, second};
    uint32_t count = first == nullptr ? 0 : second == nullptr ? 1 : 2;
    ZRMessageParameters* parameters = nullptr;
    if (count > 0 && !ZRMessageParameters::Create({values, count}, &parameters))
        return false;
    return AddMessage(target, message, ZRRunloopGetTime(), m_pending.TakeNextId(), parameters);
}

bool ZRUIContext::ListPendingMessages(ZRExecContext* context, ZRStringRef* out)
{
    // Taken out of the list first, so that no call below runs under the list's lock.
    std::vector<ListedMessage> listed;
    try {
        m_pending.Visit([&listed](double dueTime, const ZRPendingMessage& pending) {
            if (pending.id != 0 && pending.target.IsValid())
                listed.push_back({pending.id, dueTime, ZRAutoRetain(pending.message), pending.target});
        });
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }

    // Due times are kept on the monotonic clock; scripts compare them with "the long seconds".
    const double toScriptClock = ZRSystemGetTime() - ZRRunloopGetTime();
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return false;
    for (const ListedMessage& message : listed) {
        ZRObject* target = message.target.Get();
        if (target == nullptr)
            continue;
        ZRAutoRef<ZRStringRef> dueTime, longId;
        if (!FormatDueTime(context, message.dueTime + toScriptClock, dueTime.Out()) ||
            !target->CopyLongId(longId.Out()))
            return false;
        if (!ZRStringIsEmpty(text.Get()) && !ZRStringAppendNativeChar(text.Get(), '\n'))
            return false;
        if (!ZRStringAppendFormat(text.Get(), "%u,%@,%@,%@", message.id, dueTime.Get(),
                                  ZRNameGetString(message.message.Get()), longId.Get()))
            return false;
    }
    if (!ZRStringCopyAndRelease(text.Get(), out))
        return false;
    (void)text.Take();  // the copy took the reference over
    return true;
}

bool ZRUIContext::HandlePendingMessages(double* now, double* next, bool dispatch)
{
    // Without dispatching, script messages wait for a dispatching wait, and a due "idle" is
    // pushed back by the idle rate instead (at least a millisecond, so the walk never meets it
    // again); other engine messages are delivered.
    ZRNameRef idle = ZREngineName<"idle">();
    auto decide = [dispatch, idle](const ZRPendingMessage& pending) {
        if (dispatch)
            return ZRPendingMessageList::Skip::kDeliver;
        if (pending.id != 0)
            return ZRPendingMessageList::Skip::kSkip;
        if (ZRNameIsEqualToCaseless(pending.message, idle))
            return ZRPendingMessageList::Skip::kReschedule;
        return ZRPendingMessageList::Skip::kDeliver;
    };
    auto reschedule = [](double from) { return from + std::max<uint32_t>(ZRidlerate, 1) / 1000.0; };

    const ZRRunloopServices& services = ZRrunloopservices;
    bool delivered;
    {
        ZRPendingMessage message;
        double dueTime;
        // Without dispatching only engine messages are delivered: with none pending, the script
        // messages (there may be tens of thousands) are not walked at all.
        delivered = (dispatch || m_pending.HasEngineMessages()) &&
                    m_pending.TakeDue(*now, decide, reschedule, &message, &dueTime);
        if (delivered) {
            ZRObject* target = message.target.Get();
            // The message runs with settings of its own; the interrupted run gets its own back.
            ZRInterfaceState saved;
            if (target != nullptr) {
                saved.Save();
                ZRResetInterfaceState(false);
            }
            if (target != nullptr && services.deliverMessage != nullptr)
                services.deliverMessage(target, message.message, message.parameters);
            else if (target != nullptr)
                target->Timer(message.message, message.parameters);
            if (target != nullptr)
                saved.Restore();
        }
    }
    if (delivered)
        *now = ZRRunloopGetTime();

    if (m_moves != nullptr)
        StepMoves(*now, next);

    double socketDeadline;
    if (services.checkSocketTimeouts != nullptr && services.checkSocketTimeouts(*now, &socketDeadline) &&
        socketDeadline < *next)
        *next = socketDeadline;

    // The wait sleeps no longer than until the first message this wait acts on: any message when
    // dispatching, else the first engine message (a script message ahead of it must not make the
    // wait oversleep the engine's own messages).
    double firstDue;
    if (m_pending.PeekFirstDue(!dispatch, &firstDue) && firstDue < *next)
        *next = firstDue;
    return delivered;
}
