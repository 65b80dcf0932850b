// The clipboard and drag data properties, the keys of the boards and the clipboard function. The
// legacy and full views lock the board around their work; the raw view needs a lock held already
// (for the clipboard, a script's "lock clipboard").
#include "library/pasteboard.h"

#include <cstring>
#include <new>
#include <string>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "runtime/clipboard.h"
#include "value_empty_private.h"

namespace {

// Thrown by the full and raw views for a key that cannot be read or written, and for a value for
// the whole board that is not an array.
constexpr ZRScriptErrorCode kErrorNoRepresentation = 874;
// Thrown by a raw write when the board has no item and none can be created.
constexpr ZRScriptErrorCode kErrorNoRawItem = 875;
// Only raw reads and writes throw this, since the other views take the lock themselves.
constexpr ZRScriptErrorCode kErrorNotLocked = 876;
// Thrown by a raw write to a board whose data is external. The full view clears such a board
// instead.
constexpr ZRScriptErrorCode kErrorForeignData = 878;

// The values are indexes into kKeys, and their order matters: kText to kHTMLText are tested as a
// range of text forms, and SetLegacy refuses everything above kObjects. A new type needs its key
// at the same position in kKeys and a place that keeps both tests true.
enum DataType : uint32_t {
    kNone = 0,
    kText = 1,
    kUnicode = 2,
    kStyles = 3,
    kStyledText = 4,
    kRTFText = 5,
    kHTMLText = 6,
    kImage = 7,
    kFiles = 8,
    kPrivate = 9,
    kObjects = 10,
    kRTF = 11,
    kHTML = 12,
    kPNG = 13,
    kGIF = 14,
    kJPEG = 15,
    kBitmap = 16,
    kMetafile = 17,
    kEnhancedMetafile = 18,
};

// Indexed by DataType. The empty entry fills the place of kNone and is not matched by a lookup.
constexpr const char* kKeys[] = {
    "",
    "text",
    "unicode",
    "styles",
    "styledtext",
    "rtftext",
    "htmltext",
    "image",
    "files",
    "private",
    "objects",
    "rtf",
    "html",
    "png",
    "gif",
    "jpeg",
    "windows bitmap",
    "windows metafile",
    "windows enhanced metafile",
};

// A missing key means text, and an unknown one gives kNone. Case is ignored. The legacy flag
// changes only what "rtf" and "html" stand for.
DataType TypeFromKey(ZRNameRef key, bool legacy)
{
    if (key == nullptr)
        return kText;
    ZRStringRef text = ZRNameGetString(key);
    // Starts at 1 so that an empty key does not match the entry of kNone by accident but ends in
    // the same answer as an unknown key.
    for (uint32_t type = 1; type < std::size(kKeys); ++type)
        if (ZRStringIsEqualToCString(text, kKeys[type], kZRStringOptionCaseless)) {
            // "rtf" is found at 11, but the legacy view turns it into 5, the RTF made from styled
            // text. In the full view it stays 11, the stored RTF kind.
            if (legacy && type == kRTF)
                return kRTFText;
            if (legacy && type == kHTML)
                return kHTMLText;
            return DataType(type);
        }
    return kNone;
}

ZRClipboard& BoardOf(bool dragBoard)
{
    return dragBoard ? ZRClipboard::Drag() : ZRClipboard::System();
}

// Holds a board's lock for the length of a scope, so every return path gives it up.
class Locked {
public:
    explicit Locked(ZRClipboard& board) : m_board(board), m_locked(board.Lock()) {}
    ~Locked() { m_board.Unlock(); }
    // A copy would unlock the same board a second time when it was destroyed.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    bool IsLocked() const { return m_locked; }

private:
    ZRClipboard& m_board;
    bool m_locked;
};

// Gives the one type that stands for the whole board, so the order of the tests is a ranking: a
// board with both text and an image counts as text, and objects outrank everything else. The
// legacy view and the clipboard function rest on this answer.
DataType MainType(ZRClipboard& board)
{
    if (board.HasKind(kZRRawClipboardTypeObjects))
        return kObjects;
    if (board.HasFileList())
        return kFiles;
    if (board.HasTextInAnyForm())
        return kText;
    if (board.HasImage())
        return kImage;
    if (board.HasPrivateData())
        return kPrivate;
    return kNone;
}

// The raw kind a full-view type reads and writes unchanged.
uint32_t StoredKind(DataType type)
{
    // Types that need a conversion, such as kText, give kZRRawClipboardTypeCount, which stands for
    // no kind. Callers must test for it before using the answer as a kind.
    switch (type) {
    case kRTF:
        return kZRRawClipboardTypeRTF;
    case kPNG:
        return kZRRawClipboardTypePNG;
    case kGIF:
        return kZRRawClipboardTypeGIF;
    case kJPEG:
        return kZRRawClipboardTypeJPEG;
    case kMetafile:
        return kZRRawClipboardTypeMetafile;
    case kEnhancedMetafile:
        return kZRRawClipboardTypeEnhancedMetafile;
    default:
        return kZRRawClipboardTypeCount;
    }
}

// Reads a type from the board; false with nothing when it is not there.
bool Read(ZRClipboard& board, DataType type, ZRValueRef* out)
{
    *out = nullptr;
    // The casts let one untyped out serve strings, data and arrays. The value read belongs to the
    // caller, who must release it.
    switch (type) {
    case kText:
        return board.CopyAsText(reinterpret_cast<ZRStringRef*>(out));
    case kUnicode: {
        ZRAutoRef<ZRStringRef> text;
        // The text is encoded only once it has been filled, and only the encoded data leaves this
        // case.
        return board.CopyAsText(text.Out()) &&
               ZRStringEncode(text.Get(), kZRStringEncodingUTF16, false, reinterpret_cast<ZRDataRef*>(out));
    }
    case kStyles:
        return board.CopyAsStyledText(reinterpret_cast<ZRDataRef*>(out));
    case kStyledText:
        return board.CopyAsStyledTextArray(reinterpret_cast<ZRArrayRef*>(out));
    case kRTFText:
        return board.CopyAsRTFFromStyledText(reinterpret_cast<ZRDataRef*>(out));
    case kHTMLText:
        return board.CopyAsHTMLFromStyledText(reinterpret_cast<ZRStringRef*>(out));
    case kImage:
        return board.CopyAsImage(reinterpret_cast<ZRDataRef*>(out));
    case kFiles:
        return board.CopyAsFileList(reinterpret_cast<ZRStringRef*>(out));
    case kPrivate:
        return board.CopyPrivateData(out);
    case kObjects:
        return board.CopyData(kZRRawClipboardTypeObjects, reinterpret_cast<ZRDataRef*>(out));
    case kHTML:
        return board.CopyAsHTMLText(reinterpret_cast<ZRStringRef*>(out));
    case kBitmap:
        return board.CopyAsBMP(reinterpret_cast<ZRDataRef*>(out));
    // The types with a stored kind come here and are copied as they are. kNone comes here as well
    // and is refused by the kind test.
    default: {
        const uint32_t kind = StoredKind(type);
        return kind != kZRRawClipboardTypeCount && board.CopyData(kind, reinterpret_cast<ZRDataRef*>(out));
    }
    }
}

// Writes a value of a type to the board; false when it cannot be converted or stored.
bool Write(ZRExecContext& ctxt, ZRClipboard& board, DataType type, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    ZRAutoRef<ZRDataRef> data;
    // Each case converts first and touches the board only if that worked. The context's conversion
    // rules thus decide which values a type accepts.
    switch (type) {
    case kText:
        return ctxt.ConvertToString(value, text.Out()) && board.AddText(text.Get());
    case kUnicode:
        // Mirrors the read: the value is taken as UTF-16 bytes, decoded and added as ordinary
        // text, so the board stores no separate form for this type.
        return ctxt.ConvertToData(value, data.Out()) &&
               ZRStringDecode(data.Get(), kZRStringEncodingUTF16, false, text.Out()) && board.AddText(text.Get());
    case kStyles:
        return ctxt.ConvertToData(value, data.Out()) && board.AddStyledText(data.Get());
    case kStyledText: {
        ZRAutoRef<ZRArrayRef> array;
        // A value that is no array does not fail here. An empty array is handed on in its place,
        // and the board decides the outcome.
        if (!ctxt.ConvertToArray(value, array.Out(), false))
            array.Reset(ZRRetain(kZREmptyArray));
        return board.AddStyledTextFromArray(array.Get());
    }
    case kRTFText:
        return ctxt.ConvertToData(value, data.Out()) && board.AddStyledTextFromRTF(data.Get());
    case kHTMLText:
        return ctxt.ConvertToString(value, text.Out()) && board.AddStyledTextFromHTML(text.Get());
    case kImage:
        return ctxt.ConvertToData(value, data.Out()) && board.AddImage(data.Get());
    case kFiles:
        return ctxt.ConvertToString(value, text.Out()) && board.AddFileList(text.Get());
    case kPrivate:
        return ctxt.ConvertToData(value, data.Out()) && board.SetPrivateData(data.Get());
    case kObjects:
        return ctxt.ConvertToData(value, data.Out()) && board.AddObjects(data.Get());
    case kHTML:
        return ctxt.ConvertToString(value, text.Out()) && board.AddHTMLText(text.Get());
    case kBitmap:
        return ctxt.ConvertToData(value, data.Out()) && board.AddBMP(data.Get());
    default: {
        const uint32_t kind = StoredKind(type);
        return kind != kZRRawClipboardTypeCount && ctxt.ConvertToData(value, data.Out()) &&
               board.AddData(kind, data.Get());
    }
    }
}

// --- Legacy view.

void GetLegacy(ZRExecContext& ctxt, ZRClipboard& board, ZRNameRef key, ZRValueRef& value)
{
    // Failure in this view is no script error: the value becomes empty data and the result says
    // why. The full view throws instead.
    value = nullptr;
    Locked lock(board);
    if (!lock.IsLocked()) {
        ctxt.SetResultToCString("unable to query clipboard");
        value = ZRRetain(kZREmptyData);
        return;
    }
    const DataType wanted = TypeFromKey(key, true);
    const DataType main = MainType(board);
    bool read = false;
    // With text as the main type, any of the six text forms may be asked for, and the board
    // converts. For example, "html" becomes kHTMLText and passes the range test, while "png" does
    // not and ends as not available.
    if (main == kText && wanted >= kText && wanted <= kHTMLText)
        read = Read(board, wanted, &value);
    else if (main == kFiles && (wanted == kText || wanted == kFiles))
        read = Read(board, kFiles, &value);
    else if (main != kNone && main == wanted)
        read = Read(board, wanted, &value);
    // A conversion that failed inside the board may have left an error behind. It is dropped
    // because the missing format is reported through the result.
    ZRErrorReset();
    if (!read) {
        // Lets go of anything a failed read put there before empty data takes its place.
        ZRValueRelease(value);
        value = ZRRetain(kZREmptyData);
        ctxt.SetResultToCString("format not available");
    }
}

void SetLegacy(ZRExecContext& ctxt, ZRClipboard& board, ZRNameRef key, ZRValueRef value)
{
    Locked lock(board);
    // Clearing comes before the value is looked at, so setting an empty value is how a script
    // empties the board. It also means that a legacy set replaces everything and never adds to it.
    board.Clear();
    if (ZRLibraryValueIsEmpty(value))
        return;
    const DataType type = TypeFromKey(key, true);
    // Other keys (such as "png") leave the board empty.
    if (type > kObjects || type == kNone)
        return;
    // By now the old contents are gone, so a failed write does not bring them back. The failure
    // shows as an error status, not as a thrown code.
    if (!Write(ctxt, board, type, value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// Lists by main type only, so an image lying beside text is not named. The text list leaves out
// "styledtext", "rtftext" and "htmltext", though GetLegacy accepts them. The caller holds the
// lock.
std::string LegacyKeys(ZRClipboard& board)
{
    switch (MainType(board)) {
    case kText:
        return "text\nunicode\nstyles\nrtf\nhtml";
    case kImage:
        return "image";
    case kFiles:
        return "files\ntext";
    case kPrivate:
        return "private";
    case kObjects:
        return "objects";
    default:
        return "";
    }
}

// Follows the same rules as GetLegacy, and the two must change together or a key could be reported
// that cannot be read.
bool HasLegacyKey(ZRClipboard& board, ZRNameRef key)
{
    Locked lock(board);
    const DataType type = TypeFromKey(key, true);
    const DataType main = MainType(board);
    if (type == kNone || main == kNone)
        return false;
    if (type == main)
        return true;
    // A file list can also be asked for as text, which is why "text" counts as present.
    if (main == kFiles)
        return type == kText;
    // kText itself was answered by the comparison with the main type, so the range can start at
    // kUnicode.
    return main == kText && type >= kUnicode && type <= kHTMLText;
}

// --- Full view.

bool HasFullType(ZRClipboard& board, DataType type)
{
    // Asks whether a type can be had, including by conversion: the four styled forms share one
    // test because each is made from styled text. kUnicode has no case and so gives false.
    switch (type) {
    case kText:
        return board.HasTextInAnyForm();
    case kStyles:
    case kStyledText:
    case kRTFText:
    case kHTMLText:
        return board.HasStyledTextInAnyForm();
    case kImage:
        return board.HasImage();
    case kFiles:
        return board.HasFileList();
    case kPrivate:
        return board.HasPrivateData();
    case kObjects:
        return board.HasKind(kZRRawClipboardTypeObjects);
    case kHTML:
        return board.HasKind(kZRRawClipboardTypeHTML);
    case kBitmap:
        return board.HasBMP();
    default: {
        const uint32_t kind = StoredKind(type);
        return kind != kZRRawClipboardTypeCount && board.HasKind(kind);
    }
    }
}

void GetFull(ZRExecContext& ctxt, ZRClipboard& board, ZRNameRef key, ZRValueRef& value)
{
    value = nullptr;
    // This view has no default type, so a read needs a key. When setting, a null key has another
    // meaning: the whole board from an array.
    if (key == nullptr) {
        ctxt.ThrowError(kErrorNoRepresentation);
        return;
    }
    Locked lock(board);
    const DataType type = TypeFromKey(key, false);
    // "unicode" is a known key but belongs to the legacy view alone, so it is refused like an
    // unknown one.
    if (type == kUnicode || type == kNone || !Read(board, type, &value)) {
        // The low-level error is cleared and anything half read is released before throwing, so
        // the script sees just the one error code and a null value.
        ZRErrorReset();
        ZRValueRelease(value);
        value = nullptr;
        ctxt.ThrowError(kErrorNoRepresentation);
    }
}

// Replaces what the board holds with the elements of an array, one key each; the board is left
// empty when one of them cannot be set.
void SetAllKeys(ZRExecContext& ctxt, ZRClipboard& board, ZRValueRef value,
                bool (*setKey)(ZRExecContext&, ZRClipboard&, ZRNameRef, ZRValueRef))
{
    ZRAutoRef<ZRArrayRef> array;
    // The conversion comes before the board is cleared, so a value that is no array leaves the old
    // contents in place.
    if (!ctxt.ConvertToArray(value, array.Out(), false)) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorNoRepresentation);
        return;
    }
    // An array without elements gets no further than this, so setting one empties the board.
    board.Clear();
    uintptr_t iterator = 0;
    ZRNameRef elementKey;
    ZRValueRef element;
    while (ZRArrayIterate(array.Get(), &iterator, &elementKey, &element))
        if (!setKey(ctxt, board, elementKey, element)) {
            // The setter has already thrown its error. Clearing here keeps a half-written set of
            // keys from staying on the board.
            board.Clear();
            return;
        }
}

bool SetFullKey(ZRExecContext& ctxt, ZRClipboard& board, ZRNameRef key, ZRValueRef value)
{
    // Adds to what the engine already put on the board: setting "text" and then "png" keeps both,
    // where SetLegacy would leave only the last.
    const DataType type = TypeFromKey(key, false);
    // Engine data never mixes with another program's.
    if (board.GetRawClipboard()->IsExternalData())
        board.Clear();
    if (type == kUnicode || type == kNone || !Write(ctxt, board, type, value)) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorNoRepresentation);
        // The return value matters to SetAllKeys, which stops at the first false. For a single key
        // the thrown error is enough.
        return false;
    }
    return true;
}

void SetFull(ZRExecContext& ctxt, ZRClipboard& board, ZRNameRef key, ZRValueRef value)
{
    // One lock spans the whole array, so the keys are written under it as a single change.
    Locked lock(board);
    if (key != nullptr) {
        SetFullKey(ctxt, board, key, value);
        return;
    }
    SetAllKeys(ctxt, board, value, SetFullKey);
}

std::string FullKeys(ZRClipboard& board)
{
    std::string keys;
    // The separator goes in front of every key but the first. A board with plain text and an image
    // gives "text\nimage", with no newline at the end.
    auto add = [&keys](bool present, const char* key) {
        if (!present)
            return;
        if (!keys.empty())
            keys += '\n';
        keys += key;
    };
    // Tests each type by itself, unlike the legacy list, so several kinds can appear together.
    // "unicode" is left out because this view refuses it. Names added here must also be in kKeys,
    // or they could not be used as keys.
    add(board.HasTextInAnyForm(), "text");
    const bool styled = board.HasStyledTextInAnyForm();
    for (const char* key : {"rtftext", "htmltext", "styles", "styledtext"})
        add(styled, key);
    add(board.HasImage(), "image");
    add(board.HasKind(kZRRawClipboardTypePNG), "png");
    add(board.HasKind(kZRRawClipboardTypeGIF), "gif");
    add(board.HasKind(kZRRawClipboardTypeJPEG), "jpeg");
    add(board.HasBMP(), "windows bitmap");
    add(board.HasKind(kZRRawClipboardTypeMetafile), "windows metafile");
    add(board.HasKind(kZRRawClipboardTypeEnhancedMetafile), "windows enhanced metafile");
    add(board.HasKind(kZRRawClipboardTypeRTF), "rtf");
    add(board.HasKind(kZRRawClipboardTypeHTML), "html");
    add(board.HasKind(kZRRawClipboardTypeObjects), "objects");
    add(board.HasFileList(), "files");
    add(board.HasPrivateData(), "private");
    return keys;
}

// --- Raw view.

const ZRRawClipboardItem::Representation* FindRaw(ZRClipboard& board, ZRNameRef key)
{
    // The raw view works on the first item alone. An empty board has no item and gives null.
    const ZRRawClipboardItem* item = board.GetRawClipboard()->GetItemAtIndex(0);
    return item != nullptr ? item->FetchRepresentation(ZRNameGetString(key)) : nullptr;
}

void GetRaw(ZRExecContext& ctxt, ZRClipboard& board, ZRNameRef key, ZRValueRef& value)
{
    value = nullptr;
    // The lock is checked, not taken, so a script can do several raw reads and writes under one
    // lock of its own.
    if (!board.IsLocked()) {
        ctxt.ThrowError(kErrorNotLocked);
        return;
    }
    if (key == nullptr) {
        ctxt.ThrowError(kErrorNoRepresentation);
        return;
    }
    const ZRRawClipboardItem* item = board.GetRawClipboard()->GetItemAtIndex(0);
    ZRDataRef data = item != nullptr ? item->GetData(item->FetchRepresentation(ZRNameGetString(key))) : nullptr;
    if (data == nullptr) {
        ctxt.ThrowError(kErrorNoRepresentation);
        return;
    }
    // The data belongs to the item, so the caller gets a reference of its own that outlives a
    // later clearing of the board.
    value = ZRRetain(data);
}

bool SetRawKey(ZRExecContext& ctxt, ZRClipboard& board, ZRNameRef key, ZRValueRef value)
{
    ZRRawClipboard* raw = board.GetRawClipboard();
    // Nothing is cleared on the script's behalf here. Setting the whole board does get past this
    // point once the clear in SetAllKeys has removed the external data.
    if (raw->IsExternalData()) {
        ctxt.ThrowError(kErrorForeignData);
        return false;
    }
    // The first key written creates the item and later keys join it, so all representations sit in
    // one item.
    ZRRawClipboardItem* item = raw->GetItemAtIndex(0);
    if (item == nullptr)
        item = raw->CreateNewItem();
    if (item == nullptr) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorNoRawItem);
        return false;
    }
    ZRAutoRef<ZRDataRef> data;
    // The key is used as the representation's type name just as given, without a lookup in kKeys,
    // so names the engine does not know can be stored too.
    if (!ctxt.ConvertToData(value, data.Out()) || !item->AddRepresentation(ZRNameGetString(key), data.Get())) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorNoRepresentation);
        return false;
    }
    return true;
}

void SetRaw(ZRExecContext& ctxt, ZRClipboard& board, ZRNameRef key, ZRValueRef value)
{
    if (!board.IsLocked()) {
        ctxt.ThrowError(kErrorNotLocked);
        return;
    }
    // With a key, one representation is added to the item. Without one, the array's elements
    // replace the whole board.
    if (key != nullptr) {
        SetRawKey(ctxt, board, key, value);
        return;
    }
    SetAllKeys(ctxt, board, value, SetRawKey);
}

std::string RawKeys(ZRClipboard& board)
{
    std::string keys;
    const ZRRawClipboardItem* item = board.GetRawClipboard()->GetItemAtIndex(0);
    for (uint32_t i = 0; item != nullptr && i < item->GetRepresentationCount(); ++i) {
        ZRAutoRef<ZRDataRef> name;
        // A name that cannot be encoded is skipped, and the remaining ones are still listed.
        if (!ZRStringEncode(item->GetRepresentationAtIndex(i)->type.Get(), kZRStringEncodingUTF8, false, name.Out())) {
            ZRErrorReset();
            continue;
        }
        if (!keys.empty())
            keys += '\n';
        // The length is passed along because the bytes of a data value need not end in a zero.
        keys.append(reinterpret_cast<const char*>(ZRDataGetBytePtr(name.Get())), ZRDataGetLength(name.Get()));
    }
    return keys;
}

}  // namespace

bool ZRPasteboardWordView(uint32_t word, ZRPasteboardView* view, bool* dragBoard)
{
    // Maps a word number to a view and a board. A number outside these six returns false and
    // leaves both outputs untouched.
    switch (word) {
    case 118:
        *view = kZRPasteboardViewLegacy, *dragBoard = true;
        return true;
    case 123:
        *view = kZRPasteboardViewLegacy, *dragBoard = false;
        return true;
    case 736:
        *view = kZRPasteboardViewRaw, *dragBoard = false;
        return true;
    case 737:
        *view = kZRPasteboardViewRaw, *dragBoard = true;
        return true;
    case 738:
        *view = kZRPasteboardViewFull, *dragBoard = false;
        return true;
    case 739:
        *view = kZRPasteboardViewFull, *dragBoard = true;
        return true;
    default:
        return false;
    }
}

void ZRPasteboardGetData(ZRExecContext& ctxt, ZRPasteboardView view, bool dragBoard, ZRNameRef key, ZRValueRef& value)
{
    ZRClipboard& board = BoardOf(dragBoard);
    // Errors are reported in each view's own way: the legacy view sets a result text, the other
    // two throw.
    switch (view) {
    case kZRPasteboardViewLegacy:
        return GetLegacy(ctxt, board, key, value);
    case kZRPasteboardViewFull:
        return GetFull(ctxt, board, key, value);
    case kZRPasteboardViewRaw:
        return GetRaw(ctxt, board, key, value);
    }
}

void ZRPasteboardSetData(ZRExecContext& ctxt, ZRPasteboardView view, bool dragBoard, ZRNameRef key, ZRValueRef value)
{
    ZRClipboard& board = BoardOf(dragBoard);
    switch (view) {
    case kZRPasteboardViewLegacy:
        return SetLegacy(ctxt, board, key, value);
    case kZRPasteboardViewFull:
        return SetFull(ctxt, board, key, value);
    case kZRPasteboardViewRaw:
        return SetRaw(ctxt, board, key, value);
    }
}

void ZRPasteboardEvalKeys(ZRExecContext& ctxt, ZRPasteboardView view, bool dragBoard, ZRStringRef* out)
{
    ZRClipboard& board = BoardOf(dragBoard);
    std::string keys;
    try {
        // No lock is taken here for the raw view. For the others the guard's scope ends as soon as
        // the keys are collected, before the string is made.
        if (view == kZRPasteboardViewRaw) {
            keys = RawKeys(board);
        } else {
            Locked lock(board);
            keys = view == kZRPasteboardViewLegacy ? LegacyKeys(board) : FullKeys(board);
        }
    } catch (const std::bad_alloc&) {
        // Building the list can run out of memory. The exception stops here, and the caller still
        // gets a valid empty string to release.
        ctxt.SetResultToCString("unable to query clipboard");
        *out = ZRRetain(kZREmptyString);
        return;
    }
    // The bytes are UTF-8 in all three views, since RawKeys encodes the names that way and the
    // fixed keys are plain ASCII.
    if (!ZRStringCreateWithBytes(keys.data(), keys.size(), kZRStringEncodingUTF8, false, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

bool ZRPasteboardHasKey(ZRPasteboardView view, bool dragBoard, ZRNameRef key)
{
    ZRClipboard& board = BoardOf(dragBoard);
    // Without a context nothing can be thrown or reported, so a key that cannot be used simply
    // counts as absent.
    switch (view) {
    case kZRPasteboardViewLegacy:
        return HasLegacyKey(board, key);
    case kZRPasteboardViewFull: {
        Locked lock(board);
        const DataType type = TypeFromKey(key, false);
        // Refuses the same two types as GetFull, so that an answer of true is not given for a key
        // that a read would reject.
        return type != kUnicode && type != kNone && HasFullType(board, type);
    }
    case kZRPasteboardViewRaw:
        return FindRaw(board, key) != nullptr;
    }
    return false;
}

void ZRPasteboardEvalClipboard(ZRExecContext& ctxt, ZRStringRef& r)
{
    // Always asks about the system board. The drag board has no such function here.
    ZRClipboard& board = ZRClipboard::System();
    Locked lock(board);
    const char* answer = "empty";
    if (!lock.IsLocked()) {
        // An empty answer with a result text tells a board that could not be locked from one that
        // holds nothing, which answers "empty".
        answer = "";
        ctxt.SetResultToCString("unable to access clipboard");
    } else if (const DataType main = MainType(board); main != kNone) {
        // Takes the word from kKeys, so it is one of the five main types: a board with styled
        // text, for instance, answers "text".
        answer = kKeys[main];
    }
    if (!ZRStringCreateWithCString(answer, &r)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}
