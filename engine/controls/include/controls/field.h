// The field control as cards and stacks see it: its text, one for each card that shows it or one
// that every card shares, read and replaced as plain text or by ranges of code units; searching it
// for the find command and the found field that the last search hilited. Without fonts there is no
// layout: the text is kept and edited as paragraphs of styled runs alone.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controls/control.h"
#include "fields/card_data.h"
#include "foundation/auto_ref.h"
#include "objects/object_handle.h"

class ZRExecContext;
class ZRExpression;
class ZRScrollbar;
struct ZRFieldExportDefaults;

// How find matches its words (the script keywords "normal", "whole", "word", "characters",
// "string").
enum ZRFindMode : uint32_t {
    kZRFindModeNormal = 1,
    kZRFindModeWhole = 2,
    kZRFindModeWords = 3,
    kZRFindModeCharacters = 4,
    kZRFindModeString = 5,
};

// What a description of a range of a field's text gives: its char chunk, its line chunk, its text,
// or the location of its first character.
enum ZRFieldRangePart : uint32_t {
    kZRFieldRangeText = 0,
    kZRFieldRangeChunk = 1,
    kZRFieldRangeLine = 2,
    kZRFieldRangeLoc = 3,
};

// Bits of the field's flags word.
constexpr uint32_t kZRFieldFlagVGrid = 0x1;
constexpr uint32_t kZRFieldFlagHGrid = 0x2;
constexpr uint32_t kZRFieldFlagAutoTab = 0x4000;
constexpr uint32_t kZRFieldFlagDontSearch = 0x8000;
constexpr uint32_t kZRFieldFlagDontWrap = 0x10000;
constexpr uint32_t kZRFieldFlagFixedLineHeight = 0x20000;
constexpr uint32_t kZRFieldFlagLockText = 0x40000;
constexpr uint32_t kZRFieldFlagSharedText = 0x100000;
constexpr uint32_t kZRFieldFlagListBehavior = 0x200000;
constexpr uint32_t kZRFieldFlagHScrollbar = 0x400000;
constexpr uint32_t kZRFieldFlagVScrollbar = 0x800000;
// State word bit of the item list of a button's list menu.
constexpr uint32_t kZRFieldStateMenuList = 0x1000000;

class ZRButton;

struct ZRParagraphLayoutSettings;

class ZRField : public ZRControl {
public:
    ZRField();
    // A copy holds deep copies of every card's text and of its scrollbars, owned by the copy.
    ZRField(const ZRField& source);
    ~ZRField() override;
    ZRField& operator=(const ZRField&) = delete;

    ZRObjectType GetType() const override { return kZRObjectTypeField; }
    const char* GetTypeName() const override { return "field"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // A field of the same record, keeping the id.
    ZRControl* Clone() const override;

    // Tag 10, the common record, the margins and first indent, the tab stops when the field has its
    // own, its custom property sets and its text records (tag 11 each: only the shared one with
    // shared text, only the part's card, as card id 0, when a part is given).
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    // Reads what Save wrote after its tag, up to a record that is neither text nor one of the
    // scrollbars its flags announce.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;
    // The oldest file version that holds the field with its text.
    uint32_t GetMinimumFileVersion() const override;
    // Adds the fonts of the runs that have font attributes of their own to the logical font table,
    // so that their records find them there.
    void AddFontsToTable();
    // The field's rows ("text"), chained to the object's.
    const ZRPropertyTable* GetPropertyTable() const override;

    // The id of the record that holds the text shown on the card with the id: 0 for shared text;
    // the current card of the field's stack for 0.
    uint32_t GetTextCardId(uint32_t cardId);
    // The paragraphs shown on the card with the id (see GetTextCardId), made (one empty paragraph)
    // when the card has none; null when memory runs out (out-of-memory pending).
    ZRParagraphList* GetParagraphs(uint32_t cardId);
    // The card's text as plain text, the paragraphs joined by line feeds; *out is the caller's.
    // False when memory runs out (out-of-memory pending).
    bool CopyText(uint32_t cardId, ZRStringRef* out);
    // Replaces the card's whole text with plain text, cut into paragraphs at line feeds (with
    // unwrap, a single line feed becomes a space). Sends no message. False when memory runs out
    // (out-of-memory pending; the text is unchanged).
    bool SetText(uint32_t cardId, ZRStringRef text, bool unwrap = false);
    // Replaces the card's whole text with the paragraphs, which the field then owns (none: one
    // empty paragraph). Sends no message. False when memory runs out (out-of-memory pending).
    bool SetParagraphs(uint32_t cardId, ZRParagraphList paragraphs);
    // Replaces the code units [start, end) of the card's text (indices over the paragraphs, each
    // counting its separator) with plain text; an end past the text means its end. Paragraphs and
    // styles outside the range stay as they are. The undo list is cleared unless keepUndo (the
    // user's own edits, which keep their records themselves). False when memory runs out.
    bool SetTextRange(uint32_t cardId, uint32_t start, uint32_t end, ZRStringRef text, bool keepUndo = false);
    // The length of the card's text with its separators: the plain text's length plus 1.
    uint32_t CountTextLength(uint32_t cardId);
    // Sets or clears sharedText. While the field is open the text on display stays on display: it
    // moves to the shared record when the text becomes shared, to the current card's when not.
    void SetSharedText(bool shared);
    // The found range, in code units of the found card's text; false without a find hilite.
    bool GetFoundRange(uint32_t* outStart, uint32_t* outEnd) const;
    // Describes the code units [start, end) of the current card's text: a char chunk ("char 4 to 9
    // of field 2"; "card field" for a card's field of a stack with HyperCard addressing) or the
    // lines it touches ("line 3 of field 2", "line 3 to 5 of field 2"). *out is the caller's.
    bool DescribeChunk(ZRExecContext& context, bool line, uint32_t start, uint32_t end, ZRStringRef* out);
    // The chunk, line, text or location (empty while the field is closed) of the range.
    bool DescribeRange(ZRExecContext& context, ZRFieldRangePart part, uint32_t start, uint32_t end, ZRStringRef* out);
    // Selects the range of the current card's text, makes the field the active field and scrolls
    // the selection's end into view; nothing for a field that is not open or has traversalOn off.
    void SelectRange(uint32_t start, uint32_t end);
    // The text selection kept for the select command: false when the field has none.
    bool GetSelectedRange(uint32_t* outStart, uint32_t* outEnd) const;
    // The insertion point of a selection stands at its end, or at its start when it was made
    // backwards; moves start from it and a shift-extension moves it, keeping the other end.
    void SetSelectedRange(uint32_t start, uint32_t end, bool caretAtStart = false);
    void ClearSelectedRange() { m_selectionStart = m_selectionEnd = UINT32_MAX; }

    // Searches the field's text on the card with the id (0: the current card) for text under the
    // context's case rule; continueFind starts after the field's last hit, firstWord marks the
    // first word of a search. A hit on the first word makes the field the found field; later words
    // need only be there. A field with dontSearch finds nothing.
    virtual bool Find(ZRExecContext& context, uint32_t cardId, ZRFindMode mode, ZRStringRef text, bool continueFind,
                      bool firstWord);
    // "sort lines" of the field's text on the card with the id (0: the current card): its lines
    // take their sorted places with their styles (a last empty line stays last). False, with the
    // context's status set or not, when the sort fails; nothing is pending then.
    bool SortLines(ZRExecContext& context, uint32_t cardId, uint32_t direction, uint32_t type, ZRExpression* key);
    // Removes the found-text hilite of the field and forgets the found field.
    virtual void ClearFound();
    // Deletes the selected text (an undoable edit) and leaves the insertion point at its start;
    // false when the field has no insertion point or nothing is selected.
    virtual bool DeleteSelection(bool force);
    // What paragraphs inherit: the first-line indent, the tab stops and their alignments (empty
    // when the field has none of its own), the width of the text area (the width less the left
    // and right margins, at least 1) and the width of a space in the field's font (8 when the field
    // is not open or its font measures a space as 0).
    int16_t GetFirstIndent() const { return m_firstIndent; }
    void SetFirstIndent(int16_t indent) { m_firstIndent = indent; }
    const std::vector<uint16_t>& GetTabStops() const { return m_tabStops; }
    const std::vector<uint32_t>& GetTabAlignments() const { return m_tabAligns; }
    void SetTabStops(std::vector<uint16_t> stops) { m_tabStops = std::move(stops); }
    void SetTabAlignments(std::vector<uint32_t> aligns) { m_tabAligns = std::move(aligns); }
    int32_t GetTextAreaWidth() const;
    int32_t GetSpaceWidth() const;
    // The text records in the order the file keeps them (borrowed).
    const std::vector<ZRCardData>& GetCardData() const { return m_cardData; }
    // A pasted field's text kept for card id 0 moves to the card with the id, unless the text is
    // shared; nothing when the field keeps none for card 0.
    virtual void MovePastedCardData(uint32_t cardId);
    // A card's id changed: the first entry of per-card data kept for the old id takes the new one.
    virtual void RenameCardData(uint32_t oldId, uint32_t newId);
    // --- Styled text as HTML and RTF (field_interchange.cpp). Ranges are code units of the card's
    // text as in SetTextRange; finish UINT32_MAX is the end.

    // The field's own settings that effective exports start every paragraph and run from. False
    // with out-of-memory pending when its tab stops cannot be made text.
    bool GetExportDefaults(ZRFieldExportDefaults* out) const;
    // The range as HTML (effective: every run states its whole style) or as RTF; *out is the
    // caller's. False when memory runs out (out-of-memory pending).
    bool CopyHTMLText(uint32_t cardId, uint32_t start, uint32_t finish, bool effective, ZRStringRef* out);
    bool CopyRTFText(uint32_t cardId, uint32_t start, uint32_t finish, ZRStringRef* out);
    // Replaces the card's whole text (whole) or the range with HTML read from the value (a string,
    // name or data), or with RTF text. While a replacement of the field's text is being read, a
    // second is refused: false with *refused set and nothing changed. Otherwise false only when
    // memory runs out (out-of-memory pending; the text is unchanged).
    bool SetHTMLText(uint32_t cardId, uint32_t start, uint32_t finish, bool whole, ZRValueRef value, bool* refused);
    bool SetRTFText(uint32_t cardId, uint32_t start, uint32_t finish, bool whole, ZRStringRef text);
    // Puts styled paragraphs in place of the card's whole text or of the range: the first joins the
    // text before the range, the last the text after it. Paragraphs outside the range keep their
    // runs. The undo list is cleared as by SetTextRange. False when memory runs out
    // (out-of-memory pending; the text is unchanged).
    bool ReplaceWithParagraphs(uint32_t cardId, uint32_t start, uint32_t finish, bool whole, ZRParagraphList paragraphs,
                               bool keepUndo = false);

    bool TakeCardData(uint32_t cardId, bool copy, ZRCardShareList* out) override;
    void SetCardData(ZRCardShareList* shares, uint32_t cardId) override;
    void PruneCardData() override;
    void MakeCardDataShared(uint32_t keptCardId) override;

    // --- Layout and scrolling (controls/field_layout.cpp). Only an open field is laid out; a
    // closed one answers 0 for every figure.

    // Lays out the paragraphs on display: all with force, else those whose text, runs or settings
    // changed; then takes the widest line and the text's height. False when memory runs out
    // (out-of-memory pending).
    bool LayoutAll(bool force);
    // What a paragraph of this field is laid out with.
    bool GetLayoutSettings(ZRParagraphLayoutSettings* out);
    // The room the text has: the rectangle less borders, shadow and scrollbars (the margins not
    // taken off); 0 outside 1..65534.
    int32_t GetTextAreaFullWidth() const;
    int32_t GetTextAreaHeight() const;
    // The field's rectangle less its borders, shadow and scrollbar strips.
    ZRRectangle GetInnerRect() const;
    // The line height every line has with fixedLineHeight; 0 otherwise.
    uint16_t GetFixedLineHeight() const { return m_fixedHeight; }
    // The card x and y where the text's lines start (paragraph offsets and line x are added).
    int32_t GetTextOriginX() const;
    int32_t GetTextOriginY() const;
    // The offset of the paragraph's top from the text origin (scrolling included).
    int32_t GetParagraphY(size_t paragraph);
    int32_t GetHScroll() const { return m_hScroll; }
    int32_t GetVScroll() const { return m_vScroll; }
    // Scrolls by delta, kept inside what the text needs. Returns 1 when the offset did not change;
    // otherwise the status of the "scrollbarDrag" message sent with the new offset.
    ZRExecStatus HScroll(int32_t delta);
    ZRExecStatus VScroll(int32_t delta);
    // Scrolls an open field so that the middle of the find hilite shows, when it lies above or below
    // the visible text: to the vertical middle.
    void ShowFound();
    // The size the field needs to show all its text; 0 while closed.
    int32_t GetFormattedWidth();
    int32_t GetFormattedHeight();
    // The card location of the character at the index of the text on display, "x,y" (the top of
    // its line); empty while the field is closed. *out is the caller's.
    bool CopyLocation(uint32_t index, ZRStringRef* out);
    // The code units [start, end) of the card's text with a line feed at every line end of the
    // layout (a vertical tab ending a line is left out). *out is the caller's.
    bool CopyFormattedText(uint32_t cardId, uint32_t start, uint32_t end, ZRStringRef* out);
    // The code units [start, end) of the card's text, with the label of every list item that begins
    // in the range before its text (as formattedText has them too). *out is the caller's.
    bool CopyPlainText(uint32_t cardId, uint32_t start, uint32_t end, ZRStringRef* out);

    // --- Embedded scrollbars (controls/field_scrollbars.cpp). Each is there while its flag is
    // set; the vertical one follows vScroll and the horizontal one hScroll, both ways.

    ZRScrollbar* GetHScrollbar() const { return m_hScrollbar; }
    ZRScrollbar* GetVScrollbar() const { return m_vScrollbar; }
    uint16_t GetScrollbarWidth() const { return m_scrollbarWidth; }
    // How the arrow keys move through text of both directions: 0 by default, 1 visually, 2
    // logically; and the text direction (-1 automatic, 0 left to right, 1 right to left).
    uint32_t GetCursorMovement() const { return m_cursorMovement; }
    void SetCursorMovement(uint32_t movement) { m_cursorMovement = movement; }
    int32_t GetTextDirection() const { return m_textDirection; }
    void SetTextDirection(int32_t direction) { m_textDirection = direction; }
    // The kinds of on-screen keyboard and return key the field asks for (0: none given), kept and
    // saved for systems that show one.
    uint8_t GetKeyboardType() const { return m_keyboardType; }
    void SetKeyboardType(uint8_t type) { m_keyboardType = type; }
    uint8_t GetReturnKeyType() const { return m_returnKeyType; }
    void SetReturnKeyType(uint8_t type) { m_returnKeyType = type; }
    // The label ("title"): kept in memory only, never saved with the field.
    ZRStringRef GetLabel() const { return m_label.Get(); }
    void SetLabel(ZRStringRef label) { m_label.Reset(ZRRetain(label)); }
    // The style is a view of the border, opaque, shadow and scrollbar settings: 0 scrolling,
    // 1 rectangle, 2 transparent, 3 shadow, 4 opaque. Setting it changes those settings.
    uint32_t GetStyle() const;
    void SetStyle(uint32_t style);
    // hScrollbar and vScrollbar: sets the flag and makes or deletes the scrollbar.
    void SetScrollbarProperty(bool horizontal, bool on);
    void SetScrollbarWidth(uint16_t width);
    void ReadScrollbars() override;
    void LayoutScrollbars() override;
    // The margins, then an open field lays its text out again.
    void SetMarginsProperty(ZRExecContext& context, const ZRControlMargins& margins) override;
    void ResetScrollbars(bool thumbOnly) override;
    uint32_t Open() override;
    void Close() override;
    void SetRect(const ZRRectangle& rect) override;

    // --- The mouse (controls/field_mouse.cpp). Under the browse tool a press on a scrollbar goes
    // to it; a press in the text selects, a drag extends, a double press selects words and a
    // third one paragraphs; list fields hilite lines. Other tools act as on any control.
    bool MouseMove(int16_t x, int16_t y) override;
    void MouseLeave() override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // The index of the text on display nearest to a card point (above the text its start, below
    // it its end); false while the field is closed.
    bool IndexAtPoint(int32_t x, int32_t y, uint32_t* index);
    // The character (unit 0), word (1) or paragraph (2) at a card point: [*start, *end).
    bool RangeAtPoint(int32_t x, int32_t y, uint32_t unit, uint32_t* start, uint32_t* end);
    // The link over the character at the index: its range over the runs of the same link and its
    // target (borrowed; may be empty). False when the character is no link.
    bool LinkAt(uint32_t index, uint32_t* start, uint32_t* end, ZRStringRef* target);
    // The number (from 1) of the line holding the index.
    uint32_t LineOfIndex(uint32_t index);
    // The hilited lines of a list field, ascending; setting keeps the lines the text has, however
    // many (multipleHilites only limits the mouse). With scroll, the first line named (when the
    // text has it) is scrolled into view.
    const std::vector<uint32_t>& GetHilitedLines() const { return m_hilitedLines; }
    void SetHilitedLines(const uint32_t* lines, uint32_t count, bool scroll = false);
    bool IsLineHilited(uint32_t line) const;
    // The hilites follow an edit of the card's text that put count lines where the lines first to
    // last (from 1) were: a hilite stays with the text it was on. The first line keeps its hilite
    // when its beginning stays (keptFirst), the last line's goes to the last new line when all of
    // its text follows there (wholeLast), the others go; later lines move with their text.
    void MoveHilitesForEdit(uint32_t cardId, uint32_t first, uint32_t last, uint32_t count, bool keptFirst,
                            bool wholeLast);
    // A card's text replaced as a whole takes the hilites of the text on display with it.
    void DropHilitesOfText(uint32_t cardId);

    // --- Fields of buttons (controls/field_button_setup.cpp).
    // The item list of a list menu: one locked line an item at the line height, with a vertical
    // scrollbar when asked.
    bool SetupAsMenuList(ZRStringRef text, uint16_t lineHeight, bool scrollbar);
    // The entry field of a combobox: inside the button, with its id and name, holding the text.
    bool SetupAsComboEntry(ZRButton* button, ZRStringRef text);
    // The line under the point becomes the one hilited line; false when no line is there.
    bool HiliteLineAtPoint(int16_t x, int16_t y);
    // Hilites the one line and scrolls it into view.
    void HiliteLineAndScroll(uint32_t line);
    // Scrolls by whole lines until the line lies inside the text area.
    void ScrollLineIntoView(uint32_t line);

    // --- Drawing (controls/field_drawing.cpp): the frame, the background, the lines with the
    // selection's hilite, the insertion point of a focused field and the focus border.
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;
    // An image a run shows changed: the field is drawn again, and laid out again first when the
    // image went or changed its size. False when the field shows it no more.
    bool ImageChanged(ZRObject* image, bool deleted) override;

    // --- Focus and keyboard editing (controls/field_editing.cpp).

    // "openField" (or "focusIn" for a locked or list field) as the focus arrives; the field becomes
    // the active field, its insertion point kept (at the start the first time).
    void FocusIn() override;
    // "closeField" after typing, else "exitField" ("focusOut" for a locked or list field).
    void FocusOut() override;
    // "internal" blinks the insertion point; other messages are the control's.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    // Whether the field shows an insertion point: it is focused, editable and the active field,
    // with nothing selected. *index (may be null) is then where it stands.
    bool ShowsInsertionPoint(uint32_t* index) const;
    // A focused field with a border draws its focus border under every look but "Windows 95".
    uint16_t GetFocusBorderWidth() const override;
    // Keys of the focused active field become editing actions by the key tables; the object's key
    // messages go first.
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    // Replays a record of typing or deleting (and turns it into its inverse); other records are
    // the control's.
    void Undo(ZRUndoRecord* record) override;
    // Types the string in place of the selection, as the user does (line feeds start paragraphs).
    void InsertText(ZRStringRef text);
    // Deletes by key: 1 the character before the insertion point, 3 the word before it, 4 the
    // character after it, 5 the word after it; at a paragraph's edge the paragraphs join.
    void DeleteText(uint32_t action);
    // Marks the text changed and sends "textChanged" (nothing from inside its own handler).
    ZRExecStatus SignalTextChanged();
    // Scrolls an open field so that its insertion point, or the end of the selection that moves,
    // shows; every edit and selection change of the user or a script that moves it ends here. A
    // locked screen defers the drawing, not the scroll.
    void ScrollToInsertion();

    // --- Input-method composition (controls/field_editing.cpp). While a composition runs, text
    // typed into the field is uncommitted: it replaces the uncommitted text before it, shows
    // underlined, keeps no undo record and sends no "textChanged"; stopping either removes it or
    // leaves it as typed text. The state is the engine's (the Composition globals below).

    // Starts a composition at the insertion point, unless one runs.
    void StartComposition();
    // Ends a running composition: removeText takes the uncommitted text out; notify tells the
    // input method of the stack's window that its composition is cancelled.
    void StopComposition(bool removeText, bool notify);
    // The caret inside the uncommitted text (code units).
    void SetCompositionCursor(int32_t offset);
    // The clause being converted: [start, end) of the uncommitted text.
    void SetCompositionClause(int32_t start, int32_t end);
    // The uncommitted text's range of the text on display; false when no composition runs.
    bool GetCompositionRange(int32_t* start, int32_t* end) const;
    // The card rectangle of the character at the index of the uncommitted text (-1: at its caret),
    // of the insertion point while there is none yet. False when no composition runs or the
    // index lies past the uncommitted text.
    bool GetCompositionRect(ZRRectangle* rect, int32_t index);

    // --- The clipboard and dropped text (controls/field_clipboard.cpp).
    // The range [start, end) of the text on display as a styled-text pickle; false when memory
    // runs out (out-of-memory pending).
    bool CopyRangeAsStyledText(uint32_t start, uint32_t end, ZRDataRef* out);
    // Copies of the paragraphs of [start, end) of the text on display, cut to the range, with
    // their runs and attributes; false when memory runs out (out-of-memory pending).
    bool CopyRangeParagraphs(uint32_t start, uint32_t end, ZRParagraphList* out);
    // Copies the selection to the clipboard as styled text (with its RTF, HTML and plain forms);
    // cutting then deletes it as an undoable edit. False when nothing is selected or stored, or,
    // for a cut, when the text is locked.
    bool CopySelectionToClipboard();
    // Puts the selected text, as plain text, on the selection board; an empty selection leaves it.
    bool CopySelectionToSelectionBoard();
    bool CutSelectionToClipboard();
    // Puts the clipboard's text, styled when it has styles, in place of the selection as one
    // undoable edit and leaves the insertion point after it. False for a locked field or stack,
    // or when the clipboard holds no text.
    bool PasteFromClipboard();
    // Puts paragraphs in place of [start, end) of the text on display, undoably; *outLength gets
    // the length of what went in.
    bool InsertParagraphsAt(uint32_t start, uint32_t end, ZRParagraphList paragraphs, uint32_t* outLength);
    // Moves the selected text, given as paragraphs, to index (of the text as it is now) as one edit
    // that undo takes back to where it came from; *outAt and *outLength get where it went and its
    // length. False when nothing is selected, the field cannot be edited or memory runs out.
    bool MoveSelectedText(uint32_t index, ZRParagraphList paragraphs, uint32_t* outAt, uint32_t* outLength);
    // Whether the text can change: not locked, and the stack can be modified.
    bool CanEditText();

private:
    // The formatted (lineBreaks) or plain text of a range, list items led by their labels.
    bool CopyLabelledText(uint32_t cardId, uint32_t start, uint32_t end, bool lineBreaks, ZRStringRef* out);
    // The lines of the paragraphs that meet the clip (card coordinates).
    void DrawLines(ZRContext& context, const ZRRectangle& clip);
    void RunAction(uint32_t action, ZRStringRef text);
    void InsertReturn();
    void MoveInsertion(uint32_t action);
    // Replaces [start, end) of the text on display, handing back what it held; false with an
    // error pending.
    bool ReplaceRange(uint32_t start, uint32_t end, const std::u16string& text, std::u16string* removed);
    // The styled copy of [start, end) that an undo record keeps beside the plain text; null for an
    // empty range or when memory runs out (the record then puts plain text back).
    std::shared_ptr<const ZRParagraphList> CopyUndoParagraphs(uint32_t start, uint32_t end);
    // Puts the record's text in place of [start, end), styled when the record kept its styles, and
    // hands back what the range held (plain in *removed, styled in *removedStyled when not null).
    bool RestoreUndoText(uint32_t start, uint32_t end, const ZRUndoRecord& record, std::u16string* removed,
                         std::shared_ptr<const ZRParagraphList>* removedStyled);
    ZRCardData* FindCardData(uint32_t id);
    // Keeps the vertical offset for the card on display (fields with a vertical scrollbar).
    void SaveScroll();
    // Keeps the hilites of the text on display for its card and shows those of the card's text
    // coming on display.
    void SwapHilites(uint32_t shown);
    // Opens the images the runs of the shown text show, or lets go of them.
    void HoldRunImages(bool hold);
    // A whole new text for the card (by id, as GetTextCardId) shows from the top when it is on
    // display.
    void ScrollToTopIfShown(uint32_t cardId);
    // The text changed: the cached plain text and the find hilite no longer hold.
    void TextChanged();
    // The whole text was replaced: a record of the user's last edit here no longer fits it.
    void ForgetUndo();
    // The paragraph whose band holds the card y (the last below the text), its first index and
    // its top; false while the field is closed.
    bool LocateParagraph(int32_t y, size_t* paragraph, uint32_t* base, int64_t* top);
    // Sets or clears a link mark (kZRBlockFlagLinkPressed or kZRBlockFlagLinkVisited) on the runs
    // of the link [start, end) and redraws the field.
    void MarkLink(uint32_t start, uint32_t end, uint32_t mark, bool on);
    // Whether the run at the index shows its link pressed.
    bool IsLinkPressed(uint32_t index);
    // Where the link [start, end) shows on the line of its start, in card coordinates; empty while
    // the field is closed.
    ZRRectangle GetLinkRect(uint32_t start, uint32_t end);
    // Forgets the link pressed in this field, taking its pressed mark away; true when it showed
    // pressed (the mouse was still on it).
    bool ReleaseLink();
    // A press or a drag of the selection gesture at a card point.
    void SelectAtPoint(int32_t x, int32_t y, uint32_t unit);
    void ExtendSelectionToPoint(int32_t x, int32_t y);
    void EndSelectionGesture();
    void SetHilitedRun(uint32_t from, uint32_t to);
    // A key of a list field moves its hilite as a press at the text's left would: a line up or
    // down from the line last pressed or hilited, a page up or down, the first or the last line
    // in view (lineStart, lineEnd); other moves do nothing.
    void MoveListHilite(uint32_t action);
    // Takes the uncommitted text out of the text, leaving the insertion point where it began.
    void RemoveCompositionText();
    // Shows the insertion point that stands somewhere new, and blinks it from now on.
    void RestartBlink();
    // Draws again the column of the text area where the insertion point stands.
    void RedrawInsertionPoint();
    // The composition underline of the lines of one paragraph (card coordinates of its top).
    void DrawComposition(ZRContext& context, const ZRParagraph& paragraph, uint32_t base, int64_t top);

    // The text of each card (or the shared text, id 0), in the order the file keeps them.
    std::vector<ZRCardData> m_cardData;
    // The plain text last read, for the card it was read for (reading lines of a field one by one
    // reads the whole text each time).
    ZRAutoRef<ZRStringRef> m_cachedText;
    uint32_t m_cachedCardId = 0;
    // The find hilite (code units; length 0: none) and the selection of the select command.
    uint32_t m_foundStart = 0;
    uint32_t m_foundLength = 0;
    uint32_t m_selectionStart = UINT32_MAX;
    uint32_t m_selectionEnd = UINT32_MAX;
    bool m_caretAtStart = false;
    // What the record keeps for the field kind: the first-line indent, the tab stops and their
    // alignments, the text direction (-1: automatic) and the keyboard and return-key types.
    std::vector<uint16_t> m_tabStops;
    std::vector<uint32_t> m_tabAligns;
    int32_t m_textDirection = -1;
    int16_t m_firstIndent = 0;
    uint8_t m_keyboardType = 0;
    uint8_t m_returnKeyType = 0;
    // The layout's figures: the sum of the paragraph heights (textHeight), the widest line
    // (textWidth), the line metrics and the fixed line height; and the scroll offsets.
    int32_t m_layoutHeight = 0;
    uint16_t m_layoutWidth = 0;
    uint16_t m_maxAscent = 0;
    uint16_t m_maxDescent = 0;
    uint16_t m_fixedHeight = 0;
    int32_t m_hScroll = 0;
    int32_t m_vScroll = 0;
    // The last move of the insertion point (up and down keep their x while they follow each other).
    uint8_t m_lastMove = 0;
    // Set while a whole-text setter reads its new text (an import may run scripts meanwhile).
    bool m_importing = false;
    // Counts the changes of the text (TextChanged), so that an undo can tell when a handler it
    // ran changed the text under its record.
    uint32_t m_textChanges = 0;
    // The embedded scrollbars (owned; null when absent) and their thickness.
    ZRScrollbar* m_hScrollbar = nullptr;
    ZRScrollbar* m_vScrollbar = nullptr;
    uint16_t m_scrollbarWidth = 20;
    // The card whose text is on display while the field is open, and for a field with a vertical
    // scrollbar the offset each card (by id) last showed its text at, so that a field of a
    // background comes back to each card where it was left there. Kept in memory only.
    uint32_t m_shownCardId = 0;
    std::vector<std::pair<uint32_t, int32_t>> m_savedScrolls;
    uint32_t m_cursorMovement = 0;
    ZRAutoRef<ZRStringRef> m_label{ZRRetain(kZREmptyString)};
    // The hilited lines of a list field (numbers from 1, ascending), and the line last pressed or
    // hilited first by a script, from which keys move the hilite (0: none yet, the first line).
    std::vector<uint32_t> m_hilitedLines;
    uint32_t m_focusedLine = 0;
    // The hilited lines of the texts of other cards (by id), kept while a field of a background
    // shows another card's text. Kept in memory only.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> m_savedHilites;
    // The hilites of a card's text: those on display, those kept for another card, or null.
    std::vector<uint32_t>* HilitesOfText(uint32_t cardId);
};

// The field's property table, chained to the rows of its styled text (the styledText, and the
// attributes of lines and characters of its text), chained to the object's.
extern const ZRPropertyTable kZRFieldPropertyTable;
extern const ZRPropertyTable kZRFieldStyledTextPropertyTable;
// The rows of the field's settings (grids, list behaviour, scrollbars, margins ...), between the
// two.
extern const ZRPropertyTable kZRFieldSettingsPropertyTable;

// Whether the insertion point is drawn now: the blink of the focused field turns it off and on
// every blinkRate milliseconds, and each move of the insertion point turns it on.
extern bool ZRcursoron;
// Whether the blink of an insertion point waits for its next turn among the screen's messages:
// one that only changes what a window shows.
bool ZRFieldIsBlinking();

// The input-method composition of the active field: whether one runs, where its uncommitted text
// starts (text index) and how long it is (code units; 0: nothing uncommitted yet), the caret
// inside it and the clause [start, end) being converted.
extern bool ZRcomposing;
extern int32_t ZRcompositionstart;
extern int32_t ZRcompositionlength;
extern int32_t ZRcompositioncaret;
extern int32_t ZRcompositionclause[2];

// Composition text from the screen's input method for the active field: enabled, it replaces the
// uncommitted text (caret in code units) and starts a composition when none runs; not enabled, it
// ends the composition and the text is typed for good. Nothing without an active field; with
// allowInlineInput false the input method shows uncommitted text itself, and only the typing
// reaches the field.
void ZRFieldComposeText(bool enabled, uint32_t caretOffset, const char16_t* text, uint32_t length);

// Where the last press that went to a field was (card coordinates).
extern ZRPoint ZRfieldclickloc;

// The field whose text the last find hilited; refers to nothing when none.
extern ZRObjectHandle ZRfoundfield;

// Clears the hilite of the found field, if there is one.
void ZRFieldClearFound();

// The foundChunk, foundLine, foundLoc and foundText functions: the found field's description of its
// find hilite; empty without one.
void ZRFieldEvalFoundChunk(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalFoundLine(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalFoundLoc(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalFoundText(ZRExecContext& context, ZRStringRef& r);
// The click functions (clickChar, clickCharChunk, clickChunk, clickLine, clickText) describe the
// character, word or line at the last press in the field it went to, the mouse functions those
// under the mouse in the field under it; empty when there is none.
void ZRFieldEvalClickChar(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalClickCharChunk(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalClickChunk(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalClickLine(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalClickText(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalMouseChar(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalMouseCharChunk(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalMouseChunk(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalMouseLine(ZRExecContext& context, ZRStringRef& r);
void ZRFieldEvalMouseText(ZRExecContext& context, ZRStringRef& r);
// The selection's description in the object (a field) or, for null, in the active field; empty when
// that field is not the active field or holds no selection. False when memory runs out.
bool ZRFieldDescribeSelection(ZRExecContext& context, ZRFieldRangePart part, ZRObject* object, ZRStringRef* out);
