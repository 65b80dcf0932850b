// The EPS control: an Encapsulated PostScript document kept with its stack (the text, a prolog,
// its scales, the bounding box and the offsets of its pages) so that it can be saved and printed.
// This engine has no PostScript interpreter: on a card the control shows only its frame (an
// opaque fill, its border, a dashed cross while it is moved or resized, its focus border).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/control.h"
#include "foundation/types.h"

class ZRImage;

// Flag bits of an EPS control: it holds a preview image; set on every new control; the two
// scales are independent.
constexpr uint32_t kZREPSFlagPreview = 0x4000;
constexpr uint32_t kZREPSFlagNew = 0x8000;
constexpr uint32_t kZREPSFlagScaleIndependently = 0x10000;

// Points per screen pixel in both directions. The screen here reports no physical size, so it
// counts as 96 pixels per inch.
constexpr double kZREPSPointsPerPixel = 72.0 / 96.0;

// The bounding box a document has until its header gives one: a US letter page.
constexpr int16_t kZREPSDefaultBoxLeft = 0;
constexpr int16_t kZREPSDefaultBoxBottom = 0;
constexpr uint16_t kZREPSDefaultBoxWidth = 612;
constexpr uint16_t kZREPSDefaultBoxHeight = 792;
constexpr double kZREPSDefaultScale = 0.5;

class ZREPS : public ZRControl {
public:
    // An empty document at half size, as large as the default box shows (plus the border).
    ZREPS();
    // The preview is copied with the control.
    ZREPS(const ZREPS& source);
    ~ZREPS() override;

    ZRObjectType GetType() const override { return kZRObjectTypeEPS; }
    const char* GetTypeName() const override { return "EPS"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    ZRControl* Clone() const override;
    // A new size derives the scales again; a move keeps them.
    void SetRect(const ZRRectangle& rect) override;

    // Tag 19, the common record, the text, the prolog, the scales in 16.16 fixed point (the
    // vertical one only when independent), the rotation and the box, the current page and the
    // page offsets, then the custom property sets; the preview image's own record (its tag first)
    // follows the box when the control has one. The extended block is the common one.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

    // Fills the control from the whole of an EPS file: its text, the name after the file name's
    // last "/", the header's box and pages, and the size they show at the current scales. False
    // when the stream cannot be read whole.
    bool Import(ZRStringRef fileName, ZRIOHandle* stream);
    // Reads the box and the pages from the text: a DOS EPS file keeps only its PostScript
    // section, a preview section is cut out, the "%%BoundingBox:" comment (or the one after an
    // "(atend)" one) gives the box when it holds four numbers that fit, and every "%%Page:"
    // comment at a line's start adds a page.
    void ScanHeader();
    // Derives the scales from the rectangle (inside the border): independent scales fit each
    // side, else one scale fits the limiting side. A box without area keeps the scales.
    void ComputeScale();

    std::string_view GetPostScript() const { return m_postScript; }
    void SetPostScript(std::string_view text) { m_postScript.assign(text); }
    const std::string& GetProlog() const { return m_prolog; }
    double GetXScale() const { return m_xScale; }
    double GetYScale() const { return m_yScale; }
    int16_t GetAngle() const { return m_angle; }
    int16_t GetBoxLeft() const { return m_boxLeft; }
    int16_t GetBoxBottom() const { return m_boxBottom; }
    uint16_t GetBoxWidth() const { return m_boxWidth; }
    uint16_t GetBoxHeight() const { return m_boxHeight; }
    uint16_t GetCurrentPage() const { return m_currentPage; }
    const std::vector<uint32_t>& GetPageOffsets() const { return m_pageOffsets; }
    // The preview image (owned; null without one), whose parent is the control.
    ZRImage* GetPreview() const { return m_preview; }
    // Takes the image (null removes the preview); the preview flag follows.
    void SetPreview(ZRImage* image);

private:
    // The size the box shows at the scales, with the border around it when it is shown.
    void SizeToBox();

    std::string m_postScript;
    std::string m_prolog;
    double m_xScale = kZREPSDefaultScale;
    double m_yScale = kZREPSDefaultScale;
    int16_t m_angle = 0;
    int16_t m_boxLeft = kZREPSDefaultBoxLeft;
    int16_t m_boxBottom = kZREPSDefaultBoxBottom;
    uint16_t m_boxWidth = kZREPSDefaultBoxWidth;
    uint16_t m_boxHeight = kZREPSDefaultBoxHeight;
    uint16_t m_currentPage = 1;
    std::vector<uint32_t> m_pageOffsets;
    ZRImage* m_preview = nullptr;
};
