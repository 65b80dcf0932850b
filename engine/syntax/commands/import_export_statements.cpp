// The parse and run halves of export and import. The snapshot part of both reads the same way:
// "from" [rect[angle] R] (stack|window W [of display D] | object [with|without effects])
// ["at" "size" P]. Pictures, sounds, movies, EPS files and HyperCard stacks import from files.
#include "syntax/import_export_statements.h"

#include <new>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "images/image_loader.h"
#include "library/object_commands.h"
#include "library/snapshots.h"
#include "library/stack_import.h"
#include "objects/object.h"
#include "objects/object_target.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kParseExportFileExpression = 102;
constexpr uint16_t kParseExportMaskExpression = 103;
constexpr uint16_t kParseExportWord = 104;
constexpr uint16_t kParseExportDestination = 105;
constexpr uint16_t kParseExportMaskWord = 106;
constexpr uint16_t kParseExportTo = 107;
constexpr uint16_t kParseExportNothing = 108;
// Shared by both statements: it covers the snapshot source, the export metadata and the path of an
// import from a file.
constexpr uint16_t kParseSnapshotPart = 191;
constexpr uint16_t kParseImportMaskPath = 192;
constexpr uint16_t kParseImportKind = 193;
constexpr uint16_t kParseImportFileWord = 194;
constexpr uint16_t kParseImportFrom = 195;
constexpr uint16_t kParseImportMaskWord = 196;
constexpr uint16_t kParseImportNothing = 197;
constexpr uint16_t kParseImportContainer = 65;
constexpr uint16_t kParseExportPalette = 482;
constexpr uint16_t kParseImportArray = 565;
constexpr uint16_t kParseExportArray = 566;

// Execution errors.
constexpr ZRScriptErrorCode kErrorExportFile = 188;
constexpr ZRScriptErrorCode kErrorExportPut = 190;
constexpr ZRScriptErrorCode kErrorExportOperand = 191;
constexpr ZRScriptErrorCode kErrorExportNoObject = 192;
constexpr ZRScriptErrorCode kErrorImportContainer = 131;
constexpr ZRScriptErrorCode kErrorImportOperand = 261;
constexpr ZRScriptErrorCode kErrorCustomPalette = 705;
constexpr ZRScriptErrorCode kErrorOptimizedPalette = 706;
constexpr ZRScriptErrorCode kErrorImportSize = 812;
constexpr ZRScriptErrorCode kErrorImportArray = 872;

// Format codes.
constexpr uint32_t kFormatAudioClip = 1;
constexpr uint32_t kFormatEps = 3;
constexpr uint32_t kFormatGif = 4;
// Has two roles: the format an export uses when no "as" follows, and the code of the word that
// introduces a mask path.
constexpr uint32_t kFormatPaint = 6;
constexpr uint32_t kFormatPng = 7;
constexpr uint32_t kFormatSnapshot = 8;
constexpr uint32_t kFormatStack = 9;
constexpr uint32_t kFormatVideoClip = 10;
constexpr uint32_t kFormatRaw = 17;
// The raw orders fill the range from here to kFormatBgra, 18 to 21, and the parser tests them with
// range comparisons. A new order must lie inside that range.
constexpr uint32_t kFormatArgb = 18;
constexpr uint32_t kFormatBgra = 21;
constexpr uint32_t kFormatRawIndexed = 26;
// Marks the array form in both statements: export stores it in m_source after "to array", import
// stores it in m_kind after "widget".
constexpr uint32_t kFormatArray = 28;

// The palette kinds start at 1 because Exec reads 0 as no palette and then passes a null spec.
constexpr uint32_t kPaletteStandard = 1;
constexpr uint32_t kPaletteOptimized = 2;
constexpr uint32_t kPaletteCustom = 3;

// Reads the next token when it is the word (not a quoted string); otherwise leaves it unread.
bool SkipNamed(ZRScriptPoint& sp, const char* word)
{
    ZRScriptSymbol symbol;
    // The end of the script and a read error both give false here, with nothing to back up.
    // Callers that must tell an error from an absent word check for a pending error.
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return false;
    // The quote test keeps a string literal such as "from" in quotes as an operand instead of
    // taking it for the keyword.
    if (sp.GetLastSymbol() != kZRScriptSymbolQuote && sp.TokenIs(word))
        return true;
    ZRScriptPointBackup(sp);
    return false;
}

// A word of the image and media format table, its code in *code.
bool SkipFormatWord(ZRScriptPoint& sp, uint32_t* code)
{
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return false;
    const ZRKeywordRow* row;
    // The lookup runs just for unquoted tokens, and row is read only once it has succeeded. On a
    // miss *code keeps its old value and the token is given back.
    if (sp.GetLastSymbol() != kZRScriptSymbolQuote &&
        sp.LookupKeyword(kZRKeywordTableFormats, &row) == kZRParseNormal) {
        *code = row->code;
        return true;
    }
    ZRScriptPointBackup(sp);
    return false;
}

// Makes a chunk that the caller owns; null means that memory ran out or the parse failed. The
// statements pass true for a container they later Put a value into, and false for a chunk they
// resolve to an object.
ZRChunk* ParseChunk(ZRScriptPoint& sp, bool destination)
{
    auto* chunk = new (std::nothrow) ZRChunk(destination);
    if (chunk == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    if (chunk->Parse(sp, false) != kZRParseNormal) {
        // The half-parsed chunk has no owner yet, so it has to be freed here before null is
        // returned.
        delete chunk;
        return nullptr;
    }
    return chunk;
}

// The snapshot's source part after "from", and the size after it; false with the parse error
// added.
bool ParseSnapshotSource(ZRScriptPoint& sp, ZRExpression** rect, ZRExpression** window, ZRExpression** display,
                         ZRChunk** object, bool* withEffects, ZRExpression** size)
{
    // "from" is optional. Without it the rectangle, window and object outputs stay as they were,
    // and with none of them set Exec takes the screen.
    if (SkipNamed(sp, "from")) {
        bool fromRect = false;
        if (SkipNamed(sp, "rect") || SkipNamed(sp, "rectangle")) {
            if (sp.ParseExpression(false, true, rect) != kZRParseNormal) {
                ZRScriptPointFail(sp, kParseExportWord);
                return false;
            }
            fromRect = true;
        }
        // After a rectangle a source is read only if "of" follows: "from rect R" alone is an area
        // of the screen, while "from rect R of window W" goes on to the window. Without a
        // rectangle a source must follow "from", and the short circuit then leaves an "of" unread.
        if (!fromRect || ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0)) {
            if (SkipNamed(sp, "stack") || SkipNamed(sp, "window")) {
                if (sp.ParseExpression(false, true, window) != kZRParseNormal) {
                    ZRScriptPointFail(sp, kParseSnapshotPart);
                    return false;
                }
                // The skip's result is ignored, so "display" is accepted with or without "of" in
                // front.
                ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0);
                if (SkipNamed(sp, "display") && sp.ParseExpression(false, true, display) != kZRParseNormal) {
                    ZRScriptPointFail(sp, kParseSnapshotPart);
                    return false;
                }
            } else {
                // Whatever is not "stack" or "window" has to parse as an object chunk, so those
                // two words must be tried first.
                if ((*object = ParseChunk(sp, false)) == nullptr) {
                    ZRScriptPointFail(sp, kParseSnapshotPart);
                    return false;
                }
                bool with = SkipNamed(sp, "with");
                bool without = !with && SkipNamed(sp, "without");
                // Two tokens have been read by now, "with" and "metadata", hence the two backups.
                // The export parser then sees "with" again and reads the metadata itself, and
                // *withEffects is left alone.
                if (with && SkipNamed(sp, "metadata")) {
                    // "with metadata" belongs to the export: give both words back.
                    ZRScriptPointBackup(sp);
                    ZRScriptPointBackup(sp);
                } else if (with || without) {
                    // Once "with" or "without" is consumed, "effects" must follow. *withEffects is
                    // written just for an explicit choice, so the statement's initial value stands
                    // otherwise.
                    if (!SkipNamed(sp, "effects")) {
                        ZRScriptPointFail(sp, kParseSnapshotPart);
                        return false;
                    }
                    *withEffects = with;
                }
            }
        }
    }
    // This stands outside the "from" block, so a size can also be given for a snapshot without a
    // source.
    if (SkipNamed(sp, "at")) {
        if (!SkipNamed(sp, "size") || sp.ParseExpression(false, true, size) != kZRParseNormal) {
            ZRScriptPointFail(sp, kParseSnapshotPart);
            return false;
        }
    }
    return true;
}

// The optional rectangle and size of a snapshot; false with the error thrown.
bool EvalSnapshotGeometry(ZRExecContext& ctxt, ZRExpression* rectExpr, ZRExpression* sizeExpr,
                          ZRScriptErrorCode sizeError, ZRRectangle* rect, bool* hasRect, ZRPoint* size, bool* hasSize)
{
    *hasRect = rectExpr != nullptr;
    *hasSize = sizeExpr != nullptr;
    // The flags are set before anything is evaluated, so they are valid even on failure. A
    // rectangle that fails stops the size from being evaluated. The size error comes from the
    // caller: 191 for export, 812 for import.
    return (rectExpr == nullptr || ctxt.EvalExprAsRectangle(rectExpr, kErrorImportOperand, rect)) &&
           (sizeExpr == nullptr || ctxt.EvalExprAsPoint(sizeExpr, sizeError, size));
}

// The object a chunk names, or null with the caller's error thrown, both when the chunk does not
// resolve and when its target holds no object. Callers just return on null.
ZRObject* ResolveObject(ZRExecContext& ctxt, ZRChunk* chunk, ZRScriptErrorCode error)
{
    ZRObjectTarget target;
    if (!chunk->GetObjectAndPart(ctxt, target, true) || target.GetObject() == nullptr) {
        ctxt.ThrowError(error);
        return nullptr;
    }
    return target.GetObject();
}

// The group or card an import goes into; null with 131 thrown for anything else.
ZRObject* ImportContainer(ZRExecContext& ctxt, ZRChunk* chunk)
{
    // A null owner has already thrown, so the type test is made for a resolved object alone and
    // the error is not thrown twice.
    ZRObject* owner = ResolveObject(ctxt, chunk, kErrorImportContainer);
    if (owner != nullptr && owner->GetType() != kZRObjectTypeGroup && owner->GetType() != kZRObjectTypeCard) {
        ctxt.ThrowError(kErrorImportContainer);
        return nullptr;
    }
    return owner;
}

}  // namespace

// --- export

ZRExportStatement::~ZRExportStatement()
{
    // The statement owns every operand its parse made. Most are optional and stay null when their
    // clause is absent.
    delete m_rect;
    delete m_window;
    delete m_display;
    delete m_file;
    delete m_mask;
    delete m_paletteColors;
    delete m_colorCount;
    delete m_object;
    delete m_destination;
    delete m_size;
    delete m_metadata;
}

// Reads the clauses in a fixed order: source, metadata, "to" with its target, mask, "as" with a
// format, palette. A later clause can depend on an earlier one, as the palette does on the format.
// A leading format word goes to m_source; otherwise a chunk goes to m_object.
ZRParseStatus ZRExportStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    // One token is read ahead to tell an empty statement, which gets its own error, from a read
    // error, and is then given back.
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseExportNothing);
    ZRScriptPointBackup(sp);
    // The format table is tried first, so a word found in it is not read as the start of an object
    // chunk.
    if (!SkipFormatWord(sp, &m_source) && (m_object = ParseChunk(sp, false)) == nullptr)
        return ZRScriptPointFail(sp, kParseExportWord);
    // For a snapshot m_object is still unset here, so the source parser may fill it without losing
    // a chunk.
    if (m_source == kFormatSnapshot &&
        !ParseSnapshotSource(sp, &m_rect, &m_window, &m_display, &m_object, &m_withEffects, &m_size))
        return kZRParseError;
    // After a snapshot of an object this "with" may be the one ParseSnapshotSource gave back.
    if ((SkipNamed(sp, "with") || SkipNamed(sp, "and"))) {
        if (!SkipNamed(sp, "metadata") || sp.ParseExpression(false, true, &m_metadata) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseSnapshotPart);
    }
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseExportTo);
    if (SkipNamed(sp, "array")) {
        // An array has no place for metadata, so giving both is a parse error.
        if (m_metadata != nullptr || (m_destination = ParseChunk(sp, true)) == nullptr)
            return ZRScriptPointFail(sp, kParseExportArray);
        // This replaces the source code read earlier and sends Exec to its array branch. Mask,
        // format and palette are not read in this form.
        m_source = kFormatArray;
        return kZRParseNormal;
    }
    // One of two targets is set from here on: m_file for a path, m_destination for a container.
    // Exec relies on this to choose between writing a file and returning data.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableStreamKinds, kZRTokenTypeOption, 0)) {
        if (sp.ParseExpression(false, true, &m_file) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseExportFileExpression);
    } else if ((m_destination = ParseChunk(sp, true)) == nullptr) {
        return ZRScriptPointFail(sp, kParseExportDestination);
    }
    // A palette comes only after the format, so "with" here must bring the mask.
    if (SkipNamed(sp, "with")) {
        uint32_t word;
        if (!SkipFormatWord(sp, &word) || word != kFormatPaint)
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseExportMaskWord);
        if (sp.ParseExpression(false, true, &m_mask) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseExportMaskExpression);
    }
    // Set before "as" is looked for, so a statement without that clause exports in this format.
    m_format = kFormatPaint;
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, 2)) {  // "as"
        if (!SkipFormatWord(sp, &m_format))
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseExportWord);
        // "raw" may be followed by a channel order. Alone it becomes 18; an order from 18 to 21
        // replaces that, and any other format word, such as PNG with 7, is an error.
        if (m_format == kFormatRaw) {
            uint32_t order;
            m_format = kFormatArgb;
            if (SkipFormatWord(sp, &order)) {
                if (order < kFormatArgb || order > kFormatBgra)
                    return ZRScriptPointFail(sp, kParseExportWord);
                m_format = order;
            }
        }
    }
    // Worked out after the raw format has become a concrete order, so 18 to 21 are seen here and
    // not 17. Other formats leave a following "with" unread.
    const bool takesPalette =
        m_format == kFormatGif || m_format == kFormatPng || (m_format >= kFormatArgb && m_format <= kFormatBgra);
    if (takesPalette && SkipNamed(sp, "with")) {
        if (SkipNamed(sp, "palette")) {
            m_paletteKind = kPaletteCustom;
            if (sp.ParseExpression(false, true, &m_paletteColors) != kZRParseNormal)
                return ZRScriptPointFail(sp, kParseExportPalette);
            // Raw pixels with a custom palette are exported as indexes, so 18 to 21 all become 26.
            // GIF and PNG keep their code and just carry the palette.
            if (m_format >= kFormatArgb && m_format <= kFormatBgra)
                m_format = kFormatRawIndexed;
        } else if (SkipNamed(sp, "standard")) {
            if (!SkipNamed(sp, "palette"))
                return ZRScriptPointFail(sp, kParseExportPalette);
            m_paletteKind = kPaletteStandard;
        } else if (SkipNamed(sp, "optimized")) {
            if (!SkipNamed(sp, "palette"))
                return ZRScriptPointFail(sp, kParseExportPalette);
            m_paletteKind = kPaletteOptimized;
        } else {
            // A count form such as "16 colors palette" or "16 colors optimized palette". The named
            // forms must be tried first, as whatever remains is read as the count.
            if (sp.ParseExpression(true, false, &m_colorCount) != kZRParseNormal ||
                !(SkipNamed(sp, "color") || SkipNamed(sp, "colors")))
                return ZRScriptPointFail(sp, kParseExportPalette);
            // "optimized" adds nothing after a count, so its absence is accepted and both
            // spellings give the same kind.
            SkipNamed(sp, "optimized");
            if (!SkipNamed(sp, "palette"))
                return ZRScriptPointFail(sp, kParseExportPalette);
            m_paletteKind = kPaletteOptimized;
        }
    }
    // The word helpers report a read error as a plain false, so an error met while looking for an
    // optional clause surfaces here.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRExportStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_source == kFormatArray) {
        // A source given as a format word can leave no object, as in "export snapshot to array"
        // with a container after it. That parses, and is refused here with 192.
        if (m_object == nullptr) {
            ctxt.ThrowError(kErrorExportNoObject);
            return;
        }
        ZRObject* object = ResolveObject(ctxt, m_object, kErrorExportOperand);
        ZRAutoRef<ZRArrayRef> array;
        if (object == nullptr || !ZRInterfaceExecExportWidgetToArray(ctxt, object, array.Out()))
            return;
        if (!m_destination->Put(ctxt, kZRChunkPrepositionInto, array.Get(), false))
            ctxt.ThrowError(kErrorExportPut);
        return;
    }

    ZRAutoRef<ZRStringRef> file, mask;
    ZRAutoRef<ZRArrayRef> metadataArray;
    // An absent file or mask gives a null string, which later selects the data form. Absent
    // metadata gives the empty array, so the conversion below has an array in either case.
    if (!ctxt.EvalOptionalExprAsNullableString(m_file, kErrorExportFile, file.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_mask, kErrorExportFile, mask.Out()) ||
        !ctxt.EvalOptionalExprAsArray(m_metadata, kZREmptyArray, kErrorExportOperand, metadataArray.Out()))
        return;
    ZRImageMetadata metadata{};
    ZRImageMetadataFromArray(ctxt, metadataArray.Get(), &metadata);
    ZRObject* object = nullptr;
    if (m_object != nullptr && (object = ResolveObject(ctxt, m_object, kErrorExportOperand)) == nullptr)
        return;
    // The palette operands evaluated below may run handlers that delete the object, so the handle
    // is tested before the export starts.
    ZRObjectHandle held(object);

    ZRExportPalette palette;
    // A case that fails breaks instead of returning. The error is seen by the test after the
    // switch, which skips the export, and control still reaches the palette cleanup.
    switch (m_paletteKind) {
    case kPaletteStandard:
        ZRInterfaceMakeStandardPalette(ctxt, palette);
        break;
    case kPaletteOptimized: {
        int32_t count = 0;
        if (!ctxt.EvalOptionalExprAsInt(m_colorCount, 0, kErrorOptimizedPalette, &count))
            break;
        // A null pointer says that no count was given, which keeps "optimized palette" distinct
        // from an explicit count of 0.
        ZRInterfaceMakeOptimizedPalette(ctxt, m_colorCount != nullptr ? &count : nullptr, palette);
        break;
    }
    case kPaletteCustom: {
        ZRAutoRef<ZRStringRef> text;
        ZRImagePaletteEntry* colors = nullptr;
        uint32_t count = 0;
        if (!ctxt.EvalExprAsString(m_paletteColors, kErrorCustomPalette, text.Out()))
            break;
        // An empty list is refused with the same error as one that does not parse, so no custom
        // palette is made without colors.
        if (ZRStringIsEmpty(text.Get()) || !ZRImageParseColorList(text.Get(), &colors, &count)) {
            ctxt.ThrowError(kErrorCustomPalette);
            break;
        }
        ZRInterfaceMakeCustomPalette(ctxt, colors, count, palette);
        break;
    }
    default:
        break;
    }
    // Points into the local palette, so the export calls must finish before the palette is
    // finalized below.
    const ZRImagePaletteSpec* spec = m_paletteKind != 0 ? &palette.spec : nullptr;

    ZRAutoRef<ZRDataRef> data;
    if (!ctxt.HasError() && (object == nullptr || held.IsValid())) {
        if (m_source == kFormatSnapshot) {
            ZRRectangle rect{};
            ZRPoint size{};
            bool hasRect, hasSize;
            if (EvalSnapshotGeometry(ctxt, m_rect, m_size, kErrorExportOperand, &rect, &hasRect, &size, &hasSize)) {
                const ZRRectangle* area = hasRect ? &rect : nullptr;
                const ZRPoint* scaled = hasSize ? &size : nullptr;
                // The parser sets a window or an object for one snapshot but not both, so the
                // order of these tests does not hide an operand.
                if (m_window != nullptr) {
                    ZRAutoRef<ZRStringRef> window, display;
                    if (ctxt.EvalExprAsString(m_window, kErrorExportOperand, window.Out()) &&
                        ctxt.EvalOptionalExprAsNullableString(m_display, kErrorExportOperand, display.Out())) {
                        // The mask goes to the file forms alone; the data forms have no parameter
                        // for it. Each source below makes the same choice.
                        if (file)
                            ZRInterfaceExecExportSnapshotOfWindowToFile(ctxt, window.Get(), display.Get(), area, scaled,
                                                                        m_format, spec, &metadata, file.Get(),
                                                                        mask.Get());
                        else
                            ZRInterfaceExecExportSnapshotOfWindow(ctxt, window.Get(), display.Get(), area, scaled,
                                                                  m_format, spec, &metadata, data.Out());
                    }
                } else if (object != nullptr && held.IsValid()) {
                    if (file)
                        ZRInterfaceExecExportSnapshotOfObjectToFile(ctxt, object, area, m_withEffects, scaled, m_format,
                                                                    spec, &metadata, file.Get(), mask.Get());
                    else
                        ZRInterfaceExecExportSnapshotOfObject(ctxt, object, area, m_withEffects, scaled, m_format, spec,
                                                              &metadata, data.Out());
                } else if (file) {
                    ZRInterfaceExecExportSnapshotOfScreenToFile(ctxt, area, scaled, m_format, spec, &metadata,
                                                                file.Get(), mask.Get());
                } else {
                    ZRInterfaceExecExportSnapshotOfScreen(ctxt, area, scaled, m_format, spec, &metadata, data.Out());
                }
            }
        } else if (file) {
            // The object is null when the source was a format word instead of a chunk, and it is
            // passed on that way.
            ZRInterfaceExecExportImageToFile(ctxt, object, m_format, spec, &metadata, file.Get(), mask.Get());
        } else {
            ZRInterfaceExecExportImage(ctxt, object, m_format, spec, &metadata, data.Out());
        }
    }
    // No path returns between the declaration of the palette and this call, so it also runs after
    // an error. A return added above would skip the cleanup.
    ZRInterfaceExportPaletteFinalize(ctxt, palette);
    // Data is stored just when the export made some and nothing failed, so an earlier error is not
    // replaced by 190. In the file form there is no destination.
    if (data && !ctxt.HasError() && m_destination != nullptr &&
        !m_destination->Put(ctxt, kZRChunkPrepositionInto, data.Get(), true))
        ctxt.ThrowError(kErrorExportPut);
}

// --- import

ZRImportStatement::~ZRImportStatement()
{
    // The statement owns these operands, whichever role the kind of import gave them.
    delete m_source;
    delete m_window;
    delete m_display;
    delete m_object;
    delete m_size;
}

// The fields change role with the kind. m_source is the rectangle of a snapshot, otherwise the
// array or the file path. m_window is the window of a snapshot, otherwise the mask path. m_object
// is the object to capture or the container to import into. Exec must read them by the same rule.
ZRParseStatus ZRImportStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseImportNothing);
    ZRScriptPointBackup(sp);
    // "widget" is tried by name before the format table and takes the array code as its kind.
    if (SkipNamed(sp, "widget"))
        m_kind = kFormatArray;
    else if (!SkipFormatWord(sp, &m_kind))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseImportKind);
    // A snapshot hands the rest of the statement to the shared parser, where "from" is optional;
    // the other kinds below require it.
    if (m_kind == kFormatSnapshot) {
        if (!ParseSnapshotSource(sp, &m_source, &m_window, &m_display, &m_object, &m_withEffects, &m_size))
            return kZRParseError;
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    }
    if (!SkipNamed(sp, "from"))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseImportFrom);
    if (SkipNamed(sp, "array")) {
        if (sp.ParseExpression(false, true, &m_source) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseImportArray);
    } else {
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableStreamKinds, kZRTokenTypeOption, 0))
            return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseImportFileWord);
        if (sp.ParseExpression(false, true, &m_source) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseSnapshotPart);
    }
    if (SkipNamed(sp, "with")) {
        uint32_t word;
        // The mask is introduced by the word with code 6, as in export; another format word is an
        // error because "with" has no other use here.
        if (!SkipFormatWord(sp, &word) || word != kFormatPaint)
            return ZRScriptPointFail(sp, kParseImportMaskWord);
        if (sp.ParseExpression(false, true, &m_window) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseImportMaskPath);
    }
    // Two keywords can introduce the container, and they have different token types, so each needs
    // its own skip. Without either, m_object stays null and the import has no named owner.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0) ||
        ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, 0)) {
        if ((m_object = ParseChunk(sp, false)) == nullptr)
            return ZRScriptPointFail(sp, kParseImportContainer);
    }
    // Catches a read error that the optional words above reported as a plain false.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// The kind decides the branch, and each branch evaluates just the operands it needs. Snapshots and
// widgets come first because m_source is not a path for them.
void ZRImportStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_kind == kFormatSnapshot) {
        ZRRectangle rect{};
        ZRPoint size{};
        bool hasRect, hasSize;
        // The geometry is evaluated before the object is resolved, so a handler run by these
        // expressions cannot leave a stale object pointer behind.
        if (!EvalSnapshotGeometry(ctxt, m_source, m_size, kErrorImportSize, &rect, &hasRect, &size, &hasSize))
            return;
        const ZRRectangle* area = hasRect ? &rect : nullptr;
        const ZRPoint* scaled = hasSize ? &size : nullptr;
        if (m_object != nullptr) {
            if (ZRObject* object = ResolveObject(ctxt, m_object, kErrorImportOperand))
                ZRInterfaceExecImportSnapshotOfObject(ctxt, object, area, m_withEffects, scaled);
        } else if (m_window != nullptr) {
            ZRAutoRef<ZRStringRef> window, display;
            if (ctxt.EvalExprAsString(m_window, kErrorImportOperand, window.Out()) &&
                ctxt.EvalOptionalExprAsNullableString(m_display, kErrorImportOperand, display.Out()))
                ZRInterfaceExecImportSnapshotOfWindow(ctxt, window.Get(), display.Get(), area, scaled);
        } else {
            ZRInterfaceExecImportSnapshotOfScreen(ctxt, area, scaled);
        }
        return;
    }
    if (m_kind == kFormatArray) {
        ZRAutoRef<ZRArrayRef> array;
        // The array comes before the container for the same reason: nothing is evaluated between
        // resolving the owner and using it, so no handle is needed.
        if (!ctxt.EvalExprAsArray(m_source, kErrorImportArray, array.Out()))
            return;
        ZRObject* owner = nullptr;
        // Past this line a null owner means that no container was named; a chunk that failed has
        // already thrown 131.
        if (m_object != nullptr && (owner = ImportContainer(ctxt, m_object)) == nullptr)
            return;
        ZRInterfaceExecImportWidget(ctxt, array.Get(), owner);
        return;
    }
    ZRAutoRef<ZRStringRef> path;
    if (!ctxt.EvalOptionalExprAsNullableString(m_source, kErrorImportOperand, path.Out()))
        return;
    // The four kinds up to EPS need just the path, so they leave before the container and mask are
    // evaluated.
    if (m_kind == kFormatAudioClip) {
        ZRInterfaceExecImportAudioClip(ctxt, path.Get());
        return;
    }
    if (m_kind == kFormatVideoClip) {
        ZRInterfaceExecImportVideoClip(ctxt, path.Get());
        return;
    }
    if (m_kind == kFormatStack) {
        ZRInterfaceExecImportStack(ctxt, path.Get());
        return;
    }
    if (m_kind == kFormatEps) {
        ZRInterfaceExecImportEps(ctxt, path.Get());
        return;
    }
    // Every kind not handled above is imported as an image.
    ZRObject* owner = nullptr;
    if (m_object != nullptr && (owner = ImportContainer(ctxt, m_object)) == nullptr)
        return;
    // The mask's path may run a handler that deletes the group or card to import into.
    const ZRObjectHandle held(owner);
    ZRAutoRef<ZRStringRef> mask;
    // m_window holds the mask path here. It is optional, and a null mask is passed on when it is
    // absent.
    if (!ctxt.EvalOptionalExprAsNullableString(m_window, kErrorImportOperand, mask.Out()))
        return;
    // The null test comes first because an import without a container has nothing to hold and must
    // not raise 131.
    if (owner != nullptr && !held.IsValid()) {
        ctxt.ThrowError(kErrorImportContainer);
        return;
    }
    ZRInterfaceExecImportImage(ctxt, path.Get(), mask.Get(), owner);
}
