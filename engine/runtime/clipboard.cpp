// The engine's clipboards over their raw boards. Text is stored in the forms peers read (UTF-16
// and native); styled text as the engine's pickle beside RTF, HTML and plain text; pictures beside
// a bitmap that the boards make with the engine's decoders; so that a program that knows only one
// of the forms still finds it.
#include "runtime/clipboard.h"

#include <cstring>
#include <new>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "images/image_dib.h"

namespace {

// Index 0 is the system board, 1 the drag board and 2 the selection; Board fills an entry on first
// use.
ZRClipboard* s_boards[3] = {nullptr, nullptr, nullptr};

bool TypeString(uint32_t kind, ZRAutoRef<ZRStringRef>& out)
{
    const char* name = ZRRawClipboardKnownTypeName(kind);
    return name != nullptr && ZRStringCreateWithCString(name, out.Out());
}

// The kinds text is written as and read from, in the order they are read.
constexpr uint32_t kTextKinds[] = {kZRRawClipboardTypeUTF8Text, kZRRawClipboardTypeUTF16Text, kZRRawClipboardTypeText2,
                                   kZRRawClipboardTypeText3, kZRRawClipboardTypeNativeText};

// Scoped lock of a board; the unlock's answer is kept for those that report it.
class BoardLock {
public:
    // Lock raises the count even when its pull fails, so the Unlock in the destructor matches it
    // on every path.
    explicit BoardLock(ZRClipboard& board) : m_board(board) { m_board.Lock(); }
    ~BoardLock() { m_board.Unlock(); }
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

private:
    ZRClipboard& m_board;
};

enum ImageKind { kNotAnImage, kPNG, kGIF, kJPEG, kBMP };

ImageKind SniffImage(ZRDataRef data)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    const uint32_t length = ZRDataGetLength(data);
    static constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length >= 8 && std::memcmp(bytes, kPNGSignature, 8) == 0)
        return kPNG;
    if (length >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0))
        return kGIF;
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return kJPEG;
    if (length >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return kBMP;
    return kNotAnImage;
}

}  // namespace

ZRClipboard::ZRClipboard(ZRRawClipboard* raw, bool dragboard) : m_raw(raw), m_dragboard(dragboard)
{
    // The drag board is never taken from or given to the platform by locking: it stays locked.
    if (m_dragboard) {
        // With a count that starts at 1, paired Lock and Unlock calls only go up from 1 and back,
        // so they neither pull nor push. Clear below therefore just marks the board dirty, and its
        // contents go out through PushPendingUpdates.
        m_lockCount = 1;
        Clear();
    }
}

ZRClipboard& ZRClipboard::Board(int which)
{
    if (s_boards[which] == nullptr) {
        // Pictures on every board carry a bitmap made by the engine's decoders.
        ZRRawClipboardSetImageConverter(ZRImageDataCopyAsClipboardDIB);
        ZRRawClipboard* raw = which == 0 ? ZRRawClipboard::CreateSystem() : ZRRawClipboard::CreatePrivate();
        s_boards[which] = new ZRClipboard(raw, which == 1);
    }
    return *s_boards[which];
}

ZRClipboard& ZRClipboard::System()
{
    return Board(0);
}
ZRClipboard& ZRClipboard::Drag()
{
    return Board(1);
}
ZRClipboard& ZRClipboard::Selection()
{
    return Board(2);
}

void ZRClipboardsFinalize()
{
    // The loop variable refers to the array entry itself, so after the delete the entry is null
    // and a later Board call makes a new board instead of returning a dead one.
    for (ZRClipboard*& board : s_boards) {
        if (board != nullptr)
            board->FlushData();
        delete board;
        board = nullptr;
    }
}

void ZRClipboardsSetPeers(ZRRawClipboardPeer* system, ZRRawClipboardPeer* selection, ZRRawClipboardPeer* drag)
{
    // The parameters come as system, selection, drag, while s_boards keeps drag at 1 and selection
    // at 2; this array puts them in board order.
    ZRRawClipboardPeer* peers[3] = {system, drag, selection};
    for (int which : {0, 1, 2}) {
        // A peer brings its board into being. A null peer makes no board, but is still passed on
        // to one that exists.
        if (peers[which] != nullptr)
            ZRClipboard::Board(which);
        if (s_boards[which] != nullptr)
            s_boards[which]->m_raw->SetPeer(peers[which]);
    }
}

// --- Locking.

bool ZRClipboard::PullUpdates()
{
    // Private data goes with contents the engine itself put on the board. Once the raw board is no
    // longer owned, the value describes something that has been replaced, so it is dropped. The
    // drag board is exempt.
    if (!m_dragboard && !m_raw->IsOwned())
        m_private.Reset();
    return m_raw->PullUpdates();
}

bool ZRClipboard::Lock()
{
    // Only the outermost lock pulls; nested ones return true and see the same contents. The count
    // stays up when the pull fails, so a caller owes an Unlock even after a false answer.
    if (m_lockCount++ == 0)
        return PullUpdates();
    return true;
}

// On true the board is locked and empty and the caller must Unlock it; on false the lock has
// already been given back. The Clear inside is nested, so the emptied board is not pushed by
// itself but together with whatever is added before the final Unlock.
bool ZRClipboard::LockForReplace()
{
    if (!Lock()) {
        Unlock();
        ZRErrorReset();
        return false;
    }
    Clear();
    return true;
}

bool ZRClipboard::Unlock()
{
    if (m_lockCount == 0)
        return true;
    // Changes go out once, when the last lock is released. With an outer Lock the count is 1,
    // AddText takes it to 2 and back to 1 without a push, and the outer Unlock reaches 0 and
    // pushes. The flag is cleared first, so a failed push is reported but not tried again by the
    // next Unlock.
    if (--m_lockCount == 0 && m_dirty) {
        m_dirty = false;
        return m_raw->PushUpdates();
    }
    return true;
}

// Pushes whatever the lock count is, which the drag board needs because paired locking does not
// bring its count to zero. With force the board is pushed even when nothing has changed.
bool ZRClipboard::PushPendingUpdates(bool force)
{
    if (!m_dirty && !force)
        return true;
    m_dirty = false;
    return m_raw->PushUpdates();
}

// Called outside a lock, this pulls, empties and at once pushes the empty board; called under one,
// the push waits for the outermost Unlock.
void ZRClipboard::Clear()
{
    m_private.Reset();
    Lock();
    m_raw->Clear();
    m_dirty = true;
    Unlock();
}

void ZRClipboard::ClearExternalData()
{
    if (m_raw->IsExternalData())
        m_raw->Clear();
}

// --- Adding.

ZRRawClipboardItem* ZRClipboard::ItemForAdding()
{
    // Forms from another program must not sit beside new ones on one item, where they would
    // describe different things, so foreign contents are cleared first. Callers hold the lock, or
    // this Clear would push an empty board before the add.
    if (m_raw->IsExternalData()) {
        m_private.Reset();
        Clear();
    }
    // Item 0 is reused, so successive adds build up several forms of one thing instead of several
    // items.
    ZRRawClipboardItem* item = m_raw->GetItemAtIndex(0);
    if (item == nullptr)
        item = m_raw->CreateNewItem();
    if (item != nullptr)
        m_dirty = true;
    return item;
}

bool ZRClipboard::AddKindToItem(ZRRawClipboardItem* item, uint32_t kind, ZRDataRef data)
{
    ZRAutoRef<ZRStringRef> type;
    return TypeString(kind, type) && item->AddRepresentation(type.Get(), data);
}

bool ZRClipboard::AddTextToItem(ZRRawClipboardItem* item, ZRStringRef text)
{
    // A kind without a name is skipped, but one that cannot be encoded or stored fails the call,
    // and the forms added before it stay on the item. Kinds other than the UTF-8 and UTF-16 ones
    // are written in the native encoding.
    for (uint32_t kind : kTextKinds) {
        ZRAutoRef<ZRStringRef> type;
        if (!TypeString(kind, type))
            continue;
        ZRStringEncoding encoding = kZRStringEncodingNative;
        if (kind == kZRRawClipboardTypeUTF8Text)
            encoding = kZRStringEncodingUTF8;
        else if (kind == kZRRawClipboardTypeUTF16Text)
            encoding = kZRStringEncodingUTF16;
        ZRAutoRef<ZRDataRef> data;
        if (!ZRStringEncode(text, encoding, false, data.Out()) || !item->AddRepresentation(type.Get(), data.Get()))
            return false;
    }
    return true;
}

bool ZRClipboard::AddText(ZRStringRef text)
{
    // The Clear below drops every form, pictures and private data included, but only when a styled
    // form is present; otherwise the new text joins what is already on the item.
    BoardLock lock(*this);
    // Styled forms left from before would say something other than the new text.
    if (ItemHasKind(kZRRawClipboardTypeStyledText) || ItemHasKind(kZRRawClipboardTypeRTF) ||
        ItemHasKind(kZRRawClipboardTypeHTML))
        Clear();
    ZRRawClipboardItem* item = ItemForAdding();
    return item != nullptr && AddTextToItem(item, text);
}

bool ZRClipboard::AddFileList(ZRStringRef paths)
{
    BoardLock lock(*this);
    ZRRawClipboardItem* item = ItemForAdding();
    ZRAutoRef<ZRDataRef> list;
    if (item == nullptr || !ZRRawClipboardEncodeFileList(paths, list.Out()) ||
        !AddKindToItem(item, kZRRawClipboardTypeFilePathList, list.Get()))
        return false;
    // The paths double as text for programs that know no file lists, but text already on the item
    // is kept, not overwritten.
    bool hasText = false;
    for (uint32_t kind : kTextKinds)
        hasText = hasText || ItemHasKind(kind);
    return hasText || AddTextToItem(item, paths);
}

bool ZRClipboard::AddData(uint32_t kind, ZRDataRef data)
{
    BoardLock lock(*this);
    ZRRawClipboardItem* item = ItemForAdding();
    return item != nullptr && AddKindToItem(item, kind, data);
}

bool ZRClipboard::AddObjects(ZRDataRef pickle)
{
    return AddData(kZRRawClipboardTypeObjects, pickle);
}

bool ZRClipboard::AddRTFText(ZRDataRef rtf)
{
    return AddData(kZRRawClipboardTypeRTF, rtf);
}

bool ZRClipboard::AddHTMLText(ZRStringRef html)
{
    ZRAutoRef<ZRDataRef> bytes;
    ZRAutoRef<ZRDataRef> wrapped;
    return ZRStringEncode(html, kZRStringEncodingUTF8, false, bytes.Out()) &&
           ZRRawClipboardEncodeHTMLFragment(bytes.Get(), wrapped.Out()) &&
           AddData(kZRRawClipboardTypeHTML, wrapped.Get());
}

bool ZRClipboard::AddStyledText(ZRDataRef pickle)
{
    BoardLock lock(*this);
    ZRRawClipboardItem* item = ItemForAdding();
    if (item == nullptr || !AddKindToItem(item, kZRRawClipboardTypeStyledText, pickle))
        return false;
    // A form that cannot be made is left out; one that cannot be stored fails the add.
    ZRAutoRef<ZRDataRef> rtf;
    if (ZRClipboardStyledTextToRTF(pickle, rtf.Out()) && !AddKindToItem(item, kZRRawClipboardTypeRTF, rtf.Get()))
        return false;
    ZRAutoRef<ZRStringRef> html;
    if (ZRClipboardStyledTextToHTML(pickle, html.Out())) {
        ZRAutoRef<ZRDataRef> bytes;
        ZRAutoRef<ZRDataRef> wrapped;
        if (!ZRStringEncode(html.Get(), kZRStringEncodingUTF8, false, bytes.Out()) ||
            !ZRRawClipboardEncodeHTMLFragment(bytes.Get(), wrapped.Out()) ||
            !AddKindToItem(item, kZRRawClipboardTypeHTML, wrapped.Get()))
            return false;
    }
    ZRAutoRef<ZRStringRef> text;
    if (ZRClipboardStyledTextToPlainText(pickle, text.Out()) && !AddTextToItem(item, text.Get()))
        return false;
    // A conversion that was left out may have raised an error, which must not outlive an add that
    // succeeded.
    ZRErrorReset();
    return true;
}

bool ZRClipboard::AddStyledTextFromArray(ZRArrayRef array)
{
    ZRAutoRef<ZRDataRef> pickle;
    return ZRClipboardStyledTextFromArray(array, pickle.Out()) && AddStyledText(pickle.Get());
}

bool ZRClipboard::AddStyledTextFromRTF(ZRDataRef rtf)
{
    ZRAutoRef<ZRDataRef> pickle;
    return ZRClipboardStyledTextFromRTF(rtf, pickle.Out()) && AddStyledText(pickle.Get());
}

bool ZRClipboard::AddStyledTextFromHTML(ZRStringRef html)
{
    ZRAutoRef<ZRDataRef> pickle;
    return ZRClipboardStyledTextFromHTML(html, pickle.Out()) && AddStyledText(pickle.Get());
}

bool ZRClipboard::AddBMP(ZRDataRef bmp)
{
    ZRAutoRef<ZRDataRef> dib;
    return ZRRawClipboardEncodeBMPForTransfer(bmp, dib.Out()) && ZRDataGetLength(dib.Get()) != 0 &&
           AddData(kZRRawClipboardTypeDIBV5, dib.Get());
}

bool ZRClipboard::AddImage(ZRDataRef data)
{
    switch (SniffImage(data)) {
    case kPNG:
        return AddData(kZRRawClipboardTypePNG, data);
    case kGIF:
        return AddData(kZRRawClipboardTypeGIF, data);
    case kJPEG:
        return AddData(kZRRawClipboardTypeJPEG, data);
    case kBMP:
        return AddBMP(data);
    default:
        return false;
    }
}

bool ZRClipboard::SetPrivateData(ZRValueRef value)
{
    // This comes before the value is stored, since Clear drops private data. No lock is taken
    // here, so without one from the caller Clear pushes the emptied board at once.
    if (m_raw->IsExternalData()) {
        m_private.Reset();
        Clear();
    }
    m_private.Reset(ZRValueRetain(value));
    // An empty item takes the platform's clipboard over for the engine.
    if (m_raw->GetItemCount() == 0)
        m_raw->CreateNewItem();
    return true;
}

// --- Testing.

bool ZRClipboard::ItemHasKind(uint32_t kind) const
{
    // Only the first item counts, and an empty board has no kinds. No lock is taken, so the answer
    // is as fresh as the last pull.
    const ZRRawClipboardItem* item = m_raw->GetItemAtIndex(0);
    ZRAutoRef<ZRStringRef> type;
    return item != nullptr && TypeString(kind, type) && item->HasRepresentation(type.Get());
}

bool ZRClipboard::HasKind(uint32_t kind)
{
    BoardLock lock(*this);
    return ItemHasKind(kind);
}

bool ZRClipboard::HasPlainText()
{
    BoardLock lock(*this);
    for (uint32_t kind : kTextKinds)
        if (ItemHasKind(kind))
            return true;
    return false;
}

bool ZRClipboard::HasStyledTextInAnyForm()
{
    BoardLock lock(*this);
    return ItemHasKind(kZRRawClipboardTypeStyledText) || ItemHasKind(kZRRawClipboardTypeRTF) ||
           ItemHasKind(kZRRawClipboardTypeHTML);
}

bool ZRClipboard::HasFileList()
{
    return ItemHasKind(kZRRawClipboardTypeFileURLList) || ItemHasKind(kZRRawClipboardTypeFilePathList);
}

bool ZRClipboard::HasTextInAnyForm()
{
    // The outer lock makes the three tests judge the same contents: locks taken inside them are
    // nested and do not pull again.
    BoardLock lock(*this);
    return HasPlainText() || HasStyledTextInAnyForm() || HasFileList();
}

bool ZRClipboard::HasBMP()
{
    BoardLock lock(*this);
    return ItemHasKind(kZRRawClipboardTypeDIB) || ItemHasKind(kZRRawClipboardTypeDIBV5);
}

bool ZRClipboard::HasImage()
{
    BoardLock lock(*this);
    return ItemHasKind(kZRRawClipboardTypePNG) || ItemHasKind(kZRRawClipboardTypeGIF) ||
           ItemHasKind(kZRRawClipboardTypeJPEG) || HasBMP();
}

// --- Reading.

bool ZRClipboard::CopyData(uint32_t kind, ZRDataRef* out)
{
    BoardLock lock(*this);
    const ZRRawClipboardItem* item = m_raw->GetItemAtIndex(0);
    ZRAutoRef<ZRStringRef> type;
    if (item == nullptr || !TypeString(kind, type))
        return false;
    ZRDataRef data = item->GetData(item->FetchRepresentation(type.Get()));
    if (data == nullptr)
        return false;
    *out = ZRRetain(data);
    return true;
}

bool ZRClipboard::CopyTextOfKind(uint32_t kind, ZRStringRef* out)
{
    ZRAutoRef<ZRDataRef> data;
    if (!CopyData(kind, data.Out()))
        return false;
    ZRStringEncoding encoding = kZRStringEncodingNative;
    if (kind == kZRRawClipboardTypeUTF8Text)
        encoding = kZRStringEncodingUTF8;
    else if (kind == kZRRawClipboardTypeUTF16Text)
        encoding = kZRStringEncodingUTF16;
    // Peers end their text with a terminator that is no part of it.
    uint32_t length = ZRDataGetLength(data.Get());
    const uint8_t* bytes = ZRDataGetBytePtr(data.Get());
    // At most one terminator is removed. UTF-16 needs both last bytes zero: 41 00 00 00 shrinks
    // from 4 bytes to 2, while 41 00 alone is kept whole. Native text of 3 bytes ending in 0
    // shrinks to 2.
    if (encoding == kZRStringEncodingUTF16 && length >= 2 && bytes[length - 1] == 0 && bytes[length - 2] == 0)
        length -= 2;
    else if (encoding == kZRStringEncodingNative && length >= 1 && bytes[length - 1] == 0)
        length -= 1;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithBytes(bytes, length, encoding, false, text.Out())) {
        ZRErrorReset();
        return false;
    }
    // Line endings of every style become line feeds, which is where
    // ZRClipboardParagraphsFromPlainText splits.
    return ZRStringNormalizeLineEndings(text.Get(), kZRLineEndingStyleLineFeed,
                                        kZRLineEndingOptionParagraphSeparators | kZRLineEndingOptionLineSeparators, out,
                                        nullptr);
}

bool ZRClipboard::CopyAsText(ZRStringRef* out)
{
    BoardLock lock(*this);
    // The first kind present decides: if it cannot be read, the later ones are not tried.
    for (uint32_t kind : kTextKinds)
        if (ItemHasKind(kind))
            return CopyTextOfKind(kind, out);
    if (CopyAsFileList(out))
        return true;
    ZRAutoRef<ZRDataRef> styled;
    // This asks for stored styled text and not CopyAsStyledText, which falls back to CopyAsText:
    // on a board with neither, the two would call each other without end.
    return CopyStoredStyledText(styled.Out()) && ZRClipboardStyledTextToPlainText(styled.Get(), out);
}

bool ZRClipboard::CopyAsFileList(ZRStringRef* out)
{
    ZRAutoRef<ZRDataRef> list;
    return CopyData(kZRRawClipboardTypeFilePathList, list.Out()) && ZRRawClipboardDecodeFileList(list.Get(), out);
}

bool ZRClipboard::CopyAsHTMLText(ZRStringRef* out)
{
    ZRAutoRef<ZRDataRef> wrapped;
    ZRAutoRef<ZRDataRef> document;
    return CopyData(kZRRawClipboardTypeHTML, wrapped.Out()) &&
           ZRRawClipboardDecodeHTMLFragment(wrapped.Get(), document.Out()) &&
           ZRStringDecode(document.Get(), kZRStringEncodingUTF8, false, out);
}

// Tries the pickle, which needs no conversion, then RTF, then HTML. RTF that does not convert
// gives way to HTML, but the pickle is handed on without being opened. Callers hold the lock so
// that all the reads see one pull.
bool ZRClipboard::CopyStoredStyledText(ZRDataRef* out)
{
    if (CopyData(kZRRawClipboardTypeStyledText, out))
        return true;
    ZRAutoRef<ZRDataRef> rtf;
    if (CopyData(kZRRawClipboardTypeRTF, rtf.Out()) && ZRClipboardStyledTextFromRTF(rtf.Get(), out))
        return true;
    ZRAutoRef<ZRStringRef> html;
    return CopyAsHTMLText(html.Out()) && ZRClipboardStyledTextFromHTML(html.Get(), out);
}

bool ZRClipboard::CopyAsStyledText(ZRDataRef* out)
{
    BoardLock lock(*this);
    if (CopyStoredStyledText(out))
        return true;
    ZRAutoRef<ZRStringRef> text;
    return CopyAsText(text.Out()) && ZRClipboardStyledTextFromPlainText(text.Get(), out);
}

bool ZRClipboard::CopyAsStyledTextArray(ZRArrayRef* out)
{
    ZRAutoRef<ZRDataRef> pickle;
    return CopyAsStyledText(pickle.Out()) && ZRClipboardStyledTextToArray(pickle.Get(), out);
}

bool ZRClipboard::CopyAsRTFFromStyledText(ZRDataRef* out)
{
    ZRAutoRef<ZRDataRef> pickle;
    return CopyAsStyledText(pickle.Out()) && ZRClipboardStyledTextToRTF(pickle.Get(), out);
}

bool ZRClipboard::CopyAsHTMLFromStyledText(ZRStringRef* out)
{
    ZRAutoRef<ZRDataRef> pickle;
    return CopyAsStyledText(pickle.Out()) && ZRClipboardStyledTextToHTML(pickle.Get(), out);
}

bool ZRClipboard::CopyAsBMP(ZRDataRef* out)
{
    ZRAutoRef<ZRDataRef> dib;
    // AddBMP writes the V5 form; the other DIB kind is read only when that one cannot be had.
    if (!CopyData(kZRRawClipboardTypeDIBV5, dib.Out()) && !CopyData(kZRRawClipboardTypeDIB, dib.Out()))
        return false;
    return ZRRawClipboardDecodeTransferredBMP(dib.Get(), out);
}

bool ZRClipboard::CopyAsImage(ZRDataRef* out)
{
    BoardLock lock(*this);
    for (uint32_t kind : {kZRRawClipboardTypePNG, kZRRawClipboardTypeJPEG, kZRRawClipboardTypeGIF})
        if (CopyData(kind, out))
            return true;
    return CopyAsBMP(out);
}

bool ZRClipboard::CopyAsParagraphs(ZRObject* owner, ZRParagraphList* out)
{
    BoardLock lock(*this);
    ZRAutoRef<ZRDataRef> pickle;
    // CopyAsStyledText already turns plain text into a pickle; the second try below is for a
    // pickle that does not open or holds no paragraphs.
    if (CopyAsStyledText(pickle.Out()) && ZRClipboardStyledTextToParagraphs(pickle.Get(), owner, out))
        return true;
    ZRAutoRef<ZRStringRef> text;
    return CopyAsText(text.Out()) && ZRClipboardParagraphsFromPlainText(text.Get(), owner, out);
}

bool ZRClipboard::CopyPrivateData(ZRValueRef* out) const
{
    // Nothing is locked or pulled here, so a value is dropped only by an earlier pull or clear.
    // The caller gets a reference of its own.
    if (m_private.Get() == nullptr)
        return false;
    *out = ZRValueRetain(m_private.Get());
    return true;
}
