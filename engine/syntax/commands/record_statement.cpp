// The record node: its words, and the multimedia bodies it calls.
#include "syntax/record_statement.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "library/multimedia.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

constexpr uint16_t kParseErrorPath = 314;
constexpr ZRScriptErrorCode kErrorPath = 480;

// Codes in kZRKeywordTableRecord; the file word below comes from the there-is table instead.
enum RecordWord : uint32_t {
    kWordPause = 3,
    kWordResume = 5,
    kWordSound = 6,
};
constexpr uint32_t kThereIsFile = 2;

bool SkipWord(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableRecord, kZRTokenTypeOption, code);
}

}  // namespace

ZRRecordStatement::~ZRRecordStatement()
{
    delete m_file;
}

// Pause is the one command with a flag. Resume returns with m_file null and m_pause untouched, and
// Exec reads that state as resume.
ZRParseStatus ZRRecordStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (SkipWord(sp, kWordPause)) {
        m_pause = true;
        return kZRParseNormal;
    }
    if (SkipWord(sp, kWordResume))
        return kZRParseNormal;
    // Both "sound" and "file" may be left out, so the results are ignored; the check after them
    // catches an error raised while skipping.
    SkipWord(sp, kWordSound);
    ZRScriptPointSkipWord(sp, kZRKeywordTableThereIs, kZRTokenTypeOption, kThereIsFile);
    if (ZRErrorIsPending())
        return kZRParseError;
    if (sp.ParseExpression(false, true, &m_file) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorPath);
    return kZRParseNormal;
}

void ZRRecordStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // A file means a new recording and is tested first. If its path cannot be evaluated nothing is
    // recorded, and the return keeps it from falling through to pause or resume.
    if (m_file != nullptr) {
        ZRAutoRef<ZRStringRef> path;
        if (ctxt.EvalExprAsString(m_file, kErrorPath, path.Out()))
            ZRMultimediaExecRecordSound(ctxt, path.Get());
        return;
    }
    if (m_pause)
        ZRMultimediaExecPauseRecording(ctxt);
    else
        ZRMultimediaExecResumeRecording(ctxt);
}
