// The string module's natives: joining, replacing, case mapping and exact comparison. A changed
// target is stored only when the change is complete.
#include "foundation/locale.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

namespace {

// Target := first then second, one of them the target's current value (nothing: empty).
void PutString(ZRStringRef* target, ZRStringRef source, bool before)
{
    // Nothing is no value, or the null value a register holds for it.
    bool nothing = *target == nullptr || static_cast<ZRValueRef>(*target) == kZRNull;
    ZRStringRef current = nothing ? kZREmptyString : *target;
    ZRStringRef joined;
    if (!ZRStringCreateWithStrings(&joined, before ? source : current, before ? current : source))
        return;
    ZRLibraryAssign(target, joined);
}

void MapCase(ZRStringRef source, bool upper, ZRStringRef* outResult)
{
    ZRStringRef changing;
    if (!ZRStringMutableCopy(source, &changing))
        return;
    bool mapped = upper ? ZRStringUppercase(changing, kZRDefaultLocale) : ZRStringLowercase(changing, kZRDefaultLocale);
    if (!mapped || !ZRStringCopyAndRelease(changing, outResult))
        ZRValueRelease(changing);
}

}  // namespace

void ZRStringEvalConcatenate(ZRStringRef left, ZRStringRef right, ZRStringRef* outResult)
{
    ZRStringCreateWithStrings(outResult, left, right);
}

void ZRStringEvalConcatenateWithSpace(ZRStringRef left, ZRStringRef right, ZRStringRef* outResult)
{
    ZRStringCreateWithStringsAndSeparator(outResult, u' ', left, right);
}

void ZRStringExecPutStringBefore(ZRStringRef source, ZRStringRef* target)
{
    PutString(target, source, true);
}

void ZRStringExecPutStringAfter(ZRStringRef source, ZRStringRef* target)
{
    bool nothing = *target == nullptr || static_cast<ZRValueRef>(*target) == kZRNull;
    if (!nothing && !ZRStringIsEmpty(source)) {
        // Appending to a target held only by the slot grows it in place, so a loop that builds
        // text piece by piece stays linear.
        ZRLibraryChangeTarget(
            target, [&](ZRStringRef changing) { return ZRStringAppend(changing, source); }, source);
        return;
    }
    PutString(target, source, false);
}

void ZRStringExecReplace(ZRStringRef pattern, ZRStringRef replacement, ZRStringRef* target)
{
    ZRLibraryChangeTarget(target, [&](ZRStringRef changing) {
        return ZRStringFindAndReplace(changing, pattern, replacement, kZRStringOptionExact);
    });
}

void ZRStringEvalLowercaseOf(ZRStringRef source, ZRStringRef* outResult)
{
    MapCase(source, false, outResult);
}

void ZRStringEvalUppercaseOf(ZRStringRef source, ZRStringRef* outResult)
{
    MapCase(source, true, outResult);
}

void ZRStringEvalIsEqualTo(ZRStringRef left, ZRStringRef right, bool* outValue)
{
    *outValue = ZRStringIsEqualTo(left, right, kZRStringOptionExact);
}

void ZRStringEvalIsNotEqualTo(ZRStringRef left, ZRStringRef right, bool* outValue)
{
    *outValue = !ZRStringIsEqualTo(left, right, kZRStringOptionExact);
}

void ZRStringEvalIsLessThan(ZRStringRef left, ZRStringRef right, bool* outValue)
{
    *outValue = ZRStringCompareTo(left, right, kZRStringOptionExact) < 0;
}

void ZRStringEvalIsGreaterThan(ZRStringRef left, ZRStringRef right, bool* outValue)
{
    *outValue = ZRStringCompareTo(left, right, kZRStringOptionExact) > 0;
}

void ZRStringEvalEmpty(ZRStringRef* outValue)
{
    *outValue = ZRRetain(kZREmptyString);
}
