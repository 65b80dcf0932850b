// Painting on an image: the editable rep an image control shows while the paint tools work on it
// (its bitmap, undo copy, lifted selection and the tool action under way), the engine-wide paint
// state, and the settings the tools read. Points arrive in card coordinates; the image's origin
// turns them into bitmap coordinates. The rep keeps straight (unpremultiplied) pixels between
// actions; drawing premultiplies for the length of one step.
#pragma once
#include <cstdint>
#include <vector>

#include "images/image_rep.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"

class ZRImage;
class ZRContext;
struct ZRImageBitmap;
struct ZRImageToolCursor;
struct ZRPattern;

// The settings of the paint tools that the global properties set ("filled", "centered",
// "multiple", "roundEnds", "lineSize", "startAngle", "dashes").
struct ZRPaintSettings {
    bool filled = false;
    bool centered = false;
    bool multiple = false;
    bool roundEnds = false;
    uint16_t lineSize = 0;
    uint16_t startAngle = 0;
    std::vector<uint8_t> dashes;  // empty: solid
};
extern ZRPaintSettings ZRpaintsettings;

// The action paints transparent (set by the secondary button for its action).
extern bool ZRpainterase;
// The tool to go back to after select all or paste chose the select tool; 0 for none.
extern uint32_t ZRpaintsavedtool;
// The current shape's rectangle, in bitmap coordinates.
extern ZRRectangle ZRpaintshaperect;
// The image that holds the selection, and the image in which the last action began.
extern ZRObjectHandle ZReditedimage;
extern ZRObjectHandle ZRpaintedimage;
// The phase (0 to 7) of the marching outlines round a selection and round the magnified area.
extern uint8_t ZRoutlinephase;
// The patterns the brush and the pen paint with instead of their colours ("brushPattern" and
// "penPattern"), held through the image pattern cache; null paints the colour.
extern ZRPattern* ZRbrushpaintpattern;
extern ZRPattern* ZRpenpaintpattern;

// Tool numbers the paint tools answer to (the "tool" property's numbers).
enum ZRPaintTool : uint32_t {
    kZRPaintToolBrush = 2,
    kZRPaintToolBucket = 3,
    kZRPaintToolCurve = 5,
    kZRPaintToolDropper = 6,
    kZRPaintToolEraser = 7,
    kZRPaintToolLasso = 12,
    kZRPaintToolLine = 13,
    kZRPaintToolOval = 14,
    kZRPaintToolPencil = 15,
    kZRPaintToolPolygon = 17,
    kZRPaintToolRectangle = 18,
    kZRPaintToolRegularPolygon = 19,
    kZRPaintToolRoundRectangle = 20,
    kZRPaintToolSelect = 24,
    kZRPaintToolSpray = 25,
};
// The most points a polygon or curve holds.
constexpr uint32_t kZRPaintMostPoints = 3500;

// True for the tools that paint on images (the press begins editing).
bool ZRPaintIsPaintTool(uint32_t tool);

// Turned pixels fitted to a box of at most width x height: the transparent margins the turn added
// are trimmed and what is left is cut to the box about its centre. Null (nothing pending) when
// nothing shows or memory runs out; the caller frees the bitmap.
ZRImageBitmap* ZRPaintFitTurned(const ZRImageBitmap* turned, uint32_t width, uint32_t height);

// A dashed rectangle drawn just inside rect in the screen's black and white, its dashes moved
// along by phase (0 to 7) pixels.
void ZRDrawMarchingOutline(ZRContext& context, const ZRRectangle& rect, uint8_t phase);

class ZRMutableImageRep final : public ZRImageRep {
public:
    // A new rep with one reference, editing a copy of bitmap for image. False with out-of-memory
    // pending.
    static bool Create(ZRImage* image, const ZRImageBitmap* bitmap, ZRMutableImageRep** outRep);
    ~ZRMutableImageRep() override;

    ZRImageRepType GetType() const override { return kZRImageRepTypeMutable; }
    uint32_t GetCompression() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    bool GetFrameDuration(uint32_t index, uint32_t* outDuration) override;
    // Frame 0: a copy of the pixels, the rep retained until the unlock.
    bool LockBitmapFrame(uint32_t index, float densityScale, ZRImageBitmap** outBitmap) override;
    void UnlockBitmapFrame(uint32_t index, ZRImageBitmap* bitmap) override;
    bool LockImageFrame(uint32_t index, float densityScale, ZRImageGFrame* outFrame) override;
    void UnlockImageFrame(uint32_t index, ZRImageGFrame* frame) override;
    bool GetGeometry(uint32_t* outWidth, uint32_t* outHeight) override;
    bool GetMetadata(ZRImageMetadata* outMetadata) override;
    bool IsLocked() override { return m_recordingUndo; }

    // The pixels being painted (straight alpha), lent.
    const ZRImageBitmap* GetBitmap() const { return m_bitmap; }
    // Whether any action changed the pixels since editing began.
    bool HasChanged() const { return (m_state & kStateChanged) != 0; }
    bool IsActing() const { return (m_state & kStateActing) != 0; }

    // --- Mouse (card coordinates); each answers whether it handled the event.
    bool MouseMove(int16_t x, int16_t y);
    bool MouseDown(uint16_t button);
    bool MouseUp(uint16_t button);
    bool MouseDoubleDown(uint16_t button);
    bool MouseDoubleUp(uint16_t button);
    // Ends the action under way (completes a polygon or curve).
    void EndAction();
    // Draws a lifted selection over the image (card coordinates) and the selection's marching
    // outline, which a script's drag leaves out.
    void DrawSelection(ZRContext& context);

    // --- Undo: the bitmap and the copy taken before the last action swap places.
    void Undo();
    void FreeUndo();

    // --- The selection (bitmap coordinates)
    bool HasSelection() const { return (m_state & kStateSelection) != 0; }
    bool IsSelectionLifted() const { return (m_state & kStateLifted) != 0; }
    const ZRRectangle& GetSelectionRect() const { return m_selectionRect; }
    // A copy of the selection's pixels (the whole bitmap without one). False with out-of-memory
    // pending.
    bool CopySelection(ZRImageBitmap** outBitmap);
    void SelectAll();
    void DeleteSelection();
    // The bitmap (copied) floats, centred in the selection or the whole bitmap, as a new lifted
    // selection. False with out-of-memory pending. The rep may be gone afterwards (RecordUndo).
    bool PasteAsSelection(const ZRImageBitmap* bitmap);
    void FlipSelection(bool horizontal);
    // Turns the selection (the whole bitmap without one) about its centre; the image keeps its
    // size and what falls outside the bitmap is cut.
    void RotateSelection(int32_t degrees);
    // Stamps a lifted selection into the pixels and forgets the selection.
    void DropSelection();

private:
    static constexpr uint32_t kStateLifted = 0x2000;
    static constexpr uint32_t kStateMoving = 0x8000;
    static constexpr uint32_t kStateActing = 0x20000;
    static constexpr uint32_t kStateSelection = 0x40000;
    static constexpr uint32_t kStateChanged = 0x400000;

    explicit ZRMutableImageRep(ZRImage* image);

    ZRImage* Image() const;
    ZRPoint Origin() const;
    ZRPoint ToBitmap(ZRPoint card) const;
    uint32_t Tool() const;
    // Redraws a rectangle of bitmap coordinates on the image.
    void RedrawBitmapRect(const ZRRectangle& rect);
    void RedrawAll();
    ZRRectangle BitmapBounds() const;

    void BeginAction();
    void DragStep();
    // Starts an undoable step. False when a handler of the undoChanged it sends stored or
    // replaced the image's pixels, which let this rep go: the caller then touches nothing of it.
    bool RecordUndo();
    void ReleaseEdited();
    void ReplaceBitmap(ZRImageBitmap*& slot, const ZRImageBitmap* source);

    // The select tool.
    void SelectDown();
    void SelectDrag();
    void SelectEnd();
    void StartMove();
    void Lift(bool clear);
    void StampSelection();
    void StartOutline(uint32_t delay);
    void StopOutline();

    // The drawing tools (controls/image_paint_tools.cpp). Each answers the bitmap rectangle to redraw.
    ZRRectangle StrokeStep();
    ZRRectangle DrawPencil();
    void StartShape();
    ZRRectangle UpdateShapeRect(bool snapAngles);
    ZRRectangle DrawShape(uint32_t tool, bool centring);
    ZRRectangle DrawLine(bool centring);
    ZRRectangle DrawBox(uint32_t tool);
    ZRRectangle DrawRegularPolygon();
    ZRRectangle CurveStep();
    void FinishPath();
    void BucketFill();
    void PickColor();
    bool AllocateMask();
    void FreeMask();
    void StampBrush(const ZRImageToolCursor& cursor, int32_t x, int32_t y);
    void CompositeMask(bool erase);
    ZRPoint GridAligned(ZRPoint card) const;
    void RestoreFromBeforeShape(const ZRRectangle& area);

    ZRObjectHandle m_image;
    ZRImageBitmap* m_locked = nullptr;
    ZRImageBitmap* m_bitmap = nullptr;
    ZRImageBitmap* m_selection = nullptr;
    ZRImageBitmap* m_undo = nullptr;
    ZRImageBitmap* m_beforeShape = nullptr;
    std::vector<uint8_t> m_mask;
    ZRRectangle m_selectionRect = {0, 0, 0, 0};
    uint32_t m_state = 0;
    ZRPoint m_current = {0, 0};
    ZRPoint m_anchor = {0, 0};
    uint32_t m_actionTool = 0;
    std::vector<ZRPoint> m_points;
    // The current shape's start corner and end point, in bitmap coordinates.
    ZRPoint m_shapeFrom = {0, 0};
    ZRPoint m_shapeTo = {0, 0};
    bool m_recordingUndo = false;
};
