// Raw clipboards: clipboard contents in platform terms. A board holds at most one item; an item
// holds representations, each a type string with its bytes. Two boards exist in kind: the system
// board, which stands for the desktop's clipboard and knows whether the engine's data is still
// there, and private boards (the selection and drag-and-drop boards), which live inside the engine
// only. A board by itself talks to no display server: another program taking the clipboard is
// something a caller says (TakeExternalItem). Given a peer (a display's selection), the board is
// that selection: its contents are offered to other programs, and theirs are read on a pull.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/types.h"

// How long the engine waits for each reply of a clipboard or drag-and-drop peer, in seconds.
constexpr double kZRClipboardReplyTimeout = 2;
// The most bytes one form read from another program may have.
constexpr uint32_t kZRClipboardMaxTransferSize = 64u << 20;
// How long one form read from another program may take in all, in seconds, however quickly its
// pieces come: a peer feeding tiny pieces must not hold the engine for ever.
constexpr double kZRClipboardTransferTimeout = 10;
// The most readers that large data of the engine's goes to in pieces at once; one more is refused
// until a transfer ends.
constexpr uint32_t kZRClipboardMaxConcurrentTransfers = 16;

// The engine's kinds of clipboard data.
enum ZRRawClipboardKnownType : uint32_t {
    kZRRawClipboardTypeUTF8Text = 0,
    kZRRawClipboardTypeUTF16Text = 1,
    kZRRawClipboardTypeText2 = 2,
    kZRRawClipboardTypeText3 = 3,
    kZRRawClipboardTypeNativeText = 4,
    kZRRawClipboardTypeRTF = 5,
    kZRRawClipboardTypeHTML = 6,
    kZRRawClipboardTypePNG = 7,
    kZRRawClipboardTypeGIF = 8,
    kZRRawClipboardTypeJPEG = 9,
    kZRRawClipboardTypeTIFF = 10,
    kZRRawClipboardTypeMetafile = 11,
    kZRRawClipboardTypeEnhancedMetafile = 12,
    kZRRawClipboardTypeDIB = 13,
    kZRRawClipboardTypeDIBV5 = 14,
    kZRRawClipboardTypeObjects = 15,
    kZRRawClipboardTypeStyledText = 16,
    kZRRawClipboardTypeFileURLList = 17,
    kZRRawClipboardTypeFilePathList = 18,
    kZRRawClipboardTypeCount = 21,
};

// The type string of a kind, the same on every board so that scripts name raw data alike
// everywhere; null for a kind without one.
const char* ZRRawClipboardKnownTypeName(uint32_t kind);

// Makes the version-5 DIB of the first frame of picture bytes; false, with an error pending, when
// they do not decode. The host layer reads no image formats: the engine gives it its decoder.
using ZRRawClipboardImageConverter = bool (*)(ZRDataRef picture, ZRDataRef* dib);
// The converter every board's pictures get their bitmap form from; without one (null) pictures
// are kept without it.
void ZRRawClipboardSetImageConverter(ZRRawClipboardImageConverter converter);

class ZRRawClipboard;

// What connects a board to the platform's clipboard: another program's forms are read through
// it, and the board's own are offered through it. Tokens are the peer's own names for the forms
// it listed.
class ZRRawClipboardPeer {
public:
    struct Form {
        std::string type;  // the board's type string for it
        uint64_t token;
    };
    virtual ~ZRRawClipboardPeer() = default;
    // Offers the board's contents (read from it whenever a program asks) as the platform's.
    virtual bool Own(ZRRawClipboard* board) = 0;
    // Whether the platform still shows this board's contents.
    virtual bool IsOwner(const ZRRawClipboard* board) = 0;
    // The forms another program offers now; an empty list when none does. False when it does not
    // answer in time.
    virtual bool ListForms(const ZRRawClipboard* board, std::vector<Form>* forms) = 0;
    // The bytes of one listed form in the board's terms; false when they cannot be had.
    virtual bool FetchForm(const ZRRawClipboard* board, uint64_t token, ZRDataRef* out) = 0;
    // Hands the contents to whatever keeps them after the engine ends.
    virtual bool Flush(const ZRRawClipboard* board) = 0;
    // The board goes away.
    virtual void Forget(const ZRRawClipboard* board) = 0;
};

class ZRRawClipboardItem {
public:
    struct Representation {
        ZRAutoRef<ZRStringRef> type;
        // Null until read for another program's form (see GetData).
        mutable ZRAutoRef<ZRDataRef> data;
        uint64_t token = 0;
    };

    uint32_t GetRepresentationCount() const { return uint32_t(m_representations.size()); }
    // Borrowed; null past the end.
    const Representation* GetRepresentationAtIndex(uint32_t index) const;
    // The first representation whose type string equals type exactly; null for none or no type.
    const Representation* FetchRepresentation(ZRStringRef type) const;
    bool HasRepresentation(ZRStringRef type) const { return FetchRepresentation(type) != nullptr; }
    // The representation's bytes (borrowed): another program's are read at first need and kept;
    // null when they cannot be had, and asked for again next time.
    ZRDataRef GetData(const Representation* representation) const;
    // Replaces the data of a representation of the same type (compared without regard to case) or
    // appends a new one, and adds the side forms that some types bring: a locale with native text,
    // the preferred drop effect (copy) with a path list, and a bitmap (a version-5 DIB, made by the
    // image converter) with a PNG, GIF or JPEG picture. False for an item that shows another
    // program's data, when memory runs out, or when a picture does not decode (its own form
    // stays).
    bool AddRepresentation(ZRStringRef type, ZRDataRef data);
    bool IsExternal() const { return m_external; }

private:
    friend class ZRRawClipboard;
    bool Append(ZRStringRef type, ZRDataRef data);
    bool AddSideForm(const char* type, uint32_t value);

    class ZRRawClipboard* m_owner = nullptr;
    bool m_external = false;
    std::vector<Representation> m_representations;
};

class ZRRawClipboard {
public:
    static ZRRawClipboard* CreateSystem() { return new ZRRawClipboard(true); }
    static ZRRawClipboard* CreatePrivate() { return new ZRRawClipboard(false); }
    ~ZRRawClipboard();
    ZRRawClipboard(const ZRRawClipboard&) = delete;
    ZRRawClipboard& operator=(const ZRRawClipboard&) = delete;

    uint32_t GetItemCount() const { return m_item != nullptr ? 1 : 0; }
    // The item at index 0 (the board's; borrowed), null for any other index or when there is none.
    ZRRawClipboardItem* GetItemAtIndex(uint32_t index) const { return index == 0 ? m_item : nullptr; }
    uint32_t GetMaximumItemCount() const { return 1; }
    // Removes the item; the board is then the engine's again.
    void Clear();
    // Whether the platform still holds this engine's data: on the system board, until another
    // program takes the clipboard; private boards are never the platform's. With a peer: while the
    // board's own item is what the platform shows, and always when the board holds nothing.
    bool IsOwned() const;
    // Whether the item shows another program's data (read-only).
    bool IsExternalData() const { return m_item != nullptr && m_item->m_external; }
    // Makes the board's item when there is none (null when one is held already).
    ZRRawClipboardItem* CreateNewItem();
    // Without a peer other programs see the board's contents at once, so pushing, pulling and
    // flushing only settle the ownership the pull reports. With one, a push makes the board's
    // contents the platform's (an empty board empties the platform's clipboard), and a pull that
    // finds the platform showing something else takes that as a read-only item.
    bool PushUpdates();
    bool PullUpdates();
    bool FlushData();
    bool IsDirty() const { return m_dirty; }

    // Connects the board to the platform's clipboard (null: in process again). The peer is not
    // owned and must outlive the connection.
    void SetPeer(ZRRawClipboardPeer* peer);
    ZRRawClipboardPeer* GetPeer() const { return m_peer; }

    // Another program puts its data on the clipboard: the item's representations, read-only to
    // the engine. A private board takes it as the data of a drag from outside.
    bool TakeExternalItem(const std::vector<std::pair<const char*, ZRDataRef>>& representations);

private:
    friend class ZRRawClipboardItem;
    explicit ZRRawClipboard(bool system) : m_system(system) {}

    bool m_system;
    bool m_dirty = false;
    bool m_takenByOther = false;
    ZRRawClipboardItem* m_item = nullptr;
    ZRRawClipboardPeer* m_peer = nullptr;
};

// --- Transfer encodings: the byte layouts that clipboard peers exchange.

// A path list: a 20-byte header (the offset 20 of the names, a drop point of 0,0, no client-area
// flag, the wide flag 1), then the paths, each ended by a zero UTF-16 unit, and one more zero.
// Paths are separated by line feeds in the string. False when memory runs out.
bool ZRRawClipboardEncodeFileList(ZRStringRef paths, ZRDataRef* out);
// The paths of a path list, separated by line feeds, back slashes made forward ones. Offsets and
// lengths are checked against the data: a list that claims more than there is fails.
bool ZRRawClipboardDecodeFileList(ZRDataRef data, ZRStringRef* out);
// A UTF-8 HTML fragment wrapped as a document with the header that gives its offsets.
bool ZRRawClipboardEncodeHTMLFragment(ZRDataRef fragment, ZRDataRef* out);
// The document between the header's StartHTML and EndHTML offsets (cut to the data); empty data
// when either is missing.
bool ZRRawClipboardDecodeHTMLFragment(ZRDataRef data, ZRDataRef* out);
// A BMP file without its 14-byte file header (empty data for shorter input), and back: a DIB with
// a file header in front.
bool ZRRawClipboardEncodeBMPForTransfer(ZRDataRef bmp, ZRDataRef* out);
bool ZRRawClipboardDecodeTransferredBMP(ZRDataRef dib, ZRDataRef* out);
