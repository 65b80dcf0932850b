// The engine's clipboards: typed access (text, styled text, RTF, HTML, images, file lists, object
// pickles and an engine-private value) over a raw clipboard that keeps the data in platform terms.
// Three exist for the run: the system clipboard (copy, cut, paste and the clipboard properties of
// scripts), the drag board (the data of the drag in progress) and the selection board (the text of
// the current field selection). Locks nest: the outermost lock takes the platform's contents, the
// outermost unlock gives changed contents back. Failures answer false and raise no script error.
#pragma once
#include <cstdint>

#include "fields/card_data.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"
#include "platform/raw_clipboard.h"

class ZRObject;

class ZRClipboard {
public:
    // The three boards, made at first use; ZRClipboardsFinalize lets them go.
    static ZRClipboard& System();
    static ZRClipboard& Drag();
    static ZRClipboard& Selection();

    bool Lock();
    bool Unlock();
    // Locks and empties the board for new contents, which the matching Unlock pushes. False, with
    // the lock let go and nothing pending, when the board's present contents cannot be taken.
    bool LockForReplace();
    bool IsLocked() const { return m_lockCount != 0; }
    // The first-lock steps alone: private data goes when the platform no longer holds the
    // engine's data; then the platform's contents are taken.
    bool PullUpdates();
    bool PushPendingUpdates(bool force);
    bool FlushData() { return m_raw->FlushData(); }
    bool IsOwned() const { return m_raw->IsOwned(); }
    bool IsDragboard() const { return m_dragboard; }
    // Drops the private data and every item; pushes at once when no lock is held.
    void Clear();
    // Clears what another program put on the board, without a lock.
    void ClearExternalData();
    bool IsEmpty() const { return m_raw->GetItemCount() == 0 && m_private.Get() == nullptr; }
    ZRRawClipboard* GetRawClipboard() const { return m_raw; }

    // --- Adding. Each runs inside its own lock; another program's data is cleared first.
    // Text replaces styled forms that would otherwise say something else.
    bool AddText(ZRStringRef text);
    // Paths separated by line feeds; also added as text when the board has no text yet.
    bool AddFileList(ZRStringRef paths);
    bool AddObjects(ZRDataRef pickle);
    // A styled-text pickle, with the RTF, HTML and plain text made from it.
    bool AddStyledText(ZRDataRef pickle);
    bool AddStyledTextFromArray(ZRArrayRef array);
    bool AddStyledTextFromRTF(ZRDataRef rtf);
    bool AddStyledTextFromHTML(ZRStringRef html);
    bool AddRTFText(ZRDataRef rtf);
    bool AddHTMLText(ZRStringRef html);
    // Bytes kept as given under a kind (PNG, GIF, JPEG, metafiles).
    bool AddData(uint32_t kind, ZRDataRef data);
    // A BMP file, stored as a DIB.
    bool AddBMP(ZRDataRef bmp);
    // PNG, GIF, JPEG or BMP bytes by their signature; false for anything else.
    bool AddImage(ZRDataRef data);
    // Replaces the contents by an engine-private value.
    bool SetPrivateData(ZRValueRef value);

    // --- Testing; each locks around its test.
    bool HasKind(uint32_t kind);
    bool HasPlainText();
    bool HasStyledTextInAnyForm();
    bool HasTextInAnyForm();
    bool HasFileList();
    bool HasBMP();
    bool HasImage();
    bool HasPrivateData() const { return m_private.Get() != nullptr; }

    // --- Reading; each gives a new value, or false and nothing.
    // Text with every line end made a line feed (line separators vertical tabs); a file list when
    // there is no text, and the plain text of styled text stored alone (RTF or HTML from another
    // program), which the keys list as text too.
    bool CopyAsText(ZRStringRef* out);
    bool CopyAsFileList(ZRStringRef* out);
    bool CopyData(uint32_t kind, ZRDataRef* out);
    bool CopyAsStyledText(ZRDataRef* out);
    bool CopyAsStyledTextArray(ZRArrayRef* out);
    bool CopyAsRTFFromStyledText(ZRDataRef* out);
    bool CopyAsHTMLFromStyledText(ZRStringRef* out);
    // The stored HTML document, wrapper included.
    bool CopyAsHTMLText(ZRStringRef* out);
    // A BMP file made from the stored DIB.
    bool CopyAsBMP(ZRDataRef* out);
    // The first of PNG, JPEG, GIF, then a BMP.
    bool CopyAsImage(ZRDataRef* out);
    // Paragraphs owned by owner, from styled text or plain text.
    bool CopyAsParagraphs(ZRObject* owner, ZRParagraphList* out);
    bool CopyPrivateData(ZRValueRef* out) const;

    // Whether the raw board's item holds a kind.
    bool ItemHasKind(uint32_t kind) const;

private:
    static ZRClipboard& Board(int which);
    ZRClipboard(ZRRawClipboard* raw, bool dragboard);
    ~ZRClipboard() { delete m_raw; }
    friend void ZRClipboardsFinalize();
    friend void ZRClipboardsSetPeers(ZRRawClipboardPeer* system, ZRRawClipboardPeer* selection,
                                     ZRRawClipboardPeer* drag);
    // Makes the system board the display's clipboard and the selection board its selection of the
    // moment (made when needed); null peers take boards that exist back into the engine.
    void ZRClipboardsSetPeers(ZRRawClipboardPeer* system, ZRRawClipboardPeer* selection);

    // The item adds go to: another program's data is cleared first; the board is then dirty.
    ZRRawClipboardItem* ItemForAdding();
    bool AddKindToItem(ZRRawClipboardItem* item, uint32_t kind, ZRDataRef data);
    bool AddTextToItem(ZRRawClipboardItem* item, ZRStringRef text);
    bool CopyTextOfKind(uint32_t kind, ZRStringRef* out);
    // Styled text from its stored forms alone (never made from plain text).
    bool CopyStoredStyledText(ZRDataRef* out);

    ZRRawClipboard* m_raw;
    uint32_t m_lockCount = 0;
    ZRAutoRef<ZRValueRef> m_private;
    bool m_dirty = false;
    bool m_dragboard;
};

void ZRClipboardsFinalize();
// Makes the system board the display's clipboard, the selection board its selection of the
// moment and the drag board the data of drags from other programs (boards made when needed);
// null peers take boards that exist back into the engine.
void ZRClipboardsSetPeers(ZRRawClipboardPeer* system, ZRRawClipboardPeer* selection, ZRRawClipboardPeer* drag);

// --- Styled text as it travels: a pickle of the carrier of paragraphs, and its conversions.

bool ZRClipboardStyledTextFromParagraphs(const ZRParagraphList& paragraphs, ZRDataRef* out);
// The paragraphs of a styled-text pickle, owned by owner (none: the pickle's own carrier's).
bool ZRClipboardStyledTextToParagraphs(ZRDataRef pickle, ZRObject* owner, ZRParagraphList* out);
bool ZRClipboardStyledTextToPlainText(ZRDataRef pickle, ZRStringRef* out);
bool ZRClipboardStyledTextToRTF(ZRDataRef pickle, ZRDataRef* out);
bool ZRClipboardStyledTextToHTML(ZRDataRef pickle, ZRStringRef* out);
bool ZRClipboardStyledTextToArray(ZRDataRef pickle, ZRArrayRef* out);
bool ZRClipboardStyledTextFromRTF(ZRDataRef rtf, ZRDataRef* out);
bool ZRClipboardStyledTextFromHTML(ZRStringRef html, ZRDataRef* out);
bool ZRClipboardStyledTextFromArray(ZRArrayRef array, ZRDataRef* out);
bool ZRClipboardStyledTextFromPlainText(ZRStringRef text, ZRDataRef* out);
// Paragraphs of plain text (one per line) owned by owner.
bool ZRClipboardParagraphsFromPlainText(ZRStringRef text, ZRObject* owner, ZRParagraphList* out);
