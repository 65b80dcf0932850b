// Paged documents: a PDF or PostScript file drawn page by page through graphics contexts, with
// the named destinations, links and outline entries of a printed document. Sizes and positions
// are in points. A document belongs to one thread; its pages are drawn one at a time, and the
// page context handed out is valid until the page ends.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/context.h"

extern "C" {

using ZRGDocumentRef = struct ZRGDocumentRecord*;

enum ZRGDocumentKind : uint32_t {
    kZRGDocumentKindPDF = 0,
    kZRGDocumentKindPostScript = 1,
};

// A new document written to the file at path (UTF-8), whose first pages are width x height; the
// title goes into the file's metadata when there is one. False, with an error pending, when the
// file cannot be written.
bool ZRGDocumentCreate(ZRGDocumentKind kind, const char* path, double width, double height, const char* title,
                       ZRGDocumentRef* out);
// Writes a piece of a document's bytes; false stops the document, which then fails.
using ZRGDocumentWriter = bool (*)(void* closure, const uint8_t* bytes, size_t count);
// The same document handed to the writer piece by piece instead of to a file.
bool ZRGDocumentCreateWithWriter(ZRGDocumentKind kind, ZRGDocumentWriter writer, void* closure, double width,
                                 double height, const char* title, ZRGDocumentRef* out);
// The fields of a document's metadata.
enum ZRGDocumentMetadata : uint32_t {
    kZRGDocumentMetadataTitle = 0,
    kZRGDocumentMetadataAuthor = 1,
    kZRGDocumentMetadataSubject = 2,
    kZRGDocumentMetadataKeywords = 3,
    kZRGDocumentMetadataCreator = 4,
    kZRGDocumentMetadataCreationDate = 5,      // ISO 8601
    kZRGDocumentMetadataModificationDate = 6,  // ISO 8601
};

// Sets a field of the file's metadata (UTF-8); a PostScript file keeps none, and takes it
// without effect.
void ZRGDocumentSetMetadata(ZRGDocumentRef document, ZRGDocumentMetadata field, const char* value);
// Frees the document; one not yet finished is finished first.
void ZRGDocumentRelease(ZRGDocumentRef document);
// Closes the file without writing what is left, so that the caller may remove it; the document
// takes no more drawing.
void ZRGDocumentAbandon(ZRGDocumentRef document);

// Starts a page of the given size and lends its context (drawn in points, origin top left), which
// stays the document's until the page ends. False when the document has failed.
bool ZRGDocumentBeginPage(ZRGDocumentRef document, double width, double height, ZRGContextRef* out);
// Ends the page begun last; an empty page is still a page.
bool ZRGDocumentEndPage(ZRGDocumentRef document);
// Writes out what is left and closes the file; false when anything failed on the way.
bool ZRGDocumentFinish(ZRGDocumentRef document);
uint32_t ZRGDocumentGetPageCount(ZRGDocumentRef document);

// Structure of the page being drawn (PDF only; PostScript ignores them). A named destination at
// a point; a link over an area to a destination name (toAnchor) or to a URL; an outline entry at
// a point, nested at level (0 the top), shown open or closed.
bool ZRGDocumentAddAnchor(ZRGDocumentRef document, const char* name, double x, double y);
bool ZRGDocumentAddLink(ZRGDocumentRef document, const char* target, bool toAnchor, ZRGRectangle area);
bool ZRGDocumentAddBookmark(ZRGDocumentRef document, const char* title, double x, double y, uint32_t level,
                            bool closed);
}
