// Styled text on the clipboards travels as a pickle of a carrier object that holds paragraphs. The
// conversions to and from RTF, HTML, styledText arrays and plain text read the pickle back into a
// carrier that lives only while the conversion runs.
#include <memory>
#include <new>
#include <string>

#include "fields/html_text.h"
#include "fields/paragraph.h"
#include "fields/rtf_text.h"
#include "fields/styled_text.h"
#include "fields/styled_text_array.h"
#include "fields/text_import.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "mode/object_pickle.h"
#include "runtime/clipboard.h"

namespace {

// Passed with a start of 0 as the range to export, so that no caller has to work out the text's
// length.
constexpr uint32_t kWholeText = UINT32_MAX;

// The carrier read from a pickle; null when the pickle holds no styled text.
struct Carrier {
    // An unpickled object that is not styled text leaves text null while objects still has to be
    // deleted, hence the two pointers. The error is reset here, so a null text is the only sign of
    // failure.
    explicit Carrier(ZRDataRef pickle)
    {
        objects = ZRObjectUnpickle(pickle, nullptr);
        text = objects != nullptr ? dynamic_cast<ZRStyledText*>(objects) : nullptr;
        ZRErrorReset();
    }
    // Whatever is still held by the carrier goes here, so each conversion copies or adopts what it
    // returns before its carrier leaves scope.
    ~Carrier() { ZRObjectPickleDeleteObjects(objects); }
    Carrier(const Carrier&) = delete;
    Carrier& operator=(const Carrier&) = delete;

    ZRObject* objects;
    ZRStyledText* text;
};

// Pickles paragraphs that a new carrier takes over.
bool PickleParagraphs(ZRStyledText* carrier, ZRParagraphList paragraphs, ZRDataRef* out)
{
    // The carrier belongs to this function from here on, whatever the outcome: callers delete it
    // themselves only when they return before this call.
    std::unique_ptr<ZRStyledText> owned(carrier);
    owned->SetParagraphs(std::move(paragraphs));
    ZRObjectPickleCreate(owned.get(), 0, out);
    return *out != nullptr || ZRErrorThrowOutOfMemory();
}

}  // namespace

bool ZRClipboardStyledTextFromParagraphs(const ZRParagraphList& paragraphs, ZRDataRef* out)
{
    // The carrier takes over the paragraphs it is given, so the caller's list is copied rather
    // than handed over.
    ZRParagraphList copies;
    try {
        for (const auto& paragraph : paragraphs)
            copies.push_back(std::make_unique<ZRParagraph>(*paragraph));
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    auto* carrier = new (std::nothrow) ZRStyledText;
    if (carrier == nullptr)
        return ZRErrorThrowOutOfMemory();
    return PickleParagraphs(carrier, std::move(copies), out);
}

bool ZRClipboardStyledTextToParagraphs(ZRDataRef pickle, ZRObject* owner, ZRParagraphList* out)
{
    Carrier carrier(pickle);
    if (carrier.text == nullptr)
        return false;
    *out = carrier.text->AdoptParagraphs(owner);
    // An empty list counts as failure although out has been overwritten, which sends
    // CopyAsParagraphs on to plain text.
    return !out->empty();
}

bool ZRClipboardStyledTextToPlainText(ZRDataRef pickle, ZRStringRef* out)
{
    Carrier carrier(pickle);
    if (carrier.text == nullptr)
        return false;
    std::u16string text;
    try {
        const ZRParagraphList& paragraphs = carrier.text->GetParagraphs();
        // The line feed goes between paragraphs, not after the last: "a" and "b" give "a\nb",
        // which ZRClipboardParagraphsFromPlainText splits back into the same two.
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            if (i != 0)
                text += u'\n';
            text += paragraphs[i]->GetText();
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return ZRStringCreateWithChars(text.data(), uint32_t(text.size()), out);
}

bool ZRClipboardStyledTextToRTF(ZRDataRef pickle, ZRDataRef* out)
{
    Carrier carrier(pickle);
    ZRAutoRef<ZRStringRef> rtf;
    // The exporter takes a non-const list; this carrier exists only for the call, so a change to
    // its paragraphs would reach nobody else.
    if (carrier.text == nullptr || !ZRFieldExportRTF(const_cast<ZRParagraphList&>(carrier.text->GetParagraphs()), 0,
                                                     kWholeText, nullptr, rtf.Out()))
        return false;
    return ZRStringEncode(rtf.Get(), kZRStringEncodingNative, false, out);
}

bool ZRClipboardStyledTextToHTML(ZRDataRef pickle, ZRStringRef* out)
{
    Carrier carrier(pickle);
    return carrier.text != nullptr &&
           ZRFieldExportHTML(const_cast<ZRParagraphList&>(carrier.text->GetParagraphs()), 0, kWholeText, nullptr, out);
}

bool ZRClipboardStyledTextToArray(ZRDataRef pickle, ZRArrayRef* out)
{
    Carrier carrier(pickle);
    return carrier.text != nullptr &&
           ZRStyledTextExport(carrier.text->GetParagraphs(), 0, kWholeText, false, false, out);
}

bool ZRClipboardStyledTextFromRTF(ZRDataRef rtf, ZRDataRef* out)
{
    auto* carrier = new (std::nothrow) ZRStyledText;
    if (carrier == nullptr)
        return ZRErrorThrowOutOfMemory();
    ZRParagraphList paragraphs;
    // The importer is given the carrier to build paragraphs for, so the carrier is made before
    // there is anything to put in it and has to be deleted by hand when the import fails.
    if (!ZRFieldImportRTFBytes(carrier, ZRDataGetBytePtr(rtf), ZRDataGetLength(rtf), &paragraphs)) {
        delete carrier;
        return false;
    }
    return PickleParagraphs(carrier, std::move(paragraphs), out);
}

bool ZRClipboardStyledTextFromHTML(ZRStringRef html, ZRDataRef* out)
{
    auto* carrier = new (std::nothrow) ZRStyledText;
    if (carrier == nullptr)
        return ZRErrorThrowOutOfMemory();
    ZRParagraphList paragraphs;
    if (!ZRFieldImportHTML(carrier, html, &paragraphs)) {
        delete carrier;
        return false;
    }
    return PickleParagraphs(carrier, std::move(paragraphs), out);
}

bool ZRClipboardStyledTextFromArray(ZRArrayRef array, ZRDataRef* out)
{
    auto* carrier = new (std::nothrow) ZRStyledText;
    if (carrier == nullptr)
        return ZRErrorThrowOutOfMemory();
    ZRParagraphList paragraphs;
    // Unlike the RTF and HTML conversions, this one also refuses an import that succeeds with no
    // paragraphs.
    if (!ZRStyledTextImport(array, carrier, &paragraphs) || paragraphs.empty()) {
        delete carrier;
        return false;
    }
    return PickleParagraphs(carrier, std::move(paragraphs), out);
}

bool ZRClipboardParagraphsFromPlainText(ZRStringRef text, ZRObject* owner, ZRParagraphList* out)
{
    const uint32_t length = ZRStringGetLength(text);
    std::u16string units;
    try {
        units.resize(length);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    ZRStringGetChars(text, ZRRange{0, length}, units.data());
    ZRParagraphList paragraphs;
    const ZRRunStyleRecord plain;
    size_t start = 0;
    // The loop runs one past the end so that the last piece, which no line feed closes, gets its
    // paragraph too. For "a\nb" it cuts at i = 1 with start 0 and at i = 3 with start 2, one unit
    // each. Empty text gives one empty paragraph, and "a\n" gives "a" and an empty one.
    for (size_t i = 0; i <= units.size(); ++i) {
        if (i < units.size() && units[i] != u'\n')
            continue;
        // The paragraph is appended first because the run goes into the last one of the list. On
        // failure the pieces made so far are dropped and out keeps its old value.
        if (!ZRTextImportAppendParagraph(paragraphs, owner, nullptr) ||
            !ZRTextImportAppendRun(*paragraphs.back(), units.data() + start, i - start, plain))
            return false;
        start = i + 1;
    }
    *out = std::move(paragraphs);
    return true;
}

bool ZRClipboardStyledTextFromPlainText(ZRStringRef text, ZRDataRef* out)
{
    auto* carrier = new (std::nothrow) ZRStyledText;
    if (carrier == nullptr)
        return ZRErrorThrowOutOfMemory();
    ZRParagraphList paragraphs;
    if (!ZRClipboardParagraphsFromPlainText(text, carrier, &paragraphs)) {
        delete carrier;
        return false;
    }
    return PickleParagraphs(carrier, std::move(paragraphs), out);
}
