// Interface settings with a rule of their own.
#include "library/interface_settings.h"

#include <algorithm>

#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "exec/result.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "render/screen_update.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"

namespace {

// Keeps the millisecond rates and their like from being 0: both 0 and 1 give 1, and larger values
// pass unchanged.
uint32_t AtLeastOne(uint32_t value)
{
    return value < 2 ? 1 : value;
}

int32_t GetBeepProperty(ZRPropertyCode code)
{
    // Starts at 0, which is therefore the answer without a screen.
    int32_t value = 0;
    if (ZRscreen != nullptr)
        ZRscreen->GetBeepProperty(code, &value);
    return value;
}

void SetBeepProperty(ZRPropertyCode code, int32_t value)
{
    // Without a screen the value is dropped and no error is raised, unlike in the setter of the
    // beep sound.
    if (ZRscreen != nullptr)
        ZRscreen->SetBeepProperty(code, value);
}

}  // namespace

void ZRInterfaceGetIdleRate(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = ZRidlerate;
}

void ZRInterfaceSetIdleRate(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    ZRidlerate = AtLeastOne(value);
}

// The inverse of the tick setter, to the nearest tick. A rate of 200 ms gives (12000 + 500) / 1000
// = 12 ticks. The smallest rate, 1 ms, gives 560 / 1000 = 0, which is also what a script that set
// 0 ticks reads back.
void ZRInterfaceGetIdleTicks(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    // Rounded: a tick is not a whole number of milliseconds, and a truncated read of what was
    // set (1 tick stores 16 ms) would give one tick less.
    value = uint32_t((uint64_t(ZRidlerate) * 60 + 500) / 1000);
}

void ZRInterfaceSetIdleTicks(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    // Computed in 64 bits: a large tick count must not wrap to a tiny rate.
    const uint64_t milliseconds = uint64_t(value) * 1000 / 60;
    // The clamp comes before the narrowing. 60 ticks store 1000 ms and 0 ticks store 1 ms, while
    // 300000000 ticks come to 5000000000 ms and are held at 4294967295.
    ZRidlerate = uint32_t(std::clamp<uint64_t>(milliseconds, 1, UINT32_MAX));
}

void ZRInterfaceSetBlinkRate(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    ZRblinkrate = AtLeastOne(value);
}

void ZRInterfaceSetRepeatRate(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    ZRrepeatrate = AtLeastOne(value);
}

void ZRInterfaceSetSyncRate(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    ZRsyncrate = AtLeastOne(value);
}

void ZRInterfaceSetJPEGQuality(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    // Values above 100 become 100; there is no lower limit, so 0 is stored as it is.
    ZRjpegquality = std::min<uint32_t>(value, 100);
}

void ZRInterfaceGetLockScreen(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    // ZRlockscreen is read as a number here, and anything but 0 counts as locked.
    value = ZRlockscreen != 0;
}

void ZRInterfaceSetLockScreen(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    // The property goes through the same calls as the "lock screen" and "unlock screen" statements
    // and does not write ZRlockscreen itself. Setting it to true leaves ZReffectarea alone.
    if (value)
        ZRRedrawLockScreen();
    else
        ZRRedrawUnlockScreenWithEffects();
}

void ZRInterfaceSetLockErrorDialogs(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    // The owner is replaced whether the lock is set or lifted, whereas the unlock statement leaves
    // it untouched.
    ZRerrorlockowner.Assign(ctxt.GetObject());
    ZRlockerrordialogs = value;
}

void ZRInterfaceGetDialogData(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRValueRef& value)
{
    // Null is the answer when there is no dialog data variable. A failed copy clears the pending
    // error and shows up as the context's status instead.
    value = nullptr;
    if (ZRdialogdata != nullptr && !ZRdialogdata->CopyValueRef(&value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRInterfaceSetDialogData(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRValueRef value)
{
    // A null value is replaced by kZREmptyString, so the variable is never handed a null. Without
    // the variable the value is dropped and the status stays as it was.
    if (ZRdialogdata != nullptr && !ZRVariableSetValue(ZRdialogdata, value != nullptr ? value : kZREmptyString)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRInterfaceGetBeepLoudness(ZRExecContext&, const ZRKeyedObjectTarget&, int32_t& value)
{
    value = GetBeepProperty(kZRPropertyBeepLoudness);
}

void ZRInterfaceSetBeepLoudness(ZRExecContext&, const ZRKeyedObjectTarget&, int32_t value)
{
    SetBeepProperty(kZRPropertyBeepLoudness, value);
}

void ZRInterfaceGetBeepPitch(ZRExecContext&, const ZRKeyedObjectTarget&, int32_t& value)
{
    value = GetBeepProperty(kZRPropertyBeepPitch);
}

void ZRInterfaceSetBeepPitch(ZRExecContext&, const ZRKeyedObjectTarget&, int32_t value)
{
    SetBeepProperty(kZRPropertyBeepPitch, value);
}

void ZRInterfaceGetBeepDuration(ZRExecContext&, const ZRKeyedObjectTarget&, int32_t& value)
{
    value = GetBeepProperty(kZRPropertyBeepDuration);
}

void ZRInterfaceSetBeepDuration(ZRExecContext&, const ZRKeyedObjectTarget&, int32_t value)
{
    SetBeepProperty(kZRPropertyBeepDuration, value);
}

void ZRInterfaceGetBeepSound(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;  // empty without a screen
    if (ZRscreen != nullptr && !ZRStringCreateWithCString(ZRscreen->GetBeepSound(), &value)) {
        ZRErrorReset();
        // Set to null again, so that the caller does not depend on what the failed call left
        // there.
        value = nullptr;
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRInterfaceSetBeepSound(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    // A missing screen counts as a failure here, as does a sound the screen refuses.
    if (ZRscreen == nullptr || !ZRscreen->SetBeepSound(value != nullptr ? value : kZREmptyString))
        ctxt.SetStatus(kZRExecStatusError);
}

void ZRInterfaceGetEditBackground(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool& value)
{
    value = false;
    // The setting belongs to the default stack and is not global. When that handle gives no stack,
    // the answer stays false.
    if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get()); stack != nullptr)
        stack->GetBooleanProp(ctxt, 0, kZRPropertyEditBackground, false, &value);
}

void ZRInterfaceSetEditBackground(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    // Without a default stack there is nowhere to store the value, and no error is raised.
    if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get()); stack != nullptr)
        stack->SetBooleanProp(ctxt, 0, kZRPropertyEditBackground, false, value);
}
