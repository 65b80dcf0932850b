// The HTML writer. Inline elements nest in one fixed order (link outermost, font innermost), so a
// change of an outer element closes and reopens the inner ones; lists are closed and opened as the
// paragraphs' list depths change. Output is collected as ASCII and made a string once.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "fields/html_text.h"
#include "fields/paragraph.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "html_entities.h"
#include "objects/text_style.h"

namespace {

// Turns the events of a paragraph walk into one HTML string. ZRFieldExportHTML hands the walk a
// writer as its context, and OnHTMLEvent passes each event on: a paragraph's begin writes list
// tags and the paragraph tag, its runs write inline tags and escaped text, its end closes the
// inline elements. List nesting lives on from paragraph to paragraph, while inline elements end
// with theirs. Events must come as begin, runs, end, with the last paragraph marked, since that
// mark closes the lists still open.
constexpr uint32_t kMaxListDepth = 16;

// When one run needs several new elements, they open in this order, lower slots outside higher
// ones. The values also index kSlotTags and the state arrays, so a new slot needs its tag at the
// same place in that table.
enum Slot : uint8_t {
    kSlotA,
    kSlotSpan,
    kSlotI,
    kSlotB,
    kSlotStrike,
    kSlotU,
    kSlotSup,
    kSlotSub,
    kSlotCondensed,
    kSlotExpanded,
    kSlotThreeDBox,
    kSlotBox,
    kSlotFont,
    kSlotCount,
};

constexpr const char* kSlotTags[kSlotCount] = {"a",   "span",      "i",        "b",         "strike", "u",   "sup",
                                               "sub", "condensed", "expanded", "threedbox", "box",    "font"};

// One inline element's state: whether it is open and what it says.
struct SlotState {
    bool active = false;
    ZRStringRef value = nullptr;  // link text or metadata (borrowed for the walk)
    bool isLink = false;
    int32_t shift = 0;
    ZRNameRef face = nullptr;
    uint16_t size = 0;
    bool hasColor = false;
    uint32_t color = 0;
    bool hasBackColor = false;
    uint32_t backColor = 0;
};

// Compares by content, so equal texts held in separate strings do not split an element. Null
// equals only null, not an empty string.
bool SameText(ZRStringRef a, ZRStringRef b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    return ZRStringIsEqualTo(a, b, kZRStringOptionExact);
}

bool operator==(const SlotState& a, const SlotState& b)
{
    if (a.active != b.active)
        return false;
    // Closed elements are equal whatever their other fields hold, and a colour counts only where
    // its flag is set. The face is compared by reference.
    return !a.active || (SameText(a.value, b.value) && a.isLink == b.isLink && a.shift == b.shift && a.face == b.face &&
                         a.size == b.size && a.hasColor == b.hasColor && (!a.hasColor || a.color == b.color) &&
                         a.hasBackColor == b.hasBackColor && (!a.hasBackColor || a.backColor == b.backColor));
}

const char* ListTypeWord(uint8_t style)
{
    // Indexed by the list style. Style 0 and values past the table give null, and the list tag
    // then gets no type attribute.
    static constexpr const char* kWords[] = {nullptr, "disc", "circle", "square", "1", "a", "A", "i", "I"};
    return style < std::size(kWords) ? kWords[style] : nullptr;
}

bool IsNumbered(uint8_t style)
{
    // Relies on the bullet styles having the lower values. Opening and closing both ask here,
    // which keeps the ol and ul tags paired.
    return style > kZRTextListSquare;
}

class HTMLWriter {
public:
    explicit HTMLWriter(bool effective) : m_effective(effective) {}

    bool OnEvent(ZRFieldExportEvent event, const ZRFieldExportRecord& record);
    std::string& Output() { return m_out; }

private:
    void Append(const char* text) { m_out += text; }
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendColor(uint32_t color)
    {
        // Bits 16 to 23 come first and higher bits are dropped: 0x1E90FF gives #1E90FF.
        AppendFormat("#%2.2X%2.2X%2.2X", color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF);
    }
    void AppendCodepoint(uint32_t codepoint, bool attribute);
    void AppendEscaped(const char16_t* units, size_t count, bool attribute);
    void AppendEscaped(ZRStringRef text, bool attribute);
    void AppendAttribute(const char* name, ZRStringRef value);
    void AppendNumberAttribute(const char* name, int32_t value) { AppendFormat(" %s=\"%" PRId32 "\"", name, value); }
    void AppendColorAttribute(const char* name, uint32_t color);

    void CloseListItem() { Append("</li>\n"); }
    void PopList();
    void BeginParagraph(const ZRFieldExportRecord& record);
    void WriteParagraphTag(const ZRFieldExportRecord& record);
    void EndParagraph(const ZRFieldExportRecord& record);
    void PopInline();
    void OpenSlot(Slot slot);
    void WriteRun(const ZRFieldExportRecord& record);

    bool m_effective;
    std::string m_out;
    // Styles of the open lists, outermost first. Only entries below m_listDepth count; PopList
    // reads them to pick the closing tag.
    std::array<uint8_t, kMaxListDepth> m_lists{};
    uint32_t m_listDepth = 0;
    // A slot is active here exactly while it stands in m_open, so the two must change together.
    std::array<SlotState, kSlotCount> m_slots{};
    std::vector<Slot> m_open;
};

void HTMLWriter::AppendFormat(const char* format, ...)
{
    // Output is cut to 63 characters, so this suits short tags and numbers. Text of free length
    // goes through AppendEscaped.
    char buffer[64];
    va_list arguments;
    va_start(arguments, format);
    const int count = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (count > 0)
        m_out.append(buffer, std::min<size_t>(size_t(count), sizeof buffer - 1));
}

// Keeps the output ASCII: control characters and codes from 127 to 159 become numeric entities,
// and from 160 up a named entity is preferred to a number. A quote is escaped just in attribute
// values, which it would end, and angle brackets just in text.
void HTMLWriter::AppendCodepoint(uint32_t codepoint, bool attribute)
{
    if (codepoint < 160) {
        // An ampersand is escaped in attribute values too, since the reader decodes entities there.
        if (attribute && codepoint == '"')
            Append("&quot;");
        else if (codepoint == '&')
            Append("&amp;");
        else if (!attribute && codepoint == '<')
            Append("&lt;");
        else if (!attribute && codepoint == '>')
            Append("&gt;");
        else if (codepoint < 32 || codepoint > 126)
            AppendFormat("&#%" PRIu32 ";", codepoint);
        else
            m_out.push_back(char(codepoint));
        return;
    }
    if (const char* name = ZRHTMLEntityNameOf(codepoint))
        AppendFormat("&%s;", name);
    else
        AppendFormat("&#%" PRIu32 ";", codepoint);
}

void HTMLWriter::AppendEscaped(const char16_t* units, size_t count, bool attribute)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t codepoint = units[i];
        // The count test keeps the look-ahead inside the run. Units D83D DE00 combine to 1F600,
        // written as 128512 if it has no entity name; half a pair without its partner passes on as
        // its own code.
        if (codepoint >= 0xD800 && codepoint < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            codepoint = ZRStringSurrogatesToCodepoint(units[i], units[i + 1]);
            ++i;
        }
        AppendCodepoint(codepoint, attribute);
    }
}

void HTMLWriter::AppendEscaped(ZRStringRef text, bool attribute)
{
    // Null writes nothing, so AppendAttribute gives an empty value for it.
    if (text == nullptr)
        return;
    const uint32_t length = ZRStringGetLength(text);
    // Native characters are mapped to Unicode one at a time. The uint8_t cast keeps codes above
    // 127 from turning negative where char is signed.
    if (const char* native = ZRStringGetNativeCharPtr(text)) {
        for (uint32_t i = 0; i < length; ++i) {
            const char16_t unit = ZRNativeCharToUnicode(uint8_t(native[i]));
            AppendEscaped(&unit, 1, attribute);
        }
        return;
    }
    AppendEscaped(ZRStringGetCharPtr(text), length, attribute);
}

void HTMLWriter::AppendAttribute(const char* name, ZRStringRef value)
{
    AppendFormat(" %s=\"", name);
    AppendEscaped(value, true);
    m_out.push_back('"');
}

void HTMLWriter::AppendColorAttribute(const char* name, uint32_t color)
{
    AppendFormat(" %s=\"", name);
    AppendColor(color);
    m_out.push_back('"');
}

void HTMLWriter::PopList()
{
    // Steps down first, so that the entry read next is the list being closed. A list must be open,
    // as the unsigned depth would wrap at 0.
    --m_listDepth;
    Append(IsNumbered(m_lists[m_listDepth]) ? "</ol>" : "</ul>");
}

void HTMLWriter::BeginParagraph(const ZRFieldExportRecord& record)
{
    const ZRTextParagraphStyle& style = record.paragraphStyle;
    uint8_t list = 0;
    uint32_t depth = 0, index = 0;
    if (record.hasParagraphStyle && style.Has(kZRTextParagraphList) && style.listStyle != kZRTextListNone) {
        list = style.listStyle;
        // The clamp keeps the writes to m_lists in bounds: depth 20 is treated as 16.
        depth = std::min<uint32_t>(style.listDepth, kMaxListDepth);
        index = style.Has(kZRTextParagraphListIndex) ? style.listIndex : 0;
    }
    // The open item is closed before a deeper list starts, so nested lists stand directly in their
    // parent list and one closing item tag is enough however many levels end. A skip paragraph at
    // the same depth leaves the item open and joins it.
    if (m_listDepth > 0 && (m_listDepth != depth || list != kZRTextListSkip))
        CloseListItem();
    while (m_listDepth > depth)
        PopList();
    if (depth > 0) {
        // Same depth but another style: the innermost list closes and the loop below opens it
        // anew. Going from style 1 to style 4 at depth 2 ends a ul and starts an ol of type 1,
        // while the outer list stays. Coming after the loop above, this also catches a return to a
        // shallower list of another style.
        if (m_listDepth == depth && list != kZRTextListSkip && m_lists[m_listDepth - 1] != list)
            PopList();
        while (m_listDepth < depth) {
            m_lists[m_listDepth++] = list;
            Append(IsNumbered(list) ? "<ol" : "<ul");
            if (const char* word = ListTypeWord(list))
                AppendFormat(" type=\"%s\"", word);
            Append(">\n");
        }
        if (list != kZRTextListSkip) {
            // Index 0 counts as no index, so the item carries no value attribute.
            if (index != 0)
                AppendFormat("<li value=\"%" PRIu32 "\">", index);
            else
                Append("<li>\n");
        }
    }
    if (m_effective || record.hasParagraphStyle)
        WriteParagraphTag(record);
    else
        Append("<p>");
}

void HTMLWriter::WriteParagraphTag(const ZRFieldExportRecord& record)
{
    const ZRTextParagraphStyle& style = record.paragraphStyle;
    const bool all = m_effective;
    // In effective mode these attributes are written even where the style's bit is unset, so the
    // record must then hold usable values. Attributes tested with style.Has directly still appear
    // only when set.
    auto wanted = [&](uint32_t bit) { return all || style.Has(bit); };
    Append("<p");
    if (style.Has(kZRTextParagraphMetadata))
        AppendAttribute("metadata", style.metadata.Get());
    if (wanted(kZRTextParagraphTextAlign)) {
        static constexpr const char* kAligns[] = {"left", "center", "right", "justify"};
        // The mask keeps the index within the four words.
        AppendFormat(" align=\"%s\"", kAligns[style.textAlign & 3]);
    }
    // A set list indent replaces the first-line indent, in effective mode too; both are never
    // written together.
    if (style.Has(kZRTextParagraphListIndent))
        AppendNumberAttribute("listindent", style.listIndent);
    else if (wanted(kZRTextParagraphFirstIndent))
        AppendNumberAttribute("firstindent", style.firstIndent);
    if (wanted(kZRTextParagraphLeftIndent))
        AppendNumberAttribute("leftindent", style.leftIndent);
    if (wanted(kZRTextParagraphRightIndent))
        AppendNumberAttribute("rightindent", style.rightIndent);
    if (wanted(kZRTextParagraphSpaceAbove))
        AppendNumberAttribute("spaceabove", style.spaceAbove);
    if (wanted(kZRTextParagraphSpaceBelow))
        AppendNumberAttribute("spacebelow", style.spaceBelow);
    if (style.tabStops.Get() != nullptr && wanted(kZRTextParagraphTabStops))
        AppendAttribute("tabstops", style.tabStops.Get());
    if (style.tabAlign.Get() != nullptr && wanted(kZRTextParagraphTabAlign))
        AppendAttribute("tabalign", style.tabAlign.Get());
    if (style.Has(kZRTextParagraphBackgroundColor))
        AppendColorAttribute("bgcolor", style.backgroundColor);
    if (wanted(kZRTextParagraphBorderWidth))
        AppendNumberAttribute("borderwidth", style.borderWidth);
    if (wanted(kZRTextParagraphBorderColor))
        AppendColorAttribute("bordercolor", style.borderColor);
    if (wanted(kZRTextParagraphPadding))
        AppendNumberAttribute("padding", style.padding);
    if (wanted(kZRTextParagraphHGrid))
        Append(style.hGrid ? " hgrid" : " nohgrid");
    if (wanted(kZRTextParagraphVGrid))
        Append(style.vGrid ? " vgrid" : " novgrid");
    if (wanted(kZRTextParagraphDontWrap))
        Append(style.dontWrap ? " nowrap" : " wrap");
    // There is no opposite word as for the grid and wrap settings, so unset and false both write
    // nothing.
    if (style.Has(kZRTextParagraphHidden) && style.hidden)
        Append(" hidden");
    Append(">");
}

void HTMLWriter::PopInline()
{
    const Slot slot = m_open.back();
    m_open.pop_back();
    AppendFormat("</%s>", kSlotTags[slot]);
    // With the slot marked closed, WriteRun sees a difference and reopens the element if the run
    // still wants it. m_open must not be empty on entry.
    m_slots[slot] = SlotState{};
}

void HTMLWriter::EndParagraph(const ZRFieldExportRecord& record)
{
    // Inline elements must close inside the paragraph tag. The next paragraph starts with every
    // slot closed and opens what it needs again.
    while (!m_open.empty())
        PopInline();
    // The line end is left out only where this tag is the last output, with no list left to close.
    if (!record.lastParagraph || m_listDepth > 0)
        Append("</p>\n");
    else
        Append("</p>");
    if (record.lastParagraph && m_listDepth > 0) {
        CloseListItem();
        while (m_listDepth > 0)
            PopList();
    }
}

void HTMLWriter::OpenSlot(Slot slot)
{
    // WriteRun stores the wanted state in m_slots before the call, as the tag's attributes are
    // read from there.
    const SlotState& state = m_slots[slot];
    m_open.push_back(slot);
    switch (slot) {
    case kSlotA:
        // Reached when a run has the link style but no link text.
        if (state.value == nullptr) {
            Append("<a>");
        } else {
            Append("<a");
            AppendAttribute(state.isLink ? "href" : "name", state.value);
            Append(">");
        }
        break;
    case kSlotSpan:
        Append("<span");
        AppendAttribute("metadata", state.value);
        Append(">");
        break;
    case kSlotSup:
    case kSlotSub:
        AppendFormat("<%s shift=\"%" PRId32 "\">", kSlotTags[slot], state.shift);
        break;
    case kSlotFont:
        Append("<font");
        if (state.face != nullptr)
            AppendAttribute("face", ZRNameGetString(state.face));
        if (state.size != 0)
            AppendNumberAttribute("size", state.size);
        if (state.hasColor)
            AppendColorAttribute("color", state.color);
        if (state.hasBackColor)
            AppendColorAttribute("bgcolor", state.backColor);
        Append(">");
        break;
    default:
        AppendFormat("<%s>", kSlotTags[slot]);
        break;
    }
}

// Works out which elements the run needs, closes open ones that differ, opens the missing ones and
// writes the text last. Outside effective mode a run without a style wants none, so everything
// open is closed.
void HTMLWriter::WriteRun(const ZRFieldExportRecord& record)
{
    std::array<SlotState, kSlotCount> wanted{};
    const ZRRunStyleRecord& run = record.runStyle;
    if (record.hasRunStyle || m_effective) {
        if (run.Has(kZRRunStyleTextStyle) || m_effective) {
            const uint16_t style = run.textStyle;
            wanted[kSlotI].active = (style & (kZRTextStyleItalic | kZRTextStyleOblique)) != 0;
            // Bold, expanded and condensed need an exact match; other weights and widths get no
            // element.
            wanted[kSlotB].active = (style & kZRTextStyleWeightMask) == 7;
            wanted[kSlotStrike].active = (style & kZRTextStyleStrikeout) != 0;
            wanted[kSlotU].active = (style & kZRTextStyleUnderline) != 0;
            wanted[kSlotBox].active = (style & kZRTextStyleBox) != 0;
            wanted[kSlotThreeDBox].active = (style & kZRTextStyleThreeDBox) != 0;
            wanted[kSlotExpanded].active = (style & kZRTextStyleWidthMask) == 0x70;
            wanted[kSlotCondensed].active = (style & kZRTextStyleWidthMask) == 0x30;
        }
        if (run.Has(kZRRunStyleTextShift) || m_effective) {
            // Zero goes to sub, so in effective mode an unshifted run is written with a sub of
            // shift 0.
            SlotState& shift = wanted[run.textShift < 0 ? kSlotSup : kSlotSub];
            shift.active = true;
            shift.shift = run.textShift;
        }
        SlotState& font = wanted[kSlotFont];
        if (run.Has(kZRRunStyleTextColor)) {
            font.hasColor = true;
            font.color = run.textColor;
        }
        if (run.Has(kZRRunStyleBackgroundColor)) {
            font.hasBackColor = true;
            font.backColor = run.backgroundColor;
        }
        if (run.Has(kZRRunStyleTextFont))
            font.face = run.textFont;
        if (run.Has(kZRRunStyleTextSize))
            font.size = run.textSize;
        // A set size opens the element even when it is 0, though OpenSlot then writes no size
        // attribute.
        font.active =
            font.hasColor || font.hasBackColor || font.face != nullptr || run.Has(kZRRunStyleTextSize) || m_effective;
        // The link style makes OpenSlot write the text as href; link text without that style
        // becomes a name.
        const bool linkStyle = run.Has(kZRRunStyleTextStyle) && (run.textStyle & kZRTextStyleLink) != 0;
        if (run.Has(kZRRunStyleLinkText) || linkStyle) {
            wanted[kSlotA].active = true;
            wanted[kSlotA].value = run.Has(kZRRunStyleLinkText) ? run.linkText : nullptr;
            wanted[kSlotA].isLink = linkStyle;
        }
        if (run.Has(kZRRunStyleMetadata)) {
            wanted[kSlotSpan].active = true;
            wanted[kSlotSpan].value = run.metadata;
        }
    }
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        if (wanted[slot] == m_slots[slot] || !m_slots[slot].active)
            continue;
        // An element that starts in a later run lies inside whatever is still open, so a link can
        // sit within a font element. A changed link or span therefore empties the whole stack, and
        // the elements are laid out in slot order again.
        const bool all = slot == kSlotA || slot == kSlotSpan;
        // The slot is active, so it is in m_open and popping reaches it. Elements opened after it
        // close as well, even unchanged ones, to keep the tags properly nested.
        while (!m_open.empty()) {
            const Slot popped = m_open.back();
            PopInline();
            if (popped == slot && !all)
                break;
        }
    }
    // Compares afresh, because the pops above reset slots that had matched. If bold starts while
    // the font stays the same, the font is not reopened and bold opens inside it.
    for (size_t slot = 0; slot < kSlotCount; ++slot) {
        if (wanted[slot] == m_slots[slot] || !wanted[slot].active)
            continue;
        m_slots[slot] = wanted[slot];
        OpenSlot(Slot(slot));
    }
    // Start and length count UTF-16 units of the paragraph's text, for native and Unicode runs
    // alike.
    const char16_t* units = record.paragraph->GetText().data() + record.runStart;
    // An image run's own characters go into the char attribute instead of the text.
    if (run.Has(kZRRunStyleImageSource)) {
        Append("<img");
        AppendAttribute("src", run.imageSource);
        AppendFormat(" char=\"");
        AppendEscaped(units, record.runLength, true);
        Append("\">");
    } else {
        AppendEscaped(units, record.runLength, false);
    }
}

bool HTMLWriter::OnEvent(ZRFieldExportEvent event, const ZRFieldExportRecord& record)
{
    try {
        switch (event) {
        case kZRFieldExportParagraphBegin:
            BeginParagraph(record);
            break;
        case kZRFieldExportParagraphEnd:
            EndParagraph(record);
            break;
        case kZRFieldExportNativeRun:
        case kZRFieldExportUnicodeRun:
            WriteRun(record);
            break;
        // Line breaks add nothing to the output.
        case kZRFieldExportLineBreak:
            break;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a false result, so the exception does not pass through the
        // walk.
        return false;
    }
    return true;
}

bool OnHTMLEvent(void* context, ZRFieldExportEvent event, const ZRFieldExportRecord& record)
{
    // The context must be the HTMLWriter that ZRFieldExportHTML passes to the walk.
    return static_cast<HTMLWriter*>(context)->OnEvent(event, record);
}

}  // namespace

bool ZRFieldExportHTML(ZRParagraphList& paragraphs, uint32_t start, uint32_t finish,
                       const ZRFieldExportDefaults* defaults, ZRStringRef* out)
{
    constexpr uint32_t kFlags =
        kZRFieldExportParagraphs | kZRFieldExportRuns | kZRFieldExportParagraphStyles | kZRFieldExportCharacterStyles;
    HTMLWriter writer(defaults != nullptr);
    // The writer and the walk must agree on effective mode, so both take it from whether defaults
    // were given.
    const uint32_t flags = defaults != nullptr ? kFlags | kZRFieldExportEffective : kFlags;
    if (!ZRFieldExportParagraphs(paragraphs, flags, start, finish, defaults, OnHTMLEvent, &writer))
        return ZRErrorThrowOutOfMemory();
    const std::string& text = writer.Output();
    // The string's length is passed as 32 bits, and the cast below would cut a larger size.
    if (text.size() > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    return ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), out);
}
