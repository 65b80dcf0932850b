// CLIPBOARD and PRIMARY as the system and selection boards. Owning: a hidden window answers
// TARGETS, TIMESTAMP, MULTIPLE and each form the board's item has in X's names (text in the
// usual five), in pieces (INCR) when large. Reading: TARGETS first, each form fetched when the
// engine asks for it, INCR pieces taken as they come. Every wait ends after
// kZRClipboardReplyTimeout, a whole read after kZRClipboardTransferTimeout, and every read is
// capped at kZRClipboardMaxTransferSize.
#include "x11_selections.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_search.h"
#include "foundation/system_file.h"
#include "foundation/text_to_number.h"
#include "platform/raw_clipboard.h"

namespace {

// Data larger than this goes in pieces of this size.
constexpr size_t kPieceSize = 256 * 1024;
// A selection owner's list of targets longer than this is cut.
constexpr unsigned long kMaxTargets = 1024;
// Forms whose names are longer than this are not exchanged with other programs: none names its
// forms so, and an atom's name that X cannot carry (65535 bytes at most) would break the connection.
constexpr size_t kMaxFormName = 256;

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

enum AtomIndex {
    kTargets,
    kTimestamp,
    kMultiple,
    kIncr,
    kAtomPair,
    kClipboard,
    kClipboardManager,
    kSaveTargets,
    kReplyProperty,
    kTimeProperty,
    kUTF8String,
    kTextPlainUTF8,
    kText,
    kTextPlain,
    kTextHTML,
    kTextRTF,
    kApplicationRTF,
    kImagePNG,
    kImageGIF,
    kImageJPEG,
    kImageBMP,
    kURIList,
    kXdndAware,
    kXdndEnter,
    kXdndPosition,
    kXdndStatus,
    kXdndLeave,
    kXdndDrop,
    kXdndFinished,
    kXdndSelection,
    kXdndTypeList,
    kXdndActionCopy,
    kXdndActionMove,
    kXdndActionLink,
    kXdndProxy,
    kAtomCount
};

constexpr const char* kAtomNames[kAtomCount] = {"TARGETS",
                                                "TIMESTAMP",
                                                "MULTIPLE",
                                                "INCR",
                                                "ATOM_PAIR",
                                                "CLIPBOARD",
                                                "CLIPBOARD_MANAGER",
                                                "SAVE_TARGETS",
                                                "_WEXMORAL_SELECTION",
                                                "_WEXMORAL_TIME",
                                                "UTF8_STRING",
                                                "text/plain;charset=utf-8",
                                                "TEXT",
                                                "text/plain",
                                                "text/html",
                                                "text/rtf",
                                                "application/rtf",
                                                "image/png",
                                                "image/gif",
                                                "image/jpeg",
                                                "image/bmp",
                                                "text/uri-list",
                                                "XdndAware",
                                                "XdndEnter",
                                                "XdndPosition",
                                                "XdndStatus",
                                                "XdndLeave",
                                                "XdndDrop",
                                                "XdndFinished",
                                                "XdndSelection",
                                                "XdndTypeList",
                                                "XdndActionCopy",
                                                "XdndActionMove",
                                                "XdndActionLink",
                                                "XdndProxy"};

// The XDND version the engine speaks; sources of versions 2 up are taken.
constexpr long kXdndVersion = 5;

// How the bytes of a target become the board's.
enum Conversion : uint8_t { kAsIs, kTextUTF8, kTextLatin1, kTextByType, kHTML, kBitmap, kURIs };

// Forms with a fixed X name, in the order they are listed, for both directions. Text is apart.
struct NamedForm {
    AtomIndex atom;
    const char* type;
    Conversion conversion;
};
constexpr NamedForm kNamedForms[] = {
    {kTextHTML, "HTML Format", kHTML},
    {kTextRTF, "Rich Text Format", kAsIs},
    {kApplicationRTF, "Rich Text Format", kAsIs},
    {kImagePNG, "PNG", kAsIs},
    {kImageGIF, "GIF", kAsIs},
    {kImageJPEG, "JFIF", kAsIs},
    {kImageBMP, "CF_DIBV5", kBitmap},
    {kImageBMP, "CF_DIB", kBitmap},
    {kURIList, "CF_HDROP", kURIs},
};

// The text targets a reader prefers, best first.
constexpr struct {
    AtomIndex atom;
    Conversion conversion;
} kTextTargets[] = {
    {kUTF8String, kTextUTF8}, {kTextPlainUTF8, kTextUTF8}, {kText, kTextByType}, {kTextPlain, kTextByType}};

bool IsType(ZRStringRef type, const char* name)
{
    return ZRStringIsEqualToCString(type, name, kZRStringOptionCaseless);
}

std::string Utf8(ZRStringRef string)
{
    ZRAutoRef<ZRDataRef> data;
    if (!ZRStringEncode(string, kZRStringEncodingUTF8, false, data.Out())) {
        ZRErrorReset();
        return {};
    }
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())), ZRDataGetLength(data.Get()));
}

bool MakeData(const void* bytes, size_t count, ZRDataRef* out)
{
    if (count > kZRClipboardMaxTransferSize)
        return false;
    return ZRDataCreateWithBytes(static_cast<const uint8_t*>(bytes), uint32_t(count), out);
}

// UTF-16 text in host order from any string.
bool UTF16Data(ZRStringRef text, ZRDataRef* out)
{
    return ZRStringEncode(text, kZRStringEncodingUTF16, false, out);
}

std::vector<uint8_t> Latin1(ZRStringRef text)
{
    std::vector<uint8_t> bytes(ZRStringGetLength(text));
    std::vector<char16_t> units(bytes.size());
    ZRStringGetChars(text, ZRRange{0, uint32_t(units.size())}, units.data());
    for (size_t i = 0; i < units.size(); ++i)
        bytes[i] = units[i] <= 0xFF ? uint8_t(units[i]) : uint8_t('?');
    return bytes;
}

// The paths of the file URIs of a list (comments and other schemes left out), one a line. Each
// path is read from its bytes as file names are, so that it names the same file whatever its
// bytes; one whose bytes hold a line end or a zero could not be one line of the list (it would
// read as two paths, or as a shorter one) and is left out.
bool PathsOfURIs(const std::string& list, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> paths;
    if (!ZRStringCreateMutable(0, paths.Out()))
        return false;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("file://", 0) != 0)
            continue;
        // The host part, when there is one, ends at the path's first slash.
        const size_t slash = line.find('/', 7);
        if (slash == std::string::npos)
            continue;
        std::string bytes;
        for (size_t i = slash; i < line.size(); ++i) {
            int high, low;
            if (line[i] == '%' && i + 2 < line.size() && (high = ZRHexDigitValue(line[i + 1])) >= 0 &&
                (low = ZRHexDigitValue(line[i + 2])) >= 0) {
                bytes += char(high * 16 + low);
                i += 2;
            } else {
                bytes += line[i];
            }
        }
        if (bytes.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
            continue;
        ZRAutoRef<ZRStringRef> path;
        if (!ZRSFilePathCreateFromNativeBytes(bytes.data(), bytes.size(), path.Out()) ||
            (!ZRStringIsEmpty(paths.Get()) && !ZRStringAppendNativeChar(paths.Get(), '\n')) ||
            !ZRStringAppend(paths.Get(), path.Get()))
            return false;
    }
    return ZRStringCopy(paths.Get(), out);
}

// The file URIs of paths given one a line, each written from the bytes its path names. A line
// that names no bytes (one holding a zero, or a lone surrogate that stands for no byte) is left
// out.
std::string URIsOfPaths(ZRStringRef paths)
{
    std::string list;
    const uint32_t length = ZRStringGetLength(paths);
    uint32_t start = 0;
    while (start < length) {
        uint32_t end;
        if (!ZRStringFirstIndexOfChar(paths, '\n', start, kZRStringOptionExact, &end))
            end = length;
        ZRAutoRef<ZRStringRef> path;
        char* bytes = nullptr;
        if (end > start && ZRStringCopySubstring(paths, ZRRange{start, end - start}, path.Out()) &&
            ZRSFilePathCopyNativeBytes(path.Get(), &bytes)) {
            list += "file://";
            for (const char* at = bytes; *at != 0; ++at) {
                const unsigned char c = static_cast<unsigned char>(*at);
                if (std::isalnum(c) || std::strchr("/-_.~", c) != nullptr) {
                    list += char(c);
                } else {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    list += '%';
                    list += kHex[c >> 4];
                    list += kHex[c & 15];
                }
            }
            list += "\r\n";
            ZRMemoryDeallocate(bytes);
        }
        ZRErrorReset();
        start = end + 1;
    }
    return list;
}

// The bytes of a form, shared by the transfers that send them.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    SharedBytes bytes;
    size_t offset;
    double deadline;
};

// A form made for one request: the bytes of a target, made once however many pairs of a MULTIPLE
// request ask for it; null bytes when the form cannot be given.
struct Prepared {
    Atom target;
    Atom type;
    SharedBytes bytes;
};

// The board's forms of a list of X targets: text once (the best target), the named forms, then
// every other target under its own name.
bool FormsOf(Display* display, const Atom* atoms, const std::vector<Atom>& targets,
             std::vector<ZRRawClipboardPeer::Form>* forms)
{
    using Form = ZRRawClipboardPeer::Form;
    forms->clear();
    auto has = [&targets](Atom atom) { return std::find(targets.begin(), targets.end(), atom) != targets.end(); };
    auto token = [](Atom atom, Conversion conversion) { return (uint64_t(atom) << 8) | conversion; };
    try {
        for (const auto& text : kTextTargets)
            if (has(atoms[text.atom])) {
                forms->push_back(Form{"CF_UNICODETEXT", token(atoms[text.atom], text.conversion)});
                break;
            }
        if (forms->empty() && has(XA_STRING))
            forms->push_back(Form{"CF_UNICODETEXT", token(XA_STRING, kTextLatin1)});
        auto listed = [forms](const char* type) {
            return std::any_of(forms->begin(), forms->end(), [type](const Form& form) { return form.type == type; });
        };
        for (const NamedForm& named : kNamedForms)
            if (has(atoms[named.atom]) && !listed(named.type) &&
                !(named.atom == kImageBMP && std::strcmp(named.type, "CF_DIB") == 0))
                forms->push_back(Form{named.type, token(atoms[named.atom], named.conversion)});
        // Every other target reads as its own name, raw.
        for (Atom target : targets) {
            bool known = target == None || target == XA_STRING;
            for (int index = 0; index < kAtomCount && !known; ++index)
                known = target == atoms[index];
            if (known)
                continue;
            char* name = XGetAtomName(display, target);
            if (name == nullptr)
                continue;
            std::string type(name);
            XFree(name);
            if (!type.empty() && type.size() <= kMaxFormName && !listed(type.c_str()))
                forms->push_back(Form{type, token(target, kAsIs)});
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

// Bytes of a target in the board's terms.
bool FromTarget(Conversion conversion, Atom type, std::vector<uint8_t>& bytes, ZRDataRef* out)
{
    if (conversion == kTextByType)
        conversion = type == XA_STRING ? kTextLatin1 : kTextUTF8;
    switch (conversion) {
    case kAsIs:
        return MakeData(bytes.data(), bytes.size(), out);
    case kTextUTF8:
    case kTextLatin1: {
        // Some owners end text with a NUL the text does not have.
        if (!bytes.empty() && bytes.back() == 0)
            bytes.pop_back();
        ZRAutoRef<ZRStringRef> text;
        bool made;
        if (conversion == kTextUTF8) {
            made = ZRStringCreateWithBytes(bytes.data(), bytes.size(), kZRStringEncodingUTF8, false, text.Out());
        } else {
            std::vector<uint16_t> units(bytes.begin(), bytes.end());
            made = ZRStringCreateWithBytes(units.data(), units.size() * 2, kZRStringEncodingUTF16, false, text.Out());
        }
        return made && UTF16Data(text.Get(), out);
    }
    case kHTML: {
        // Browsers give HTML as UTF-16 with a byte-order mark.
        ZRAutoRef<ZRDataRef> utf8;
        if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
            ZRAutoRef<ZRStringRef> text;
            if (!ZRStringCreateWithBytes(bytes.data() + 2, bytes.size() - 2,
                                         bytes[0] == 0xFF ? kZRStringEncodingUTF16LE : kZRStringEncodingUTF16BE, false,
                                         text.Out()) ||
                !ZRStringEncode(text.Get(), kZRStringEncodingUTF8, false, utf8.Out()))
                return false;
        } else if (!MakeData(bytes.data(), bytes.size(), utf8.Out())) {
            return false;
        }
        return ZRRawClipboardEncodeHTMLFragment(utf8.Get(), out);
    }
    case kBitmap: {
        // A file that ends within its 14-byte header holds no picture to hand on.
        if (bytes.size() <= 14)
            return false;
        ZRAutoRef<ZRDataRef> file;
        return MakeData(bytes.data(), bytes.size(), file.Out()) && ZRRawClipboardEncodeBMPForTransfer(file.Get(), out);
    }
    case kURIs: {
        ZRAutoRef<ZRStringRef> paths;
        return PathsOfURIs(std::string(bytes.begin(), bytes.end()), paths.Out()) && !ZRStringIsEmpty(paths.Get()) &&
               ZRRawClipboardEncodeFileList(paths.Get(), out);
    }
    case kTextByType:
        break;
    }
    return false;
}

class SelectionPeer final : public ZRRawClipboardPeer {
public:
    SelectionPeer(ZRHostSelections& owner, Atom selection) : m_owner(owner), m_selection(selection) {}

    bool Own(ZRRawClipboard* board) override;
    bool IsOwner(const ZRRawClipboard* board) override;
    bool ListForms(const ZRRawClipboard* board, std::vector<Form>* forms) override;
    bool FetchForm(const ZRRawClipboard* board, uint64_t token, ZRDataRef* out) override;
    bool Flush(const ZRRawClipboard* board) override;
    void Forget(const ZRRawClipboard* board) override;

    void SetSelection(Atom selection) { m_selection = selection; }
    bool Owns() const { return m_owned; }
    void Lose() { m_owned = false; }
    Time OwnedSince() const { return m_time; }
    const ZRRawClipboardItem* Item() const
    {
        const ZRRawClipboardItem* item = m_board != nullptr ? m_board->GetItemAtIndex(0) : nullptr;
        return item != nullptr && !item->IsExternal() ? item : nullptr;
    }

private:
    ZRHostSelections& m_owner;
    Atom m_selection;
    ZRRawClipboard* m_board = nullptr;
    bool m_owned = false;
    Time m_time = CurrentTime;
    Window m_silentOwner = None;
};

// The data of a drag from another program: the types its enter message listed, read through
// XdndSelection at the drop's time. The engine's own drags stay on the board unasked.
class DragPeer final : public ZRRawClipboardPeer {
public:
    explicit DragPeer(ZRHostSelections& owner) : m_owner(owner) {}

    bool Own(ZRRawClipboard*) override { return true; }
    bool IsOwner(const ZRRawClipboard*) override { return source == None; }
    bool ListForms(const ZRRawClipboard* board, std::vector<Form>* forms) override;
    bool FetchForm(const ZRRawClipboard* board, uint64_t token, ZRDataRef* out) override;
    bool Flush(const ZRRawClipboard*) override { return true; }
    void Forget(const ZRRawClipboard*) override {}

    Window source = None;
    long version = 0;
    std::vector<Atom> types;
    Atom asked = None;  // the action the source asks for
    Time time = CurrentTime;

private:
    ZRHostSelections& m_owner;
};

}  // namespace

struct ZRHostSelections {
    Display* display = nullptr;
    Window window = 0;
    Atom atoms[kAtomCount] = {};
    SelectionPeer clipboard{*this, 0};
    SelectionPeer primary{*this, XA_PRIMARY};
    DragPeer drag{*this};
    // The engine's own drag over another program's window: the drag board offered through
    // XdndSelection, the window told of the drag and its last answer.
    SelectionPeer dragSource{*this, 0};
    Window target = None;
    // Where the target's messages go: a proxy window that takes them for it, or the target.
    Window targetProxy = None;
    long targetVersion = 0;
    bool targetAccepts = false;
    Atom targetAction = None;
    std::vector<Transfer> transfers;

    SelectionPeer* PeerFor(Atom selection)
    {
        if (selection == atoms[kClipboard])
            return &clipboard;
        if (selection == XA_PRIMARY)
            return &primary;
        if (selection == atoms[kXdndSelection])
            return &dragSource;
        return nullptr;
    }

    // The engine's drag as a source.
    Window DropWindowAt(int x, int y, Window skip, long* version, Window* proxy);
    Window ProxyOf(Window window);
    void SendToTarget(Atom type, long l1, long l2, long l3, long l4);
    bool WaitForTarget(Atom type, XEvent* event);
    uint32_t ActionOf(Atom action) const;

    bool IsOurs(const XEvent& event) const;
    bool Handle(XEvent& event);
    // Waits for an event that matches, answering requests meanwhile; false after the time-out, or
    // at until (a time of Now) when that comes first.
    bool WaitFor(XEvent* event, bool (*matches)(const XEvent&, const void*), const void* context, double until = 0);
    Time ServerTime();

    // Owning.
    void Answer(const XSelectionRequestEvent& request);
    bool Convert(SelectionPeer& peer, Window requestor, Atom target, Atom property, std::vector<Prepared>& prepared);
    std::vector<Atom> Offered(const SelectionPeer& peer);
    bool BytesFor(const SelectionPeer& peer, Atom target, Atom* type, std::vector<uint8_t>* bytes);
    void Progress(Transfer& transfer);

    // Reading.
    bool Read(Atom selection, Atom target, Atom* type, std::vector<uint8_t>* bytes, Time time = CurrentTime);
    // Whether the owner asked last answered at all (refusing is an answer).
    bool answered = false;
    bool ReadProperty(Atom* type, int* format, std::vector<uint8_t>* bytes, std::vector<Atom>* atomList);
};

namespace {

bool SelectionPeer::Own(ZRRawClipboard* board)
{
    m_board = board;
    Display* display = m_owner.display;
    if (m_owned && XGetSelectionOwner(display, m_selection) == m_owner.window)
        return true;
    const Time time = m_owner.ServerTime();
    XSetSelectionOwner(display, m_selection, m_owner.window, time);
    m_owned = XGetSelectionOwner(display, m_selection) == m_owner.window;
    if (m_owned)
        m_time = time;
    return m_owned;
}

bool SelectionPeer::IsOwner(const ZRRawClipboard* board)
{
    if (!m_owned || board != m_board)
        return false;
    if (XGetSelectionOwner(m_owner.display, m_selection) != m_owner.window)
        m_owned = false;
    return m_owned;
}

bool SelectionPeer::ListForms(const ZRRawClipboard*, std::vector<Form>* forms)
{
    forms->clear();
    Display* display = m_owner.display;
    const Window owner = XGetSelectionOwner(display, m_selection);
    if (owner == None || owner == m_owner.window)
        return true;
    // An owner that did not answer is not asked again while it holds the selection, so that a
    // hung program costs one time-out rather than one for each look at the clipboard.
    if (owner == m_silentOwner)
        return false;
    Atom type;
    std::vector<uint8_t> bytes;
    std::vector<Atom> targets;
    const Atom* atoms = m_owner.atoms;
    const bool listed = m_owner.Read(m_selection, atoms[kTargets], &type, &bytes);
    if (!m_owner.answered) {
        m_silentOwner = owner;
        return false;
    }
    m_silentOwner = None;
    if (listed) {
        const size_t count = std::min<size_t>(bytes.size() / sizeof(Atom), kMaxTargets);
        targets.resize(count);
        if (count != 0)  // an empty reply has no buffer to copy from
            std::memcpy(targets.data(), bytes.data(), count * sizeof(Atom));
    } else {
        // An owner that does not list its targets may still give text.
        targets.push_back(atoms[kUTF8String]);
        targets.push_back(XA_STRING);
    }
    return FormsOf(display, atoms, targets, forms);
}

bool SelectionPeer::FetchForm(const ZRRawClipboard*, uint64_t token, ZRDataRef* out)
{
    if (XGetSelectionOwner(m_owner.display, m_selection) == m_silentOwner && m_silentOwner != None)
        return false;
    const Atom target = Atom(token >> 8);
    Conversion conversion = Conversion(token & 0xFF);
    Atom type;
    std::vector<uint8_t> bytes;
    if (!m_owner.Read(m_selection, target, &type, &bytes)) {
        if (!m_owner.answered)
            m_silentOwner = XGetSelectionOwner(m_owner.display, m_selection);
        return false;
    }
    return FromTarget(conversion, type, bytes, out);
}

bool SelectionPeer::Flush(const ZRRawClipboard* board)
{
    // A clipboard manager keeps the data after the engine ends; PRIMARY is not kept.
    Display* display = m_owner.display;
    const Atom* atoms = m_owner.atoms;
    if (m_selection != atoms[kClipboard] || !IsOwner(board) ||
        XGetSelectionOwner(display, atoms[kClipboardManager]) == None)
        return true;
    XConvertSelection(display, atoms[kClipboardManager], atoms[kSaveTargets], None, m_owner.window, m_time);
    XEvent event;
    return m_owner.WaitFor(
        &event,
        [](const XEvent& candidate, const void* context) {
            const auto* selections = static_cast<const ZRHostSelections*>(context);
            return candidate.type == SelectionNotify && candidate.xselection.requestor == selections->window &&
                   candidate.xselection.selection == selections->atoms[kClipboardManager];
        },
        &m_owner);
}

void SelectionPeer::Forget(const ZRRawClipboard* board)
{
    if (board != m_board)
        return;
    if (m_owned && XGetSelectionOwner(m_owner.display, m_selection) == m_owner.window) {
        XSetSelectionOwner(m_owner.display, m_selection, None, m_time);
        XFlush(m_owner.display);
    }
    m_owned = false;
    m_board = nullptr;
}

}  // namespace

// --- Drags from other programs.

namespace {

bool DragPeer::ListForms(const ZRRawClipboard*, std::vector<Form>* forms)
{
    forms->clear();
    if (source == None)
        return true;
    return FormsOf(m_owner.display, m_owner.atoms, types, forms);
}

bool DragPeer::FetchForm(const ZRRawClipboard*, uint64_t token, ZRDataRef* out)
{
    if (source == None)
        return false;
    Atom type;
    std::vector<uint8_t> bytes;
    if (!m_owner.Read(m_owner.atoms[kXdndSelection], Atom(token >> 8), &type, &bytes, time))
        return false;
    return FromTarget(Conversion(token & 0xFF), type, bytes, out);
}

}  // namespace

bool ZRHostSelectionsTranslateDrag(ZRHostSelections* selections, const XEvent& event, ZRHostMessage* message)
{
    const Atom* atoms = selections->atoms;
    const XClientMessageEvent& client = event.xclient;
    if (event.type != ClientMessage || client.format != 32)
        return false;
    DragPeer& drag = selections->drag;
    const Window source = Window(client.data.l[0]);
    message->window = uint32_t(client.window);
    if (client.message_type == atoms[kXdndEnter]) {
        const long version = (client.data.l[1] >> 24) & 0xFF;
        if (version < 2)
            return false;
        drag.source = source;
        drag.version = std::min(version, kXdndVersion);
        drag.types.clear();
        drag.asked = None;
        drag.time = CurrentTime;
        if (client.data.l[1] & 1) {
            // More than three types: the source lists them in a property of its own.
            Atom type;
            int format;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(selections->display, source, atoms[kXdndTypeList], 0, long(kMaxTargets), False,
                                   XA_ATOM, &type, &format, &count, &after, &data) == Success &&
                data != nullptr && format == 32)
                drag.types.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
            if (data != nullptr)
                XFree(data);
        } else {
            for (int index = 2; index < 5; ++index)
                if (client.data.l[index] != None)
                    drag.types.push_back(Atom(client.data.l[index]));
        }
        message->kind = ZRHostMessageKind::kDragEnter;
        return true;
    }
    // The other messages count only from the source that entered.
    if (drag.source == None || source != drag.source)
        return false;
    if (client.message_type == atoms[kXdndPosition]) {
        const int rootX = int(client.data.l[2] >> 16 & 0xFFFF), rootY = int(client.data.l[2] & 0xFFFF);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(selections->display, DefaultRootWindow(selections->display), client.window, rootX, rootY,
                              &x, &y, &child);
        message->kind = ZRHostMessageKind::kDragMove;
        message->x = x;
        message->y = y;
        message->time = uint32_t(client.data.l[3]);
        drag.asked = drag.version >= 2 ? Atom(client.data.l[4]) : atoms[kXdndActionCopy];
        return true;
    }
    if (client.message_type == atoms[kXdndLeave]) {
        drag.source = None;
        message->kind = ZRHostMessageKind::kDragLeave;
        return true;
    }
    if (client.message_type == atoms[kXdndDrop]) {
        drag.time = drag.version >= 1 ? Time(client.data.l[2]) : CurrentTime;
        message->kind = ZRHostMessageKind::kDragDrop;
        message->time = uint32_t(drag.time);
        return true;
    }
    return false;
}

ZRRawClipboardPeer* ZRHostSelectionsGetDragPeer(ZRHostSelections* selections)
{
    return &selections->drag;
}

void ZRHostSelectionsDragAnswer(ZRHostSelections* selections, Window window, uint32_t action, bool finished)
{
    DragPeer& drag = selections->drag;
    if (drag.source == None)
        return;
    const Atom* atoms = selections->atoms;
    // A move or link the source did not ask for is offered as a copy.
    Atom answer = None;
    if (action == 1)
        answer = drag.asked == atoms[kXdndActionMove] ? atoms[kXdndActionMove] : atoms[kXdndActionCopy];
    else if (action == 2)
        answer = atoms[kXdndActionCopy];
    else if (action == 4)
        answer = drag.asked == atoms[kXdndActionLink] ? atoms[kXdndActionLink] : atoms[kXdndActionCopy];
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = selections->display;
    reply.xclient.window = drag.source;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = long(window);
    if (finished) {
        reply.xclient.message_type = atoms[kXdndFinished];
        reply.xclient.data.l[1] = answer != None ? 1 : 0;
        reply.xclient.data.l[2] = long(answer);
    } else {
        // Accepting (bit 0), and positions wanted all over the window (bit 1, an empty rectangle).
        reply.xclient.message_type = atoms[kXdndStatus];
        reply.xclient.data.l[1] = (answer != None ? 1 : 0) | 2;
        reply.xclient.data.l[4] = long(answer);
    }
    XSendEvent(selections->display, drag.source, False, NoEventMask, &reply);
    XFlush(selections->display);
    if (finished)
        drag.source = None;
}

void ZRHostSelectionsMarkDropTarget(ZRHostSelections* selections, Window window)
{
    XChangeProperty(selections->display, window, selections->atoms[kXdndAware], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&kXdndVersion), 1);
}

// --- The engine's drags over other programs.

// The proxy named by the window's XdndProxy, when the proxy names itself too; a proxy that does not
// is left over from a program that went away.
Window ZRHostSelections::ProxyOf(Window window)
{
    auto named = [this](Window of) {
        Atom type;
        int format;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        Window found = None;
        if (XGetWindowProperty(display, of, atoms[kXdndProxy], 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr && type == XA_WINDOW && format == 32 && items == 1)
            found = Window(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr)
            XFree(data);
        return found;
    };
    const Window proxy = named(window);
    return proxy != None && named(proxy) == proxy ? proxy : None;
}

Window ZRHostSelections::DropWindowAt(int x, int y, Window skip, long* version, Window* proxy)
{
    // The top-level window under the point, from the top of the stack, then down its children
    // (a window manager's frame holds the program's window) to one that takes drops.
    const Window root = DefaultRootWindow(display);
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned index = count; index-- > 0 && found == None;) {
        XWindowAttributes attributes;
        if (children[index] == skip || children[index] == window ||
            !XGetWindowAttributes(display, children[index], &attributes) || attributes.map_state != IsViewable ||
            attributes.c_class != InputOutput)
            continue;
        if (x >= attributes.x && y >= attributes.y &&
            x < attributes.x + attributes.width + 2 * attributes.border_width &&
            y < attributes.y + attributes.height + 2 * attributes.border_width)
            found = children[index];
    }
    if (children != nullptr)
        XFree(children);
    for (int depth = 0; found != None && depth < 32; ++depth) {
        Atom type;
        int format;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // A window with a proxy takes drops when its proxy does, and is told of them through it.
        *proxy = ProxyOf(found);
        if (XGetWindowProperty(display, *proxy != None ? *proxy : found, atoms[kXdndAware], 0, 1, False, XA_ATOM, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && format == 32 && items == 1) {
            *version = *reinterpret_cast<long*>(data);
            XFree(data);
            // Versions before 3 speak another form of the messages.
            return *version >= 3 ? found : None;
        }
        if (data != nullptr)
            XFree(data);
        int childX, childY;
        Window child = None;
        if (!XTranslateCoordinates(display, root, found, x, y, &childX, &childY, &child))
            return None;
        found = child;
    }
    return None;
}

void ZRHostSelections::SendToTarget(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.display = display;
    message.xclient.window = target;
    message.xclient.message_type = type;
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(window);
    message.xclient.data.l[1] = l1;
    message.xclient.data.l[2] = l2;
    message.xclient.data.l[3] = l3;
    message.xclient.data.l[4] = l4;
    XSendEvent(display, targetProxy != None ? targetProxy : target, False, NoEventMask, &message);
    XFlush(display);
}

bool ZRHostSelections::WaitForTarget(Atom type, XEvent* event)
{
    struct Expected {
        const ZRHostSelections* self;
        Atom type;
    } expected{this, type};
    return WaitFor(
        event,
        [](const XEvent& candidate, const void* context) {
            const auto* expected = static_cast<const Expected*>(context);
            return candidate.type == ClientMessage && candidate.xclient.window == expected->self->window &&
                   candidate.xclient.message_type == expected->type &&
                   (Window(candidate.xclient.data.l[0]) == expected->self->target ||
                    (expected->self->targetProxy != None &&
                     Window(candidate.xclient.data.l[0]) == expected->self->targetProxy));
        },
        &expected);
}

uint32_t ZRHostSelections::ActionOf(Atom action) const
{
    if (action == atoms[kXdndActionMove])
        return 1;
    if (action == atoms[kXdndActionLink])
        return 4;
    // Any other action a target takes (a private one, say) is at least a copy.
    return 2;
}

bool ZRHostSelectionsDragSourceMove(ZRHostSelections* selections, ZRRawClipboard* board, int x, int y, uint32_t allowed,
                                    Window skip, uint32_t* action)
{
    ZRHostSelections& self = *selections;
    const Atom* atoms = self.atoms;
    *action = 0;
    if (!self.dragSource.Owns() && !self.dragSource.Own(board))
        return false;
    long version = 0;
    Window proxy = None;
    const Window under = self.DropWindowAt(x, y, skip, &version, &proxy);
    if (under != self.target || proxy != self.targetProxy) {
        ZRHostSelectionsDragSourceLeave(selections);
        if (under == None)
            return false;
        self.target = under;
        self.targetProxy = proxy;
        self.targetVersion = std::min(version, kXdndVersion);
        // The forms as X targets; past three, the target reads them from a list on the source.
        std::vector<Atom> types = self.Offered(self.dragSource);
        types.erase(types.begin(), types.begin() + std::min<size_t>(3, types.size()));
        XChangeProperty(self.display, self.window, atoms[kXdndTypeList], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data()), int(types.size()));
        long listed[3] = {0, 0, 0};
        for (size_t index = 0; index < std::min<size_t>(3, types.size()); ++index)
            listed[index] = long(types[index]);
        self.SendToTarget(atoms[kXdndEnter], (self.targetVersion << 24) | (types.size() > 3 ? 1 : 0), listed[0],
                          listed[1], listed[2]);
    }
    if (self.target == None)
        return false;
    // The action asked for: a move when allowed, else a copy, else a link.
    const Atom asked = (allowed & 1) != 0   ? atoms[kXdndActionMove]
                       : (allowed & 2) != 0 ? atoms[kXdndActionCopy]
                       : (allowed & 4) != 0 ? atoms[kXdndActionLink]
                                            : atoms[kXdndActionCopy];
    self.SendToTarget(atoms[kXdndPosition], 0, long((x & 0xFFFF) << 16 | (y & 0xFFFF)),
                      long(self.dragSource.OwnedSince()), long(asked));
    XEvent status;
    if (!self.WaitForTarget(atoms[kXdndStatus], &status)) {
        self.targetAccepts = false;
        return true;
    }
    self.targetAccepts = (status.xclient.data.l[1] & 1) != 0;
    self.targetAction = Atom(status.xclient.data.l[4]);
    *action = self.targetAccepts ? self.ActionOf(self.targetAction) : 0;
    return true;
}

void ZRHostSelectionsDragSourceLeave(ZRHostSelections* selections)
{
    if (selections->target != None)
        selections->SendToTarget(selections->atoms[kXdndLeave], 0, 0, 0, 0);
    selections->target = None;
    selections->targetProxy = None;
    selections->targetAccepts = false;
    selections->targetAction = None;
}

uint32_t ZRHostSelectionsDragSourceDrop(ZRHostSelections* selections)
{
    ZRHostSelections& self = *selections;
    if (self.target == None)
        return 0;
    if (!self.targetAccepts) {
        ZRHostSelectionsDragSourceLeave(selections);
        return 0;
    }
    self.SendToTarget(self.atoms[kXdndDrop], 0, long(self.dragSource.OwnedSince()), 0, 0);
    XEvent finished;
    uint32_t action = 0;
    if (self.WaitForTarget(self.atoms[kXdndFinished], &finished)) {
        // Before version 5 the finish says nothing: the last status stands.
        if (self.targetVersion < 5)
            action = self.ActionOf(self.targetAction);
        else if ((finished.xclient.data.l[1] & 1) != 0)
            action = self.ActionOf(Atom(finished.xclient.data.l[2]));
    }
    self.target = None;
    self.targetProxy = None;
    self.targetAccepts = false;
    return action;
}

void ZRHostSelectionsDragSourceEnd(ZRHostSelections* selections, ZRRawClipboard* board)
{
    ZRHostSelectionsDragSourceLeave(selections);
    selections->dragSource.Forget(board);
}

// --- Waiting.

bool ZRHostSelections::IsOurs(const XEvent& event) const
{
    switch (event.type) {
    case ClientMessage:
        return event.xclient.window == window &&
               (event.xclient.message_type == atoms[kXdndStatus] || event.xclient.message_type == atoms[kXdndFinished]);
    case SelectionRequest:
        return event.xselectionrequest.owner == window;
    case SelectionClear:
        return event.xselectionclear.window == window;
    case PropertyNotify:
        if (event.xproperty.window == window)
            return false;  // replies and times are waited for where they are asked
        return std::any_of(transfers.begin(), transfers.end(),
                           [&event](const Transfer& transfer) { return transfer.requestor == event.xproperty.window; });
    case DestroyNotify:
        return std::any_of(transfers.begin(), transfers.end(), [&event](const Transfer& transfer) {
            return transfer.requestor == event.xdestroywindow.window;
        });
    default:
        return false;
    }
}

bool ZRHostSelections::WaitFor(XEvent* event, bool (*matches)(const XEvent&, const void*), const void* context,
                               double until)
{
    struct Check {
        ZRHostSelections* self;
        bool (*matches)(const XEvent&, const void*);
        const void* context;
    } check{this, matches, context};
    auto predicate = [](Display*, XEvent* candidate, XPointer argument) -> Bool {
        const auto* check = reinterpret_cast<const Check*>(argument);
        return check->matches(*candidate, check->context) || check->self->IsOurs(*candidate);
    };
    double deadline = Now() + kZRClipboardReplyTimeout;
    if (until > 0)
        deadline = std::min(deadline, until);
    for (;;) {
        XFlush(display);
        while (XCheckIfEvent(display, event, predicate, reinterpret_cast<XPointer>(&check))) {
            if (matches(*event, context))
                return true;
            Handle(*event);
            XFlush(display);
        }
        const double left = deadline - Now();
        if (left <= 0)
            return false;
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, std::max(1, int(left * 1000)));
    }
}

Time ZRHostSelections::ServerTime()
{
    // A change to a property of one's own window is the way to learn the server's time.
    XChangeProperty(display, window, atoms[kTimeProperty], XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    const bool told = WaitFor(
        &event,
        [](const XEvent& candidate, const void* context) {
            const auto* self = static_cast<const ZRHostSelections*>(context);
            return candidate.type == PropertyNotify && candidate.xproperty.window == self->window &&
                   candidate.xproperty.atom == self->atoms[kTimeProperty];
        },
        this);
    return told ? event.xproperty.time : CurrentTime;
}

// --- Events the connection read.

bool ZRHostSelections::Handle(XEvent& event)
{
    // Transfers whose reader went quiet are given up.
    const double now = Now();
    std::erase_if(transfers, [now](const Transfer& transfer) { return transfer.deadline < now; });
    switch (event.type) {
    case ClientMessage:
        // An answer about a drag that was given up meanwhile.
        return IsOurs(event);
    case SelectionRequest:
        if (event.xselectionrequest.owner != window)
            return false;
        Answer(event.xselectionrequest);
        return true;
    case SelectionClear:
        if (event.xselectionclear.window != window)
            return false;
        if (SelectionPeer* peer = PeerFor(event.xselectionclear.selection))
            peer->Lose();
        return true;
    case SelectionNotify:
        // A reply that came after its wait ended.
        return event.xselection.requestor == window;
    case PropertyNotify:
        if (event.xproperty.window == window)
            return true;
        for (size_t index = 0; index < transfers.size(); ++index) {
            Transfer& transfer = transfers[index];
            if (transfer.requestor == event.xproperty.window && transfer.property == event.xproperty.atom &&
                event.xproperty.state == PropertyDelete) {
                Progress(transfer);
                if (transfer.offset > transfer.bytes->size()) {
                    const Window requestor = transfer.requestor;
                    transfers.erase(transfers.begin() + std::ptrdiff_t(index));
                    // Another form may still be going to the same reader (MULTIPLE).
                    if (std::none_of(transfers.begin(), transfers.end(),
                                     [requestor](const Transfer& other) { return other.requestor == requestor; }))
                        XSelectInput(display, requestor, NoEventMask);
                }
                return true;
            }
        }
        return IsOurs(event);
    case DestroyNotify: {
        const Window gone = event.xdestroywindow.window;
        return std::erase_if(transfers, [gone](const Transfer& transfer) { return transfer.requestor == gone; }) > 0;
    }
    default:
        return false;
    }
}

// --- Owning.

std::vector<Atom> ZRHostSelections::Offered(const SelectionPeer& peer)
{
    std::vector<Atom> targets = {atoms[kTargets], atoms[kTimestamp], atoms[kMultiple]};
    const ZRRawClipboardItem* item = peer.Item();
    if (item == nullptr)
        return targets;
    auto add = [&targets](Atom atom) {
        if (std::find(targets.begin(), targets.end(), atom) == targets.end())
            targets.push_back(atom);
    };
    // Text first, in the names readers look for.
    for (uint32_t index = 0; index < item->GetRepresentationCount(); ++index) {
        ZRStringRef type = item->GetRepresentationAtIndex(index)->type.Get();
        if (IsType(type, "CF_UNICODETEXT") || IsType(type, "CF_TEXT")) {
            for (Atom atom : {atoms[kUTF8String], atoms[kTextPlainUTF8], XA_STRING, atoms[kText], atoms[kTextPlain]})
                add(atom);
            break;
        }
    }
    for (uint32_t index = 0; index < item->GetRepresentationCount(); ++index) {
        ZRStringRef type = item->GetRepresentationAtIndex(index)->type.Get();
        if (IsType(type, "CF_UNICODETEXT") || IsType(type, "CF_TEXT"))
            continue;
        bool named = false;
        for (const NamedForm& form : kNamedForms)
            if (IsType(type, form.type)) {
                add(atoms[form.atom]);
                named = true;
            }
        if (named)
            continue;
        // The engine's own forms and names a script gave keep their names; the other Windows
        // forms mean nothing here.
        const std::string name = Utf8(type);
        if (name.empty() || name.size() > kMaxFormName || name.rfind("CF_", 0) == 0 || name == "Preferred DropEffect")
            continue;
        add(XInternAtom(display, name.c_str(), False));
    }
    return targets;
}

bool ZRHostSelections::BytesFor(const SelectionPeer& peer, Atom target, Atom* type, std::vector<uint8_t>* bytes)
{
    const ZRRawClipboardItem* item = peer.Item();
    if (item == nullptr)
        return false;
    auto find = [item](const char* name) -> ZRDataRef {
        for (uint32_t index = 0; index < item->GetRepresentationCount(); ++index) {
            const ZRRawClipboardItem::Representation* representation = item->GetRepresentationAtIndex(index);
            if (IsType(representation->type.Get(), name))
                return representation->data.Get();
        }
        return nullptr;
    };
    auto take = [bytes](ZRDataRef data) {
        const uint8_t* start = ZRDataGetBytePtr(data);
        bytes->assign(start, start + ZRDataGetLength(data));
        return true;
    };
    *type = target;
    const bool textTarget = target == atoms[kUTF8String] || target == atoms[kTextPlainUTF8] || target == XA_STRING ||
                            target == atoms[kText] || target == atoms[kTextPlain];
    if (textTarget) {
        ZRAutoRef<ZRStringRef> text;
        if (ZRDataRef unicode = find("CF_UNICODETEXT")) {
            if (!ZRStringDecode(unicode, kZRStringEncodingUTF16, false, text.Out()))
                return false;
        } else if (ZRDataRef native = find("CF_TEXT")) {
            if (!ZRStringDecode(native, kZRStringEncodingNative, false, text.Out()))
                return false;
        } else {
            return false;
        }
        if (target == XA_STRING) {
            *bytes = Latin1(text.Get());
            return true;
        }
        if (target == atoms[kText])
            *type = atoms[kUTF8String];
        const std::string utf8 = Utf8(text.Get());
        bytes->assign(utf8.begin(), utf8.end());
        return true;
    }
    for (const NamedForm& form : kNamedForms) {
        if (target != atoms[form.atom])
            continue;
        ZRDataRef data = find(form.type);
        if (data == nullptr)
            continue;
        ZRAutoRef<ZRDataRef> converted;
        switch (form.conversion) {
        case kHTML:
            return ZRRawClipboardDecodeHTMLFragment(data, converted.Out()) && take(converted.Get());
        case kBitmap:
            return ZRRawClipboardDecodeTransferredBMP(data, converted.Out()) && take(converted.Get());
        case kURIs: {
            ZRAutoRef<ZRStringRef> paths;
            if (!ZRRawClipboardDecodeFileList(data, paths.Out()))
                return false;
            const std::string list = URIsOfPaths(paths.Get());
            bytes->assign(list.begin(), list.end());
            return true;
        }
        default:
            return take(data);
        }
    }
    char* name = XGetAtomName(display, target);
    if (name == nullptr)
        return false;
    ZRDataRef data = find(name);
    XFree(name);
    return data != nullptr && take(data);
}

bool ZRHostSelections::Convert(SelectionPeer& peer, Window requestor, Atom target, Atom property,
                               std::vector<Prepared>& prepared)
{
    if (target == atoms[kTargets]) {
        const std::vector<Atom> targets = Offered(peer);
        XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets.data()), int(targets.size()));
        return true;
    }
    if (target == atoms[kTimestamp]) {
        const long time = long(peer.OwnedSince());
        XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&time), 1);
        return true;
    }
    auto made = std::find_if(prepared.begin(), prepared.end(),
                             [target](const Prepared& form) { return form.target == target; });
    if (made == prepared.end()) {
        try {
            Prepared form{target, None, nullptr};
            std::vector<uint8_t> bytes;
            if (BytesFor(peer, target, &form.type, &bytes))
                form.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
            prepared.push_back(std::move(form));
        } catch (const std::bad_alloc&) {
            return false;
        }
        made = prepared.end() - 1;
    }
    if (made->bytes == nullptr)
        return false;
    const std::vector<uint8_t>& bytes = *made->bytes;
    if (bytes.size() <= kPieceSize) {
        XChangeProperty(display, requestor, property, made->type, 8, PropModeReplace, bytes.data(), int(bytes.size()));
        return true;
    }
    // Large data goes in pieces, each when the reader has deleted the one before. A reader asks
    // again only when done with what it asked before, and a window gone takes its transfers with
    // it: the server hands its id to the next program, whose pieces must not mix with them.
    std::erase_if(transfers, [requestor, property](const Transfer& transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
    // Each transfer holds its data until its reader is done or quiet: requests past the bound
    // would pile up the data faster than readers take it, and are refused until one is done.
    if (transfers.size() >= kZRClipboardMaxConcurrentTransfers)
        return false;
    try {
        transfers.push_back(
            Transfer{requestor, property, made->type, made->bytes, 0, Now() + kZRClipboardReplyTimeout});
    } catch (const std::bad_alloc&) {
        return false;
    }
    XSelectInput(display, requestor, PropertyChangeMask | StructureNotifyMask);
    const long size = long(bytes.size());
    XChangeProperty(display, requestor, property, atoms[kIncr], 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    return true;
}

void ZRHostSelections::Progress(Transfer& transfer)
{
    // The last piece is empty; an offset past the end marks it sent.
    const std::vector<uint8_t>& bytes = *transfer.bytes;
    const size_t count = std::min(kPieceSize, bytes.size() - std::min(transfer.offset, bytes.size()));
    XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    bytes.data() + std::min(transfer.offset, bytes.size()), int(count));
    transfer.offset += count == 0 ? 1 : count;
    transfer.deadline = Now() + kZRClipboardReplyTimeout;
}

void ZRHostSelections::Answer(const XSelectionRequestEvent& request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    SelectionPeer* peer = PeerFor(request.selection);
    // Old readers name no property; the target's name serves.
    const Atom property = request.property != None ? request.property : request.target;
    if (peer != nullptr && peer->Owns()) {
        std::vector<Prepared> prepared;
        if (request.target == atoms[kMultiple]) {
            // Pairs of target and property; a pair that cannot be given has its target set to None.
            Atom type;
            int format;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (request.property != None &&
                XGetWindowProperty(display, request.requestor, request.property, 0, long(kMaxTargets) * 2, False,
                                   AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                data != nullptr && format == 32) {
                std::vector<Atom> pairs(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count / 2 * 2);
                for (size_t index = 0; index + 1 < pairs.size(); index += 2)
                    if (pairs[index] == atoms[kMultiple] ||
                        !Convert(*peer, request.requestor, pairs[index], pairs[index + 1], prepared))
                        pairs[index] = None;
                XChangeProperty(display, request.requestor, request.property, atoms[kAtomPair], 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
                reply.property = request.property;
            }
            if (data != nullptr)
                XFree(data);
        } else if (Convert(*peer, request.requestor, request.target, property, prepared)) {
            reply.property = property;
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
}

// --- Reading.

bool ZRHostSelections::ReadProperty(Atom* type, int* format, std::vector<uint8_t>* bytes, std::vector<Atom>* atomList)
{
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const long units = long(kZRClipboardMaxTransferSize / 4);
    if (XGetWindowProperty(display, window, atoms[kReplyProperty], 0, units, True, AnyPropertyType, type, format,
                           &count, &after, &data) != Success) {
        return false;
    }
    bool fits = after == 0;
    if (fits && data != nullptr) {
        // Xlib hands 16-bit items as shorts and 32-bit ones as longs.
        if (*format == 32) {
            const auto* items = reinterpret_cast<const long*>(data);
            if (atomList != nullptr)
                atomList->assign(items, items + count);
            for (unsigned long index = 0; index < count; ++index) {
                const uint32_t value = uint32_t(items[index]);
                const auto* valueBytes = reinterpret_cast<const uint8_t*>(&value);
                bytes->insert(bytes->end(), valueBytes, valueBytes + 4);
            }
        } else {
            const size_t size = *format == 16 ? count * 2 : count;
            fits = bytes->size() + size <= kZRClipboardMaxTransferSize;
            if (fits)
                bytes->insert(bytes->end(), data, data + size);
        }
    }
    if (data != nullptr)
        XFree(data);
    if (!fits)
        XDeleteProperty(display, window, atoms[kReplyProperty]);
    return fits && bytes->size() <= kZRClipboardMaxTransferSize;
}

bool ZRHostSelections::Read(Atom selection, Atom target, Atom* type, std::vector<uint8_t>* bytes, Time time)
{
    bytes->clear();
    answered = false;
    XDeleteProperty(display, window, atoms[kReplyProperty]);
    XConvertSelection(display, selection, target, atoms[kReplyProperty], window, time);
    struct Asked {
        const ZRHostSelections* self;
        Atom selection, target;
    } asked{this, selection, target};
    XEvent event;
    const bool replied = WaitFor(
        &event,
        [](const XEvent& candidate, const void* context) {
            const auto* asked = static_cast<const Asked*>(context);
            return candidate.type == SelectionNotify && candidate.xselection.requestor == asked->self->window &&
                   candidate.xselection.selection == asked->selection && candidate.xselection.target == asked->target;
        },
        &asked);
    answered = replied;
    if (!replied || event.xselection.property == None)
        return false;
    // Notices of the property so far came before the reply (an INCR value among them): no piece.
    while (XCheckIfEvent(
        display, &event,
        [](Display*, XEvent* candidate, XPointer self) -> Bool {
            return candidate->type == PropertyNotify &&
                   candidate->xproperty.window == reinterpret_cast<ZRHostSelections*>(self)->window;
        },
        reinterpret_cast<XPointer>(this))) {
    }
    int format = 0;
    std::vector<Atom> atomList;
    std::vector<uint8_t> first;
    if (!ReadProperty(type, &format, &first, &atomList))
        return false;
    if (format == 32 && (*type == XA_ATOM || *type == atoms[kAtomPair] || target == atoms[kTargets])) {
        // Atom lists stay in Xlib's form, a whole Atom each.
        bytes->resize(atomList.size() * sizeof(Atom));
        std::memcpy(bytes->data(), atomList.data(), bytes->size());
        return true;
    }
    if (*type != atoms[kIncr]) {
        *bytes = std::move(first);
        return true;
    }
    // Pieces follow, each a new value of the property, until an empty one; the size announced
    // is not trusted, and however the pieces come the whole transfer has its time.
    const double transferEnd = Now() + kZRClipboardTransferTimeout;
    auto isPiece = [](const XEvent& candidate, const void* context) {
        const auto* self = static_cast<const ZRHostSelections*>(context);
        return candidate.type == PropertyNotify && candidate.xproperty.window == self->window &&
               candidate.xproperty.atom == self->atoms[kReplyProperty] && candidate.xproperty.state == PropertyNewValue;
    };
    for (;;) {
        if (!WaitFor(&event, isPiece, this, transferEnd)) {
            bytes->clear();
            return false;
        }
        const size_t before = bytes->size();
        if (!ReadProperty(type, &format, bytes, nullptr))
            return false;
        if (*type != None && bytes->size() == before)
            return true;
    }
}

// --- The interface.

ZRHostSelections* ZRHostSelectionsCreate(Display* display)
{
    auto* selections = new (std::nothrow) ZRHostSelections;
    if (selections == nullptr)
        return nullptr;
    selections->display = display;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    selections->window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly,
                                       CopyFromParent, CWEventMask, &attributes);
    XInternAtoms(display, const_cast<char**>(kAtomNames), kAtomCount, False, selections->atoms);
    selections->clipboard.SetSelection(selections->atoms[kClipboard]);
    selections->dragSource.SetSelection(selections->atoms[kXdndSelection]);
    return selections;
}

void ZRHostSelectionsDestroy(ZRHostSelections* selections)
{
    if (selections == nullptr)
        return;
    for (const Transfer& transfer : selections->transfers)
        XSelectInput(selections->display, transfer.requestor, NoEventMask);
    XDestroyWindow(selections->display, selections->window);
    XFlush(selections->display);
    delete selections;
}

bool ZRHostSelectionsHandleEvent(ZRHostSelections* selections, XEvent& event)
{
    const bool handled = selections->Handle(event);
    if (handled)
        XFlush(selections->display);
    return handled;
}

ZRRawClipboardPeer* ZRHostSelectionsGetPeer(ZRHostSelections* selections, ZRHostSelection which)
{
    return which == ZRHostSelection::kClipboard ? static_cast<ZRRawClipboardPeer*>(&selections->clipboard)
                                                : &selections->primary;
}
