// The image control: its stored contents (the bytes of a GIF, JPEG or PNG file, a compiled drawing,
// run-length planes, or a reference to a file) and the rep that shows them, the settings that say
// how it shows them (hot spot, angle, flips, resize quality, centre rectangle, animation repeats),
// its opening and frame animation, the objects that show it as referrers, the edit commands (crop,
// flip, rotate) and its stack-file record. Frames are decoded by the rep, only when asked for.
#pragma once
#include <cstdint>
#include <vector>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"
#include "graphics/geometry.h"
#include "graphics/image.h"

class ZRImageRep;
class ZRMutableImageRep;
struct ZRImageBitmap;
struct ZRImageCompressedBitmap;
struct ZRPattern;
struct ZRCursor;
struct ZRImageCursorCapabilities;
using ZRGContextRef = struct ZRGContextRecord*;
using ZRGPaintRef = struct ZRGPaintRecord*;

// "bufferhiddenimages": images are opened and decoded even while hidden.
extern bool ZRbufferhiddenimages;
// While set, opening an image arms its animation even where the control is not visible (a field
// run opens the image it shows so).
extern bool ZRimageanimateopen;

// Bits of the image's flag word (all of them are written with the object's flags).
constexpr uint32_t kZRImageFlagDontDither = 0x4000;
constexpr uint32_t kZRImageFlagNoPalette = 0x8000;
constexpr uint32_t kZRImageFlagFileReference = 0x10000;
constexpr uint32_t kZRImageFlagTransient = 0x80000;
constexpr uint32_t kZRImageFlagRepeatCount = 0x100000;
constexpr uint32_t kZRImageFlagPalindromeFrames = 0x200000;
constexpr uint32_t kZRImageFlagStoredSize = 0x800000;
constexpr uint32_t kZRImageFlagAlwaysBuffer = 0x1000000;
constexpr uint32_t kZRImageFlagConstantMask = 0x2000000;
constexpr uint32_t kZRImageFlagAngle = 0x4000000;
// The stored data's compression code.
constexpr uint32_t kZRImageFlagCompressionMask = 0x460000;
// Everything that says what the contents are.
constexpr uint32_t kZRImageFlagKindMask =
    kZRImageFlagNoPalette | kZRImageFlagFileReference | kZRImageFlagCompressionMask | kZRImageFlagTransient;

// A centre rectangle's x when there is none.
constexpr int16_t kZRImageNoCenterRect = -32768;

// What the image shows.
enum ZRImageContentKind : uint8_t {
    kZRImageContentNone = 0,
    kZRImageContentStored = 1,
    kZRImageContentFile = 2,
};

// Held over the reading of a stack or of copied objects: an image read meanwhile whose filename is
// a URL keeps the name and asks for its picture once the outermost read is over. Asking runs the URL library's script,
// which may read or save stacks itself and so reset the font table the read still gives its
// controls' fonts from.
class ZRImageFetchDeferral {
public:
    ZRImageFetchDeferral();
    ~ZRImageFetchDeferral();
    ZRImageFetchDeferral(const ZRImageFetchDeferral&) = delete;
    ZRImageFetchDeferral& operator=(const ZRImageFetchDeferral&) = delete;
};

class ZRImage : public ZRControl {
public:
    ZRImage();
    // Copies the settings and shares nothing: the stored data is copied, the frame starts at 0.
    ZRImage(const ZRImage& source);
    ~ZRImage() override;

    ZRObjectType GetType() const override { return kZRObjectTypeImage; }
    const char* GetTypeName() const override { return "image"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    const ZRPropertyTable* GetPropertyTable() const override;
    ZRControl* Clone() const override;
    // Opens the control; its first opening opens the image when hidden images are buffered or
    // alwaysBuffer is set.
    uint32_t Open() override;
    // The last closing closes the image.
    void Close() override;
    // "internal" steps the animation; other messages go to the base.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    // A hidden image stops animating unless hidden images are buffered or a referrer (a field's
    // run, a button's icon) shows it; showing it again schedules the next frame.
    void SetVisibleProperty(ZRExecContext& context, uint32_t partId, bool on) override;
    // The ink and blend level show wherever the image is drawn: its referrers hear of them.
    void SetInkProperty(ZRExecContext& context, uint32_t partId, uint32_t ink) override;
    void SetBlendLevelProperty(ZRExecContext& context, uint32_t partId, uint32_t level) override;

    // Tag 14, the common record, then the stored data (or the file name), the hot spot and the
    // angle; the extended block leads with the resize quality and a header for the centre rectangle.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;
    // While a record is written or read: the legacy palette the colour table carries.
    std::vector<ZRColor>* GetRecordColorTable() override;

    // --- Contents
    // Takes the record (which the image then owns, also on failure). Codes other than run-length,
    // GIF, JPEG, PNG and drawing fail, as does encoded data whose header cannot be read. On success
    // the kind bits follow the record and the file name empties.
    bool SetCompressedBitmap(ZRImageCompressedBitmap* record);
    // Encodes the bitmap by the paintcompression setting; the angle becomes 0, and with
    // updateSize (and lockLoc clear) the rectangle takes the bitmap's size.
    bool SetBitmap(const ZRImageBitmap* bitmap, bool updateSize);
    // An empty name drops the contents; another refers to the file, true when it holds an image
    // whose header can be read (the name is kept either way).
    bool SetFileName(ZRStringRef name);
    // Drops the contents and the kind bits.
    void ClearContents();
    // Adopts the contents' pixel size about the rectangle's centre (unless lockLoc) and starts a
    // multi-frame image's repeats.
    void ContentsChanged();

    ZRImageContentKind GetContentKind() const { return m_kind; }
    const ZRImageCompressedBitmap* GetStoredData() const { return m_data; }
    // The compression code of the stored data; 0 without.
    uint32_t GetCompression() const;
    // The compression code of what the image shows: a file's format too; 0 without contents.
    uint32_t GetRepCompression() const;
    // The contents' pixel size; false without contents.
    bool GetContentSize(uint32_t* outWidth, uint32_t* outHeight) const;
    uint32_t GetFrameCount() const { return m_kind == kZRImageContentNone ? 0 : m_frameCount; }
    // The bytes the text property answers: the encoded or drawing bytes, the run-length data or its
    // first plane; empty without stored data.
    bool CopyText(ZRDataRef* outData) const;
    // Sets the contents from the bytes of an image file; false (contents unchanged) when they are no
    // image this engine can read. The bytes of a netpbm mask file given with a netpbm image make
    // the pixels transparent where the mask is not white; a mask that cannot be read, or of another
    // size, fails. Other images ignore the mask.
    bool SetText(ZRDataRef data, ZRDataRef mask = nullptr);
    // The size of the stored data in bytes.
    uint32_t GetStoredSize() const;
    // The current frame decoded and scaled to the rectangle's size (unpremultiplied); null without
    // contents or when they cannot be decoded. The caller frees it with ZRImageBitmapFree.
    ZRImageBitmap* CopyFrameAtRectSize() const;

    // A rectangle larger than a point hits where it meets the rectangle; a point hits where the
    // pixel the image shows there is not transparent, through its angle, flips and scale (anywhere
    // on a selected image, a drawing, or one whose pixels cannot be had).
    bool IntersectsRect(const ZRRectangle& test) override;

    // Stores the rectangle; a turned image (without lockLoc) takes the size of the box its contents
    // turn into, about the new rectangle's centre. Referrers hear of a new size.
    void SetRect(const ZRRectangle& rect) override;

    // The control's drawing (controls/image_drawing.cpp): the current frame at the rectangle's size
    // where the dirty rectangle meets it, then the border and the focus border.
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;
    // Draws the whole image as it shows, without its border or focus, at its rectangle's size
    // centred on the card point (x, y) instead of where it stands: a field's run shows it so.
    void DrawCentered(ZRContext& context, int16_t x, int16_t y);
    // Draws it so within box, placed by a button's icon gravity: 1 left, 2 top, 3 right, 4 bottom
    // (centred the other way), 5 to 8 the corners (top left, top right, bottom left, bottom
    // right), 9 centred, 10 to 12 scaled to the whole box.
    void DrawInRect(ZRContext& context, const ZRRectangle& box, uint32_t gravity);
    // Plays a compiled drawing's contents into the rectangle as they show (turned, mirrored), within
    // area; false when the contents are no drawing.
    bool DrawDrawing(ZRContext& context, const ZRRectangle& area);
    // Plays a compiled drawing's contents through transform (from the contents' pixels), in the
    // image's foreground where the drawing asks for the current colour; false when they are no
    // drawing.
    bool PlayDrawing(ZRGContextRef gc, const ZRGAffineTransform& transform) const;
    // Plays a compiled drawing into the rectangle around the centre rectangle (corners kept, edges
    // and centre stretched) as the card shows it; false when there is no centre rectangle, the
    // drawing is turned or mirrored, needs no scaling, or its corners do not fit the rectangle.
    bool PlayNineSliceDrawing(ZRGContextRef gc) const;
    // The paint of a drawing's current colour: the foreground, opaque; null when it cannot be made.
    ZRGPaintRef CreateCurrentColorPaint() const;
    // Maps the contents' pixels (width x height) onto the rectangle as they show: turned about
    // their centre by the angle, mirrored by the flips, and fitted to the rectangle's size.
    ZRGAffineTransform ComputeDisplayTransform(uint32_t width, uint32_t height) const;
    // Draws the frame scaled to the rectangle around the centre rectangle (corners kept, edges and
    // centre stretched), within area; false when there is no centre rectangle or nothing to
    // scale (or the image is turned, flipped or being painted).
    bool DrawNineSlice(ZRContext& context, const ZRRectangle& area);

    // --- Settings
    ZRStringRef GetFileName() const { return m_fileName.Get(); }
    int16_t GetXHot() const { return m_xHot; }
    int16_t GetYHot() const { return m_yHot; }
    // Clamped to 1..the contents' width and height (the rectangle's without contents).
    void SetHotSpot(int32_t x, int32_t y);
    uint16_t GetAngle() const { return m_angle; }
    // Any whole number of degrees, stored as 0..359; the rectangle turns with the contents.
    void SetAngle(int32_t degrees);
    uint8_t GetFlips() const { return m_flips; }
    void SetFlips(uint8_t flips) { m_flips = flips & 3; }
    uint8_t GetResizeQuality() const { return m_resizeQuality; }
    void SetResizeQuality(uint8_t quality) { m_resizeQuality = quality > 2 ? 2 : quality; }
    int16_t GetRepeatCount() const { return m_repeatCount; }
    void SetRepeatCount(int32_t count);
    int16_t GetCurrentFrame() const { return m_currentFrame; }
    // Clamped to the frames there are.
    void SetCurrentFrame(int32_t index);
    bool HasCenterRect() const { return m_centerRect.x != kZRImageNoCenterRect; }
    const ZRRectangle& GetCenterRect() const { return m_centerRect; }
    // Null removes it; x and y below 1 become 0.
    void SetCenterRect(const ZRRectangle* rect);

    // --- The rep (borrowed; null without contents)
    ZRImageRep* GetRep() const { return m_rep; }
    // The rep decodes the contents; the rectangle's size is not touched.
    void SetRep(ZRImageRep* rep);

    // --- Opening and animation
    // Opens one level: the first adopts the rep's size about the centre (unless lockLoc), decodes
    // ahead when buffering, and arms the animation of several frames.
    void OpenImage();
    // Closes one level, cancelling the frame messages; nothing when not open.
    void CloseImage();
    uint32_t GetImageOpenCount() const { return m_openImages; }
    // Decodes the first frame at the stack's density into the rep cache; false when it cannot.
    bool Prepare();
    // Called when a draw ends: a pending animation schedules its next frame.
    void StartAnimation();
    // One step of the animation, with palindrome play and repeat counting.
    void AdvanceFrame();
    bool IsAnimationPending() const { return m_animationPending; }

    // --- Objects that show the image (a button's icon), told of its changes
    void AddReferrer(ZRObject* object);
    // Opens the image for an object that shows it (animated even where the control is hidden when
    // asked) and adds the object as a referrer holding that open level; an object that holds one
    // already only moves to the front. The level is closed when the object lets go or is dropped.
    void OpenForReferrer(ZRObject* object, bool animate);
    // Drops the object from the referrers, closing the level it held open.
    void ReleaseReferrer(ZRObject* object);
    // Every referrer that still exists hears of the change; one that answers false, or every one
    // when final, is dropped.
    void NotifyReferrers(bool final);
    uint32_t GetReferrerCount() const;

    // --- Edit commands
    // The displayed pixels (the current frame at the rectangle's size, angle and flips applied,
    // straight alpha); null without contents. The caller frees the bitmap.
    ZRImageBitmap* CopyDisplayedBitmap() const;
    // Display flip without touching the pixels: toggles the horizontal or vertical bit.
    void Flip(bool horizontal);
    // Flips the stored pixels; false when they cannot be had or stored.
    bool FlipPixels(bool horizontal);
    // Rotates the stored pixels by degrees (1 to 359) about their centre, the rectangle growing to
    // hold them; false when they cannot be had or stored.
    bool RotatePixels(int32_t degrees);
    // Rotates by degrees (1 to 359) the selection of the pixels being painted, lifting it and
    // turning it about its centre within the picture; without one, the whole picture as
    // RotatePixels does.
    bool RotateSelection(int32_t degrees);
    // Flips the selection of the pixels being painted in place; false (nothing done) when they
    // have none.
    bool FlipSelection(bool horizontal);
    // Keeps what lies inside rect (card coordinates): the rectangle becomes rect, pixels outside
    // the old rectangle are transparent. A drawing only changes its rectangle.
    bool Crop(const ZRRectangle& rect);
    // A pointer-tool resize by a handle with Control held crops instead of scaling: while it lasts
    // the picture shows at its size from before, anchored to the edges not dragged, and the
    // release keeps what the rectangle then shows. Images that refer to a file, drawings and empty
    // images resize as usual.
    bool IsCropResizing() const { return m_cropResizing; }

    // --- Painting (controls/image_paint_editing.cpp)
    // The paint tools take presses, moves and releases while one of them is the tool; the other
    // tools get the control's own handling.
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // A paint step undoes by swapping the pixels with those before it.
    void Undo(ZRUndoRecord* record) override;
    void FreeUndo(ZRUndoRecord* record) override;
    // The tool in force for the image.
    uint32_t GetPaintTool();
    bool IsEditing() const;
    // The editable rep while editing, else null (borrowed).
    ZRMutableImageRep* GetEditingRep() const;
    // The displayed pixels (angle and flips baked in; a clear bitmap without contents) become an
    // editable rep. False for an image that refers to a file, or when memory runs out (nothing
    // pending).
    bool BeginEditing();
    // The edited pixels are stored by the paintcompression setting and the editable rep goes; a
    // lifted selection is stamped first. Nothing when not editing.
    void EndEditing();
    // Ends editing before the stored data is read, saved or copied.
    void FlushEditing();
    // Ends the action under way and stamps a lifted selection.
    void EndPaintAction();
    // The selection's outline marches: "internal" comes after delay milliseconds, and then every
    // "moveSpeed" milliseconds while the edited pixels have a selection. Starting again replaces
    // the message pending.
    void StartSelectionOutline(uint32_t delay);
    void StopSelectionOutline();
    // The image whose painted pixels have a selection, or null: the one the clipboard commands
    // copy and cut from.
    static ZRImage* GetPaintSelectionImage();
    // The image a paint tool is painting, or null: the one a pasted picture floats in.
    static ZRImage* GetPaintTarget();
    // The selection's pixels (all of them without a selection) go onto the clipboard as a PNG;
    // cutting then clears them. False when the image is not being painted or the clipboard
    // cannot be written.
    bool CopySelection();
    bool CutSelection();
    // A picture (the bytes of an image file) floats as a new selection in the middle of the
    // selection or of the image; false when it is no picture or the image cannot be painted.
    bool PasteImage(ZRDataRef picture);

    // --- The magnifier view (controls/image_magnifier.cpp): an area of the image shown eight
    // times larger by the magnifier control of a stack named "Magnify", which hands its mouse
    // events back here so that the paint tools work in the enlarged view.
    // Opens the view on the area centred on (x, y) of the image's pixels; the image is then the
    // magnified one, with or without a "Magnify" stack to show it.
    void OpenMagnifier(int32_t x, int32_t y);
    // Ends the view; with closeWindow the "Magnify" stack closes too.
    void CloseMagnifier(bool closeWindow);
    bool IsMagnified() const { return m_magnified; }
    // The magnified area drawn at eight times its size (the magnifier's own coordinates).
    void DrawMagnifier(ZRContext& context, const ZRRectangle& dirty);
    // The magnifier's events: points in its coordinates become the image's; each answers whether
    // it was handled.
    bool MagnifierMouseMove(int16_t x, int16_t y);
    bool MagnifierMouseDown(uint16_t button);
    bool MagnifierMouseUp(uint16_t button);
    bool MagnifierDoubleDown(uint16_t button);
    bool MagnifierDoubleUp(uint16_t button);
    // The part of the magnifier that shows a rectangle of the card is redrawn.
    void RedrawMagnifierRect(const ZRRectangle& rect);
    // The marching outline round the magnified area, drawn on the image (card coordinates).
    void DrawMagnifierOutline(ZRContext& context);

    // --- Patterns and cursors
    // A fill pattern of the image (one reference): its rep drawn at the rectangle's size, or a
    // transparent rectangle without contents. False when memory runs out.
    bool CreatePattern(ZRPattern** outPattern);
    // The first frame as a graphics image (one reference); null for drawings or without contents.
    ZRGImageRef CopyFirstFrameImage();
    // A platform cursor of the displayed pixels fitted to the screen's cursors; null when the
    // screen makes none (headless) or the pixels cannot be had.
    ZRCursor* CreateCursor(const ZRImageCursorCapabilities& capabilities);
    // The first frame and the hot spot become the brush, eraser or spray shape (by the property
    // code of that setting).
    void SetAsToolCursor(uint32_t propertyCode);

private:
    friend class ZRImageFetchDeferral;

    // The file name a record refers to (SetFileName, or held back while a read is deferring).
    void LoadFileName(ZRStringRef name);
    // The picture held back by LoadFileName, unless the contents changed since.
    void FetchDeferred();
    void DropData();
    // The size the image shows at, adopted about the centre unless lockLoc; true when it changed.
    bool AdoptContentSize();
    // The rectangle takes the size of the box the contents turn into at angle (their own size at
    // 0), about its centre; nothing with lockLoc, where the turned contents are fitted to it.
    void ApplyAngle(uint16_t angle);
    // rect resized to that box about its centre (the rectangle's own size turns without contents).
    ZRRectangle TurnedRect(const ZRRectangle& rect, uint16_t angle) const;
    void ScheduleFrame();
    void CancelFrames();
    // One step of the selection's marching outline; true when the image was being edited.
    bool StepSelectionOutline();
    // One refresh of the magnifier: the outline round its area marches, and a tool that does not
    // paint closes the view.
    void RefreshMagnifier();
    // The magnified area's outline in card coordinates, as wide as it is drawn.
    ZRRectangle MagnifierOutlineRect() const;
    // The magnified area's pixels (premultiplied, rows of its width) as the card shows them;
    // empty when they cannot be had.
    std::vector<uint32_t> CopyMagnifiedArea();
    // The magnified area dragged by its outline with a paint tool: a press on the outline starts
    // the drag, moves carry the area (kept inside the image) and the release ends it. Each answers
    // whether it took the event.
    bool MagnifyAreaMouseDown();
    bool MagnifyAreaMouseMove();
    bool MagnifyAreaMouseUp();
    // The rep made from the stored contents or the file name.
    void RemakeRep();
    // The size the pixels show at: the rectangle's, or during a crop-resize the size before it.
    void GetShownSize(uint16_t* outWidth, uint16_t* outHeight) const;
    // The pixels a crop-resize shows: those from before it at their size, in a bitmap of the
    // rectangle's size, anchored to the edges not dragged. Null when they cannot be had.
    ZRImageBitmap* CopyCropResizedBitmap() const;
    // The release of a crop-resize stores what it shows; nothing when the size did not change.
    void EndCropResize();

    ZRImageContentKind m_kind = kZRImageContentNone;
    ZRImageCompressedBitmap* m_data = nullptr;
    // The pixel size and frame count of the contents, read from their header.
    uint32_t m_contentWidth = 0;
    uint32_t m_contentHeight = 0;
    uint32_t m_frameCount = 1;
    ZRRectangle m_centerRect = {kZRImageNoCenterRect, kZRImageNoCenterRect, 65535, 65535};
    uint8_t m_flips = 0;
    int16_t m_xHot = 1;
    int16_t m_yHot = 1;
    uint16_t m_angle = 0;
    int16_t m_currentFrame = 0;
    int16_t m_repeatCount = 0;
    int16_t m_repeatsLeft = 0;
    uint8_t m_resizeQuality = 0;
    ZRAutoRef<ZRStringRef> m_fileName;
    // The file name's picture waits for the end of a read (LoadFileName).
    bool m_fetchDeferred = false;
    ZRImageRep* m_rep = nullptr;
    // The last point a paint tool's move gave (card coordinates).
    ZRPoint m_paintMouse = {0, 0};
    bool m_cropResizing = false;
    uint16_t m_preResizeWidth = 0;
    uint16_t m_preResizeHeight = 0;
    bool m_magnified = false;
    bool m_magnifierPressed = false;
    // The magnified area is being dragged by its outline; the last point of that drag.
    bool m_draggingMagnifyArea = false;
    ZRPoint m_magnifyDragAnchor = {0, 0};
    uint32_t m_openImages = 0;
    bool m_animationPending = false;
    bool m_framePosted = false;
    bool m_backwards = false;
    struct Referrer;
    Referrer* m_referrers = nullptr;
    void CloseLevels(uint32_t levels);
    // The palette and the set-aside colours of the record being written or read.
    struct RecordState;
    RecordState* m_recordState = nullptr;
};

extern const ZRPropertyTable kZRImagePropertyTable;
