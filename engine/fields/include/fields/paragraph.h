// A paragraph of a field's text: text without line feeds and the runs that cover it exactly. The
// text is UTF-16 code units; every index here counts them. A paragraph whose runs were never built
// reads as one plain run over its whole text, and an empty one as a plain run (0, 0). Edits keep
// the runs covering the text; merging (before saving) joins neighbours of the same style.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fields/block.h"
#include "fields/line.h"
#include "fields/paragraph_attrs.h"
#include "foundation/types.h"
#include "storage/io_handle.h"

class ZRContext;
class ZRObject;
struct ZRLinkAttributes;

// What a field gives the drawing of its runs.
struct ZRRunDrawing {
    // The field, whose text, background and border colours runs take.
    const ZRObject* field = nullptr;
    // The link colours and underlining of the field's stack.
    const ZRLinkAttributes* links = nullptr;
    // The selected range of the paragraph, and whether selected text shows in the field's
    // background colour (else in its own).
    int32_t hiliteFrom = 0;
    int32_t hiliteTo = 0;
    bool selectedInBackground = false;
};
struct ZRParagraphLayout;

// A rectangle of a paragraph's geometry, in pixels.
struct ZRParagraphBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const ZRParagraphBox&, const ZRParagraphBox&) = default;
};

// The longest text a paragraph holds; insertions are cut to it.
constexpr int32_t kZRParagraphMaxLength = 2147483646;

// How a deletion leaves the style at its point for text typed there next.
enum ZRParagraphDeleteMode : uint32_t {
    kZRParagraphDeletePlain = 0,      // an empty plain run stands at the point
    kZRParagraphDeleteKeepNone = 1,   // nothing: the insertion rule decides
    kZRParagraphDeleteKeepFirst = 2,  // an empty run with the first deleted character's style stays
};

class ZRParagraph {
public:
    ZRParagraph() = default;
    explicit ZRParagraph(std::u16string text) : m_text(std::move(text)) {}
    // A copy has the source's owner, text, runs, text direction and a deep copy of its attributes;
    // nothing else. A copy that runs out of memory for the attributes has none.
    ZRParagraph(const ZRParagraph& source);
    ZRParagraph& operator=(const ZRParagraph&) = delete;

    ZRObject* GetOwner() const { return m_owner; }
    void SetOwner(ZRObject* owner) { m_owner = owner; }
    const std::u16string& GetText() const { return m_text; }
    int32_t GetLength() const { return int32_t(m_text.size()); }
    // Whether every character of the text has a native (8-bit) form.
    bool IsNative() const;
    // The text as a new string value; false when memory runs out (out-of-memory pending).
    bool CopyText(ZRStringRef* out) const;
    // Replaces the text with one plain run over it.
    void SetText(std::u16string text);

    // The runs, built first when they never were. The caller may change them: the layout no longer
    // holds.
    std::vector<ZRBlock>& GetBlocks();
    // The runs as they are (empty while never built), the layout kept.
    const std::vector<ZRBlock>& PeekBlocks() const { return m_blocks; }
    // The runs for reading, built first when they never were; the layout is kept, so that reading
    // the text in another form does not make the paragraph lay out again.
    const std::vector<ZRBlock>& ReadBlocks();
    // The run holding the index. Not for insertion: the first whose range holds it, ends included;
    // at a run's end the next one, unless the run is the last. For insertion: the first run with
    // start <= index < end, or ending at the index when no empty run follows there; text never goes
    // into an image run (its neighbour, or a new empty run of its style, takes it). Beyond every
    // run: the last.
    size_t GetBlockAt(int32_t index, bool forInsertion);

    // Appends the code units as a new plain run at the end (an empty run left alone at the start
    // goes); the run, valid until the next change of runs, or null when memory runs out
    // (out-of-memory pending; nothing changed).
    ZRBlock* AppendBlock(const char16_t* chars, size_t count);
    // Inserts code units at the index (cut to the longest text); the run the insertion rule chooses
    // grows. Line feeds are not split here.
    void InsertChars(int32_t index, const char16_t* chars, size_t count);
    // Appends text as a run of its own (the last run when that is empty), cut to the longest
    // text, and answers that run, plain unless it was reused. Null when memory runs out
    // (out-of-memory pending; nothing changed).
    ZRBlock* AppendRun(const char16_t* chars, size_t count);
    // Removes [start, end); mode says what style the point keeps. Nothing when end passes the text.
    void DeleteRange(int32_t start, int32_t end, ZRParagraphDeleteMode mode);
    // Cuts the paragraph at the index; the new paragraph (same owner) takes the text and runs after
    // it, and a copy of the attributes without the list index. Null when memory runs out
    // (out-of-memory pending; nothing changed).
    std::unique_ptr<ZRParagraph> Split(int32_t index);
    // Appends the next paragraph's text and runs; empty runs left at the seam go. An empty
    // paragraph takes the next one's attributes with its text, unless it keeps its own.
    void JoinNext(ZRParagraph& next, bool keepOwnAttributes = false);
    // Joins neighbouring runs of the same style; true when any joined.
    bool MergeBlocks();
    // Sets or clears a link mark (kZRBlockFlagLinkPressed or kZRBlockFlagLinkVisited) on the runs
    // inside [from, to). The marks change how runs draw, not where: the layout holds.
    void SetLinkMark(int32_t from, int32_t to, uint32_t mark, bool on);
    // Removes runs of size 0 from the run at from on (when there are several runs); true when any
    // went.
    bool RemoveEmptyBlocks(size_t from);

    // --- Paragraph attributes. What the paragraph does not set comes from its field.

    bool HasAttributes() const { return m_attrs != nullptr; }
    // The record (borrowed), or null when the paragraph sets nothing.
    const ZRParagraphAttrs* GetAttributes() const { return m_attrs.get(); }
    // Replaces the own attributes with a deep copy of the source's (none when it has none). False
    // when memory runs out (out-of-memory pending; the paragraph then has none).
    bool CopyAttributes(const ZRParagraph& source);
    void ClearAttributes() { m_attrs.reset(); }
    // Frees the record when no presence bit is left.
    void DropEmptyAttributes();
    // The attribute block of a tag-26 record: a compact length, then the values the presence bits
    // ask for, then an optional tail of the extended attributes. Loading skips bytes it does not
    // know up to the length; a primitive's error ends it with what was read so far kept.
    ZRIOStatus SaveAttributes(ZRIOHandle* handle, uint32_t version) const;
    ZRIOStatus LoadAttributes(ZRIOHandle* handle, uint32_t version);
    // The byte count of the block after its length prefix.
    uint32_t MeasureAttributes(uint32_t version) const;
    // Sets the presence bits and values of every own attribute in the record; leaves the rest of
    // the record as the caller prepared it. The record borrows the paragraph's arrays and metadata.
    void ExportAttributes(ZRParagraphStyleRecord& record) const;
    // Replaces the own attributes with those the record's presence bits give (a true hidden switch
    // sets hidden). False when memory runs out (out-of-memory pending; the paragraph has none).
    bool ImportAttributes(const ZRParagraphStyleRecord& record);

    // Accessors. Setters take a pointer to the value, null to clear; they make the record on demand
    // and drop it when the last bit goes. False only when memory runs out (out-of-memory pending,
    // nothing changed).
    ZRListStyle GetListStyle() const { return m_attrs != nullptr ? m_attrs->GetListStyle() : kZRListStyleNone; }
    // A style on a paragraph that was no list gets depth 1; 0 clears the style and the depth.
    bool SetListStyle(ZRListStyle style);
    // Depth minus one; 0 when the paragraph is no list.
    uint32_t GetListDepth() const { return m_attrs != nullptr ? m_attrs->GetListDepthBits() : 0; }
    // A depth outside 1-16 changes nothing. A paragraph that was no list becomes a disc list.
    bool SetListDepth(uint32_t depth);
    bool HasListIndex() const { return m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrListIndex); }
    uint16_t GetListIndex() const { return HasListIndex() ? m_attrs->listIndex : 0; }
    // 0 clears.
    bool SetListIndex(uint16_t index);
    bool GetHidden() const { return m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrHidden); }
    // False leaves no hidden bit (and no record when it was the last).
    bool SetHidden(bool hidden);
    // Borrowed; the empty string when unset.
    ZRStringRef GetMetadata() const;
    // Null or the empty string clears.
    bool SetMetadata(ZRStringRef metadata);
    bool SetTextAlign(const ZRTextAlign* align);
    // Clears firstIndent; a paragraph that was no list becomes a disc list of depth 1.
    bool SetListIndent(const int16_t* indent);
    bool SetFirstIndent(const int16_t* indent);
    bool SetLeftIndent(const int16_t* indent);
    bool SetRightIndent(const int16_t* indent);
    bool SetSpaceAbove(const int16_t* space);
    bool SetSpaceBelow(const int16_t* space);
    bool SetBorderWidth(const uint8_t* width);
    bool SetPadding(const uint8_t* padding);
    bool SetBackgroundColor(const uint32_t* color);
    bool SetBorderColor(const uint32_t* color);
    bool SetHGrid(const bool* on);
    bool SetVGrid(const bool* on);
    bool SetDontWrap(const bool* on);
    // Stops are absolute positions; an empty list is kept as present (it hides the field's).
    bool SetTabStops(const std::vector<uint16_t>* stops);
    bool SetTabAlignments(const std::vector<uint32_t>* alignments);

    // --- Metrics: the effective attributes (own, else the owning field's) and the geometry layout
    // and drawing take from them, in pixels. previous and next are the paragraph's neighbours in
    // its field, null at the first and the last paragraph.

    ZRTextAlign GetEffectiveTextAlign() const;
    bool GetEffectiveHGrid() const;
    // Never for a list paragraph.
    bool GetEffectiveVGrid() const;
    // Always under vGrid.
    bool GetEffectiveDontWrap() const;
    int32_t GetEffectivePadding() const;
    // 0 under vGrid.
    int32_t GetEffectiveFirstIndent() const;
    // The own listIndent's absolute value, else eight space widths of the field's font.
    int32_t GetEffectiveListIndent() const;
    int32_t GetListIndentForLayout() const;
    // Own stops, else the field's (one stop at eight space widths when it has none); *grid tells
    // whether they lay out a grid (never for a list paragraph).
    std::vector<uint16_t> GetTabStops(bool* grid) const;
    std::vector<uint32_t> GetTabAlignments() const;
    // The width of a grid table (two equal last stops), else 0.
    int32_t GetGridTableWidth() const;
    bool SharesTopBorder(const ZRParagraph* previous) const;
    bool SharesBottomBorder(const ZRParagraph* next) const;
    int32_t GetTopBorderWidth(const ZRParagraph* previous) const;
    int32_t GetBottomBorderWidth(const ZRParagraph* next) const;
    int32_t GetLeftMargin() const;
    int32_t GetRightMargin() const;
    int32_t GetTopMargin(const ZRParagraph* previous) const;
    int32_t GetBottomMargin(const ZRParagraph* next) const;
    // The widths lines may take: the first line's and every later line's (at least 1 each).
    void GetLayoutWidths(int32_t* firstWidth, int32_t* otherWidth) const;
    // The horizontal offset of a line inside the paragraph's content. available is the content
    // width, changed as the indents take from it; alignOffset is the line's own offset from its
    // layout, used while the paragraph wraps.
    int32_t GetLineOffset(int32_t* available, bool firstLine, int32_t lineWidth, int32_t alignOffset) const;
    // The shift of a paragraph that does not wrap, whose widest line is paragraphWidth, in a text
    // area of fieldWidth.
    int32_t GetAlignmentOffset(int32_t fieldWidth, int32_t paragraphWidth) const;
    // The content and border rectangles of a paragraph of height at (x, y), in a text area of
    // fieldWidth, its content contentWidth wide; a grid table paragraph widens to its table.
    void GetBoxRects(int32_t x, int32_t y, int32_t fieldWidth, int32_t contentWidth, int32_t height,
                     const ZRParagraph* previous, const ZRParagraph* next, ZRParagraphBox* content,
                     ZRParagraphBox* border) const;
    void AdjustGridTableRects(ZRParagraphBox* content, ZRParagraphBox* border) const;

    // The oldest stack-file version that holds the paragraph.
    uint32_t GetMinimumFileVersion() const;
    // Writes the paragraph's record (tag 12, or 26 with its attribute block from version 5500) and
    // its runs, merged first. Texts of versions before 7000 that do not fit their 16-bit prefix
    // fail the save rather than write what no reader takes.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t version);
    // Reads a record after its tag; with attributes (tag 26) the attribute block follows the text.
    // Runs must cover the text exactly, else the load fails with status 2.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version, bool hasAttributes);

    // --- Layout (fields/paragraph_layout.cpp). Every query answers from the last layout and gives
    // zeros while the paragraph needs one.

    // Lays the paragraph out when its text or runs changed since the last layout, when the
    // settings differ, or with force: merges its runs, cuts them after tabs and at line breaks,
    // and measures the lines. *countChanged (when given) tells whether the number of lines
    // changed. False when memory runs out (out-of-memory pending; the paragraph then has no lines).
    bool Layout(const ZRParagraphLayoutSettings& settings, bool force, bool* countChanged = nullptr);
    bool NeedsLayout() const;
    // The lines of the last layout; empty while the paragraph needs one.
    const std::vector<ZRLine>& GetLines() const;
    // The sum of the line heights (each the fixed height when not 0) and the room above and below.
    int32_t GetHeight(uint16_t fixedLineHeight) const;
    // The room above the first line and below the last (spacing, padding, border).
    int32_t GetSpaceTop() const;
    int32_t GetSpaceBottom() const;
    // The room above and the heights of the lines up to the first that ends at or after the index;
    // all of them and the room below when none does.
    int32_t GetHeightThrough(int32_t index, uint16_t fixedLineHeight) const;
    // The widest line with its offset in the paragraph.
    uint16_t GetWidth() const;
    // The line whose range holds the index, else the last line.
    size_t GetLineAt(int32_t index) const;
    // The top of the line inside the paragraph, below the room above.
    int32_t GetLineTop(size_t line, uint16_t fixedLineHeight) const;
    // The line whose band holds y, else the last.
    size_t GetLineAtY(float y, uint16_t fixedLineHeight) const;
    // The x of the line's text start inside the paragraph: its indent and its alignment offset.
    float GetLineOffset(size_t line) const;
    // The x of the index inside the line's own coordinates (add GetLineOffset); with trailing, an
    // index at a run's end belongs to the next run.
    float XOfIndex(size_t line, int32_t index, bool trailing) const;
    // The index nearest to x (line coordinates): with exact, the character whose left edge is past
    // x ends the search; without, the one whose middle is. A point past the end of a wrapped line
    // lands before its break.
    int32_t IndexAtX(size_t line, float x, bool exact) const;
    // The index on the same line whose insertion point stands next to the right (or left) of the
    // index's own, a grapheme boundary; -1 when the index stands at that end of its line or the
    // paragraph has no lines. *outRightToLeft tells whether the run holding the index runs right to
    // left.
    int32_t GetVisualNeighbour(int32_t index, bool right, bool* outRightToLeft) const;
    // The x (with the line offset) and the line top of the index.
    void GetIndexPosition(int32_t index, uint16_t fixedLineHeight, float* outX, float* outY) const;
    // The smallest left and largest right x (with line offsets) that the range [*start, *end)
    // covers on the lines it meets; both 0, and false, without lines. Then both ends are reduced by
    // the length plus 1, for the next paragraph to go on with.
    bool GetRangeExtent(int32_t* start, int32_t* end, float* outLeft, float* outRight) const;
    // The stretches of the line (line coordinates, left before right) that show the range [from,
    // to): one for each run it meets, since a right-to-left run shows its start on the right and
    // runs of two directions side by side show a range in pieces. Empty without lines.
    std::vector<std::pair<float, float>> GetSelectionSpans(size_t line, int32_t from, int32_t to) const;
    // The x of the line's text start and end (line coordinates): its first segment's text start and
    // its last segment's text end; both 0 without lines.
    void GetLineTextEdges(size_t line, float* outLeft, float* outRight) const;

    // Whether a run of the last layout shows the image control; *outResized tells whether the image
    // is no longer the size it was laid out with.
    bool ShowsImage(const ZRObject* image, bool* outResized) const;
    // Opens the images the runs of the last layout show for the owner, or lets go of them, so that
    // they animate while the owner shows them.
    void HoldImages(ZRObject* owner, bool hold) const;
    // Drops the layout: the next Layout makes it again.
    void ForgetLayout();
    // Draws the line's runs in their fonts, colours and decorations, the line's text starting at x
    // (its offset in the paragraph included) and its baseline at y. Leaves the field's text colour
    // selected.
    void DrawLine(ZRContext& context, size_t line, float x, int16_t baseline, const ZRRunDrawing& drawing) const;

private:
    friend class ZRParagraphLayouter;
    void EnsureBlocks();
    // The record, made when missing; null when memory runs out (out-of-memory pending).
    ZRParagraphAttrs* EnsureAttributes();
    ZRIOStatus LoadLegacy(ZRIOHandle* handle, uint32_t version, bool hasAttributes);

    std::u16string m_text;
    std::vector<ZRBlock> m_blocks;  // empty until EnsureBlocks makes the first run
    std::unique_ptr<ZRParagraphAttrs> m_attrs;
    // Counts edits of the text and runs; a layout holds while it matches.
    uint64_t m_revision = 0;
    struct LayoutDeleter {
        void operator()(ZRParagraphLayout* layout) const;
    };
    std::unique_ptr<ZRParagraphLayout, LayoutDeleter> m_layout;
    ZRObject* m_owner = nullptr;
    int32_t m_textDirection = -1;
};

// Code-point and grapheme stepping over UTF-16 text: never splitting a surrogate pair, stopping at
// 0 and at the length.
int32_t ZRParagraphNextCodepoint(const std::u16string& text, int32_t index);
int32_t ZRParagraphPreviousCodepoint(const std::u16string& text, int32_t index);
uint32_t ZRParagraphCodepointAt(const std::u16string& text, int32_t index);
// Where a word move or a word delete from the index stops, going forward or back: past white
// space, then past one segment of the "en_US" word break rules that holds a letter or digit, or
// past a run of segments of punctuation and symbols. The text's end (or 0) when nothing is left.
int32_t ZRParagraphWordStop(const std::u16string& text, int32_t index, bool forward);
