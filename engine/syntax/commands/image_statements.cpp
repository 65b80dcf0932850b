// The image statements. Each may name its image with a chunk that starts with the word "image";
// the image form is the only one that acts, as no image is edited by the paint tools here.
#include "syntax/image_statements.h"

#include "controls/image.h"
#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "library/image_commands.h"
#include "objects/object_handle.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kParseErrorCropImage = 72;
constexpr uint16_t kParseErrorCropRectangle = 73;
constexpr uint16_t kParseErrorFlipImage = 133;
constexpr uint16_t kParseErrorFlipDirection = 134;
constexpr uint16_t kParseErrorRotateImage = 352;
constexpr uint16_t kParseErrorRotateAngle = 353;
constexpr uint16_t kParseErrorPreparePath = 274;
constexpr uint16_t kParseErrorPrepareImage = 278;
// Execution errors.
constexpr ZRScriptErrorCode kErrorCropImage = 136;
constexpr ZRScriptErrorCode kErrorCropRectangle = 137;
constexpr ZRScriptErrorCode kErrorFlipObject = 210;
constexpr ZRScriptErrorCode kErrorFlipImage = 211;
constexpr ZRScriptErrorCode kErrorRotateImage = 514;
constexpr ZRScriptErrorCode kErrorRotateAngle = 515;
constexpr ZRScriptErrorCode kErrorPrepare = 391;

// Words: "image" (a chunk term), "to" (the to word), "by" (a preposition).
constexpr uint32_t kChunkImage = 54;
constexpr uint32_t kToWord = 11;
constexpr uint32_t kPrepositionBy = 13;
// The option that follows "image" in the file form of prepare; without it a chunk is expected
// there.
constexpr uint32_t kThereIsFile = 2;

// An image chunk when the next word is "image"; *image stays null otherwise.
ZRParseStatus ParseImage(ZRScriptPoint& sp, ZRChunk** image, uint16_t error)
{
    // A false result means either another word or a failed read, so the pending error decides
    // between them. Normal status with *image still null is the form that names no image.
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkImage))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    // The word "image" is also the first word of the chunk, so it is handed back for the chunk
    // parser to read.
    ZRScriptPointBackup(sp);
    // An error the chunk parser has already raised is kept; the caller's code is added just for a
    // failure that raised nothing.
    if ((*image = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, error);
    return kZRParseNormal;
}

// The image the chunk names; null with an error raised when it names none or another kind.
ZRImage* ResolveImage(ZRExecContext& ctxt, ZRChunk* chunk, ZRScriptErrorCode missing, ZRScriptErrorCode other)
{
    // The downcast relies on the type passed here: an object of another kind comes back as null,
    // not as a pointer.
    return static_cast<ZRImage*>(ZRStatementResolveObjectOfType(ctxt, chunk, kZRObjectTypeImage, missing, other));
}

}  // namespace

// --- crop

ZRCropStatement::~ZRCropStatement()
{
    // The statement owns the nodes its parse made. A parse that stopped early can leave one null,
    // which delete accepts.
    delete m_rectangle;
    delete m_image;
}

ZRParseStatus ZRCropStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ParseImage(sp, &m_image, kParseErrorCropImage) != kZRParseNormal)
        return kZRParseError;
    // The result is ignored because "to" is optional; a read error still shows up in the pending
    // check on the next line.
    ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, kToWord);
    if (ZRErrorIsPending() || sp.ParseExpression(false, true, &m_rectangle) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorCropRectangle);
    return kZRParseNormal;
}

void ZRCropStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // Without an image the statement ends before the rectangle is evaluated, so no handler in that
    // expression runs and no error is raised.
    if (m_image == nullptr)
        return;
    ZRImage* image = ResolveImage(ctxt, m_image, kErrorCropImage, kErrorCropImage);
    // The rectangle may run a handler that deletes the image.
    const ZRObjectHandle held(image);
    ZRRectangle rect;
    // The image is tested first, so a failed resolve does not go on to evaluate the rectangle and
    // its error stays the one reported.
    if (image == nullptr || !ctxt.EvalExprAsRectangle(m_rectangle, kErrorCropRectangle, &rect))
        return;
    if (!held.IsValid()) {
        ctxt.ThrowError(kErrorCropImage);
        return;
    }
    ZRInterfaceExecCrop(ctxt, image, rect);
}

// --- flip

ZRFlipStatement::~ZRFlipStatement()
{
    delete m_image;
}

ZRParseStatus ZRFlipStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ParseImage(sp, &m_image, kParseErrorFlipImage) != kZRParseNormal)
        return kZRParseError;
    // The direction is required, unlike the optional words of crop and rotate. Its table code
    // lands in m_direction, and both failure cases report 134.
    if (ZRStatementParseTableWord(sp, kZRKeywordTableFlip, &m_direction, kParseErrorFlipDirection,
                                  kParseErrorFlipDirection) != kZRParseNormal)
        return kZRParseError;
    return kZRParseNormal;
}

void ZRFlipStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // Without an image the selection being painted is flipped.
    if (m_image == nullptr) {
        // Code 1 gives true and any other code gives false; the image form below uses the same
        // test.
        ZRInterfaceExecFlipSelection(ctxt, m_direction == 1);
        return;
    }
    // Two codes keep the failures apart: 210 for a chunk that names no object, 211 for an object
    // that is not an image. No handle is needed, as nothing is evaluated between resolving and
    // flipping.
    ZRImage* image = ResolveImage(ctxt, m_image, kErrorFlipObject, kErrorFlipImage);
    if (image != nullptr)
        ZRInterfaceExecFlipImage(ctxt, image, m_direction == 1);
}

// --- rotate

ZRRotateStatement::~ZRRotateStatement()
{
    delete m_angle;
    delete m_image;
}

ZRParseStatus ZRRotateStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ParseImage(sp, &m_image, kParseErrorRotateImage) != kZRParseNormal)
        return kZRParseError;
    // "by" may be left out, so just a pending error stops the parse here.
    ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionBy);
    if (ZRErrorIsPending() || sp.ParseExpression(false, true, &m_angle) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorRotateAngle);
    return kZRParseNormal;
}

void ZRRotateStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRImage* image = nullptr;
    // After this test a null image has one meaning, that the statement named none; a chunk that
    // failed to resolve has already returned with its error.
    if (m_image != nullptr && (image = ResolveImage(ctxt, m_image, kErrorRotateImage, kErrorRotateImage)) == nullptr)
        return;
    // The angle may run a handler that deletes the image.
    const ZRObjectHandle held(image);
    int32_t degrees;
    // degrees has no value until this succeeds, so it must not be read on the failing path.
    if (!ctxt.EvalExprAsInt(m_angle, kErrorRotateAngle, &degrees))
        return;
    // The null test keeps the selection form, which has no object to hold, from being taken for a
    // deleted image.
    if (image != nullptr && !held.IsValid()) {
        ctxt.ThrowError(kErrorRotateImage);
        return;
    }
    if (image != nullptr)
        ZRInterfaceExecRotateImage(ctxt, image, degrees);
    else
        ZRInterfaceExecRotateSelection(ctxt, degrees);
}

// --- prepare

ZRPrepareImageStatement::~ZRPrepareImageStatement()
{
    delete m_path;
    delete m_image;
}

// A successful parse sets exactly one operand, m_path after "image file" or m_image for a chunk,
// and Exec picks its branch by m_image.
ZRParseStatus ZRPrepareImageStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkImage))
        return kZRParseError;
    // "file" is tried while "image" is still consumed. If it is not there it stays unread, so the
    // single backup below returns to "image".
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableThereIs, kZRTokenTypeOption, kThereIsFile)) {
        if (sp.ParseExpression(false, true, &m_path) != kZRParseNormal)
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorPreparePath);
        return kZRParseNormal;
    }
    if (ZRErrorIsPending())
        return kZRParseError;
    ZRScriptPointBackup(sp);
    if ((m_image = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorPrepareImage);
    return kZRParseNormal;
}

void ZRPrepareImageStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // The result is cleared before any operand is evaluated, so an early failure does not leave
    // the result of a previous command behind.
    ZRExecContextClearResult(&ctxt);
    if (m_image != nullptr) {
        if (ZRImage* image = ResolveImage(ctxt, m_image, kErrorPrepare, kErrorPrepare))
            ZRInterfaceExecPrepareImage(ctxt, image);
        return;
    }
    // Reached with m_image null, which after a successful parse means that m_path is set.
    ZRAutoRef<ZRStringRef> path;
    if (ctxt.EvalExprAsString(m_path, kErrorPrepare, path.Out()))
        ZRInterfaceExecPrepareImageFile(ctxt, path.Get());
}
