// Starting and finishing the foundation: each module has a start-up step and a finish step. The
// two tables below give their orders; the finish order is the foundation's own, not the start
// order reversed, because later modules' constants are held by earlier modules' values. The Java
// and Objective-C steps finish first: their types hold names and type infos, which must still be
// alive when they are released.
#include "foundation/foundation.h"

#include "foundation_private.h"

namespace {

constexpr bool (*kStartupSteps[])() = {
    ZRUnicodeInitialize,
    ZRValueInitialize,
    ZRStringInitialize,
    ZRNameInitialize,
    ZRErrorInitialize,
    ZRTypeInfoInitialize,
    ZRForeignInitialize,
    ZRNumberInitialize,
    ZRArrayInitialize,
    ZRListInitialize,
    ZRSetInitialize,
    ZRDataInitialize,
    ZRRecordInitialize,
    ZRHandlerInitialize,
    ZRLocaleInitialize,
    ZRProperListInitialize,
    ZRStreamInitialize,
    ZRJavaInitialize,
    ZRObjcInitialize,
};

constexpr void (*kFinishSteps[])() = {
    ZRJavaFinalize,
    ZRObjcFinalize,
    ZRStreamFinalize,
    ZRProperListFinalize,
    ZRLocaleFinalize,
    ZRDataFinalize,
    ZRSetFinalize,
    ZRListFinalize,
    ZRArrayFinalize,
    ZRNumberFinalize,
    ZRForeignFinalize,
    ZRTypeInfoFinalize,
    ZRErrorFinalize,
    ZRNameFinalize,
    ZRStringFinalize,
    ZRUnicodeFinalize,
    ZRValueFinalize,
};

}  // namespace

bool ZRFoundationInitialize()
{
    for (bool (*step)() : kStartupSteps)
        if (!step())
            return false;
    return true;
}

void ZRFoundationFinalize()
{
    for (void (*step)() : kFinishSteps)
        step();
}
