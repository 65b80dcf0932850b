// The in-process raw clipboards. Type strings are those the desktop's clipboard peers know the
// engine's kinds by, so raw data reads the same on every board.
#include "platform/raw_clipboard.h"

#include <cstring>
#include <new>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"

namespace {

// Keeps at most one item per board, an item being a list of type names with their data. Without a
// peer a board lives in this process alone; with one, CreateNewItem and PushUpdates offer its own
// item through Own, and PullUpdates swaps in the names another program offers. The data behind
// those names is fetched when GetData asks for it. The m_external flag tells the two kinds of item
// apart and makes AddRepresentation refuse the foreign kind, while m_dirty records changes not yet
// pushed. A board holding an item must be cleared before CreateNewItem succeeds.
constexpr const char* kKnownTypeNames[kZRRawClipboardTypeCount] = {
    nullptr,                              // UTF-8 text
    "CF_UNICODETEXT",                     // UTF-16 text
    nullptr,                              // further text encodings
    nullptr,                              //
    "CF_TEXT",                            // native text
    "Rich Text Format",                   //
    "HTML Format",                        //
    "PNG",                                //
    "GIF",                                //
    "JFIF",                               //
    "CF_TIFF",                            //
    "CF_METAFILEPICT",                    //
    "CF_ENHMETAFILE",                     //
    "CF_DIB",                             //
    "CF_DIBV5",                           //
    "com.tolwex.wexmoral.objects/1",      //
    "com.tolwex.wexmoral.text/styled/1",  //
    nullptr,                              // file URL list
    "CF_HDROP",                           // file path list
    nullptr,                              // reserved
    nullptr,                              //
};

bool IsType(ZRStringRef type, const char* name)
{
    return ZRStringIsEqualToCString(type, name, kZRStringOptionCaseless);
}

// Shared by all boards; while it is null, pictures are stored without a bitmap beside them.
ZRRawClipboardImageConverter s_imageConverter = nullptr;

}  // namespace

void ZRRawClipboardSetImageConverter(ZRRawClipboardImageConverter converter)
{
    s_imageConverter = converter;
}

const char* ZRRawClipboardKnownTypeName(uint32_t kind)
{
    // A null result covers both a kind out of range and a kind in the table without a name.
    return kind < kZRRawClipboardTypeCount ? kKnownTypeNames[kind] : nullptr;
}

// --- Items.

const ZRRawClipboardItem::Representation* ZRRawClipboardItem::GetRepresentationAtIndex(uint32_t index) const
{
    return index < m_representations.size() ? &m_representations[index] : nullptr;
}

// Compares names exactly, while AddRepresentation matches them without regard to case when it
// looks for an entry to replace.
const ZRRawClipboardItem::Representation* ZRRawClipboardItem::FetchRepresentation(ZRStringRef type) const
{
    if (type == nullptr)
        return nullptr;
    for (const Representation& representation : m_representations)
        if (ZRStringIsEqualTo(representation.type.Get(), type, kZRStringOptionExact))
            return &representation;
    return nullptr;
}

// The result is borrowed: the representation keeps the reference, so a caller that outlives the
// item must retain it.
ZRDataRef ZRRawClipboardItem::GetData(const Representation* representation) const
{
    if (representation == nullptr)
        return nullptr;
    // Items made by PullUpdates start with tokens and no data. The first successful fetch is kept
    // in the representation; a failed one leaves it null, so the next call asks the peer again.
    if (representation->data.Get() == nullptr && m_external && m_owner != nullptr && m_owner->m_peer != nullptr) {
        ZRAutoRef<ZRDataRef> fetched;
        if (m_owner->m_peer->FetchForm(m_owner, representation->token, fetched.Out()))
            representation->data = std::move(fetched);
    }
    return representation->data.Get();
}

// Adds without looking for duplicates or at m_external, which is why TakeExternalItem can fill an
// item with it. The slot is made before anything is retained, so running out of memory leaks no
// reference.
bool ZRRawClipboardItem::Append(ZRStringRef type, ZRDataRef data)
{
    try {
        m_representations.emplace_back();
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    Representation& added = m_representations.back();
    added.type.Reset(static_cast<ZRStringRef>(ZRValueRetain(type)));
    added.data.Reset(static_cast<ZRDataRef>(ZRValueRetain(data)));
    return true;
}

bool ZRRawClipboardItem::AddSideForm(const char* type, uint32_t value)
{
    // A side form already present keeps its value, even if the caller set a different one.
    for (const Representation& representation : m_representations)
        if (IsType(representation.type.Get(), type))
            return true;
    // Lowest byte first whatever the machine's order: 1033 is 0x0409 and becomes 09 04 00 00.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    ZRAutoRef<ZRStringRef> name;
    ZRAutoRef<ZRDataRef> data;
    return ZRStringCreateWithCString(type, name.Out()) && ZRDataCreateWithBytes(bytes, 4, data.Out()) &&
           AddRepresentation(name.Get(), data.Get());
}

bool ZRRawClipboardItem::AddRepresentation(ZRStringRef type, ZRDataRef data)
{
    if (m_external || type == nullptr || data == nullptr)
        return false;
    if (m_owner != nullptr)
        m_owner->m_dirty = true;
    bool replaced = false;
    // Replacing in place keeps one entry per name and its position in the list.
    for (Representation& representation : m_representations)
        if (ZRStringIsEqualTo(representation.type.Get(), type, kZRStringOptionCaseless)) {
            representation.data.Reset(static_cast<ZRDataRef>(ZRValueRetain(data)));
            replaced = true;
            break;
        }
    if (!replaced && !Append(type, data))
        return false;
    // Peers expect a locale beside native text (English, United States) and the preferred drop
    // effect beside a path list (copy).
    constexpr uint32_t kLocaleEnglishUS = 1033;
    constexpr uint32_t kDropEffectCopy = 1;
    // The side forms come back through AddRepresentation, but their own names match none of these
    // cases, so the recursion stops after one level.
    if (IsType(type, "CF_TEXT"))
        return AddSideForm("CF_LOCALE", kLocaleEnglishUS);
    if (IsType(type, "CF_HDROP"))
        return AddSideForm("Preferred DropEffect", kDropEffectCopy);
    // Programs that read only bitmaps get a picture as one too.
    if ((IsType(type, "PNG") || IsType(type, "GIF") || IsType(type, "JFIF")) && s_imageConverter != nullptr) {
        ZRAutoRef<ZRDataRef> dib;
        ZRAutoRef<ZRStringRef> name;
        // Goes through AddRepresentation so that a second picture replaces the first one's bitmap,
        // where AddSideForm would keep the old one.
        return s_imageConverter(data, dib.Out()) && ZRStringCreateWithCString("CF_DIBV5", name.Out()) &&
               AddRepresentation(name.Get(), dib.Get());
    }
    return true;
}

// --- Boards.

ZRRawClipboard::~ZRRawClipboard()
{
    // The peer is told before the item goes, so that it does not keep a pointer to a board that is
    // being destroyed.
    if (m_peer != nullptr)
        m_peer->Forget(this);
    delete m_item;
}

void ZRRawClipboard::SetPeer(ZRRawClipboardPeer* peer)
{
    if (peer == m_peer)
        return;
    if (m_peer != nullptr)
        m_peer->Forget(this);
    m_peer = peer;
    // Another program's forms are named in the old peer's terms.
    if (m_item != nullptr && m_item->m_external) {
        delete m_item;
        m_item = nullptr;
    }
}

// Without a peer, a system board counts as owned until TakeExternalItem marks it taken, and other
// boards never do. With a peer, an empty board counts as owned, and a filled one needs both an
// item of its own and the peer's agreement.
bool ZRRawClipboard::IsOwned() const
{
    if (m_peer == nullptr)
        return m_system && !m_takenByOther;
    if (m_item == nullptr)
        return true;
    return !m_item->m_external && m_peer->IsOwner(this);
}

// Pointers to the item and to its representations end here. The board becomes dirty, so the next
// PushUpdates announces the empty state to the peer too.
void ZRRawClipboard::Clear()
{
    m_dirty = true;
    m_takenByOther = false;
    delete m_item;
    m_item = nullptr;
}

ZRRawClipboardItem* ZRRawClipboard::CreateNewItem()
{
    if (m_item != nullptr)
        return nullptr;
    m_item = new (std::nothrow) ZRRawClipboardItem;
    if (m_item == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    m_item->m_owner = this;
    // A new item of the system board takes the clipboard from whoever had it.
    m_takenByOther = false;
    m_dirty = true;
    // The result is not needed here: m_dirty stays set, so PushUpdates calls Own again once the
    // item has been filled.
    if (m_peer != nullptr)
        m_peer->Own(this);
    return m_item;
}

bool ZRRawClipboard::PushUpdates()
{
    if (m_peer == nullptr) {
        m_dirty = false;
        return true;
    }
    if (!m_dirty)
        return true;
    // On failure m_dirty stays set and a later call tries again.
    if (!m_peer->Own(this))
        return false;
    m_dirty = false;
    return true;
}

bool ZRRawClipboard::PullUpdates()
{
    // An item the board still owns is newer than anything the peer could list, so it is kept.
    if (m_peer == nullptr || (m_item != nullptr && IsOwned()))
        return true;
    delete m_item;
    m_item = nullptr;
    std::vector<ZRRawClipboardPeer::Form> forms;
    if (!m_peer->ListForms(this, &forms))
        return false;
    if (forms.empty())
        return true;
    auto* item = new (std::nothrow) ZRRawClipboardItem;
    if (item == nullptr)
        return ZRErrorThrowOutOfMemory();
    item->m_owner = this;
    item->m_external = true;
    try {
        for (const ZRRawClipboardPeer::Form& form : forms) {
            ZRAutoRef<ZRStringRef> type;
            if (!ZRStringCreateWithCString(form.type.c_str(), type.Out())) {
                delete item;
                return false;
            }
            // Only the name and token are stored; the empty data is what makes GetData fetch
            // later.
            item->m_representations.push_back(ZRRawClipboardItem::Representation{std::move(type), {}, form.token});
        }
    } catch (const std::bad_alloc&) {
        delete item;
        return ZRErrorThrowOutOfMemory();
    }
    // Set only once the list is complete, so a failure on the way leaves the board empty, not half
    // filled.
    m_item = item;
    return true;
}

bool ZRRawClipboard::FlushData()
{
    if (m_peer == nullptr || m_item == nullptr || m_item->m_external || !m_peer->IsOwner(this))
        return true;
    return m_peer->Flush(this);
}

bool ZRRawClipboard::TakeExternalItem(const std::vector<std::pair<const char*, ZRDataRef>>& representations)
{
    auto* item = new (std::nothrow) ZRRawClipboardItem;
    if (item == nullptr)
        return ZRErrorThrowOutOfMemory();
    item->m_owner = this;
    for (const auto& [type, data] : representations) {
        ZRAutoRef<ZRStringRef> name;
        if (!ZRStringCreateWithCString(type, name.Out()) || !item->Append(name.Get(), data)) {
            delete item;
            return false;
        }
    }
    // The new item is finished before the old one is deleted, so a failure above leaves the board
    // as it was.
    item->m_external = true;
    delete m_item;
    m_item = item;
    // Makes IsOwned false for a system board without a peer, until Clear or CreateNewItem resets
    // it.
    m_takenByOther = m_system;
    m_dirty = false;
    return true;
}
