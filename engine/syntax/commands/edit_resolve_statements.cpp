// The parse and run halves of edit and resolve.
#include "syntax/edit_resolve_statements.h"

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "library/image_lookup.h"
#include "library/script_editing.h"
#include "objects/object_target.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// Parses the two commands into an object chunk and one operand expression, then runs them on the
// object the chunk names. Both Exec methods keep one order: resolve the object into a target,
// evaluate the operand, then ask the target for the object again. The shared helpers fail the
// statement at either lookup, so the library bodies are reached only with a non-null object. Exec
// uses m_object without a null test, so it depends on a successful Parse.
constexpr uint16_t kErrorEditOf = 93;
constexpr uint16_t kErrorEditProperty = 94;
constexpr uint16_t kErrorEditObject = 95;
constexpr uint16_t kErrorEditPosition = 536;
constexpr ZRScriptErrorCode kErrorEditNoObject = 179;
constexpr ZRScriptErrorCode kErrorEditBadPosition = 799;
constexpr uint16_t kErrorResolveImage = 534;
constexpr uint16_t kErrorResolveRelative = 535;
constexpr ZRScriptErrorCode kErrorResolveName = 813;

constexpr uint32_t kPrepositionAt = 3;
constexpr uint32_t kChunkImage = 54;
constexpr uint32_t kPropertyId = 221;
// "relative" and "to" share one token type and differ only by code, which is why they are matched
// as two separate words.
constexpr uint32_t kRelative = 10;
constexpr uint32_t kTo = 11;

// Fails the statement for want of its object: with error, or with the status alone.
void FailNoObject(ZRExecContext& ctxt, ZRScriptErrorCode error)
{
    // Zero means that there is no error code to throw. Edit passes kErrorEditNoObject, while
    // resolve passes 0 and so fails by status alone.
    if (error != 0)
        ctxt.ThrowError(error);
    else
        ctxt.SetStatus(kZRExecStatusError);
}

// The object the chunk names, held by its handle: the operand read after it may run a handler
// that deletes it. False with the statement failed when there is none.
bool ResolveObject(ZRExecContext& ctxt, ZRChunk* chunk, ZRScriptErrorCode error, ZRObjectTarget& target)
{
    // A lookup that succeeds may still leave no object in the target, so both outcomes are treated
    // as a failure.
    if (!chunk->GetObjectAndPart(ctxt, target, true) || target.GetObject() == nullptr) {
        FailNoObject(ctxt, error);
        return false;
    }
    return true;
}

// The object once the operand is read, or null with the statement failed when it went meanwhile.
ZRObject* ObjectStill(ZRExecContext& ctxt, const ZRObjectTarget& target, ZRScriptErrorCode error)
{
    // The pointer is fetched from the handle at this point. One saved before the operand ran could
    // refer to a deleted object.
    ZRObject* object = target.GetObject();
    if (object == nullptr)
        FailNoObject(ctxt, error);
    return object;
}

}  // namespace

ZREditStatement::~ZREditStatement()
{
    delete m_object;
    delete m_position;
}

// Accepts an optional "the", a property word, "of", an object, and optionally a position after the
// preposition.
ZRParseStatus ZREditStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0);
    // Any property word is taken: the script is what opens.
    ZRScriptSymbol symbol;
    const ZRKeywordRow* row = nullptr;
    // The order of the tests matters: row is filled by the lookup, so its type may be read only
    // after the lookup has succeeded.
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal ||
        sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal || row->type != kZRTokenTypeProperty)
        return ZRScriptPointFail(sp, kErrorEditProperty);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorEditOf);
    if ((m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorEditObject);
    // A missing preposition leaves m_position null and is no error. Once it is there, an
    // expression has to follow.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAt) &&
        sp.ParseExpression(false, true, &m_position) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorEditPosition);
    // The failed skip of an optional word looks the same as a read error, so the pending error
    // decides.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZREditStatement::Exec(ZRExecContext& ctxt)
{
    ZRObjectTarget target;
    if (!ResolveObject(ctxt, m_object, kErrorEditNoObject, target))
        return;
    ZRAutoRef<ZRStringRef> position;
    // Without a position nothing is evaluated and the string stays unset for the call below.
    if (m_position != nullptr && !ctxt.EvalExprAsString(m_position, kErrorEditBadPosition, position.Out()))
        return;
    if (ZRObject* object = ObjectStill(ctxt, target, kErrorEditNoObject))
        ZRInterfaceExecEdit(ctxt, object, position.Get());
}

ZRResolveStatement::~ZRResolveStatement()
{
    delete m_object;
    delete m_image;
}

// The wording is fixed: the image word, an optional id word, the image expression, "relative",
// "to" and the object.
ZRParseStatus ZRResolveStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkImage))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorResolveImage);
    // The same expression in m_image serves both wordings; this flag tells Exec whether to
    // evaluate it as a number or as a string.
    m_byId = ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyId);
    if (sp.ParseExpression(false, true, &m_image) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorResolveImage);
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, kRelative) ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, kTo))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorResolveRelative);
    if ((m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
        return kZRParseError;
    return kZRParseNormal;
}

void ZRResolveStatement::Exec(ZRExecContext& ctxt)
{
    ZRObjectTarget target;
    // The object is resolved before the image operand is evaluated, so a missing object ends the
    // statement without running that expression.
    if (!ResolveObject(ctxt, m_object, 0, target))
        return;
    if (m_byId) {
        uint32_t id = 0;
        if (!ctxt.EvalExprAsUInt(m_image, kErrorResolveName, &id))
            return;
        // Evaluating the id may have run script code, so the object is asked for again before it
        // is used.
        if (ZRObject* object = ObjectStill(ctxt, target, 0))
            ZRInterfaceResolveImageById(ctxt, object, id);
        return;
    }
    ZRAutoRef<ZRStringRef> name;
    if (!ctxt.EvalExprAsString(m_image, kErrorResolveName, name.Out()))
        return;
    if (ZRObject* object = ObjectStill(ctxt, target, 0))
        ZRInterfaceResolveImageByName(ctxt, object, name.Get());
}
