// The visual effect node: its words, and the request it queues.
#include "syntax/visual_statement.h"

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/visual_effects.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// Parses a visual effect phrase and turns it into a queued request at run time. The parser serves
// twice: once on the script, and again on each run, when Exec evaluates the name and ReadNameText
// parses the resulting text as a phrase of its own. In this way a direction or speed held in a
// variable takes effect too. Both readings write the same effect, direction, speed and destination
// fields, while their parameters go to separate lists. Exec copies the fields into the request
// only after the text has been read, so that order must be kept.
constexpr uint16_t kErrorTwoDirections = 444;
constexpr uint16_t kErrorEffect = 448;
constexpr uint16_t kErrorParameter = 471;
constexpr ZRScriptErrorCode kErrorEvaluate = 623;
constexpr ZRScriptErrorCode kErrorOutOfMemory = 1;

// Words of the visual-effect table.
constexpr uint32_t kWordEffect = 1;
// Directions (3 to 13) and destinations (37 to 41) are tested as inclusive ranges, so their codes
// in the keyword table must stay contiguous.
constexpr uint32_t kFirstDirection = 3;
constexpr uint32_t kLastDirection = 13;
constexpr uint32_t kSpeedVery = 29;
// This code and 34 are not matched as single words: ParseWords builds them from "very" and the
// speed word after it.
constexpr uint32_t kSpeedVerySlow = 30;
constexpr uint32_t kSpeedSlow = 31;
constexpr uint32_t kSpeedNormal = 32;
constexpr uint32_t kSpeedFast = 33;
constexpr uint32_t kSpeedVeryFast = 34;
constexpr uint32_t kFirstDestination = 37;
constexpr uint32_t kLastDestination = 41;
constexpr uint32_t kWordWith = 42;
constexpr uint32_t kWordSound = 43;
constexpr uint32_t kPropertyId = 221;

bool IsWord(ZRScriptPoint& sp, const ZRKeywordRow** row)
{
    // A quoted word counts as well as a bare one. The row may be read only after a true result,
    // because a failed lookup need not set it.
    const ZRScriptSymbol symbol = sp.GetLastSymbol();
    return (symbol == kZRScriptSymbolIdentifier || symbol == kZRScriptSymbolQuote) &&
           sp.LookupKeyword(kZRKeywordTableVisualEffects, row) == kZRParseNormal &&
           (*row)->type == kZRTokenTypeVisualEffect;
}

bool SkipWord(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableVisualEffects, kZRTokenTypeVisualEffect, code);
}

// "and", which joins the parameters after "with".
bool SkipAnd(ZRScriptPoint& sp)
{
    // False means another token, which is given back, or a read that ended or failed. Callers tell
    // these apart with ZRErrorIsPending.
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return false;
    if (symbol == kZRScriptSymbolIdentifier && sp.TokenIs("and"))
        return true;
    ZRScriptPointBackup(sp);
    return false;
}

}  // namespace

ZRVisualStatement::~ZRVisualStatement()
{
    // Only these two expressions are raw pointers; each parameter holds its own value and frees
    // it.
    delete m_name;
    delete m_sound;
}

ZRParseStatus ZRVisualStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    return ParseEffect(sp, &m_parameters);
}

ZRParseStatus ZRVisualStatement::ParseEffect(ZRScriptPoint& sp, std::vector<Parameter>* parameters)
{
    SkipWord(sp, kWordEffect);
    // An effect word names the effect, and starts the name expression all the same.
    ZRScriptSymbol symbol;
    // Looks one token ahead and gives it back, because the same token also begins the name
    // expression parsed below.
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal) {
        const ZRKeywordRow* row;
        if (IsWord(sp, &row) && row->code != kWordEffect)
            m_effect = row->code;
        ZRScriptPointBackup(sp);
    }
    // A failed look ahead falls through the test above, so its error is caught here before more is
    // parsed.
    if (ZRErrorIsPending())
        return kZRParseError;
    if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorEffect);
    return ParseWords(sp, parameters);
}

ZRParseStatus ZRVisualStatement::ParseWords(ZRScriptPoint& sp, std::vector<Parameter>* parameters)
{
    bool haveDirection = false;
    for (;;) {
        ZRScriptSymbol symbol;
        const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        // Running out of tokens is a normal end of the phrase, unlike a read error.
        if (read != kZRParseNormal)
            return kZRParseNormal;
        // A symbol that is neither a word nor a quote ends the phrase and is left for the caller.
        // A word outside the table is an error instead.
        if (symbol != kZRScriptSymbolIdentifier && symbol != kZRScriptSymbolQuote) {
            ZRScriptPointBackup(sp);
            return kZRParseNormal;
        }
        const ZRKeywordRow* row;
        if (!IsWord(sp, &row))
            return ZRScriptPointFail(sp, kErrorEffect);
        const uint32_t code = row->code;
        if (code >= kFirstDirection && code <= kLastDirection) {
            // The flag is local to one reading, so a direction in the evaluated name does not
            // clash with one written in the script.
            if (haveDirection)
                return ZRScriptPointFail(sp, kErrorTwoDirections);
            haveDirection = true;
            m_direction = code;
        } else if (code == kSpeedVery || code == kSpeedSlow || code == kSpeedNormal || code == kSpeedFast) {
            // "very" is stored as 29 until the next speed word completes it: "very fast" ends as
            // 34 and "very slow" as 30, while "slow" alone is 31.
            if (m_speed == kSpeedVery)
                m_speed = code == kSpeedFast ? kSpeedVeryFast : kSpeedVerySlow;
            else
                m_speed = code;
        } else if (code >= kFirstDestination && code <= kLastDestination) {
            m_destination = code;
        } else if (code == kWordWith) {
            if (SkipWord(sp, kWordSound)) {
                ZRExpression* sound = nullptr;
                if (sp.ParseExpression(true, false, &sound) != kZRParseNormal) {
                    delete sound;
                    return ZRScriptPointFail(sp, kErrorEffect);
                }
                // ReadNameText runs this parser on every Exec, so a sound may already be held and
                // must be freed before it is replaced.
                delete m_sound;
                m_sound = sound;
                // Parameters may follow the sound only after "and". Otherwise the phrase ends
                // here, normally unless an error is pending.
                if (!SkipAnd(sp))
                    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
            }
            do {
                Parameter parameter;
                bool named = ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol == kZRScriptSymbolIdentifier;
                if (named) {
                    ZRStringRef text;
                    named = ZRScriptPointGetTokenString(sp, &text);
                    if (named)
                        parameter.name.Reset(ZRRetain(text));
                    // The id word is looked for only once a name was read, and it sits between the
                    // name and the value. Exec uses the flag to rewrite the value.
                    parameter.isId = named &&
                                     ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyId);
                }
                ZRExpression* value = nullptr;
                if (!named || sp.ParseExpression(true, false, &value) != kZRParseNormal) {
                    // A failed parse may still have left an expression behind; the parameter does
                    // not own it yet, so it is freed here.
                    delete value;
                    if (ZRErrorIsPending())
                        return kZRParseError;
                    ZRScriptPointThrowParseError(sp, kErrorParameter);
                    continue;
                }
                parameter.value.reset(value);
                parameters->push_back(std::move(parameter));
            } while (SkipAnd(sp));
            return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
        }
        // Any other word of the table ("to", "from", an effect word) is a filler.
    }
}

void ZRVisualStatement::ReadNameText(ZRExecContext& ctxt, ZRStringRef text)
{
    ZRScriptPoint sp;
    if (!ZRScriptPointInitForObject(sp, ctxt.GetObject(), ctxt.GetHandlerList(), text)) {
        ZRErrorReset();
        return;
    }
    // The text's words find the script's variables but make none: each run would leave its words
    // behind as script locals.
    sp.SetDeclaresVariables(false);
    const uint32_t direction = m_direction, speed = m_speed;
    ZRExpression* name = m_name;
    // ParseEffect stores into m_name, so the script's own expression is set aside and put back
    // afterwards. Otherwise it would be lost, and the next run would evaluate an expression made
    // from the text.
    m_name = nullptr;
    m_direction = 0;
    // Zero also removes a "very" left in m_speed, which would otherwise combine with the first
    // speed word of the text.
    m_speed = 0;  // none named yet
    std::vector<Parameter> parameters;
    {
        ZRErrorSuppression quiet;
        ParseEffect(sp, &parameters);
    }
    // Text that does not parse as a phrase is no error for the script; the words read before the
    // failure still count.
    ZRErrorReset();
    delete m_name;
    m_name = name;
    // The text wins where it names something: with 5 stored, a text naming direction 8 leaves 8,
    // and one naming none puts 5 back.
    if (m_direction == 0)
        m_direction = direction;
    if (m_speed == 0)
        m_speed = speed;
    // Each reading replaces the last one's parameters: kept for ever, they would pile up.
    m_textParameters = std::move(parameters);
}

void ZRVisualStatement::Exec(ZRExecContext& ctxt)
{
    ZRVisualEffectRequest request;
    if (!ctxt.EvalExprAsString(m_name, kErrorEvaluate, request.name.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_sound, kErrorEvaluate, request.sound.Out()))
        return;
    ReadNameText(ctxt, request.name.Get());
    // The script's parameters come first, then the text's, each in written order.
    for (const std::vector<Parameter>* list : {&m_parameters, &m_textParameters}) {
        for (const Parameter& parameter : *list) {
            ZRVisualEffectArgument argument;
            // A failure here drops the whole request, so no effect is queued with part of its
            // arguments.
            if (!ctxt.EvalExprAsString(parameter.value.get(), kErrorEvaluate, argument.value.Out()))
                return;
            if (parameter.isId) {
                ZRAutoRef<ZRStringRef> withId;
                if (!ZRStringFormat(withId.Out(), "id %@", argument.value.Get())) {
                    ctxt.ThrowError(kErrorOutOfMemory);
                    return;
                }
                // The formatted copy replaces the value only after it was built from it: "12"
                // becomes "id 12".
                argument.value = std::move(withId);
            }
            // The request takes a reference of its own, because the parameter keeps the name for
            // later runs.
            argument.name = ZRAutoRetain(parameter.name.Get());
            request.arguments.push_back(std::move(argument));
        }
    }
    request.effect = m_effect;
    request.direction = m_direction;
    request.speed = m_speed;
    request.destination = m_destination;
    if (!ZRVisualEffectQueueAppend(std::move(request)))
        ctxt.ThrowError(kErrorOutOfMemory);
}
