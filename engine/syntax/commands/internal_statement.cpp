// The parse and run halves of "_internal".
#include "syntax/internal_statement.h"

#include <cstring>
#include <new>

#include "canvas/canvas_path.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "graphics/path.h"
#include "mode/installer_commands.h"
#include "syntax/expression.h"
#include "syntax/script_point.h"

namespace {

// The first three codes are reported while parsing, and 849 is raised when the path is evaluated
// or measured.
constexpr uint16_t kErrorVerb = 494;
constexpr uint16_t kErrorAfterStatement = 496;
constexpr uint16_t kErrorParsePath = 301;
constexpr uint16_t kErrorEvalPath = 849;

// Consumes the next token if it is an identifier equal to the given word, and otherwise puts the
// script point back. The comparison folds no case itself: token characters "GetBBox" would differ
// from "getbbox" at index 0.
bool NextWordIs(ZRScriptPoint& sp, const char* word)
{
    ZRScriptSymbol symbol;
    const ZRScriptPoint before(sp);
    // The lengths are compared first, so the loop below cannot run past the end of the word.
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol == kZRScriptSymbolIdentifier &&
        sp.GetTokenLength() == strlen(word)) {
        const char16_t* chars = sp.GetTokenChars();
        uint32_t i = 0;
        // Going through uint8_t keeps a byte above 127 from being sign-extended when it is widened
        // to char16_t.
        while (i < sp.GetTokenLength() && chars[i] == char16_t(uint8_t(word[i])))
            ++i;
        if (i == sp.GetTokenLength())
            return true;
    }
    sp.Assign(before);
    return false;
}

// "vectorpath getbbox <SVG path data>": the bounds of the path as left,top,right,bottom.
class VectorPathGetBBoxStatement final : public ZRStatement {
public:
    ~VectorPathGetBBoxStatement() override { delete m_path; }

    ZRParseStatus Parse(ZRScriptPoint& sp) override
    {
        // The two verb words are already consumed at this point, so the expression starts right
        // after "getbbox".
        if (sp.ParseExpression(false, true, &m_path) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorParsePath);
        return kZRParseNormal;
    }

    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.EvalExprAsString(m_path, kErrorEvalPath, text.Out()))
            return;
        ZRGPathRef path = nullptr;
        ZRGRectangle box;
        // Each step needs the one before it, so the chain stops at the first failure. The box
        // holds a result only when measured is true.
        const bool measured =
            ZRGPathCreateMutable(&path) && ZRCanvasPathParseSVG(text.Get(), path) && ZRGPathGetBoundingBox(path, &box);
        // Released before the outcome is tested, so the failing and the successful route both let
        // go of the path.
        ZRGPathRelease(path);
        if (!measured) {
            // The reason the path data did not read goes with the error, not into a later one.
            ZRErrorRef caught = nullptr;
            ZRAutoRef<ZRErrorRef> error;
            if (ZRErrorCatch(&caught))
                error.Reset(caught);
            ctxt.ThrowError(kErrorEvalPath, error.Get() != nullptr ? ZRErrorGetMessage(error.Get()) : nullptr);
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        ZRAutoRef<ZRStringRef> bounds;
        // The box is an origin and a size, while the result is two corners. An origin of 10,20
        // with a size of 30 by 40 gives 10, 20, 40 and 60, each written with ten decimals.
        if (!ZRStringFormat(bounds.Out(), "%.10lf,%.10lf,%.10lf,%.10lf", double(box.origin.x), double(box.origin.y),
                            double(box.origin.x) + double(box.size.width),
                            double(box.origin.y) + double(box.size.height))) {
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        ZRExecContextSetResult(&ctxt, bounds.Get());
    }

private:
    ZRExpression* m_path = nullptr;
};

// The engine's own verbs, tried when no installer verb matched.
ZRParseStatus EngineVerbParse(ZRScriptPoint& sp, ZRStatement** out)
{
    // NextWordIs puts back only the word that failed. For "vectorpath" followed by another word
    // the first is already consumed, so the start is kept here to undo both.
    const ZRScriptPoint start(sp);
    if (NextWordIs(sp, "vectorpath") && NextWordIs(sp, "getbbox")) {
        *out = new (std::nothrow) VectorPathGetBBoxStatement;
        // *out is set before the inner parse, so a node whose parse fails already belongs to the
        // outer statement and is deleted with it.
        return *out != nullptr ? (*out)->Parse(sp) : kZRParseError;
    }
    sp.Assign(start);
    return kZRParseNoMatch;
}

}  // namespace

ZRInternalStatement::~ZRInternalStatement()
{
    delete m_inner;
}

ZRParseStatus ZRInternalStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    const ZRScriptPoint start(sp);
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal || symbol != kZRScriptSymbolIdentifier)
        return ZRScriptPointFail(sp, kErrorVerb);
    // The first token was read only to check that it is an identifier. The verb parsers read the
    // verb themselves, so it is put back.
    sp.Assign(start);
    ZRParseStatus parsed = ZRInstallerVerbParse(sp, &m_inner);
    if (parsed == kZRParseNoMatch)
        parsed = EngineVerbParse(sp, &m_inner);
    // The unknown verb is read again so that the error is reported with the script point at that
    // word.
    if (parsed == kZRParseNoMatch) {
        ZRScriptPointNext(sp, &symbol);
        return ZRScriptPointFail(sp, kErrorVerb);
    }
    if (parsed != kZRParseNormal)
        return kZRParseError;
    // The inner verb must use up the whole statement, so a normal read here means something was
    // left over and is an error.
    const ZRParseStatus after = ZRScriptPointNext(sp, &symbol);
    if (after == kZRParseError)
        return kZRParseError;
    if (after == kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorAfterStatement);
    return kZRParseNormal;
}

void ZRInternalStatement::Exec(ZRExecContext& ctxt)
{
    // There is no null test, because a parse that returned normal has set m_inner.
    m_inner->Exec(ctxt);
    // An inner exit, pass or not-handled status must not end the handler that ran it.
    if (ctxt.GetStatus() != kZRExecStatusNormal)
        ctxt.SetStatus(kZRExecStatusError);
}
