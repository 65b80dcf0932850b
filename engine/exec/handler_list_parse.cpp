// Parsing a script into its handler list: handlers and script-level declarations, everything else
// outside handlers ignored.
#include <new>

#include "exec/error_list.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/object.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/statement.h"
#include "syntax/statement_factory.h"

namespace {

// Parse errors of scripts.
constexpr uint16_t kErrorReader = 163;
constexpr uint16_t kErrorLineEnd = 164;
// Stands for both a private modifier without a fitting handler type after it and a handler that
// fails to parse.
constexpr uint16_t kErrorBadHandler = 165;
constexpr uint16_t kErrorBadDeclaration = 172;

}  // namespace

// If the encoding fails, Parse is not reached and the list keeps its earlier handlers.
ZRParseStatus ZRScriptHandlerList::ParseScriptText(ZRObject* object, ZRStringRef script, uint16_t firstLine)
{
    ZRAutoRef<ZRDataRef> data;
    // The reader takes the units with or without their terminating NUL.
    if (!ZRStringEncode(script, kZRStringEncodingUTF16, false, data.Out()))
        return kZRParseError;
    return Parse(object, data.Get(), firstLine);
}

// Replaces the list's contents with what the script declares. A failure inside the loop sets
// result and continues, so the loop condition ends the parse and the cleanup below still runs.
ZRParseStatus ZRScriptHandlerList::Parse(ZRObject* object, ZRDataRef script, uint16_t firstLine)
{
    if (!ZRparseerrors.IsEmpty())
        ZRErrorListClear(&ZRparseerrors);
    ZRScriptPoint sp;
    // This must come before anything is cleared: if it fails, the old handlers, locals and object
    // are still in place.
    if (!ZRScriptPointInitForScript(sp, script, object, this))
        return kZRParseError;
    sp.SetLineAndColumn(firstLine, 1);

    const bool isBehavior =
        object != nullptr && (object->GetInternalFlags() & kZRObjectInternalServesAsBehavior) != 0;
    // Saved before Clear, which also clears the variables.
    SaveScriptLocals(isBehavior);
    Clear();
    m_object = object;

    ZRParseStatus result = kZRParseNormal;
    while (result == kZRParseNormal) {
        ZRScriptSymbol symbol;
        ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
        if (status == kZRParseEndOfScript)
            break;
        if (status == kZRParseEndOfLine) {
            if (sp.SkipToEndOfLine() != kZRParseNormal)
                result = ZRScriptPointThrowParseError(sp, kErrorLineEnd);
            continue;
        }
        if (status != kZRParseNormal) {
            result = ZRScriptPointThrowParseError(sp, kErrorReader);
            continue;
        }
        const ZRKeywordRow* row;
        if (sp.LookupKeyword(kZRKeywordTableHandlerTypes, &row) != kZRParseNormal) {
            // Text outside handlers is ignored, and so are the comments in it: a handler
            // inside a block comment opened on such a line is no handler.
            if (sp.SkipRestOfLine() != kZRParseNormal)
                break;
            continue;
        }
        if (row->type == kZRTokenTypeDeclaration) {
            ZRStatement* declaration = ZRStatementCreateWithCode(int16_t(row->code));
            if (declaration == nullptr) {
                result = kZRParseError;
            } else {
                if (declaration->Parse(sp) != kZRParseNormal)
                    result = ZRScriptPointThrowParseError(sp, kErrorBadDeclaration);
                // The statement object is needed just for its parsing and is deleted whether that
                // worked or not.
                delete declaration;
            }
            continue;
        }
        uint32_t type = row->code;
        bool isPrivate = type == kZRScriptHandlerModifierPrivate;
        if (isPrivate) {
            // 0 means no valid type yet, as handler types count from 1. The type must be a command
            // or function and stand on the same line, since an end of line is not a normal status.
            type = 0;
            if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal &&
                sp.LookupKeyword(kZRKeywordTableHandlerTypes, &row) == kZRParseNormal &&
                row->type == kZRTokenTypeHandlerType &&
                (row->code == kZRScriptHandlerTypeCommand || row->code == kZRScriptHandlerTypeFunction))
                type = row->code;
            if (type == 0) {
                result = ZRScriptPointThrowParseError(sp, kErrorBadHandler);
                continue;
            }
        }
        ZRScriptHandler* handler = new (std::nothrow) ZRScriptHandler(ZRScriptHandlerType(type), isPrivate);
        if (handler == nullptr) {
            result = kZRParseError;
            continue;
        }
        bool isPropertyHandler = type == kZRScriptHandlerTypeGetProp || type == kZRScriptHandlerTypeSetProp;
        // A handler that fails to parse has not joined the list, so it must be deleted here.
        if (handler->Parse(sp, isPropertyHandler) != kZRParseNormal) {
            delete handler;
            result = ZRScriptPointThrowParseError(sp, kErrorBadHandler);
            continue;
        }
        // Of two handlers of one kind and name the first stays.
        if (!AddHandler(handler)) {
            delete handler;
            // AddHandler returns false for duplicates and for lack of memory alike; the pending
            // error tells them apart. A duplicate is dropped and parsing goes on after it.
            if (ZRErrorIsPending())
                result = kZRParseError;
        }
    }

    DeleteSavedScriptLocals();
    // After a failed parse the handlers read so far stay listed, but the kinds' indexes, emptied
    // by Clear, are not built, so LookUpInIndex finds none of them.
    if (result == kZRParseNormal)
        SortHandlers();
    // The copies are told of a failed parse as well, with false.
    if (isBehavior)
        UpdateBehaviorCopies(result == kZRParseNormal);
    return result;
}
