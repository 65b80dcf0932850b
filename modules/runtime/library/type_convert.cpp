// The type conversion module's natives: a string split into a list of strings at a delimiter,
// and a list of strings joined with one.
#include "foundation/list.h"
#include "foundation/proper_list.h"
#include "foundation/string_mutation.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

ZRProperListRef ZRTypeConvertExecSplitStringByDelimiter(ZRStringRef target, ZRStringRef delimiter)
{
    ZRProperListRef pieces;
    return ZRStringSplitByDelimiter(target, delimiter, kZRStringOptionExact, &pieces) ? pieces : nullptr;
}

ZRStringRef ZRTypeConvertExecCombineListWithDelimiter(ZRProperListRef target, ZRStringRef delimiter)
{
    if (!ZRProperListIsListOfType(target, kZRValueTypeCodeString)) {
        ZRLibraryThrow(ZRLibraryError::kCombineNonString);
        return nullptr;
    }
    ZRListRef builder;
    if (!ZRListCreateMutableWithStringDelimiter(delimiter, &builder))
        return nullptr;
    bool appended = ZRProperListApply(
        target,
        [](void* context, ZRValueRef element) { return ZRListAppend(static_cast<ZRListRef>(context), element); },
        builder);
    ZRStringRef combined;
    if (!appended || !ZRListCopyAsStringAndRelease(builder, &combined)) {
        ZRValueRelease(builder);
        return nullptr;
    }
    return combined;
}
