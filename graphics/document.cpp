// Paged documents over Cairo's PDF and PostScript surfaces. Each page's context is a graphics
// context over the document surface itself, so shapes and text stay vectors in the file; what a
// context must rasterise (layers, effects) it composites from image surfaces as it does anywhere.
// Outline entries nest through the last entry made at each level.
#include "graphics/document.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <charconv>
#include <new>
#include <string>
#include <vector>

#include "context_cairo.h"
#include "context_internal.h"
#include "foundation/error.h"

struct ZRGDocumentRecord {
    ZRGDocumentKind kind = kZRGDocumentKindPDF;
    cairo_surface_t* surface = nullptr;
    ZRGContextRef page = nullptr;
    uint32_t pageCount = 0;
    std::vector<int> outline;  // the last entry made at each level
    // Set when the bytes go to a writer instead of a file.
    ZRGDocumentWriter writer = nullptr;
    void* writerClosure = nullptr;
};

namespace {

// A text as a Cairo attribute string: quoted, with quotes and backslashes escaped.
std::string Quote(const char* text)
{
    std::string quoted = "'";
    for (const char* c = text; *c != '\0'; c++) {
        if (*c == '\'' || *c == '\\')
            quoted += '\\';
        quoted += *c;
    }
    return quoted + "'";
}

// A number as a Cairo attribute: always with a point, since std::to_string follows the
// process's numeric locale, which a toolkit's start-up may have set to one with a comma.
std::string Number(double value)
{
    char text[32];
    auto [end, failure] = std::to_chars(text, text + sizeof(text), value);
    return failure == std::errc{} ? std::string(text, end) : std::string("0");
}

bool Failed(ZRGDocumentRef document)
{
    return cairo_surface_status(document->surface) != CAIRO_STATUS_SUCCESS;
}

cairo_t* PageCairo(ZRGDocumentRef document)
{
    // The tags go on the page itself, beneath any layer the context has open.
    if (document->page == nullptr)
        return nullptr;
    ZRGLayer* layer = document->page->layer;
    while (layer->below != nullptr)
        layer = layer->below;
    return layer->cr;
}

cairo_status_t WriteToWriter(void* closure, const unsigned char* bytes, unsigned int count)
{
    auto* document = static_cast<ZRGDocumentRecord*>(closure);
    return document->writer(document->writerClosure, bytes, count) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Takes the new surface; false, with the document freed and an error pending, when it failed.
bool FinishCreate(ZRGDocumentRecord* document, const char* title, ZRGDocumentRef* out)
{
    if (Failed(document)) {
        ZRGDocumentRelease(document);
        return ZRErrorThrowGeneric(nullptr);
    }
    if (title != nullptr && document->kind == kZRGDocumentKindPDF)
        cairo_pdf_surface_set_metadata(document->surface, CAIRO_PDF_METADATA_TITLE, title);
    *out = document;
    return true;
}

}  // namespace

bool ZRGDocumentCreate(ZRGDocumentKind kind, const char* path, double width, double height, const char* title,
                       ZRGDocumentRef* out)
{
    auto* document = new (std::nothrow) ZRGDocumentRecord();
    if (document == nullptr)
        return ZRErrorThrowOutOfMemory();
    document->kind = kind;
    document->surface = kind == kZRGDocumentKindPostScript ? cairo_ps_surface_create(path, width, height)
                                                           : cairo_pdf_surface_create(path, width, height);
    return FinishCreate(document, title, out);
}

bool ZRGDocumentCreateWithWriter(ZRGDocumentKind kind, ZRGDocumentWriter writer, void* closure, double width,
                                 double height, const char* title, ZRGDocumentRef* out)
{
    auto* document = new (std::nothrow) ZRGDocumentRecord();
    if (document == nullptr)
        return ZRErrorThrowOutOfMemory();
    document->kind = kind;
    document->writer = writer;
    document->writerClosure = closure;
    document->surface = kind == kZRGDocumentKindPostScript
                            ? cairo_ps_surface_create_for_stream(WriteToWriter, document, width, height)
                            : cairo_pdf_surface_create_for_stream(WriteToWriter, document, width, height);
    return FinishCreate(document, title, out);
}

void ZRGDocumentSetMetadata(ZRGDocumentRef document, ZRGDocumentMetadata field, const char* value)
{
    static constexpr cairo_pdf_metadata_t kFields[] = {CAIRO_PDF_METADATA_TITLE,   CAIRO_PDF_METADATA_AUTHOR,
                                                       CAIRO_PDF_METADATA_SUBJECT, CAIRO_PDF_METADATA_KEYWORDS,
                                                       CAIRO_PDF_METADATA_CREATOR, CAIRO_PDF_METADATA_CREATE_DATE,
                                                       CAIRO_PDF_METADATA_MOD_DATE};
    if (document == nullptr || document->kind != kZRGDocumentKindPDF || value == nullptr ||
        field >= sizeof(kFields) / sizeof(kFields[0]))
        return;
    cairo_pdf_surface_set_metadata(document->surface, kFields[field], value);
}

void ZRGDocumentRelease(ZRGDocumentRef document)
{
    if (document == nullptr)
        return;
    ZRGContextRelease(document->page);
    cairo_surface_destroy(document->surface);
    delete document;
}

void ZRGDocumentAbandon(ZRGDocumentRef document)
{
    ZRGContextRelease(document->page);
    document->page = nullptr;
    // Finishing writes the pages so far; the caller removes the file after.
    cairo_surface_finish(document->surface);
}

bool ZRGDocumentBeginPage(ZRGDocumentRef document, double width, double height, ZRGContextRef* out)
{
    if (document->page == nullptr) {
        if (document->kind == kZRGDocumentKindPostScript)
            cairo_ps_surface_set_size(document->surface, width, height);
        else
            cairo_pdf_surface_set_size(document->surface, width, height);
        if (Failed(document))
            return ZRErrorThrowGeneric(nullptr);
        if (!ZRGContextCreateWithCairoSurface(cairo_surface_reference(document->surface), &document->page))
            return false;
        ZRGContextSetClipToRect(document->page,
                                ZRGRectangle{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}});
    }
    *out = document->page;
    return true;
}

bool ZRGDocumentEndPage(ZRGDocumentRef document)
{
    if (document->page == nullptr)
        return true;
    cairo_t* cr = PageCairo(document);
    cairo_show_page(cr);
    const bool valid = ZRGContextIsValid(document->page) && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    ZRGContextRelease(document->page);
    document->page = nullptr;
    document->pageCount++;
    if (!valid || Failed(document))
        return ZRErrorThrowGeneric(nullptr);
    return true;
}

bool ZRGDocumentFinish(ZRGDocumentRef document)
{
    if (document->page != nullptr && !ZRGDocumentEndPage(document))
        return false;
    cairo_surface_finish(document->surface);
    if (Failed(document))
        return ZRErrorThrowGeneric(nullptr);
    return true;
}

uint32_t ZRGDocumentGetPageCount(ZRGDocumentRef document)
{
    return document->pageCount;
}

bool ZRGDocumentAddAnchor(ZRGDocumentRef document, const char* name, double x, double y)
{
    cairo_t* cr = PageCairo(document);
    if (cr == nullptr || document->kind != kZRGDocumentKindPDF)
        return true;
    const std::string attributes = "name=" + Quote(name) + " x=" + Number(x) + " y=" + Number(y) + " internal";
    cairo_tag_begin(cr, CAIRO_TAG_DEST, attributes.c_str());
    cairo_tag_end(cr, CAIRO_TAG_DEST);
    return !Failed(document) || ZRErrorThrowGeneric(nullptr);
}

bool ZRGDocumentAddLink(ZRGDocumentRef document, const char* target, bool toAnchor, ZRGRectangle area)
{
    cairo_t* cr = PageCairo(document);
    if (cr == nullptr || document->kind != kZRGDocumentKindPDF)
        return true;
    const std::string attributes = std::string(toAnchor ? "dest=" : "uri=") + Quote(target) + " rect=[" +
                                   Number(area.origin.x) + " " + Number(area.origin.y) + " " + Number(area.size.width) +
                                   " " + Number(area.size.height) + "]";
    cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes.c_str());
    cairo_tag_end(cr, CAIRO_TAG_LINK);
    return !Failed(document) || ZRErrorThrowGeneric(nullptr);
}

bool ZRGDocumentAddBookmark(ZRGDocumentRef document, const char* title, double x, double y, uint32_t level, bool closed)
{
    if (document->page == nullptr || document->kind != kZRGDocumentKindPDF)
        return true;
    // A level deeper than one below the last entry hangs from the deepest entry there is.
    if (level > document->outline.size())
        level = uint32_t(document->outline.size());
    const int parent = level == 0 ? CAIRO_PDF_OUTLINE_ROOT : document->outline[level - 1];
    const std::string link =
        "page=" + std::to_string(document->pageCount + 1) + " pos=[" + Number(x) + " " + Number(y) + "]";
    const int id = cairo_pdf_surface_add_outline(document->surface, parent, title, link.c_str(),
                                                 closed ? cairo_pdf_outline_flags_t(0) : CAIRO_PDF_OUTLINE_FLAG_OPEN);
    try {
        document->outline.resize(level);
        document->outline.push_back(id);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return !Failed(document) || ZRErrorThrowGeneric(nullptr);
}
