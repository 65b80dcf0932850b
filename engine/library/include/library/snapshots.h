// The bodies of "import" and "export" for pictures: snapshots of the screen, of a stack window or
// of an object made into a new image or into encoded data, an image's pixels exported in a
// format, and a picture file imported as a new image. Encoding and decoding belong to the image
// library; the snapshots of objects are drawn offscreen (ZRObject::RenderSnapshot).
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "images/image_quantize.h"

class ZRExecContext;
class ZRObject;
struct ZRImageMetadata;
struct ZRImagePaletteEntry;
struct ZRPoint;
struct ZRRectangle;

// The palette an export asks for: the image library's request, and the colours of a custom
// palette, which the palette owns (foundation memory).
struct ZRExportPalette {
    ZRImagePaletteSpec spec{0, nullptr, 0};
    ZRImagePaletteEntry* colors = nullptr;
};

// The web palette.
void ZRInterfaceMakeStandardPalette(ZRExecContext& ctxt, ZRExportPalette& palette);
// An optimized palette of count colours (256 without a count); a count outside 1..256 is error 706.
void ZRInterfaceMakeOptimizedPalette(ZRExecContext& ctxt, const int32_t* count, ZRExportPalette& palette);
// The given colours, which the palette takes over (also on failure); none is error 705.
void ZRInterfaceMakeCustomPalette(ZRExecContext& ctxt, ZRImagePaletteEntry* colors, uint32_t count,
                                  ZRExportPalette& palette);
// Frees the colours of a custom palette.
void ZRInterfaceExportPaletteFinalize(ZRExecContext& ctxt, ZRExportPalette& palette);

// Snapshots made into a new image on the default stack's current card ("it" its long id). The
// screen and window forms need the recording permission; none may change a cantModify stack
// (264). Without a window system only stack windows have pixels (their backing stores): the
// window form reads the window with the id (261 for an id that is no integer), the screen form
// finds none (903).
void ZRInterfaceExecImportSnapshotOfScreen(ZRExecContext& ctxt, const ZRRectangle* rect, const ZRPoint* size);
void ZRInterfaceExecImportSnapshotOfWindow(ZRExecContext& ctxt, ZRStringRef window, ZRStringRef display,
                                           const ZRRectangle* rect, const ZRPoint* size);
void ZRInterfaceExecImportSnapshotOfObject(ZRExecContext& ctxt, ZRObject* object, const ZRRectangle* rect,
                                           bool withEffects, const ZRPoint* size);
// A picture file made into a new image of the owner (a group or card; none: the default stack's
// current card), named after the file when the template gives no name; "it" is its long id. A
// mask file (maskPath, or null for none) makes a netpbm picture transparent where it is not white.
// Errors 262 (the file or the mask file cannot be opened), 263 (no picture this engine reads, or a
// mask that does not fit it), 264.
void ZRInterfaceExecImportImage(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef maskPath, ZRObject* owner);
// A sound or movie file made into a new audio or video clip of the default stack, named after the
// file (the clip hears "newAudioclip" or "newVideoclip"). Errors 262 (the file cannot be opened,
// also after 264 or a refused disk check), 263 (no sound this engine reads), 264.
void ZRInterfaceExecImportAudioClip(ZRExecContext& ctxt, ZRStringRef path);
void ZRInterfaceExecImportVideoClip(ZRExecContext& ctxt, ZRStringRef path);

// Snapshots exported as encoded data into *out, or into a file (and a mask file, when given).
// The snapshot's pixels are not premultiplied; exports dither unless the template image says not.
// No pixels (the screen's, a window that is none), or a window id that is no integer, is 191.
void ZRInterfaceExecExportSnapshotOfScreen(ZRExecContext& ctxt, const ZRRectangle* rect, const ZRPoint* size,
                                           uint32_t format, const ZRImagePaletteSpec* palette,
                                           const ZRImageMetadata* metadata, ZRDataRef* out);
void ZRInterfaceExecExportSnapshotOfScreenToFile(ZRExecContext& ctxt, const ZRRectangle* rect, const ZRPoint* size,
                                                 uint32_t format, const ZRImagePaletteSpec* palette,
                                                 const ZRImageMetadata* metadata, ZRStringRef file, ZRStringRef mask);
void ZRInterfaceExecExportSnapshotOfWindow(ZRExecContext& ctxt, ZRStringRef window, ZRStringRef display,
                                           const ZRRectangle* rect, const ZRPoint* size, uint32_t format,
                                           const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                           ZRDataRef* out);
void ZRInterfaceExecExportSnapshotOfWindowToFile(ZRExecContext& ctxt, ZRStringRef window, ZRStringRef display,
                                                 const ZRRectangle* rect, const ZRPoint* size, uint32_t format,
                                                 const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                                 ZRStringRef file, ZRStringRef mask);
void ZRInterfaceExecExportSnapshotOfObject(ZRExecContext& ctxt, ZRObject* object, const ZRRectangle* rect,
                                           bool withEffects, const ZRPoint* size, uint32_t format,
                                           const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                           ZRDataRef* out);
void ZRInterfaceExecExportSnapshotOfObjectToFile(ZRExecContext& ctxt, ZRObject* object, const ZRRectangle* rect,
                                                 bool withEffects, const ZRPoint* size, uint32_t format,
                                                 const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                                 ZRStringRef file, ZRStringRef mask);
// The pixels of an image (none: the first selected object, else the last image of this card)
// exported. Errors 191 (no image, or one not open), 192 (not an image). An image without
// pixels exports as empty data.
void ZRInterfaceExecExportImage(ZRExecContext& ctxt, ZRObject* object, uint32_t format,
                                const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata, ZRDataRef* out);
void ZRInterfaceExecExportImageToFile(ZRExecContext& ctxt, ZRObject* object, uint32_t format,
                                      const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                      ZRStringRef file, ZRStringRef mask);
