// The parse and run halves of start, library, stop and release.
#include "syntax/library_statements.h"

#include <new>

#include "controls/group.h"
#include "controls/player.h"
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "library/font_queries.h"
#include "library/multimedia.h"
#include "library/runtime_commands.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "runtime/ui_context.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// The 16-bit codes are reported while parsing and the ZRScriptErrorCode ones are raised while
// running.
constexpr uint16_t kErrorStartChunk = 388;
constexpr uint16_t kErrorStartKind = 389;
constexpr uint16_t kErrorStartNothing = 390;
constexpr uint16_t kErrorStopChunk = 401;
constexpr uint16_t kErrorStopKind = 402;
constexpr uint16_t kErrorStopNothing = 403;
constexpr ZRScriptErrorCode kErrorStartObject = 568;
constexpr ZRScriptErrorCode kErrorStartWhat = 570;
constexpr ZRScriptErrorCode kErrorEditingLocked = 569;
constexpr ZRScriptErrorCode kErrorStopObject = 575;
constexpr ZRScriptErrorCode kErrorStopEditing = 576;
constexpr ZRScriptErrorCode kErrorDisk = 679;
constexpr ZRScriptErrorCode kErrorSession = 749;
constexpr ZRScriptErrorCode kErrorFontFile = 798;

constexpr uint32_t kChunkThis = 10;
constexpr uint32_t kChunkStack = 41;
constexpr uint32_t kOptionFont = 25;
constexpr uint32_t kOptionGlobally = 26;
constexpr uint32_t kOptionFile = 27;

// After "using": a stack chunk, "font" "file" and a path (then "globally" when allowed), or a
// stack name.
ZRParseStatus ParseUsing(ZRScriptPoint& sp, ZRChunk** stack, ZRExpression** fontFile, ZRExpression** stackName,
                         bool* globally)
{
    // Just one of the three outputs is filled, and the run halves test them in the same order:
    // font file, stack chunk, then stack name. A new form needs its own output and its own test
    // there.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionFont)) {
        // "font" must be followed by "file" and a path; it is not tried again as a stack name when
        // they are missing.
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionFile) ||
            sp.ParseExpression(false, true, fontFile) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorStartChunk);
        // A null pointer means the caller does not take "globally". The word is then not consumed
        // and stays in the script after the path.
        if (globally != nullptr)
            *globally = ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionGlobally);
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    }
    const ZRScriptPoint start(sp);
    // These two words only show that an object chunk follows. The chunk parser needs to read them
    // itself, so the script point goes back to the start before it is called.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkStack) ||
        ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkThis)) {
        sp.Assign(start);
        if ((*stack = ZRStatementParseObjectChunk(sp)) == nullptr)
            return ZRScriptPointFail(sp, kErrorStartChunk);
        return kZRParseNormal;
    }
    // Neither word matching may also mean the read failed, and that error must not be hidden by
    // trying an expression.
    if (ZRErrorIsPending())
        return kZRParseError;
    // Anything else is an expression whose value names the stack, so the name is worked out only
    // when the statement runs.
    if (sp.ParseExpression(false, true, stackName) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorStartChunk);
    return kZRParseNormal;
}

// The stack a chunk names; null with the error raised when it names something else or nothing.
ZRStack* ResolveStack(ZRExecContext& ctxt, ZRChunk* chunk, ZRScriptErrorCode error)
{
    // The static cast relies on the resolver having been asked for a stack. The same code is
    // passed for both of its error arguments, so a script sees one error whichever applies.
    return static_cast<ZRStack*>(ZRStatementResolveObjectOfType(ctxt, chunk, kZRObjectTypeStack, error, error));
}

// The stack an object belongs to.
ZRStack* StackOf(ZRObject* object)
{
    ZRObjectHandle stack = object->GetStack();
    // The dynamic cast gives null for a missing owner as well as for one that is not a stack, so
    // callers must test the result.
    return dynamic_cast<ZRStack*>(stack.Get());
}

}  // namespace

// --- start, library

ZRLibraryStatement::~ZRLibraryStatement()
{
    delete m_object;
    delete m_stackName;
    delete m_fontFile;
}

ZRParseStatus ZRLibraryStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // A node whose m_kind was set before parsing skips the kind word and goes straight to its
    // operands. With m_kind at 0 the word is read from the table first.
    if (m_kind == 0 && ZRStatementParseTableWord(sp, kZRKeywordTableStartStop, &m_kind, kErrorStartNothing, kErrorStartKind) != kZRParseNormal)
        return kZRParseError;
    switch (m_kind) {
    case kZRStartUsing:
        return ParseUsing(sp, &m_object, &m_fontFile, &m_stackName, &m_globally);
    case kZRStartSession:
        return kZRParseNormal;
    case kZRStartPlayer:
        ZRScriptPointBackup(sp);  // "player 1" and "me" are the object
        break;
    default:
        break;
    }
    // Kinds other than using and session need an object, which lets Exec use m_object without a
    // null test.
    if ((m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorStartChunk);
    return kZRParseNormal;
}

void ZRLibraryStatement::Exec(ZRExecContext& ctxt)
{
    // "using" is handled before the general object lookup because its operand may be a font file
    // or a name, and its chunk must be a stack.
    if (m_kind == kZRStartUsing) {
        if (m_fontFile != nullptr) {
            // The category number is a bit position, so 1 is shifted by it to make the mask. The
            // test comes before the path is evaluated, so a refused statement does not run the
            // script's expression.
            if ((ZRsecuremode & (1u << kZRSecurityCategoryDisk)) != 0) {
                ctxt.ThrowError(kErrorDisk);
                return;
            }
            ZRAutoRef<ZRStringRef> path;
            if (ctxt.EvalExprAsString(m_fontFile, kErrorFontFile, path.Out()))
                ZRInterfaceExecStartUsingFont(ctxt, path.Get(), m_globally);
            return;
        }
        if (m_object != nullptr) {
            // A null stack needs no else branch, since ResolveStack has raised the error by then.
            if (ZRStack* stack = ResolveStack(ctxt, m_object, kErrorStartObject))
                ZRRuntimeExecStartUsingStack(ctxt, stack);
            return;
        }
        ZRAutoRef<ZRStringRef> name;
        if (ctxt.EvalExprAsString(m_stackName, kErrorStartObject, name.Out()))
            ZRRuntimeExecStartUsingStackByName(ctxt, name.Get());
        return;
    }
    // The session form parses without error, but running it raises 749 every time.
    if (m_kind == kZRStartSession) {
        ctxt.ThrowError(kErrorSession);
        return;
    }
    ZRObject* object = nullptr;
    uint32_t part = 0;
    // A lookup that fails and one that succeeds without an object get the same error. The part
    // number is not used.
    if (!m_object->GetObject(ctxt, &object, &part, true) || object == nullptr) {
        ctxt.ThrowError(kErrorStartObject);
        return;
    }
    // From here on the object's type decides what happens and the kind word is not looked at: a
    // group is opened for editing, a player is started, and other types raise an error.
    if (object->GetType() == kZRObjectTypeGroup) {
        ZRStack* stack = StackOf(object);
        // The lock is tested before editing begins, so a stack that cannot be modified is left
        // unchanged.
        if (stack != nullptr && stack->IsCantModify()) {
            ctxt.ThrowError(kErrorEditingLocked);
            return;
        }
        if (stack != nullptr)
            stack->StartEditingGroup(static_cast<ZRGroup*>(object));
        return;
    }
    if (object->GetType() == kZRObjectTypePlayer) {
        ZRMultimediaExecStartPlayer(ctxt, static_cast<ZRPlayer*>(object));
        return;
    }
    ctxt.ThrowError(kErrorStartWhat);
}

// --- stop, release

ZRReleaseStatement::~ZRReleaseStatement()
{
    delete m_object;
    delete m_stackName;
    delete m_fontFile;
}

ZRParseStatus ZRReleaseStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRStatementParseTableWord(sp, kZRKeywordTableStartStop, &m_kind, kErrorStopNothing, kErrorStopKind) != kZRParseNormal)
        return kZRParseError;
    switch (m_kind) {
    case kZRStartUsing:
        // The null pointer turns off "globally", which only the start form accepts.
        return ParseUsing(sp, &m_object, &m_fontFile, &m_stackName, nullptr);
    // These kinds are complete after the kind word, so nothing more is read.
    case kZRStartRecording:
    case kZRStartSession:
        return kZRParseNormal;
    case kZRStartPlayer:
        // The word just read as the kind is also the first word of the object, so it is handed
        // back for the chunk parser.
        ZRScriptPointBackup(sp);
        break;
    default:
        break;
    }
    // Kept so that the bare forms can return to the point just after the kind word when the chunk
    // attempt has moved on.
    const ZRScriptPoint start(sp);
    {
        // A missing object is not yet an error, since two kinds allow it. The braces limit the
        // suppression to this one attempt, so later errors are reported as usual.
        ZRErrorSuppression quiet;
        m_object = ZRStatementParseObjectChunk(sp);
    }
    if (m_object != nullptr)
        return kZRParseNormal;
    if (ZRErrorIsPending())
        return kZRParseError;
    // "stop editing" alone stops editing the default stack's group, and "stop playing" alone
    // stops the sound; the others need an object.
    if (m_kind == kZRStartEditing || m_kind == kZRStartPlaying) {
        sp.Assign(start);
        ZRScriptSymbol symbol;
        const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        // "stop editing" is accepted whatever follows, and the next token is left unread. "stop
        // playing" is accepted only when no token follows: with another word there the read is
        // normal, the test fails and control drops to the error below.
        if (m_kind == kZRStartEditing || read != kZRParseNormal) {
            sp.Assign(start);
            return kZRParseNormal;
        }
    }
    return ZRScriptPointFail(sp, kErrorStopChunk);
}

void ZRReleaseStatement::Exec(ZRExecContext& ctxt)
{
    ZRObject* object = nullptr;
    // The object is looked up once for the kinds that take one. "using" is left out because its
    // chunk is resolved as a stack in its own case. Without a chunk, object stays null, which the
    // cases below read as the bare form.
    if (m_object != nullptr && m_kind != kZRStartUsing) {
        uint32_t part = 0;
        if (!m_object->GetObject(ctxt, &object, &part, true) || object == nullptr) {
            ctxt.ThrowError(kErrorStopObject);
            return;
        }
    }
    switch (m_kind) {
    case kZRStartEditing: {
        if (object == nullptr) {
            // The cast gives null when the default stack is missing or not a stack, and the
            // statement then ends without an error.
            if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get()))
                stack->StopEditingGroup();
            return;
        }
        // An object that is not a group gives a null stack, just like a group without one, so a
        // single test covers both and raises 576.
        ZRStack* stack = object->GetType() == kZRObjectTypeGroup ? StackOf(object) : nullptr;
        if (stack == nullptr) {
            ctxt.ThrowError(kErrorStopEditing);
            return;
        }
        stack->StopEditingGroup();
        return;
    }
    case kZRStartMoving:
        // Parse refuses "stop moving" without an object, so object is set here. With no screen the
        // statement does nothing.
        if (ZRscreen != nullptr)
            ZRscreen->StopMove(object, false);
        return;
    case kZRStartSession:
        ctxt.ThrowError(kErrorSession);
        return;
    case kZRStartUsing: {
        // The operands are tested in the order ParseUsing fills them, and the stack name is what
        // remains when the other two are null.
        if (m_fontFile != nullptr) {
            ZRAutoRef<ZRStringRef> path;
            if (ctxt.EvalExprAsString(m_fontFile, kErrorFontFile, path.Out()))
                ZRInterfaceExecStopUsingFont(ctxt, path.Get());
            return;
        }
        if (m_object != nullptr) {
            if (ZRStack* stack = ResolveStack(ctxt, m_object, kErrorStopObject))
                ZRRuntimeExecStopUsingStack(ctxt, stack);
            return;
        }
        ZRAutoRef<ZRStringRef> name;
        if (ctxt.EvalExprAsString(m_stackName, kErrorStopObject, name.Out()))
            ZRRuntimeExecStopUsingStackByName(ctxt, name.Get());
        return;
    }
    case kZRStartRecording:
        ZRMultimediaExecStopRecording(ctxt);
        return;
    case kZRStartPlayer:
    case kZRStartPlaying:
        // A null object can only come from the bare "stop playing", because the player kind fails
        // to parse without one. It stops the current sound rather than a given object.
        if (object != nullptr)
            ZRMultimediaExecStopPlayingObject(ctxt, object);
        else
            ZRMultimediaExecStopPlaying(ctxt);
        return;
    default:
        // "stop drag" has nothing to stop: a drag ends with its release.
        return;
    }
}
