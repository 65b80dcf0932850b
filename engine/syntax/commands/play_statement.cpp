// The play node: its words, and which body of the multimedia library it calls.
#include "syntax/play_statement.h"

#include <new>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "library/multimedia.h"
#include "objects/object_type.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "syntax/expression.h"
#include "syntax/image_statements.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// The uint16_t codes are reported by Parse, and the ZRScriptErrorCode ones are handed to the
// evaluating calls in Exec, so a number from one group must not be used in the other.
constexpr uint16_t kParseErrorName = 274;
constexpr ZRScriptErrorCode kErrorName = 391;
constexpr uint16_t kParseErrorStack = 278;
constexpr ZRScriptErrorCode kErrorPoint = 392;
constexpr ZRScriptErrorCode kErrorOptions = 393;
constexpr uint32_t kPropertyId = 221;
constexpr uint32_t kChunkImage = 54;

// These codes mean something only together with kZRKeywordTablePlay, which SkipWord passes; the
// scope words below belong to another table and are skipped by a direct call.
enum PlayWord : uint32_t {
    kWordAudioClip = 1,
    kWordBack = 2,
    kWordForward = 3,
    kWordLooping = 4,
    kWordOptions = 5,
    kWordPause = 6,
    kWordPlayer = 7,
    kWordResume = 8,
    kWordStep = 9,
    kWordStop = 10,
    kWordTempo = 11,
    kWordVideoClip = 12,
    kWordVideo = 13,
};

// The player scope words of the show-and-hide table.
constexpr uint32_t kScopeBackground = 3;
constexpr uint32_t kScopeCard = 5;

bool SkipWord(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTablePlay, kZRTokenTypeOption, code);
}

// Matches a word by its text, for words that Parse does not look up in a keyword table. On a
// mismatch the token is put back, so the caller can read it again as the start of an operand.
bool SkipNamed(ZRScriptPoint& sp, const char* word)
{
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return false;
    if (symbol == kZRScriptSymbolIdentifier && sp.TokenIs(word))
        return true;
    ZRScriptPointBackup(sp);
    return false;
}

// Whether the statement ends here.
bool AtEnd(ZRScriptPoint& sp)
{
    // A peek: the token is put back before the symbol is tested, so the terminator stays for
    // whoever reads next. A failed read counts as the end, which keeps Parse from asking for an
    // operand there.
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return true;
    ZRScriptPointBackup(sp);
    return symbol == kZRScriptSymbolEndOfLine || symbol == kZRScriptSymbolEndOfScript ||
           symbol == kZRScriptSymbolSemicolon || symbol == kZRScriptSymbolComment;
}

}  // namespace

// The node owns what Parse stored. Operands the script left out are null, and deleting null does
// nothing.
ZRPlayStatement::~ZRPlayStatement()
{
    delete m_name;
    delete m_tempo;
    delete m_note;
    delete m_at;
    delete m_options;
    delete m_stack;
    delete m_prepareImage;
}

// The optional words are tried once each in a fixed order, so a script must write them in that
// order: step with its direction, pause, resume, stop, clip kind, background or card, player, id.
// What is found becomes flags, and Exec turns these into one command and one library call.
// Operands read before a failure stay in their fields for the destructor.
ZRParseStatus ZRPlayStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (m_prepare) {
        const bool image = ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkImage);
        if (ZRErrorIsPending())
            return kZRParseError;
        if (image) {
            // Gives back the image word, because the other node's Parse reads the statement from
            // that word on. From here this node only forwards to it, in Exec too.
            ZRScriptPointBackup(sp);
            m_prepareImage = new (std::nothrow) ZRPrepareImageStatement;
            if (m_prepareImage == nullptr)
                return ZRScriptPointFail(sp, kParseErrorName);
            return m_prepareImage->Parse(sp);
        }
    }
    // "video" and a file: a movie file, read as a video clip.
    if (SkipWord(sp, kWordVideo)) {
        m_videoClip = true;
    } else {
        if (SkipWord(sp, kWordStep)) {
            // Step implies a video clip, so neither the early return for stop nor the audio
            // default below applies to it.
            m_videoClip = true;
            m_stepForward = SkipWord(sp, kWordForward);
            // Back is looked for only when forward was not there, so the two flags are never both
            // set.
            m_stepBack = !m_stepForward && SkipWord(sp, kWordBack);
        }
        m_pause = SkipWord(sp, kWordPause);
        m_resume = SkipWord(sp, kWordResume);
        m_stop = SkipWord(sp, kWordStop);
        if (SkipWord(sp, kWordAudioClip))
            m_audioClip = true;
        else if (SkipWord(sp, kWordVideoClip))
            m_videoClip = true;
        // Background is recorded in a flag. Card is merely consumed, so that the player word can
        // follow it.
        if (ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, kScopeBackground))
            m_background = true;
        else
            ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, kScopeCard);
        m_player = SkipWord(sp, kWordPlayer);
        m_byId = ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyId);
        // The word skips above answer just true or false, so one look at the pending error here
        // covers the whole run of them.
        if (ZRErrorIsPending())
            return kZRParseError;
        // A stop with neither a video clip nor a player needs no operand: "play stop" ends here
        // with m_name null, and Exec then calls ZRMultimediaExecPlayStop.
        if (m_stop && !m_videoClip && !m_player) {
            m_audioClip = true;
            return kZRParseNormal;
        }
    }
    if (!m_audioClip && !m_videoClip && !m_player)
        m_audioClip = true;
    // The word is optional and leaves no flag behind; the expression after it is read as the name
    // either way.
    SkipNamed(sp, "url");
    if (AtEnd(sp)) {
        // Without a name only the control commands are complete. "play pause video clip" passes
        // and Exec sends a null name, while "play video clip" fails with 274.
        if (m_stop || m_stepForward || m_stepBack || m_pause || m_resume)
            return kZRParseNormal;
        return ZRScriptPointFail(sp, kParseErrorName);
    }
    // An error the expression has already raised is kept; the general code is used only when none
    // is pending.
    if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorName);
    // The object chunk is read only after "of", so m_stack stays null when no stack is named, and
    // Exec passes that null on.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) == kZRParseNormal &&
        (m_stack = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorStack);
    m_looping = SkipWord(sp, kWordLooping);
    // The place and the options belong to clips and players, so this branch returns before the
    // tempo and note words of audio clips.
    if (m_videoClip || m_player) {
        if (SkipNamed(sp, "at") && sp.ParseExpression(false, true, &m_at) != kZRParseNormal)
            return kZRParseError;
        if (SkipWord(sp, kWordOptions) && sp.ParseExpression(false, true, &m_options) != kZRParseNormal)
            return kZRParseError;
        return kZRParseNormal;
    }
    if (SkipWord(sp, kWordTempo) && sp.ParseExpression(false, true, &m_tempo) != kZRParseNormal)
        return kZRParseError;
    if (!AtEnd(sp) && sp.ParseExpression(false, true, &m_note) != kZRParseNormal)
        return kZRParseError;
    return kZRParseNormal;
}

void ZRPlayStatement::Exec(ZRExecContext& ctxt)
{
    if (m_prepareImage != nullptr) {
        m_prepareImage->Exec(ctxt);
        return;
    }
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRExecContextClearResult(&ctxt);
    // The first flag that matches wins, so pause goes before step, step before stop and stop
    // before resume. With no flag set the command is a plain play.
    uint32_t command = kZRPlayCommandPlay;
    if (m_pause)
        command = kZRPlayCommandPause;
    else if (m_stepForward)
        command = kZRPlayCommandStepForward;
    else if (m_stepBack)
        command = kZRPlayCommandStepBack;
    else if (m_stop)
        command = kZRPlayCommandStop;
    else if (m_resume)
        command = kZRPlayCommandResume;
    if (m_name == nullptr) {
        if (m_audioClip && !m_videoClip) {
            if (m_stop)
                ZRMultimediaExecPlayStop(ctxt);
            return;
        }
        // Video clip and player commands without a name come here; the null name takes the place
        // of a particular player.
        ZRMultimediaExecPlayerOperation(ctxt, false, nullptr, command);
        return;
    }
    ZRStack* stack = nullptr;
    if (m_stack != nullptr) {
        stack = static_cast<ZRStack*>(
            ZRStatementResolveObjectOfType(ctxt, m_stack, kZRObjectTypeStack, kErrorName, kErrorName));
        if (stack == nullptr)
            return;
    }
    ZRAutoRef<ZRStringRef> name;
    if (!ctxt.EvalExprAsString(m_name, kErrorName, name.Out()))
        return;
    // Tested before the video clip because both flags can be set: "play step forward player" plus
    // a name sets m_videoClip at step and m_player later, and it must reach the card's player.
    if (m_player) {
        ZRMultimediaExecPlayPlayerOfCard(ctxt, stack, m_background, m_byId, name.Get(), command);
        return;
    }
    // Any command but play goes to a player by name or id; the stack, place and looping matter
    // only when a clip is started.
    if (m_videoClip && command != kZRPlayCommandPlay) {
        ZRMultimediaExecPlayerOperation(ctxt, m_byId, name.Get(), command);
        return;
    }
    if (m_videoClip) {
        ZRPoint point{0, 0};
        // Passed by address along with a null fallback, so the call can change the pointer itself
        // and not just the point it leads to.
        ZRPoint* at = &point;
        if (!ctxt.EvalOptionalExprAsPoint(m_at, nullptr, kErrorPoint, &at))
            return;
        // The players here open movies without options; the text is checked all the same.
        ZRAutoRef<ZRStringRef> options;
        if (!ctxt.EvalOptionalExprAsString(m_options, kZREmptyString, kErrorOptions, options.Out()))
            return;
        ZRMultimediaExecPlayVideoClip(ctxt, stack, m_byId, name.Get(), m_looping, at, m_prepare);
        return;
    }
    ZRMultimediaExecPlayAudioClip(ctxt, stack, m_byId, name.Get(), m_looping);
}
