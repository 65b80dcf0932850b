// The words of the property vocabularies. Order matters: reading a value gives the first word with
// it, read-only words included, and aliases follow the word they stand for.
#include "objects/property_vocabularies.h"

#include <iterator>

namespace {

// Builds the descriptor for one word table. N is deduced from the array type, so adding or
// removing a row updates the count without another edit. The descriptor refers to the rows instead
// of holding them, since one descriptor type serves tables of differing lengths; the tables
// therefore have to outlive it, which their static storage ensures.
template <size_t N>
constexpr ZRPropertyEnumDescriptor Vocabulary(const char* name, const ZRPropertyEnumElement (&elements)[N])
{
    // The braces fill the members by position: name, row count, rows. A change to the member order
    // in the header has to be matched here.
    return {name, uint32_t(N), elements};
}


// Left and the empty word share 0, and left comes first, so a stored 0 reads back as left even if
// it was set with the empty word. The other values step by 512 (512, 1024, 1536), which leaves
// their low nine bits clear; they are not row positions and can't be used as an index.
constexpr ZRPropertyEnumElement kTextAlign[] = {
    {"left", 0},
    {"", 0},
    {"center", 512},
    {"right", 1024},
    {"justify", 1536},
};
// The values run from 0 to 49 without gaps or repeats and match the row positions, so no word
// hides another on reading. The spelling is uneven (addpin beside subPin, adMin beside addMax),
// and since reading hands out these very words, tidying them would change what callers get.
constexpr ZRPropertyEnumElement kInkNames[] = {
    {"clear", 0},
    {"srcAnd", 1},
    {"srcAndReverse", 2},
    {"srcCopy", 3},
    {"notSrcAnd", 4},
    {"noop", 5},
    {"srcXor", 6},
    {"srcOr", 7},
    {"notSrcAndReverse", 8},
    {"notSrcXor", 9},
    {"reverse", 10},
    {"srcOrReverse", 11},
    {"notSrcCopy", 12},
    {"notSrcOr", 13},
    {"notSrcOrReverse", 14},
    {"set", 15},
    {"srcBic", 16},
    {"notSrcBic", 17},
    {"blend", 18},
    {"addpin", 19},
    {"addOver", 20},
    {"subPin", 21},
    {"transparent", 22},
    {"addMax", 23},
    {"subOver", 24},
    {"adMin", 25},
    {"blendClear", 26},
    {"blendSrc", 27},
    {"blendDst", 28},
    {"blendSrcOver", 29},
    {"blendDstOver", 30},
    {"blendSrcIn", 31},
    {"blendDstIn", 32},
    {"blendSrcOut", 33},
    {"blendDstOut", 34},
    {"blendSrcAtop", 35},
    {"blendDstAtop", 36},
    {"blendXor", 37},
    {"blendPlus", 38},
    {"blendMultiply", 39},
    {"blendScreen", 40},
    {"blendOverlay", 41},
    {"blendDarken", 42},
    {"blendLighten", 43},
    {"blendDodge", 44},
    {"blendBurn", 45},
    {"blendHardLight", 46},
    {"blendSoftLight", 47},
    {"blendDifference", 48},
    {"blendExclusion", 49},
};
// The third member marks a word as read-only. Both words carry it, so this vocabulary can report a
// value but offers no word for setting one.
constexpr ZRPropertyEnumElement kEncoding[] = {
    {"native", 0, true},
    {"unicode", 1, true},
};
constexpr ZRPropertyEnumElement kListStyle[] = {
    {"", 0},
    {"disc", 1},
    {"circle", 2},
    {"square", 3},
    {"decimal", 4},
    {"lower latin", 5},
    {"upper latin", 6},
    {"lower roman", 7},
    {"upper roman", 8},
    {"skip", 9},
};
// The empty word has a value of its own here and is not an alias: 0 reads back as empty and 1 as
// native.
constexpr ZRPropertyEnumElement kTheme[] = {
    {"", 0},
    {"native", 1},
    {"legacy", 2},
};
// The rows are not in numeric order: richtext (16) and tooltip (20) stand at the end. The values
// still cover 0 to 22 once each, so the row order has no effect on reading, but finding a word by
// using the value as an index would fail from 16 on.
constexpr ZRPropertyEnumElement kControlType[] = {
    {"", 0},
    {"button", 1},
    {"checkbox", 2},
    {"radiobutton", 3},
    {"tabbutton", 4},
    {"tabpane", 5},
    {"label", 6},
    {"inputfield", 7},
    {"list", 8},
    {"menu", 9},
    {"menuitem", 10},
    {"optionmenu", 11},
    {"pulldownmenu", 12},
    {"combobox", 13},
    {"popupmenu", 14},
    {"progressbar", 15},
    {"scrollbar", 17},
    {"slider", 18},
    {"spinarrows", 19},
    {"window", 21},
    {"messagebox", 22},
    {"richtext", 16},
    {"tooltip", 20},
};
constexpr ZRPropertyEnumElement kScriptStatus[] = {
    {"compiled", 0},
    {"uncompiled", 1},
    {"warning", 2},
    {"error", 3},
};
// Several words share a number, and the first row with it is the one reported. Setting shadow or
// roundrect stores 4, which reads back as palette; dialog and movable store 5, which reads back as
// modal. Moving palette or modal below its aliases would change the reported style.
constexpr ZRPropertyEnumElement kStackStyle[] = {
    {"modeless", 3},
    {"palette", 4},
    {"shadow", 4},
    {"roundrect", 4},
    {"modal", 5},
    {"dialog", 5},
    {"movable", 5},
    {"sheet", 6},
    {"drawer", 13},  // accepted as input: such a stack reads back as toplevel
    {"toplevel", 1},
};
constexpr ZRPropertyEnumElement kCharset[] = {
    {"ISO", 0, true},
    {"MacOS", 1, true},
};
// Two rows have the value 0. The empty word comes first, so 0 reads back as empty and not as none.
constexpr ZRPropertyEnumElement kCompositorType[] = {
    {"", 0},
    {"none", 0, true},
    {"Software", 1},
    {"CoreGraphics", 2},
    {"opengl", 3},
    {"Static OpenGL", 4},
    {"Dynamic OpenGL", 5},
};
// The empty word appears twice on purpose of the lookup: the writable row gives 1, while the
// read-only row at the end lets a stored 0 read back as empty too. Without that last row, 0 would
// have no word. Both 0 and 1 thus look the same to a reader, though only 1 can be set by word.
constexpr ZRPropertyEnumElement kStackFullscreenMode[] = {
    {"", 1},
    {"exactfit", 2},
    {"letterbox", 3},
    {"noborder", 4},
    {"noscale", 5},
    {"showAll", 6},
    {"", 0, true},
};
// Standard stands before the empty word, so 0 reads back as standard whichever of the two was used
// to set it. The remaining values are unique, and their order in the table is free.
constexpr ZRPropertyEnumElement kButtonStyle[] = {
    {"standard", 0},
    {"", 0},
    {"menu", 5},
    {"popup", 8},
    {"checkbox", 3},
    {"radiobutton", 4},
    {"roundrect", 1},
    {"rectangle", 7},
    {"oval", 6},
    {"transparent", 9},
    {"shadow", 10},
    {"opaque", 11},
};
// Unlike in the button styles, the empty word is the only one for 0, so its place at the end does
// no harm. The values jump from 1 to 7, so a number between them has no word.
constexpr ZRPropertyEnumElement kButtonMenuMode[] = {
    {"tabbed", 1},
    {"pulldown", 7},
    {"popup", 8},
    {"option", 9},
    {"cascade", 10},
    {"combobox", 11},
    {"", 0},
};
// The values are neither in row order nor contiguous: command is 4, alt is 2, and 3 has no word.
// Alt and option are separate entries with separate values (2 and 5), not aliases.
constexpr ZRPropertyEnumElement kAcceleratorModifiers[] = {
    {"shift", 0},
    {"control", 1},
    {"command", 4},
    {"alt", 2},
    {"option", 5},
};
// Top (2) is listed after right (3) and bottom (4). The values cover 0 to 12 once each, so this
// order does not affect reading.
constexpr ZRPropertyEnumElement kButtonGravity[] = {
    {"", 0},
    {"left", 1},
    {"right", 3},
    {"bottom", 4},
    {"top", 2},
    {"topLeft", 5},
    {"topRight", 6},
    {"bottomLeft", 7},
    {"bottomRight", 8},
    {"center", 9},
    {"resize", 10},
    {"resizeAspect", 11},
    {"resizeAspectFill", 12},
};
// There is no word for 0 or 3, so code that holds such a value can't turn it into a word through
// this table.
constexpr ZRPropertyEnumElement kLookAndFeel[] = {
    {"Appearance Manager", 1},
    {"Motif", 2},
    {"Macintosh", 4},
    {"Windows 95", 5},
};
// These numbers belong to this vocabulary alone. The image compression table below uses mostly the
// same words with other values: png is 7 here and 0x60000 there, so a value must be read with the
// table it was set with.
constexpr ZRPropertyEnumElement kPaintCompression[] = {
    {"png", 7},
    {"jpeg", 5},
    {"gif", 4},
    {"rle", 6},
};
constexpr ZRPropertyEnumElement kProcessType[] = {
    {"background", 0},
    {"foreground", 1},
};
constexpr ZRPropertyEnumElement kSelectionMode[] = {
    {"surround", 0},
    {"intersect", 1},
};
constexpr ZRPropertyEnumElement kSystemAppearance[] = {
    {"light", 0},
    {"dark", 1},
};
constexpr ZRPropertyEnumElement kImageResizeQuality[] = {
    {"normal", 0},
    {"good", 1},
    {"best", 2},
};
// The nonzero values are multiples of 0x20000, so their low 17 bits are clear. Rle is 0, which
// means that a field with none of these bits set reads back as rle. Pict exists only in this
// table, not in the general paint compression one.
constexpr ZRPropertyEnumElement kImagePaintCompression[] = {
    {"png", 0x60000},
    {"jpeg", 0x40000},
    {"gif", 0x20000},
    {"pict", 0x400000},
    {"rle", 0},
};
// The nonzero actions are single bits, and each equals 1 shifted left by the value the same word
// has in the allowable actions table: link is 2 there and 1 << 2 = 4 here. Changing a number in
// one table breaks that relation unless the other follows.
constexpr ZRPropertyEnumElement kDragAction[] = {
    {"none", 0},
    {"move", 1},
    {"copy", 2},
    {"link", 4},
};
// Here 0 is move, not none, and there is no word for an absence of actions. Passing one of these
// numbers where a drag action is expected would turn move (0) into none and copy (1) into move.
constexpr ZRPropertyEnumElement kAllowableDragActions[] = {
    {"move", 0},
    {"copy", 1},
    {"link", 2},
};
constexpr ZRPropertyEnumElement kSecurityCategories[] = {
    {"disk", 0},
    {"network", 1},
    {"process", 2},
    {"registryRead", 3},
    {"registryWrite", 4},
    {"printing", 5},
    {"privacy", 6},
    {"applescript", 7},
    {"doalternate", 8},
    {"external", 9},
    {"extension", 10},
};
constexpr ZRPropertyEnumElement kLayerMode[] = {
    {"static", 0},
    {"dynamic", 1},
    {"scrolling", 2},
    {"container", 3},
};
constexpr ZRPropertyEnumElement kPlayDestination[] = {
    {"external", 0},
    {"internal", 1},
};
constexpr ZRPropertyEnumElement kGraphicFillRule[] = {
    {"none", 0},
    {"nonzero", 1},
    {"evenodd", 2},
};
constexpr ZRPropertyEnumElement kGraphicEditMode[] = {
    {"none", 0},
    {"fillgradient", 1},
    {"strokegradient", 2},
    {"polygon", 3},
};
// The values start at 1, so 0 has no word. Round is 2 here but 0 among the join styles, so the two
// tables can't stand in for each other although they share that word.
constexpr ZRPropertyEnumElement kGraphicCapStyle[] = {
    {"round", 2},
    {"square", 3},
    {"butt", 1},
};
constexpr ZRPropertyEnumElement kGraphicJoinStyle[] = {
    {"round", 0},
    {"bevel", 2},
    {"miter", 1},
};
constexpr ZRPropertyEnumElement kGraphicStyle[] = {
    {"rectangle", 0},
    {"roundrect", 1},
    {"polygon", 2},
    {"curve", 3},
    {"oval", 4},
    {"regular", 5},
    {"line", 6},
    {"text", 7},
    {"arc", 8},
};
constexpr ZRPropertyEnumElement kScrollbarStyle[] = {
    {"scrollbar", 0},
    {"scale", 1},
    {"progress", 2},
};
constexpr ZRPropertyEnumElement kScrollbarOrientation[] = {
    {"vertical", 0},
    {"horizontal", 1},
};
constexpr ZRPropertyEnumElement kMediaTypes[] = {
    {"video", 0},
    {"audio", 1},
    {"text", 2},
    {"qtvr", 3},
    {"sprite", 4},
    {"flash", 5},
};
// The whole vocabulary is read-only: a status is reported through it, never set. A value of 0
// reads back as the empty word.
constexpr ZRPropertyEnumElement kPlayerStatus[] = {
    {"", 0, true},
    {"loading", 1, true},
    {"playing", 2, true},
    {"paused", 3, true},
};
constexpr ZRPropertyEnumElement kFieldStyle[] = {
    {"scrolling", 0},
    {"rectangle", 1},
    {"transparent", 2},
    {"shadow", 3},
    {"opaque", 4},
};
constexpr ZRPropertyEnumElement kCursorMovement[] = {
    {"default", 0},
    {"visual", 1},
    {"logical", 2},
};
// Auto is -1 converted to unsigned, so it is stored as 4294967295 and turns back into -1 when
// taken as a signed 32-bit number. It must be compared in one signedness throughout, and it rules
// out using the value as an index.
constexpr ZRPropertyEnumElement kTextDirection[] = {
    {"auto", uint32_t(-1)},
    {"rtl", 1},
    {"ltr", 0},
};
// The empty word (0) and default (1) are different values, so a reader can tell them apart. The
// return key table below makes the same distinction.
constexpr ZRPropertyEnumElement kKeyboardType[] = {
    {"", 0},
    {"default", 1},
    {"alphabet", 2},
    {"numeric", 3},
    {"decimal", 4},
    {"number", 5},
    {"phone", 6},
    {"email", 7},
    {"url", 8},
    {"contact", 9},
};
constexpr ZRPropertyEnumElement kReturnKeyType[] = {
    {"", 0},
    {"default", 1},
    {"go", 2},
    {"google", 3},
    {"join", 4},
    {"next", 5},
    {"route", 6},
    {"search", 7},
    {"send", 8},
    {"yahoo", 9},
    {"done", 10},
    {"emergency call", 11},
};
constexpr ZRPropertyEnumElement kPrinterFeatures[] = {
    {"collate", 0},
    {"copies", 1},
    {"color", 2},
    {"duplex", 3},
};
constexpr ZRPropertyEnumElement kPrinterOrientation[] = {
    {"portrait", 0},
    {"reverse portrait", 1},
    {"landscape", 2},
    {"reverse landscape", 3},
};
constexpr ZRPropertyEnumElement kPrintJobDuplex[] = {
    {"none", 0},
    {"short edge", 1},
    {"long edge", 2},
};
// The empty word and debugger are read-only, so 0 and 4 can be reported, but only quiet, stderr
// and inline can be set by word. Stderr is 3 and inline is 2, against their row order.
constexpr ZRPropertyEnumElement kErrorMode[] = {
    {"", 0, true},
    {"quiet", 1},
    {"stderr", 3},
    {"inline", 2},
    {"debugger", 4, true},
};
constexpr ZRPropertyEnumElement kOutputLineEndings[] = {
    {"lf", 0},
    {"cr", 1},
    {"crlf", 2},
};
// Each number is reported by its first word: setting utf8 stores 3 and reads back as utf-8, and
// mac stores 1 and reads back as macintosh. Native is a fixed alias of 0 on every platform and
// reads back as windows-1252. A new alias has to go below the word it stands for, or it would
// replace that word on reading.
constexpr ZRPropertyEnumElement kOutputTextEncoding[] = {
    {"windows-1252", 0},
    {"windows", 0},
    {"macintosh", 1},
    {"macroman", 1},
    {"mac", 1},
    {"iso-8859-1", 2},
    {"linux", 2},
    {"utf-8", 3},
    {"utf8", 3},
    {"native", 0},
};

}  // namespace

// The descriptors stand outside the unnamed namespace, while their tables stay private to this
// file. A constexpr variable has internal linkage unless an earlier declaration makes it extern,
// so a vocabulary meant for other files needs such a declaration in the included header.
constexpr ZRPropertyEnumDescriptor kZRVocabularyTextAlign = Vocabulary("Interface.TextAlign", kTextAlign);
constexpr ZRPropertyEnumDescriptor kZRVocabularyInkNames = Vocabulary("Interface.InkNames", kInkNames);
constexpr ZRPropertyEnumDescriptor kZRVocabularyEncoding = Vocabulary("Interface.Encoding", kEncoding);
constexpr ZRPropertyEnumDescriptor kZRVocabularyListStyle = Vocabulary("Interface.ListStyle", kListStyle);
constexpr ZRPropertyEnumDescriptor kZRVocabularyTheme = Vocabulary("Interface.Theme", kTheme);
constexpr ZRPropertyEnumDescriptor kZRVocabularyControlType = Vocabulary("Interface.ControlType", kControlType);
constexpr ZRPropertyEnumDescriptor kZRVocabularyScriptStatus = Vocabulary("Interface.ScriptStatus", kScriptStatus);
constexpr ZRPropertyEnumDescriptor kZRVocabularyStackStyle = Vocabulary("Interface.StackStyle", kStackStyle);
constexpr ZRPropertyEnumDescriptor kZRVocabularyCharset = Vocabulary("Interface.Charset", kCharset);
constexpr ZRPropertyEnumDescriptor kZRVocabularyCompositorType = Vocabulary("Interface.CompositorType", kCompositorType);
constexpr ZRPropertyEnumDescriptor kZRVocabularyStackFullscreenMode = Vocabulary("Interface.StackFullscreenMode", kStackFullscreenMode);
constexpr ZRPropertyEnumDescriptor kZRVocabularyButtonStyle = Vocabulary("Interface.ButtonStyle", kButtonStyle);
constexpr ZRPropertyEnumDescriptor kZRVocabularyButtonMenuMode = Vocabulary("Interface.ButtonMenuMode", kButtonMenuMode);
constexpr ZRPropertyEnumDescriptor kZRVocabularyAcceleratorModifiers = Vocabulary("Interface.AcceleratorModifiers", kAcceleratorModifiers);
constexpr ZRPropertyEnumDescriptor kZRVocabularyButtonGravity = Vocabulary("Interface.ButtonGravity", kButtonGravity);
constexpr ZRPropertyEnumDescriptor kZRVocabularyLookAndFeel = Vocabulary("Interface.LookAndFeel", kLookAndFeel);
constexpr ZRPropertyEnumDescriptor kZRVocabularyPaintCompression = Vocabulary("Interface.PaintCompression", kPaintCompression);
constexpr ZRPropertyEnumDescriptor kZRVocabularyProcessType = Vocabulary("Interface.ProcessType", kProcessType);
constexpr ZRPropertyEnumDescriptor kZRVocabularySelectionMode = Vocabulary("Interface.ProcessType", kSelectionMode);
constexpr ZRPropertyEnumDescriptor kZRVocabularySystemAppearance = Vocabulary("Interface.ProcessType", kSystemAppearance);
constexpr ZRPropertyEnumDescriptor kZRVocabularyImageResizeQuality = Vocabulary("Interface.ImageResizeQuality", kImageResizeQuality);
constexpr ZRPropertyEnumDescriptor kZRVocabularyImagePaintCompression = Vocabulary("Interface.ImagePaintCompression", kImagePaintCompression);
constexpr ZRPropertyEnumDescriptor kZRVocabularyDragAction = Vocabulary("Pasteboard.DragAction", kDragAction);
constexpr ZRPropertyEnumDescriptor kZRVocabularyAllowableDragActions = Vocabulary("Pasteboard.AllowableDragActions", kAllowableDragActions);
constexpr ZRPropertyEnumDescriptor kZRVocabularySecurityCategories = Vocabulary("Engine.SecurityCategories", kSecurityCategories);
constexpr ZRPropertyEnumDescriptor kZRVocabularyLayerMode = Vocabulary("Interface.LayerMode", kLayerMode);
constexpr ZRPropertyEnumDescriptor kZRVocabularyPlayDestination = Vocabulary("Interface.PlayDestination", kPlayDestination);
constexpr ZRPropertyEnumDescriptor kZRVocabularyGraphicFillRule = Vocabulary("Interface.GraphicFillRule", kGraphicFillRule);
constexpr ZRPropertyEnumDescriptor kZRVocabularyGraphicEditMode = Vocabulary("Interface.GraphicEditMode", kGraphicEditMode);
constexpr ZRPropertyEnumDescriptor kZRVocabularyGraphicCapStyle = Vocabulary("Interface.GraphicCapStyle", kGraphicCapStyle);
constexpr ZRPropertyEnumDescriptor kZRVocabularyGraphicJoinStyle = Vocabulary("Interface.GraphicJoinStyle", kGraphicJoinStyle);
constexpr ZRPropertyEnumDescriptor kZRVocabularyGraphicStyle = Vocabulary("Interface.GraphicStyle", kGraphicStyle);
constexpr ZRPropertyEnumDescriptor kZRVocabularyScrollbarStyle = Vocabulary("Interface.ScrollbarStyle", kScrollbarStyle);
constexpr ZRPropertyEnumDescriptor kZRVocabularyScrollbarOrientation = Vocabulary("Interface.ScrollbarOrientation", kScrollbarOrientation);
constexpr ZRPropertyEnumDescriptor kZRVocabularyMediaTypes = Vocabulary("Interface.MediaTypes", kMediaTypes);
constexpr ZRPropertyEnumDescriptor kZRVocabularyPlayerStatus = Vocabulary("Interface.PlayerStatus", kPlayerStatus);
constexpr ZRPropertyEnumDescriptor kZRVocabularyFieldStyle = Vocabulary("Interface.FieldStyle", kFieldStyle);
constexpr ZRPropertyEnumDescriptor kZRVocabularyCursorMovement = Vocabulary("Interface.CursorMovement", kCursorMovement);
constexpr ZRPropertyEnumDescriptor kZRVocabularyTextDirection = Vocabulary("Interface.TextDirection", kTextDirection);
constexpr ZRPropertyEnumDescriptor kZRVocabularyKeyboardType = Vocabulary("Interface.KeyboardType", kKeyboardType);
constexpr ZRPropertyEnumDescriptor kZRVocabularyReturnKeyType = Vocabulary("Interface.ReturnKeyType", kReturnKeyType);
constexpr ZRPropertyEnumDescriptor kZRVocabularyPrinterFeatures = Vocabulary("Printing.PrinterFeatures", kPrinterFeatures);
constexpr ZRPropertyEnumDescriptor kZRVocabularyPrinterOrientation = Vocabulary("Printing.PrinterOrientation", kPrinterOrientation);
constexpr ZRPropertyEnumDescriptor kZRVocabularyPrintJobDuplex = Vocabulary("Printing.PrintJobDuplex", kPrintJobDuplex);
constexpr ZRPropertyEnumDescriptor kZRVocabularyErrorMode = Vocabulary("Server.ErrorMode", kErrorMode);
constexpr ZRPropertyEnumDescriptor kZRVocabularyOutputLineEndings = Vocabulary("Server.OutputLineEndings", kOutputLineEndings);
constexpr ZRPropertyEnumDescriptor kZRVocabularyOutputTextEncoding = Vocabulary("Server.OutputTextEncoding", kOutputTextEncoding);
