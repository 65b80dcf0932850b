// The Cairo printers and their device. A device opens its document at the job's start and a page
// when the first thing is drawn on it; each card area is recorded, then replayed onto the page
// through a drawing context whose transform maps the card area onto its cell.
#include "printing/cairo_printer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "foundation/utf8_text.h"
#include "graphics/document.h"
#include "platform/printers.h"
#include "printing/meta_context.h"
#include "storage/chunk_list.h"
#include "system/system.h"

namespace {

// The writer given to ZRGDocumentCreateWithWriter for file jobs. The replacement pointer must stay
// valid as long as the document may write, which is why the document is released before the
// replacement is discarded.
bool WriteToReplacement(void* replacement, const uint8_t* bytes, size_t count)
{
    return ZRSFileReplacementWrite(static_cast<ZRSFileReplacement*>(replacement), bytes, count);
}

bool IsEqualCaseless(const std::string& a, const std::string& b)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and the bytes of a UTF-8 name may be negative as char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool EndsWithCaseless(const std::string& text, const char* suffix)
{
    const std::string tail = suffix;
    return text.size() >= tail.size() && IsEqualCaseless(text.substr(text.size() - tail.size()), tail);
}

// Ties an option key, matched without regard to case, to the document field it fills.
struct DocumentOption {
    const char* key;
    ZRGDocumentMetadata field;
};

constexpr DocumentOption kDocumentOptions[] = {
    {"title", kZRGDocumentMetadataTitle},
    {"author", kZRGDocumentMetadataAuthor},
    {"subject", kZRGDocumentMetadataSubject},
    {"keywords", kZRGDocumentMetadataKeywords},
    {"creator", kZRGDocumentMetadataCreator},
    {"creationDate", kZRGDocumentMetadataCreationDate},
    {"modificationDate", kZRGDocumentMetadataModificationDate},
};

// The length is tested first, so callers may ask about positions past the end and get false.
// IsDate relies on this before it reads digits with number().
bool IsDigits(const std::string& text, size_t at, size_t count)
{
    if (at + count > text.size())
        return false;
    for (size_t i = at; i < at + count; i++)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// An ISO 8601 date as a PDF reader reads it: YYYY-MM-DD, optionally Thh:mm or Thh:mm:ss, then
// optionally Z or a zone of +hh:mm or -hh:mm.
bool IsDate(const std::string& text)
{
    auto number = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    // The tests run left to right and each guards the next: number() reads two characters
    // unchecked, so it comes after IsDigits has vouched for them. "2024-13-01" has the right shape
    // and fails on the month.
    if (!IsDigits(text, 0, 4) || text.size() < 10 || text[4] != '-' || !IsDigits(text, 5, 2) || text[7] != '-' ||
        !IsDigits(text, 8, 2) || number(5) < 1 || number(5) > 12 || number(8) < 1 || number(8) > 31)
        return false;
    size_t at = 10;
    if (at == text.size())
        return true;
    // Here at is 10, the place of the T, with the hours at 11, the colon at 13 and the minutes at
    // 14, so at least 16 characters are needed. A zone without a time, as in "2024-05-06Z", fails
    // at this point.
    if (text[at] != 'T' || !IsDigits(text, at + 1, 2) || text.size() < at + 6 || text[at + 3] != ':' ||
        !IsDigits(text, at + 4, 2) || number(at + 1) > 23 || number(at + 4) > 59)
        return false;
    at += 6;
    if (at < text.size() && text[at] == ':') {
        if (!IsDigits(text, at + 1, 2) || number(at + 1) > 59)
            return false;
        at += 3;
    }
    if (at == text.size())
        return true;
    if (text[at] == 'Z')
        return at + 1 == text.size();
    // The zone must be exactly the six last characters: in "2024-05-06T07:08:09+02:00" at is 19
    // and the size is 25.
    return (text[at] == '+' || text[at] == '-') && text.size() == at + 6 && IsDigits(text, at + 1, 2) &&
           text[at + 3] == ':' && IsDigits(text, at + 4, 2) && number(at + 1) <= 23 && number(at + 4) <= 59;
}

// Carries the result out of the ZRArrayApply callback. The valid flag, not the return value of the
// apply, tells ReadDocumentOptions whether a value was refused.
struct OptionsContext {
    std::vector<std::pair<ZRGDocumentMetadata, std::string>>* fields;
    bool valid;
};

bool TakeOption(void* context, ZRArrayRef, ZRNameRef key, ZRValueRef value)
{
    auto* options = static_cast<OptionsContext*>(context);
    std::string text;
    // The value is checked before the key is looked up, so a number under an unknown key still
    // makes the options invalid. An unknown key with a text value is ignored.
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeName:
        text = ZRStringToUTF8StdString(ZRNameGetString(static_cast<ZRNameRef>(value)));
        break;
    case kZRValueTypeCodeString:
        text = ZRStringToUTF8StdString(static_cast<ZRStringRef>(value));
        break;
    default:
        options->valid = false;
        return false;
    }
    const std::string name = ZRStringToUTF8StdString(ZRNameGetString(key));
    for (const DocumentOption& option : kDocumentOptions) {
        if (!IsEqualCaseless(name, option.key))
            continue;
        const bool date =
            option.field == kZRGDocumentMetadataCreationDate || option.field == kZRGDocumentMetadataModificationDate;
        if (date && !IsDate(text)) {
            options->valid = false;
            return false;
        }
        options->fields->emplace_back(option.field, text);
    }
    return true;
}

// The metadata the options give, in the order given; false when a value is no text or no date.
bool ReadDocumentOptions(ZRArrayRef options, std::vector<std::pair<ZRGDocumentMetadata, std::string>>* fields)
{
    if (options == nullptr)
        return true;
    OptionsContext context{fields, true};
    ZRArrayApply(options, TakeOption, &context);
    return context.valid;
}

// Owns its document, and its replacement file until DoEndPrint takes that for the commit. Begin
// and End bracket the recording of one card area, Show ends the page, and anchors, links and
// bookmarks go straight to the page. Cancelling and failing are both lasting states: no later call
// clears them, and Finish refuses to write the document after either.
class CairoDevice : public ZRPrinterDevice {
public:
    // A turned device draws its pages upside down (the orientations turned by 180 degrees).
    CairoDevice(ZRGDocumentRef document, double width, double height, bool turned)
        : m_document(document),
          m_width(width),
          m_height(height),
          m_turned(turned)
    {
    }
    ~CairoDevice() override
    {
        // Released first: an unfinished document still writes its last bytes to the new file.
        ZRGDocumentRelease(m_document);
        ZRSFileReplacementDiscard(m_replacement);
    }
    CairoDevice(const CairoDevice&) = delete;
    CairoDevice& operator=(const CairoDevice&) = delete;

    const char* GetError() override { return m_failed ? "printing failed" : ""; }

    uint32_t Cancel() override
    {
        m_cancelled = true;
        return kZRPrinterResultCancelled;
    }

    // Goes through EnsurePage as well, so showing a page on which nothing was drawn still puts a
    // blank one in the document.
    uint32_t Show() override
    {
        if (m_cancelled)
            return kZRPrinterResultCancelled;
        ZRGContextRef page;
        if (!EnsurePage(&page) || !ZRGDocumentEndPage(m_document))
            return Fail();
        m_pageOpen = false;
        return kZRPrinterResultOk;
    }

    // Hands out a recording context that End must get back, since End deletes it. Source and
    // destination are remembered for Replay, so one area has to end before the next begins.
    uint32_t Begin(const ZRPrintArea& source, const ZRPrintArea& destination, ZRMetaContext** out) override
    {
        if (m_cancelled)
            return kZRPrinterResultCancelled;
        ZRGContextRef page;
        if (!EnsurePage(&page))
            return Fail();
        // Rounds outward so that the recorded area covers the whole source: 10.5 to 20.2 becomes a
        // left of 10 and a width of 21 - 10 = 11.
        const double left = std::floor(source.left), top = std::floor(source.top);
        const ZRRectangle area{int16_t(left), int16_t(top), uint16_t(std::ceil(source.right) - left),
                               uint16_t(std::ceil(source.bottom) - top)};
        auto* context = new (std::nothrow) ZRMetaContext(area);
        if (context == nullptr)
            return Fail();
        m_source = source;
        m_destination = destination;
        *out = context;
        return kZRPrinterResultOk;
    }

    uint32_t End(ZRMetaContext* context) override
    {
        // A cancelled job skips the replay, but the context is deleted either way.
        const uint32_t result = m_cancelled ? kZRPrinterResultCancelled : Replay(*context);
        delete context;
        return result;
    }

    // Anchors, links and bookmarks turn with the page, so that they stay on what was printed there.
    uint32_t Anchor(const char* name, double x, double y) override
    {
        Turn(&x, &y);
        return Structure([&] { return ZRGDocumentAddAnchor(m_document, name, x, y); });
    }

    uint32_t Link(const char* target, const ZRPrintArea& area, uint32_t type) override
    {
        double left = area.left, top = area.top, right = area.right, bottom = area.bottom;
        Turn(&left, &top);
        Turn(&right, &bottom);
        // Turning swaps the corners. On a page 600 wide a link from 100 to 200 becomes 500 and
        // 400, so the smaller one is taken as the origin and the difference as the width, here 400
        // and 100.
        const ZRGRectangle rect{{float(std::min(left, right)), float(std::min(top, bottom))},
                                {float(std::fabs(right - left)), float(std::fabs(bottom - top))}};
        return Structure([&] { return ZRGDocumentAddLink(m_document, target, type == 1, rect); });
    }

    uint32_t Bookmark(const char* title, double x, double y, uint32_t level, bool closed) override
    {
        Turn(&x, &y);
        return Structure([&] { return ZRGDocumentAddBookmark(m_document, title, x, y, level, closed); });
    }

    // Writes out the document; false when it failed or was cancelled.
    bool Finish()
    {
        // A failure anywhere in the job counts, not just one while finishing, so a document with a
        // page missing is not passed off as complete.
        if (m_cancelled || m_failed)
            return false;
        if (!ZRGDocumentFinish(m_document)) {
            ZRErrorReset();
            return false;
        }
        return true;
    }

    bool WasCancelled() const { return m_cancelled; }
    bool HasPages() const { return m_hasPages; }
    ZRGDocumentRef Document() const { return m_document; }

    // Where the job goes when it ends: a CUPS destination with the temporary file to send.
    std::string m_submitTo;
    std::string m_path;
    // The new file of a job printing to a file, which replaces the file only when the job completes.
    ZRSFileReplacement* m_replacement = nullptr;
    // The title, with the settings below, is what DoEndPrint passes on when it submits a CUPS job.
    std::string m_title;
    ZRPlatformPrintJobSettings m_job;

private:
    // Reports the failure through the result code instead of the engine's error state, which is
    // cleared. The flag makes EnsurePage refuse further pages and gives GetError its text.
    uint32_t Fail()
    {
        ZRErrorReset();
        m_failed = true;
        return kZRPrinterResultFailed;
    }

    // Gets the page context from the document each time it is needed, so callers keep none across
    // calls. It also marks the document as having pages, which DoEndPrint asks about before it
    // finishes or sends anything.
    bool EnsurePage(ZRGContextRef* page)
    {
        if (m_failed)
            return false;
        if (!ZRGDocumentBeginPage(m_document, m_width, m_height, page))
            return false;
        m_pageOpen = true;
        m_hasPages = true;
        return true;
    }

    void Turn(double* x, double* y) const
    {
        if (m_turned) {
            *x = m_width - *x;
            *y = m_height - *y;
        }
    }

    // The common frame of anchors, links and bookmarks. The page is opened before add runs,
    // because they are attached to the current page; a page holding nothing but an anchor
    // therefore counts as printed.
    template <typename Add>
    uint32_t Structure(Add add)
    {
        if (m_cancelled)
            return kZRPrinterResultCancelled;
        ZRGContextRef page;
        if (!EnsurePage(&page) || !add())
            return Fail();
        return kZRPrinterResultOk;
    }

    uint32_t Replay(const ZRMetaContext& context)
    {
        ZRGContextRef page;
        if (!EnsurePage(&page))
            return Fail();
        const double sw = m_source.right - m_source.left, sh = m_source.bottom - m_source.top;
        // An empty source would divide by zero below. It is no error: the area just draws nothing.
        if (sw <= 0 || sh <= 0)
            return kZRPrinterResultOk;
        const double scaleX = (m_destination.right - m_destination.left) / sw;
        const double scaleY = (m_destination.bottom - m_destination.top) / sh;
        ZRGContextSave(page);
        // Placed before the clip and the cell's mapping, so that both can go on in unturned page
        // coordinates: the transform sends x to width - x and y to height - y, just as Turn does
        // for links.
        if (m_turned)
            ZRGContextConcatCTM(page, ZRGAffineTransform{-1, 0, 0, -1, float(m_width), float(m_height)});
        // Clipped while the units are still those of the page, before the card's scale is added.
        // Content recorded outside the source through the outward rounding in Begin does not spill
        // into a neighbouring cell.
        ZRGContextClipToRect(page, ZRGRectangle{{float(m_destination.left), float(m_destination.top)},
                                                {float(m_destination.right - m_destination.left),
                                                 float(m_destination.bottom - m_destination.top)}});
        // Maps x to scaleX * x plus an offset that brings the source's edge to the cell's edge. A
        // source from 100 to 500 on a cell from 72 to 272 has scale 0.5 and offset 72 - 50 = 22,
        // so 100 lands on 72 and 500 on 272.
        ZRGContextConcatCTM(page, ZRGAffineTransform{float(scaleX), 0, 0, float(scaleY),
                                                     float(m_destination.left - scaleX * m_source.left),
                                                     float(m_destination.top - scaleY * m_source.top)});
        // Rasters of four pixels a point, whatever the scale of the card on the page.
        context.ReplayOntoPage(page, float(4 * std::max(std::fabs(scaleX), std::fabs(scaleY))));
        ZRGContextRestore(page);
        // The drawing calls above return no result that is looked at, so a failure among them is
        // picked up here from the context. Links are added only after the drawing held.
        if (!ZRGContextIsValid(page))
            return Fail();
        return AddLinks(context, scaleX, scaleY) ? kZRPrinterResultOk : Fail();
    }

    // What the card marked as links (a field's linked text) becomes links of the page, over the
    // part of the cell each shows in.
    bool AddLinks(const ZRMetaContext& context, double scaleX, double scaleY)
    {
        std::vector<ZRMetaLink> links;
        if (!context.GetLinks(&links))
            return false;
        const double cellLeft = std::min(m_destination.left, m_destination.right);
        const double cellRight = std::max(m_destination.left, m_destination.right);
        const double cellTop = std::min(m_destination.top, m_destination.bottom);
        const double cellBottom = std::max(m_destination.top, m_destination.bottom);
        for (const ZRMetaLink& link : links) {
            const auto pageX = [&](double x) { return m_destination.left + scaleX * (x - m_source.left); };
            const auto pageY = [&](double y) { return m_destination.top + scaleY * (y - m_source.top); };
            // The link is mapped like the drawing and cut to the cell. With a scale of 0.5 and a
            // cell from 72 to 272, a link at 450 that is 100 wide maps to 247 and 297 and is cut
            // at 272. One wholly outside ends with right <= left and is skipped.
            double left = std::max(pageX(link.area.x), cellLeft);
            double top = std::max(pageY(link.area.y), cellTop);
            double right = std::min(pageX(double(link.area.x) + link.area.width), cellRight);
            double bottom = std::min(pageY(double(link.area.y) + link.area.height), cellBottom);
            if (right <= left || bottom <= top)
                continue;
            // Turned only after the cut, since the cell's edges are in unturned coordinates.
            Turn(&left, &top);
            Turn(&right, &bottom);
            const ZRGRectangle rect{{float(std::min(left, right)), float(std::min(top, bottom))},
                                    {float(std::fabs(right - left)), float(std::fabs(bottom - top))}};
            const std::string target = ZRStringToUTF8StdString(link.target);
            if (!ZRGDocumentAddLink(m_document, target.c_str(), false, rect))
                return false;
        }
        return true;
    }

    ZRGDocumentRef m_document;
    double m_width, m_height;
    bool m_turned;
    bool m_pageOpen = false;
    bool m_hasPages = false;
    bool m_cancelled = false;
    bool m_failed = false;
    ZRPrintArea m_source{};
    ZRPrintArea m_destination{};
};

// Big-endian words of the settings chunk, in this order.
constexpr size_t kSettingsWords = 8;

// Appends the highest byte first, whatever the byte order of the machine: 0x01020304 becomes 1, 2,
// 3, 4. GetWord reads it back the same way.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(word >> shift));
}

// Reads four bytes without checking that they are there; DoResetSettings compares the size with
// kSettingsWords * 4 before its first call.
uint32_t GetWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The tags are part of the stored settings data: Build writes under them and Parse looks for them,
// so changing one makes settings saved before unreadable.
constexpr uint32_t kNameTag = ZRChunkTag("NMEA");
constexpr uint32_t kSettingsTag = ZRChunkTag("W32A");

}  // namespace

// --- Settings data

std::vector<uint8_t> ZRPrinterSettingsBuild(const std::string& name, const std::vector<uint8_t>& settings)
{
    std::vector<uint8_t> bytes;
    if (name.empty() || settings.empty())
        return bytes;
    ZRChunkList list;
    ZRChunkListSet(list, kNameTag, reinterpret_cast<const uint8_t*>(name.data()), name.size());
    ZRChunkListSet(list, kSettingsTag, settings.data(), settings.size());
    ZRChunkListSerialize(list, &bytes);
    return bytes;
}

bool ZRPrinterSettingsParse(const std::vector<uint8_t>& data, std::string* name, std::vector<uint8_t>* settings)
{
    ZRChunkList list;
    const uint8_t *nameBytes, *settingsBytes;
    size_t nameLength, settingsLength;
    // Both chunks must be found before anything is stored, so a failed parse leaves name and
    // settings as the caller had them.
    if (!ZRChunkListParse(list, data.data(), data.size()) ||
        !ZRChunkListFind(list, kNameTag, &nameBytes, &nameLength) ||
        !ZRChunkListFind(list, kSettingsTag, &settingsBytes, &settingsLength))
        return false;
    name->assign(reinterpret_cast<const char*>(nameBytes), nameLength);
    settings->assign(settingsBytes, settingsBytes + settingsLength);
    return true;
}

// --- The printers

ZRCairoPrinter::ZRCairoPrinter(std::string deviceName) : m_deviceName(std::move(deviceName)) {}

ZRCairoPrinter::~ZRCairoPrinter()
{
    ZRValueRelease(m_options);
}

void ZRCairoPrinter::SetOptions(ZRArrayRef options)
{
    // The new array is retained before the old one is released, so setting the array already held
    // cannot free it in between.
    if (options != nullptr)
        ZRValueRetain(options);
    ZRValueRelease(m_options);
    m_options = options;
}

// The empty name asks DoReset for the default printer. DoResync has to come second, because the
// features it works out depend on the name chosen.
void ZRCairoPrinter::DoInitialize()
{
    if (!DoReset(std::string()))
        m_name = "pdf";
    DoResync();
}

// Picks the printer and returns false, with m_name unchanged, when the name is not known. A
// printer made for one device accepts its own name or none. The system printer takes an empty name
// as the CUPS default, or "pdf" when there is none, and otherwise wants "pdf" or the exact name of
// a listed printer.
bool ZRCairoPrinter::DoReset(const std::string& name)
{
    if (!m_deviceName.empty()) {
        if (!name.empty() && !IsEqualCaseless(name, m_deviceName))
            return false;
        m_name = m_deviceName;
        return true;
    }
    std::vector<std::string> names;
    std::string fallback;
    const bool cups = ZRPlatformListPrinters(&names, &fallback);
    if (name.empty()) {
        m_name = cups && !fallback.empty() ? fallback : "pdf";
        m_settingsChanged = true;
        return true;
    }
    if (IsEqualCaseless(name, "pdf")) {
        // Stored in lower case even when given as "PDF", because DoResync and DoBeginPrint compare
        // the name exactly.
        m_name = "pdf";
        m_settingsChanged = true;
        return true;
    }
    for (const std::string& known : names) {
        if (known == name) {
            m_name = known;
            m_settingsChanged = true;
            return true;
        }
    }
    return false;
}

bool ZRCairoPrinter::DoResetSettings(const std::vector<uint8_t>& data)
{
    std::string name;
    std::vector<uint8_t> settings;
    // Settings too short for their words are as damaged as a bad container: nothing changes.
    if (!ZRPrinterSettingsParse(data, &name, &settings) || settings.size() < kSettingsWords * 4 || !DoReset(name))
        return false;
    // The offsets follow the order in which DoFetchSettings writes the words, four bytes apart,
    // and must change together with it. Values out of range are brought into it rather than
    // refused: an orientation of 6 becomes 6 & 3 = 2 and a duplex of 9 becomes 2.
    SetPrintPaperSize(GetWord(&settings[0]), GetWord(&settings[4]));
    SetPrintPaperOrientation(GetWord(&settings[8]) & 3);
    SetPrintCopies(GetWord(&settings[12]));
    SetPrintCollate(GetWord(&settings[16]) != 0);
    SetPrintDuplex(std::min(GetWord(&settings[20]), 2u));
    SetPrintColors(GetWord(&settings[24]) != 0);
    // The scale is stored in thousandths, so 750 gives 0.75. A stored 0 is raised to 1, or 0.001,
    // which keeps the scale above zero.
    SetPrintPaperScale(std::max(GetWord(&settings[28]), 1u) / 1000.0);
    return true;
}

std::vector<uint8_t> ZRCairoPrinter::DoFetchSettings()
{
    std::vector<uint8_t> settings;
    // The same eight words in the order DoResetSettings reads them. The scale is rounded to
    // thousandths and clamped to what a uint32_t holds before the cast, as converting a double out
    // of that range is undefined.
    for (uint32_t word : {m_paperWidth, m_paperHeight, m_orientation, m_copies, uint32_t(m_collate), m_duplex,
                          uint32_t(m_colors), uint32_t(std::clamp(std::round(m_paperScale * 1000), 1.0, 4294967295.0))})
        PutWord(settings, word);
    return ZRPrinterSettingsBuild(m_name, settings);
}

void ZRCairoPrinter::DoResync()
{
    // Files print to the edge: the printable area is the whole paper.
    m_printRect = GetPrintPaperRect();
    // Gives 7 for "pdf" and 15 for a CUPS printer; the bit of value 8 is the only difference
    // between them.
    m_features = 1u | 2u | 4u | (m_name == "pdf" ? 0u : 8u);
    m_settingsChanged = false;
}

// Works out where the pages go, creates the document there and hands it to a new device. An output
// file wins over the printer's name; without one, a CUPS printer gets a temporary file and "pdf"
// fails. On success the caller gets a device that DoEndPrint deletes; on failure *out is not set.
uint32_t ZRCairoPrinter::DoBeginPrint(const std::string& jobName, ZRPrinterDevice** out)
{
    std::string path, submitTo;
    if (m_outputKind == kZRPrinterOutputFile) {
        path = m_outputFile;
    } else if (m_name != "pdf") {
        // A CUPS destination gets a PDF written to a temporary file.
        ZRStringRef temporary = nullptr;
        if (!ZRSystemGetTemporaryFileName(&temporary)) {
            ZRErrorReset();
            return kZRPrinterResultFailed;
        }
        if (const char* text = ZRStringGetCString(temporary))
            path = text;
        ZRValueRelease(temporary);
        submitTo = m_name;
    }
    // The "pdf" device without a file to write has nowhere to put the pages.
    if (path.empty())
        return kZRPrinterResultFailed;
    // Checked before the file is made, so that a job that cannot start leaves none.
    std::vector<std::pair<ZRGDocumentMetadata, std::string>> metadata;
    if (!ReadDocumentOptions(m_options, &metadata))
        return kZRPrinterResultFailed;
    const ZRRectangle paper = GetPrintPaperRect();
    // A page without width or height is no page a reader can show.
    if (paper.width == 0 || paper.height == 0)
        return kZRPrinterResultFailed;
    // The file name's ending chooses the format for file jobs only: "Report.PS" gives PostScript
    // and "report.out" gives PDF. A CUPS job is a PDF whatever its temporary file is called.
    const ZRGDocumentKind kind = submitTo.empty() && (EndsWithCaseless(path, ".ps") || EndsWithCaseless(path, ".eps"))
                                     ? kZRGDocumentKindPostScript
                                     : kZRGDocumentKindPDF;
    // A file printed to is replaced only by a completed job: a cancelled or failed one leaves it as it was.
    ZRSFileReplacement* replacement = nullptr;
    // Only a job printing to a file gets a replacement. For a CUPS job it stays null, which below
    // selects the document that writes straight to its path, and in DoEndPrint means there is
    // nothing to commit.
    if (submitTo.empty()) {
        ZRAutoRef<ZRStringRef> target;
        if (!ZRStringCreateWithCString(path.c_str(), target.Out()) ||
            !ZRSFileReplacementCreate(target.Get(), &replacement)) {
            ZRErrorReset();
            return kZRPrinterResultFailed;
        }
    }
    ZRGDocumentRef document;
    const bool created =
        replacement != nullptr
            ? ZRGDocumentCreateWithWriter(kind, WriteToReplacement, replacement, paper.width, paper.height,
                                          jobName.c_str(), &document)
            : ZRGDocumentCreate(kind, path.c_str(), paper.width, paper.height, jobName.c_str(), &document);
    if (!created) {
        ZRErrorReset();
        ZRSFileReplacementDiscard(replacement);
        return kZRPrinterResultFailed;
    }
    for (const auto& [field, value] : metadata)
        ZRGDocumentSetMetadata(document, field, value.c_str());
    // The odd orientations, 1 and 3, are the turned ones. From here on the device owns the
    // document, so the cleanup below is the last place that has to release it by hand.
    auto* device = new (std::nothrow) CairoDevice(document, paper.width, paper.height, m_orientation % 2 == 1);
    if (device == nullptr) {
        // The document goes first because it may still write to the replacement while it is
        // released, the same order as in the device's destructor.
        ZRGDocumentRelease(document);
        ZRSFileReplacementDiscard(replacement);
        return kZRPrinterResultFailed;
    }
    device->m_replacement = replacement;
    device->m_submitTo = submitTo;
    device->m_path = path;
    device->m_title = jobName;
    device->m_job =
        ZRPlatformPrintJobSettings{m_copies, m_collate, m_duplex, m_colors, m_paperWidth, m_paperHeight, m_orientation};
    *out = device;
    return kZRPrinterResultOk;
}

// Ends the job and deletes the device, which must be one DoBeginPrint made. Each condition of the
// chain also does its step, so the order matters: the document is finished before it is submitted,
// and a replacement is committed only after the document is complete.
uint32_t ZRCairoPrinter::DoEndPrint(ZRPrinterDevice* device)
{
    auto* cairo = static_cast<CairoDevice*>(device);
    uint32_t result = kZRPrinterResultOk;
    if (cairo->WasCancelled()) {
        result = kZRPrinterResultCancelled;
    } else if (!cairo->HasPages()) {
        // Nothing was printed (no marked card, no page in the ranges): no blank page replaces the
        // file, and none is sent.
    } else if (!cairo->Finish()) {
        result = kZRPrinterResultFailed;
    } else if (!cairo->m_submitTo.empty() &&
               !ZRPlatformSubmitPrintFile(cairo->m_submitTo.c_str(), cairo->m_path.c_str(), cairo->m_title.c_str(),
                                          cairo->m_job)) {
        result = kZRPrinterResultFailed;
    } else if (cairo->m_replacement != nullptr) {
        // Taken out of the device before the commit, so that the destructor does not also discard
        // a replacement that has already been committed.
        ZRSFileReplacement* replacement = std::exchange(cairo->m_replacement, nullptr);
        if (!ZRSFileReplacementCommit(replacement)) {
            ZRErrorReset();
            result = kZRPrinterResultFailed;
        }
    }
    // A submitted job leaves no temporary file; a file job that did not complete leaves its new
    // file to the device, which discards it.
    if (!cairo->m_submitTo.empty()) {
        // Done for each CUPS job, whether it was sent, cancelled, failed or had no pages. The
        // document is abandoned before its file is deleted, as the device releases it only
        // afterwards, when the file is gone.
        ZRGDocumentAbandon(cairo->Document());
        ZRStringRef path = nullptr;
        if (ZRStringCreateWithCString(cairo->m_path.c_str(), &path)) {
            if (!ZRSystemDeleteFile(path))
                ZRErrorReset();
            ZRValueRelease(path);
        } else {
            ZRErrorReset();
        }
    }
    delete cairo;
    return result;
}

// One name a line, "pdf" first, so the list has an entry even when no CUPS printer can be listed.
// With one printer called Office the result is "pdf\nOffice".
std::string ZRPrintingListPrinters()
{
    std::string list = "pdf";
    std::vector<std::string> names;
    std::string fallback;
    if (ZRPlatformListPrinters(&names, &fallback))
        for (const std::string& name : names)
            list += "\n" + name;
    return list;
}

// --- Output devices

namespace {

struct OutputDevice {
    const char* name;
};

// The devices "open printing to" knows, each served by a Cairo document of its own.
constexpr OutputDevice kOutputDevices[] = {{"pdf"}};

}  // namespace

// Returns a printer the caller owns, or null when the device is unknown or memory runs out. Layout
// settings are taken over from the current printer, so what was set up before still holds for the
// new one.
ZRPrinter* ZRCustomPrinterLoad(const std::string& device, const std::string& path, ZRArrayRef options)
{
    const OutputDevice* found = nullptr;
    for (const OutputDevice& entry : kOutputDevices)
        if (IsEqualCaseless(device, entry.name))
            found = &entry;
    if (found == nullptr)
        return nullptr;
    auto* printer = new (std::nothrow) ZRCairoPrinter(found->name);
    if (printer == nullptr)
        return nullptr;
    printer->Initialize();
    printer->SetPrinterName(found->name);
    printer->SetPrinterOutput(kZRPrinterOutputFile, &path);
    if (options != nullptr) {
        // The printer keeps a copy of its own, so later changes to the caller's array do not reach
        // the job. SetOptions retains it, and the reference made here is then released, leaving
        // the printer as the holder.
        ZRArrayRef copy = nullptr;
        if (!ZRArrayCopy(options, &copy)) {
            ZRErrorReset();
            // An initialized printer is finalized before it is deleted, here as in
            // ZRPrinterRestoreSystem and ZRPrintingFinalize.
            printer->Finalize();
            delete printer;
            return nullptr;
        }
        printer->SetOptions(copy);
        ZRValueRelease(copy);
    }
    if (const ZRPrinter* current = ZRprinter) {
        printer->SetPrintPaperSize(current->m_paperWidth, current->m_paperHeight);
        printer->SetPrintPaperOrientation(current->m_orientation);
        printer->SetPrintMargins(current->m_marginLeft, current->m_marginTop, current->m_marginRight,
                                 current->m_marginBottom);
        printer->SetPrintPaperScale(current->m_paperScale);
        printer->SetPrintCardBorders(current->m_cardBorders);
        printer->SetPrintGutters(current->m_rowSpacing, current->m_columnSpacing);
        printer->SetPrintRowsFirst(current->m_rowsFirst);
        printer->SetPrintScale(current->m_scale);
        printer->SetPrintTitle(current->m_jobTitle);
        printer->SetPrintRanges(current->m_rangeCount, current->m_ranges.data());
    }
    // Initialize worked out the printable area from the paper of that moment. Paper size,
    // orientation and scale may have changed since, so it is taken again.
    printer->m_printRect = printer->GetPrintPaperRect();
    return printer;
}

// --- The engine's printers

ZRPrinter* ZRPrinterGetCurrent()
{
    if (ZRprinter == nullptr) {
        auto* printer = new (std::nothrow) ZRCairoPrinter();
        if (printer == nullptr)
            return nullptr;
        printer->Initialize();
        ZRprinter = ZRsystemprinter = printer;
    }
    return ZRprinter;
}

// Deletes the current printer only when it is not the system one, so calling this twice, or with
// no custom printer in use, does nothing.
void ZRPrinterRestoreSystem()
{
    if (ZRprinter != nullptr && ZRprinter != ZRsystemprinter) {
        ZRprinter->Finalize();
        delete ZRprinter;
        ZRprinter = ZRsystemprinter;
    }
}

void ZRPrintingFinalize()
{
    // An open job is cancelled before it is closed, so that quitting does not send or save a
    // half-printed document. The loop then closes once for each open still counted, and it ends
    // only because Close brings the count down.
    if (ZRprinter != nullptr && ZRprinter->m_openCount > 0)
        ZRprinter->Cancel();
    while (ZRprinter != nullptr && ZRprinter->m_openCount > 0)
        ZRprinter->Close();
    // The custom printer goes first. After this ZRprinter can only be the system printer or null,
    // so the delete below does not free the same printer twice.
    ZRPrinterRestoreSystem();
    if (ZRsystemprinter != nullptr) {
        ZRsystemprinter->Finalize();
        delete ZRsystemprinter;
    }
    ZRprinter = ZRsystemprinter = nullptr;
}
