// Snapshots, picture import and image export for scripts. New images are copies of the template
// image placed on the default stack's current card (or the owner given); exported bytes go through
// the image library's writers into memory, and reach a file only through a safe write once the
// whole export is made, so a failed one leaves the file as it was.
#include "library/snapshots.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "controls/control_templates.h"
#include "controls/image.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/script_error.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/text_to_number.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "images/image_compressed.h"
#include "media/audio_clip.h"
#include "media/video_clip.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"
#include "system/whole_files.h"

namespace {

// Turns the screen, a window, an object or an image file into pixels or picture data, then builds
// a new image object from them or encodes them for a script; audio and video files become clips of
// the default stack. Image imports pass through NewImage, a content load and AttachNewImage in
// that order, because the content decides the rectangle. Exports gather a bitmap first and end in
// ExportToData or ExportToFile. Failures are reported through the execution context, and some
// helpers have already raised the error when they return null while others leave that to the
// caller.
constexpr ZRScriptErrorCode kErrorExportOpen = 189;
constexpr ZRScriptErrorCode kErrorExportEncode = 190;
constexpr ZRScriptErrorCode kErrorExportNothing = 191;
constexpr ZRScriptErrorCode kErrorExportNotImage = 192;
constexpr ZRScriptErrorCode kErrorImportWindow = 261;
constexpr ZRScriptErrorCode kErrorImportOpen = 262;
constexpr ZRScriptErrorCode kErrorImportRead = 263;
constexpr ZRScriptErrorCode kErrorImportCantModify = 264;
constexpr ZRScriptErrorCode kErrorExportObjectSnapshot = 635;
constexpr ZRScriptErrorCode kErrorImportObjectSnapshot = 636;
constexpr ZRScriptErrorCode kErrorCustomPalette = 705;
constexpr ZRScriptErrorCode kErrorOptimizedPalette = 706;
constexpr ZRScriptErrorCode kErrorScreenSnapshot = 903;

constexpr uint32_t kPaletteStandard = 1;
constexpr uint32_t kPaletteOptimized = 2;
constexpr uint32_t kPaletteCustom = 3;
constexpr uint32_t kFileWrite = 1;

// Lets a unique_ptr free a bitmap through the image library, so the early returns in the import
// and export bodies need no cleanup of their own.
struct BitmapDeleter {
    void operator()(ZRImageBitmap* bitmap) const { ZRImageBitmapFree(bitmap); }
};
using BitmapHolder = std::unique_ptr<ZRImageBitmap, BitmapDeleter>;

ZRStack* DefaultStack()
{
    return dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
}

// With no default stack the answer is false, so the missing stack has to be caught later: NewImage
// fails when it finds no owner, and ImportClip deletes its clip. The default stack is the one
// tested even when an import names another owner.
bool DefaultStackCantModify()
{
    ZRStack* stack = DefaultStack();
    return stack != nullptr && stack->IsCantModify();
}

// Snapshots have no image object of their own, so their exports take the dither setting from the
// template; without a template they dither. Exports of an image read that image's own flag
// instead.
bool TemplateDithers()
{
    return ZRtemplateimage == nullptr || !ZRtemplateimage->GetFlag(kZRImageFlagDontDither);
}

// The object drawn offscreen, its colours straight again.
ZRImageBitmap* SnapshotObject(ZRObject* object, const ZRRectangle* rect, bool withEffects, const ZRPoint* size)
{
    ZRImageBitmap* bitmap = object->RenderSnapshot(rect, size, 1.0, withEffects);
    // The pending library error is dropped and nothing is thrown here, because the callers report
    // different codes: 636 for an import, 635 for an export.
    if (bitmap == nullptr) {
        ZRErrorReset();
        return nullptr;
    }
    ZRImageBitmapUnpremultiply(bitmap);
    ZRImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

// The window id as the text names it; false when the text is no integer.
bool ParseWindowId(ZRStringRef text, uint32_t* id)
{
    double number;
    // The number is read as a real and then narrowed, so each test guards the cast: 12.5 fails the
    // floor comparison, -1 the sign test and 4294967296 the upper bound. NaN fails the first
    // comparison and infinity the last. Zero passes, and SnapshotScreen takes it as the screen
    // itself.
    if (!ZRTypeConvertStringToReal(text, &number, false) || number != std::floor(number) || number < 0 ||
        number > UINT32_MAX)
        return false;
    *id = uint32_t(number);
    return true;
}

// The pixels the screen shows: of one of its windows (id 0: the screen itself), straight colours,
// within the rectangle and at the size when given; null when the screen has none to give.
ZRImageBitmap* SnapshotScreen(uint32_t windowId, const ZRRectangle* rect, const ZRPoint* size)
{
    if (ZRscreen == nullptr)
        return nullptr;
    ZRWindowRef window = windowId != 0 ? ZRscreen->GetWindowWithId(windowId) : nullptr;
    // An id that matches no window must stop here: a null window passed on to Snapshot stands for
    // the whole screen, so the script would get the wrong pixels instead of an error.
    if (windowId != 0 && window == nullptr)
        return nullptr;
    // Snapshot is given the address of a local copy, so the caller's rectangle stays as it was. A
    // missing rectangle is passed as one of zero width and height.
    ZRRectangle area = rect != nullptr ? *rect : ZRRectangle{-32768, -32768, 0, 0};
    return ZRscreen->Snapshot(&area, window, size);
}

// The screen snapshot for an export; no pixels is error 191.
ZRImageBitmap* SnapshotScreenForExport(ZRExecContext& ctxt, ZRStringRef window, const ZRRectangle* rect,
                                       const ZRPoint* size)
{
    uint32_t id = 0;
    // A null window leaves the id at 0, which lets the screen and window exports share this
    // helper. Text that is no valid id raises the same 191 as missing pixels, whereas the window
    // import tells the two apart with 261 and 903.
    if (window != nullptr && !ParseWindowId(window, &id)) {
        ctxt.ThrowError(kErrorExportNothing);
        return nullptr;
    }
    ZRImageBitmap* bitmap = SnapshotScreen(id, rect, size);
    if (bitmap == nullptr)
        ctxt.ThrowError(kErrorExportNothing);
    return bitmap;
}

// A new image from the template, owned by owner (none: the default stack's current card), placed
// by the card's default placement; false with the context failed.
ZRImage* NewImage(ZRExecContext& ctxt, ZRObject* owner)
{
    // The default stack matters just when no owner was given. EnsureCurrentCard may still leave
    // the owner null, which the next test catches together with a missing template.
    ZRStack* stack = DefaultStack();
    if (owner == nullptr && stack != nullptr)
        owner = stack->EnsureCurrentCard();
    if (ZRtemplateimage == nullptr || owner == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return nullptr;
    }
    // The cast relies on a clone of the template image being an image too.
    auto* image = static_cast<ZRImage*>(ZRtemplateimage->Clone());
    if (image == nullptr) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return nullptr;
    }
    // The image has a parent from here on but is not yet attached to it. Until AttachNewImage
    // runs, the caller holds the sole responsibility for it and must delete it if loading the
    // content fails.
    image->ClearIds();
    image->SetParent(owner);
    return image;
}

// Gives the new image its place and "it" its long id; the image's size is its content's.
void AttachNewImage(ZRExecContext& ctxt, ZRImage* image)
{
    uint32_t width = 0, height = 0;
    image->GetContentSize(&width, &height);
    // The casts keep the low 16 bits of each size, so the content must be loaded before this point
    // and should fit: 70000 would turn into 4464. ImportImage tests for that before it gets here.
    image->SetRect(ZRRectangle{-1, -1, uint16_t(width), uint16_t(height)});
    // The handle has to be taken before attaching, since afterwards the raw pointer may be
    // dangling and could not be tested.
    ZRObjectHandle made(image);
    image->AttachToOwner(kZRControlPlaceCentred, false);
    if (!made.IsValid())
        return;  // its "new" message deleted it
    image->Redraw();
    ZRAutoRef<ZRStringRef> id;
    // Failing to set "it" does not undo the import: the image is already in place, so the error is
    // just cleared.
    if (!image->CopyLongId(id.Out()) || !ctxt.SetIt(id.Get()))
        ZRErrorReset();
}

void ImportBitmap(ZRExecContext& ctxt, const ZRImageBitmap* bitmap)
{
    ZRImage* image = NewImage(ctxt, nullptr);
    if (image == nullptr)
        return;
    // The bitmap stays with the caller, whose holder frees it after this returns. The image is not
    // attached yet, so on failure it is deleted here.
    if (!image->SetBitmap(bitmap, true)) {
        ZRErrorReset();
        delete image;
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    AttachNewImage(ctxt, image);
}

// The screen snapshot made into a new image: the recording permission, a modifiable default
// stack, then the pixels (none is error 903).
void ImportScreenSnapshot(ZRExecContext& ctxt, uint32_t windowId, const ZRRectangle* rect, const ZRPoint* size)
{
    if (!ZRSecurityEnsureCanRecord(&ctxt))
        return;
    if (DefaultStackCantModify()) {
        ctxt.ThrowError(kErrorImportCantModify);
        return;
    }
    // The holder keeps the pixels alive until ImportBitmap has put them into the image, then frees
    // them on the way out.
    BitmapHolder bitmap(SnapshotScreen(windowId, rect, size));
    if (bitmap == nullptr) {
        ctxt.ThrowError(kErrorScreenSnapshot);
        return;
    }
    ImportBitmap(ctxt, bitmap.get());
}

bool ExportToData(ZRExecContext& ctxt, const ZRImageBitmap* bitmap, uint32_t format, const ZRImagePaletteSpec* palette,
                  bool dither, const ZRImageMetadata* metadata, ZRDataRef* out)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryWriter();
    // A writer that could not be created and an encoder that failed share one exit, so the release
    // below is also reached with a null stream. The output value is left unset on this path.
    if (stream == nullptr || !ZRImageBitmapExport(bitmap, format, palette, dither, metadata, stream, nullptr)) {
        ZRIOHandleRelease(&stream);
        ZRErrorReset();
        ctxt.ThrowError(kErrorExportEncode);
        return false;
    }
    void* buffer = nullptr;
    uint32_t length = 0;
    // Taking the data closes the stream, so it is not released again after this call. On success
    // the buffer passes to the new data value; it is freed here just when one of the two steps
    // fails.
    if (ZRIOHandleTakeDataAndClose(stream, &buffer, &length) != kZRIOStatusNormal ||
        !ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(buffer), length, out)) {
        ZRMemoryDeallocate(buffer);
        ZRErrorReset();
        ctxt.ThrowError(kErrorExportEncode);
        return false;
    }
    return true;
}

// Moves what the memory writer holds into the replacement; the writer is closed either way.
bool WriteOut(ZRIOHandle* stream, ZRSFileReplacement* file)
{
    void* bytes = nullptr;
    uint64_t length = 0;
    // The write is skipped when the buffer cannot be taken, but the bytes are freed in both cases,
    // so the replacement must not hold on to them. Callers must drop their own pointer to the
    // stream.
    bool written = ZRIOHandleTakeBufferAndClose(stream, &bytes, &length) == kZRIOStatusNormal &&
                   ZRSFileReplacementWrite(file, static_cast<const uint8_t*>(bytes), size_t(length));
    ZRMemoryDeallocate(bytes);
    return written;
}

void ExportToFile(ZRExecContext& ctxt, const ZRImageBitmap* bitmap, uint32_t format, const ZRImagePaletteSpec* palette,
                  bool dither, const ZRImageMetadata* metadata, ZRStringRef file, ZRStringRef mask)
{
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    // Opened (truncated) up front, a file would lose what it held to an export that then fails.
    ZRSFileReplacement* maskFile = nullptr;
    // Both replacements are set up before any encoding, so a path that cannot be written is
    // reported as 189 without the cost of an export. The mask comes first, and is discarded if the
    // image's replacement then fails.
    ZRSFileReplacement* imageFile = nullptr;
    if ((mask != nullptr && !ZRSFileReplacementCreate(mask, &maskFile)) ||
        !ZRSFileReplacementCreate(file, &imageFile)) {
        ZRErrorReset();
        ZRSFileReplacementDiscard(maskFile);
        ctxt.ThrowError(kErrorExportOpen);
        return;
    }
    ZRIOHandle* stream = ZRIOHandleCreateMemoryWriter();
    ZRIOHandle* maskStream = maskFile != nullptr ? ZRIOHandleCreateMemoryWriter() : nullptr;
    // The exporter gets a null mask stream when no mask was asked for. When one was, failing to
    // create its stream fails the whole export rather than quietly leaving out the mask.
    bool written = stream != nullptr && (maskFile == nullptr || maskStream != nullptr) &&
                   ZRImageBitmapExport(bitmap, format, palette, dither, metadata, stream, maskStream);
    if (written) {
        // WriteOut closes the stream it is given, so exchange nulls the local first; otherwise the
        // releases below would close it a second time. If the image write fails, the mask write is
        // skipped and its stream is still there to be released.
        written = WriteOut(std::exchange(stream, nullptr), imageFile) &&
                  (maskStream == nullptr || WriteOut(std::exchange(maskStream, nullptr), maskFile));
    }
    ZRIOHandleRelease(&stream);
    ZRIOHandleRelease(&maskStream);
    // Commits start after the encoding and every write have succeeded, so a failure in those steps
    // touches neither file. A commit uses up its replacement, hence the exchange to null before
    // the discards below.
    written = written && ZRSFileReplacementCommit(std::exchange(imageFile, nullptr)) &&
              (maskFile == nullptr || ZRSFileReplacementCommit(std::exchange(maskFile, nullptr)));
    // After a full success both pointers are null here; after a failure this throws away whatever
    // was not handed to a commit.
    ZRSFileReplacementDiscard(imageFile);
    ZRSFileReplacementDiscard(maskFile);
    if (!written) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorExportEncode);
    }
}

// The image an export names: the object, else the first selected object, else the last image of
// this card.
ZRImage* ResolveExportImage(ZRExecContext& ctxt, ZRObject* object)
{
    // The fallbacks apply to a null object and not to an unsuitable one: if the first selected
    // object is a button, the export fails with 192 and does not go on to look for an image on the
    // card.
    if (object == nullptr)
        object = ZRselected.GetFirst();
    if (object == nullptr) {
        ZRStack* stack = DefaultStack();
        ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
        object =
            card != nullptr ? card->GetChildByOrdinal(kZRSelectorLast, kZRObjectTypeImage, kZRObjectTypeNone) : nullptr;
    }
    // An object that is not open is treated like none at all. This test comes before the type
    // test, so a closed object of another type gives 191, not 192.
    if (object == nullptr || object->GetOpenCount() == 0) {
        ctxt.ThrowError(kErrorExportNothing);
        return nullptr;
    }
    // This test is what makes the cast below valid, as a given or selected object may be of any
    // type.
    if (object->GetType() != kZRObjectTypeImage) {
        ctxt.ThrowError(kErrorExportNotImage);
        return nullptr;
    }
    return static_cast<ZRImage*>(object);
}

// The last path component of a path.
bool CopyLeafName(ZRStringRef path, ZRStringRef* out)
{
    // Start ends up just past the last slash. For "/a/pic.png", ten characters long, the slashes
    // at 0 and 2 leave start at 3, and the seven characters "pic.png" are copied. A path without a
    // slash is copied whole, and one that ends in a slash gives an empty name.
    uint32_t length = ZRStringGetLength(path), start = 0;
    for (uint32_t i = 0; i < length; ++i)
        if (ZRStringGetCharAtIndex(path, i) == '/')
            start = i + 1;
    return ZRStringCopySubstring(path, ZRRange{start, length - start}, out);
}

}  // namespace

void ZRInterfaceMakeStandardPalette(ZRExecContext&, ZRExportPalette& palette)
{
    // This kind needs no colour array. Like the optimized kind it leaves the colors field alone,
    // so that field must already be null or ExportPaletteFinalize would free a stray pointer.
    palette.spec = ZRImagePaletteSpec{kPaletteStandard, nullptr, 0};
}

void ZRInterfaceMakeOptimizedPalette(ZRExecContext& ctxt, const int32_t* count, ZRExportPalette& palette)
{
    // No count means 256 colours, the most that is accepted; 0 and 257 both raise 706 and leave
    // the palette unchanged.
    int32_t colors = count != nullptr ? *count : 256;
    if (colors < 1 || colors > 256) {
        ctxt.ThrowError(kErrorOptimizedPalette);
        return;
    }
    palette.spec = ZRImagePaletteSpec{kPaletteOptimized, nullptr, uint32_t(colors)};
}

void ZRInterfaceMakeCustomPalette(ZRExecContext& ctxt, ZRImagePaletteEntry* colors, uint32_t count,
                                  ZRExportPalette& palette)
{
    if (colors == nullptr || count == 0) {
        // Ownership of the array passes in with the call, even when the call fails, so a caller
        // must not free it afterwards. An array with a zero count is freed here.
        ZRMemoryDeallocate(colors);
        ctxt.ThrowError(kErrorCustomPalette);
        return;
    }
    // The spec points at the same array that the colors field owns, so the spec can be used until
    // ExportPaletteFinalize frees it and no longer.
    palette.colors = colors;
    palette.spec = ZRImagePaletteSpec{kPaletteCustom, colors, count};
}

void ZRInterfaceExportPaletteFinalize(ZRExecContext&, ZRExportPalette& palette)
{
    // The array is freed through the owning field, then both pointers to it are cleared, so no
    // stale spec remains and a second call has no array left to free.
    ZRMemoryDeallocate(palette.colors);
    palette.colors = nullptr;
    palette.spec = ZRImagePaletteSpec{0, nullptr, 0};
}

void ZRInterfaceExecImportSnapshotOfScreen(ZRExecContext& ctxt, const ZRRectangle* rect, const ZRPoint* size)
{
    // Id 0 selects the whole screen.
    ImportScreenSnapshot(ctxt, 0, rect, size);
}

void ZRInterfaceExecImportSnapshotOfWindow(ZRExecContext& ctxt, ZRStringRef window, ZRStringRef,
                                           const ZRRectangle* rect, const ZRPoint* size)
{
    uint32_t id;
    // The id is left unset when parsing fails, so it must not be read on that path. Bad text is
    // reported before the recording permission is asked for. The second string is ignored.
    if (!ParseWindowId(window, &id)) {
        ctxt.ThrowError(kErrorImportWindow);
        return;
    }
    ImportScreenSnapshot(ctxt, id, rect, size);
}

void ZRInterfaceExecImportSnapshotOfObject(ZRExecContext& ctxt, ZRObject* object, const ZRRectangle* rect,
                                           bool withEffects, const ZRPoint* size)
{
    // Testing this before the object is drawn spares the rendering when the import would be
    // refused anyway.
    if (DefaultStackCantModify()) {
        ctxt.ThrowError(kErrorImportCantModify);
        return;
    }
    BitmapHolder bitmap(SnapshotObject(object, rect, withEffects, size));
    if (bitmap == nullptr) {
        ctxt.ThrowError(kErrorImportObjectSnapshot);
        return;
    }
    ImportBitmap(ctxt, bitmap.get());
}

void ZRInterfaceExecImportImage(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef maskPath, ZRObject* owner)
{
    // Each return below has to clear the busy cursor again; there is no guard object to do it, so
    // a new early exit must do the same.
    ZRSetBusyCursor();
    ZRAutoRef<ZRDataRef> bytes, mask;
    bool opened = false;
    if (ZRSecurityEnsureCanAccessDisk(&ctxt)) {
        // The mask is loaded after the picture, and just when a path for it was given. Either load
        // failing counts as not opened.
        if (DefaultStackCantModify())
            ctxt.ThrowError(kErrorImportCantModify);
        else if (ZRSystemLoadBinaryFile(path, bytes.Out()) &&
                 (maskPath == nullptr || ZRSystemLoadBinaryFile(maskPath, mask.Out())))
            opened = true;
        else
            ZRErrorReset();
    }
    // Denied access, an unmodifiable stack and an unreadable file all meet here and raise 262. For
    // the unmodifiable stack that comes on top of the 264 already thrown.
    if (!opened) {
        ctxt.ThrowError(kErrorImportOpen);
        ZRClearBusyCursor();
        return;
    }
    ZRImage* image = NewImage(ctxt, owner);
    if (image == nullptr) {
        ZRClearBusyCursor();
        return;
    }
    image->ChangeFlag(true, kZRImageFlagAlwaysBuffer);
    // An image's rectangle holds 16-bit sizes: a larger picture would show at its size cut short.
    uint32_t width = 0, height = 0;
    // SetText must run first, as the size comes from the content it loads. A side of 65535 is
    // still accepted and 65536 is refused. The image is unattached at this point, so deleting it
    // is enough to undo the import.
    if (!image->SetText(bytes.Get(), mask.Get()) ||
        (image->GetContentSize(&width, &height) && (width > UINT16_MAX || height > UINT16_MAX))) {
        ZRErrorReset();
        delete image;
        ctxt.ThrowError(kErrorImportRead);
        ZRClearBusyCursor();
        return;
    }
    // A name that the clone brought from the template is kept. Otherwise the file's last path
    // component is used, and failing to make that name leaves the image unnamed without failing
    // the import.
    if (ZRNameIsEmpty(image->GetName())) {
        ZRAutoRef<ZRStringRef> leaf;
        ZRAutoRef<ZRNameRef> name;
        if (CopyLeafName(path, leaf.Out()) && ZRNameCreate(leaf.Get(), name.Out()))
            image->SetName(name.Get());
        else
            ZRErrorReset();
    }
    // Attaching comes last so that the image has its content and name by the time its "new"
    // message reaches a script.
    AttachNewImage(ctxt, image);
    ZRClearBusyCursor();
}

namespace {

// One body serves both clip types: Clip fixes the class that is created and reads the file, and
// add is the stack method that files it in the matching list.
template <class Clip>
void ImportClip(ZRExecContext& ctxt, ZRStringRef path, void (ZRStack::*add)(ZRObject*))
{
    ZRSetBusyCursor();
    ZRIOHandle* file = nullptr;
    if (ZRSecurityEnsureCanAccessDisk(&ctxt)) {
        if (DefaultStackCantModify())
            ctxt.ThrowError(kErrorImportCantModify);
        else if ((file = ZRFileOpen(path, 0, false, false, 0)) == nullptr)
            ZRErrorReset();
    }
    // A null handle doubles as the failure flag for denied access, an unmodifiable stack and a
    // file that would not open, just as the opened flag does in the image import.
    if (file == nullptr) {
        ctxt.ThrowError(kErrorImportOpen);
        ZRClearBusyCursor();
        return;
    }
    auto* clip = new (std::nothrow) Clip;
    // The nothrow form of new gives null instead of an exception, so running out of memory ends in
    // the same 263 as an unreadable clip, and deleting null is harmless.
    if (clip == nullptr || !clip->Import(path, file)) {
        ZRErrorReset();
        delete clip;
        ctxt.ThrowError(kErrorImportRead);
    } else if (ZRStack* stack = DefaultStack()) {
        (stack->*add)(clip);
    } else {
        // Without a default stack nothing takes the clip over, so it is destroyed here rather than
        // leaked.
        delete clip;
        ctxt.ThrowError(kErrorImportRead);
    }
    // The file is closed whether or not the import worked, so a clip must not keep the handle
    // after Import returns.
    ZRIOHandleRelease(&file);
    ZRClearBusyCursor();
}

}  // namespace

void ZRInterfaceExecImportAudioClip(ZRExecContext& ctxt, ZRStringRef path)
{
    ImportClip<ZRAudioClip>(ctxt, path, &ZRStack::AddAudioClip);
}

void ZRInterfaceExecImportVideoClip(ZRExecContext& ctxt, ZRStringRef path)
{
    ImportClip<ZRVideoClip>(ctxt, path, &ZRStack::AddVideoClip);
}

void ZRInterfaceExecExportSnapshotOfScreen(ZRExecContext& ctxt, const ZRRectangle* rect, const ZRPoint* size,
                                           uint32_t format, const ZRImagePaletteSpec* palette,
                                           const ZRImageMetadata* metadata, ZRDataRef* out)
{
    // A null window asks for the whole screen. When no bitmap comes back the helper has already
    // thrown, so there is nothing more to report.
    BitmapHolder bitmap(SnapshotScreenForExport(ctxt, nullptr, rect, size));
    if (bitmap != nullptr)
        ExportToData(ctxt, bitmap.get(), format, palette, TemplateDithers(), metadata, out);
}

void ZRInterfaceExecExportSnapshotOfScreenToFile(ZRExecContext& ctxt, const ZRRectangle* rect, const ZRPoint* size,
                                                 uint32_t format, const ZRImagePaletteSpec* palette,
                                                 const ZRImageMetadata* metadata, ZRStringRef file, ZRStringRef mask)
{
    BitmapHolder bitmap(SnapshotScreenForExport(ctxt, nullptr, rect, size));
    if (bitmap != nullptr)
        ExportToFile(ctxt, bitmap.get(), format, palette, TemplateDithers(), metadata, file, mask);
}

void ZRInterfaceExecExportSnapshotOfWindow(ZRExecContext& ctxt, ZRStringRef window, ZRStringRef,
                                           const ZRRectangle* rect, const ZRPoint* size, uint32_t format,
                                           const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                           ZRDataRef* out)
{
    // The text is parsed inside the helper, so a malformed id and an unknown window both reach the
    // script as 191. The second string is ignored here too.
    BitmapHolder bitmap(SnapshotScreenForExport(ctxt, window, rect, size));
    if (bitmap != nullptr)
        ExportToData(ctxt, bitmap.get(), format, palette, TemplateDithers(), metadata, out);
}

void ZRInterfaceExecExportSnapshotOfWindowToFile(ZRExecContext& ctxt, ZRStringRef window, ZRStringRef,
                                                 const ZRRectangle* rect, const ZRPoint* size, uint32_t format,
                                                 const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                                 ZRStringRef file, ZRStringRef mask)
{
    BitmapHolder bitmap(SnapshotScreenForExport(ctxt, window, rect, size));
    if (bitmap != nullptr)
        ExportToFile(ctxt, bitmap.get(), format, palette, TemplateDithers(), metadata, file, mask);
}

void ZRInterfaceExecExportSnapshotOfObject(ZRExecContext& ctxt, ZRObject* object, const ZRRectangle* rect,
                                           bool withEffects, const ZRPoint* size, uint32_t format,
                                           const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                           ZRDataRef* out)
{
    BitmapHolder bitmap(SnapshotObject(object, rect, withEffects, size));
    // Unlike the screen helper, SnapshotObject stays silent on failure, so the error has to be
    // raised here.
    if (bitmap == nullptr) {
        ctxt.ThrowError(kErrorExportObjectSnapshot);
        return;
    }
    ExportToData(ctxt, bitmap.get(), format, palette, TemplateDithers(), metadata, out);
}

void ZRInterfaceExecExportSnapshotOfObjectToFile(ZRExecContext& ctxt, ZRObject* object, const ZRRectangle* rect,
                                                 bool withEffects, const ZRPoint* size, uint32_t format,
                                                 const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                                 ZRStringRef file, ZRStringRef mask)
{
    // The pixels are made before ExportToFile asks for disk access, so a failed rendering is
    // reported as 635 ahead of any permission error.
    BitmapHolder bitmap(SnapshotObject(object, rect, withEffects, size));
    if (bitmap == nullptr) {
        ctxt.ThrowError(kErrorExportObjectSnapshot);
        return;
    }
    ExportToFile(ctxt, bitmap.get(), format, palette, TemplateDithers(), metadata, file, mask);
}

void ZRInterfaceExecExportImage(ZRExecContext& ctxt, ZRObject* object, uint32_t format,
                                const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata, ZRDataRef* out)
{
    ZRImage* image = ResolveExportImage(ctxt, object);
    if (image == nullptr)
        return;
    // An image with no area exports as empty data and not as an error. The shared empty value is
    // retained because the caller receives a reference of its own to release.
    if (image->GetRect().width == 0 || image->GetRect().height == 0) {
        *out = static_cast<ZRDataRef>(ZRValueRetain(kZREmptyData));
        return;
    }
    BitmapHolder bitmap(image->CopyDisplayedBitmap());
    if (bitmap == nullptr) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorExportEncode);
        return;
    }
    // The image's own flag decides dithering here, not the template's as for snapshots.
    ExportToData(ctxt, bitmap.get(), format, palette, !image->GetFlag(kZRImageFlagDontDither), metadata, out);
}

void ZRInterfaceExecExportImageToFile(ZRExecContext& ctxt, ZRObject* object, uint32_t format,
                                      const ZRImagePaletteSpec* palette, const ZRImageMetadata* metadata,
                                      ZRStringRef file, ZRStringRef mask)
{
    ZRImage* image = ResolveExportImage(ctxt, object);
    if (image == nullptr)
        return;
    BitmapHolder bitmap(image->CopyDisplayedBitmap());
    // Having no displayed pixels is reported with the same 190 as a failed encoding, and no
    // replacement file has been created yet.
    if (bitmap == nullptr) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorExportEncode);
        return;
    }
    ExportToFile(ctxt, bitmap.get(), format, palette, !image->GetFlag(kZRImageFlagDontDither), metadata, file, mask);
}
