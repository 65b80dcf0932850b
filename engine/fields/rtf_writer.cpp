// The RTF writer. It walks the paragraphs twice: first to collect the font, colour and list tables
// the header must declare, then to write. Links, anchors, metadata and run backgrounds are RTF
// groups; a run whose link, metadata or background differs from the open groups' closes all of
// them and opens what it needs, and formatting is written as differences from the innermost state.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "fields/paragraph.h"
#include "fields/rtf_text.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/unicode.h"
#include "objects/text_style.h"

namespace {

// A list descriptor packs a level count into its low 4 bits and 3 bits of marker style for each
// level above them, so nine levels take 4 + 27 = 31 bits of a uint32_t. A tenth would not fit.
constexpr uint32_t kMaxListLevels = 9;

// What a run states in RTF; the indexes are positions in the header's tables (-1 none).
struct RunState {
    bool italic = false;
    bool bold = false;
    bool strike = false;
    bool underline = false;
    bool up = false;
    bool down = false;
    bool link = false;
    // The defaults here and for size and color are values StateOf does not give a sized run, so
    // the first run after the header has its font, size and colour written out.
    int32_t font = -1;
    // In half points, as \fs takes it.
    int32_t size = 0;
    int32_t color = -1;
    int32_t back = -1;
    ZRStringRef linkText = nullptr;
    ZRStringRef metadata = nullptr;
};

// Null and empty count as the same text, so a run with an empty link does not close or open a
// group next to a run with none.
bool SameText(ZRStringRef a, ZRStringRef b)
{
    const bool emptyA = a == nullptr || ZRStringIsEmpty(a), emptyB = b == nullptr || ZRStringIsEmpty(b);
    if (emptyA || emptyB)
        return emptyA == emptyB;
    // Equal references settle it without comparing characters.
    return a == b || ZRStringIsEqualTo(a, b, kZRStringOptionExact);
}

bool IsEmptyText(ZRStringRef text)
{
    return text == nullptr || ZRStringIsEmpty(text);
}

// Turns a depth counted from 1 into a level counted from 0 and held to 0..8: depths 0 and 1 give
// 0, 3 gives 2, and 12 gives 8.
int32_t ListLevelOf(const ZRTextParagraphStyle& style)
{
    return std::min<int32_t>(std::max<int32_t>(style.listDepth, 1) - 1, kMaxListLevels - 1);
}

// The list style counts only when the record carries a paragraph style and that style has its list
// bit set; otherwise the paragraph is treated as outside a list.
uint8_t ListStyleOf(const ZRFieldExportRecord& record)
{
    const ZRTextParagraphStyle& style = record.paragraphStyle;
    return record.hasParagraphStyle && style.Has(kZRTextParagraphList) ? style.listStyle : uint8_t(kZRTextListNone);
}

class RTFWriter {
public:
    bool Collect(ZRFieldExportEvent event, const ZRFieldExportRecord& record);
    bool Write(ZRFieldExportEvent event, const ZRFieldExportRecord& record);
    void FinishCollecting();
    void Finish()
    {
        // BeginParagraph writes the header with the first paragraph. With no paragraphs the header
        // has to come from here, or the closing brace below would have no group to close.
        if (m_paragraph == 0)
            WriteHeader();
        m_out += "\n}";
    }
    std::string& Output() { return m_out; }

private:
    // The format is argument 2 for the compiler's check because the hidden this pointer is
    // argument 1.
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendNativeEscaped(const uint8_t* bytes, size_t count);
    void AppendNameEscaped(ZRStringRef text, bool argument = false);
    void AppendUnits(const char16_t* units, size_t count);

    int32_t FontIndex(ZRNameRef name) const;
    int32_t ColorIndex(uint32_t color) const;
    void AddFont(ZRNameRef name);
    void AddColor(uint32_t color);
    RunState StateOf(const ZRRunStyleRecord& style) const;
    void WriteFormatting(const RunState& from, const RunState& to);
    void WriteHeader();
    void WriteListTables();
    void BeginParagraph(const ZRFieldExportRecord& record);
    void CloseGroups();
    void WriteRun(const ZRFieldExportRecord& record);

    std::string m_out;
    // The tables in order, and each entry's position for the runs that name it.
    std::vector<ZRNameRef> m_fonts;
    std::unordered_map<ZRNameRef, int32_t> m_fontIndexes;
    std::vector<uint32_t> m_colors;
    std::unordered_map<uint32_t, int32_t> m_colorIndexes;
    // One packed descriptor for each finished list; the entry at position i is declared as list i
    // + 1.
    std::vector<uint32_t> m_lists;
    // The list still being gathered by Collect, 0 when none is open.
    uint32_t m_descriptor = 0;
    // One entry for each paragraph Collect saw, in order: the list number for \ls, or 0 outside
    // lists. BeginParagraph reads it back by m_paragraph, so both passes must visit the same
    // paragraphs.
    std::vector<uint32_t> m_listNumbers;
    size_t m_paragraph = 0;
    // The run style of the first paragraph's record, used to format list levels and list markers.
    ZRRunStyleRecord m_inherited;
    bool m_haveInherited = false;
    bool m_paragraphField = false;
    // Mirrors the open RTF groups: the bottom entry is the document's state, and each further
    // entry is one open group. Leaving a group restores the formatting from before it in a reader,
    // and popping the entry does the same here.
    std::vector<RunState> m_states;
};

void RTFWriter::AppendFormat(const char* format, ...)
{
    char buffer[128];
    va_list arguments;
    va_start(arguments, format);
    const int count = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length it wanted, not what it stored, so the count is held to the 127
    // characters the buffer can contain. The longest bullet level in WriteListTables is 125
    // characters; a longer format would lose its end, possibly with its closing braces.
    if (count > 0)
        m_out.append(buffer, std::min<size_t>(size_t(count), sizeof buffer - 1));
}

void RTFWriter::AppendNativeEscaped(const uint8_t* bytes, size_t count)
{
    // Printable ASCII passes through except the three characters RTF reserves. Byte 11 becomes a
    // line break, and the rest become hexadecimal escapes: 0xE9 is written \'E9.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte >= 32 && byte <= 126 && byte != '\\' && byte != '{' && byte != '}')
            m_out.push_back(char(byte));
        else if (byte == 11)
            m_out += "\\line ";
        else
            AppendFormat("\\'%02X", byte);
    }
}

// A field's quoted argument escapes its quotes and backslashes with a backslash, as field
// instructions do, so that a quote inside it does not end it; it keeps every character, as a
// Unicode escape where the native set has none and as a hexadecimal escape for a control. A font
// name writes its semicolons as hexadecimal escapes, since a plain one ends its table entry.
void RTFWriter::AppendNameEscaped(ZRStringRef text, bool argument)
{
    const uint32_t length = ZRStringGetLength(text);
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t unit = ZRStringGetCharAtIndex(text, i);
        uint8_t byte;
        if (!ZRUnicodeCharMapToNative(unit, &byte)) {
            if (argument) {
                AppendFormat("\\u%d?", int(int16_t(unit)));
                continue;
            }
            byte = '?';
        }
        // The added backslash is itself written as a hexadecimal escape so that RTF does not take
        // it as the start of a control word. A quote becomes \'5C" and a backslash becomes
        // \'5C\'5C.
        if (argument && (byte == '"' || byte == '\\'))
            m_out += "\\'5C";
        // Byte 11 in an argument must be caught here, since AppendNativeEscaped would turn it into
        // \line.
        if ((argument && byte < 32) || (!argument && byte == ';'))
            AppendFormat("\\'%02X", byte);
        else
            AppendNativeEscaped(&byte, 1);
    }
}

void RTFWriter::AppendUnits(const char16_t* units, size_t count)
{
    uint8_t bytes[256];
    size_t i = 0;
    while (i < count) {
        size_t used, produced;
        ZRTextConvertToNative(units + i, count - i, bytes, sizeof bytes, &used, &produced);
        if (produced > 0) {
            AppendNativeEscaped(bytes, produced);
        } else {
            // Readers take \u with a signed 16-bit value; the one replacement character after it
            // is what a reader that knows no Unicode shows.
            for (size_t k = 0; k < used; ++k)
                AppendFormat("\\u%d?", int(int16_t(units[i + k])));
        }
        i += used;
    }
}

// A name that was not collected, or null, falls back to the first font in the table.
int32_t RTFWriter::FontIndex(ZRNameRef name) const
{
    const auto found = m_fontIndexes.find(name);
    return found != m_fontIndexes.end() ? found->second : 0;
}

int32_t RTFWriter::ColorIndex(uint32_t color) const
{
    const auto found = m_colorIndexes.find(color);
    return found != m_colorIndexes.end() ? found->second : -1;
}

void RTFWriter::AddFont(ZRNameRef name)
{
    // The position is taken before the push, so it is the index the name is about to get; a
    // repeated name fails the insertion and leaves both containers alone.
    if (name != nullptr && m_fontIndexes.try_emplace(name, int32_t(m_fonts.size())).second)
        m_fonts.push_back(name);
}

void RTFWriter::AddColor(uint32_t color)
{
    if (m_colorIndexes.try_emplace(color, int32_t(m_colors.size())).second)
        m_colors.push_back(color);
}

RunState RTFWriter::StateOf(const ZRRunStyleRecord& style) const
{
    RunState state;
    const uint16_t text = style.textStyle;
    state.italic = (text & (kZRTextStyleItalic | kZRTextStyleOblique)) != 0;
    // Only a weight field of exactly 7 is written as bold; RTF has just on and off here, so other
    // weights come out plain.
    state.bold = (text & kZRTextStyleWeightMask) == 7;
    state.strike = (text & kZRTextStyleStrikeout) != 0;
    state.underline = (text & kZRTextStyleUnderline) != 0;
    // A positive shift moves text down and is written as a subscript, a negative one as a
    // superscript. The amount is not kept.
    state.down = style.Has(kZRRunStyleTextShift) && style.textShift > 0;
    state.up = style.Has(kZRRunStyleTextShift) && style.textShift < 0;
    state.link = (text & kZRTextStyleLink) != 0;
    state.font = style.Has(kZRRunStyleTextFont) ? FontIndex(style.textFont) : 0;
    // Half points to the nearest, so that an odd pixel size reads back as itself.
    state.size = (style.textSize * 24 + 8) / 16;
    // A run without a colour is the field's black, wherever black stands in the table.
    const int32_t color = ColorIndex(style.Has(kZRRunStyleTextColor) ? style.textColor : 0);
    // Collect takes colours from runs, not from the inherited style, so that style's colour can be
    // absent from the table. It then uses the first entry.
    state.color = color < 0 ? 0 : color;
    state.back = style.Has(kZRRunStyleBackgroundColor) ? ColorIndex(style.backgroundColor) : -1;
    state.linkText = style.Has(kZRRunStyleLinkText) ? style.linkText : nullptr;
    state.metadata = style.Has(kZRRunStyleMetadata) ? style.metadata : nullptr;
    return state;
}

// Writes only what differs. Each control word ends in a space, which RTF consumes as its
// delimiter, so following text is neither joined to the word nor shifted by a blank.
void RTFWriter::WriteFormatting(const RunState& from, const RunState& to)
{
    if (from.italic != to.italic)
        m_out += to.italic ? "\\i " : "\\i0 ";
    if (from.bold != to.bold)
        m_out += to.bold ? "\\b " : "\\b0 ";
    if (from.strike != to.strike)
        m_out += to.strike ? "\\strike " : "\\strike0 ";
    if (from.underline != to.underline)
        m_out += to.underline ? "\\ul " : "\\ul0 ";
    if (from.up != to.up || from.down != to.down)
        m_out += to.up ? "\\super " : to.down ? "\\sub " : "\\nosupersub ";
    if (from.font != to.font)
        AppendFormat("\\f%" PRId32 " ", to.font);
    if (from.size != to.size)
        AppendFormat("\\fs%" PRId32 " ", to.size);
    // The table opens with an empty entry 0, so position 0 here is colour number 1.
    if (from.color != to.color)
        AppendFormat("\\cf%" PRId32 " ", to.color + 1);
    // Nothing is written to remove a background. It ends when its group is closed, which is why
    // WriteRun gives each background a group of its own.
    if (from.back != to.back && to.back != -1)
        AppendFormat("\\cb%" PRId32 "\\chcbpat%" PRId32 " ", to.back + 1, to.back + 1);
}

// Gathers what the header needs and writes no output. Allocation failure becomes a false return
// here, so the exception does not travel through the code that walks the paragraphs.
bool RTFWriter::Collect(ZRFieldExportEvent event, const ZRFieldExportRecord& record)
{
    try {
        if (event == kZRFieldExportParagraphBegin) {
            const ZRTextParagraphStyle& style = record.paragraphStyle;
            AddColor(style.borderColor);
            if (style.Has(kZRTextParagraphBackgroundColor))
                AddColor(style.backgroundColor);
            if (!m_haveInherited) {
                m_inherited = record.runStyle;
                m_haveInherited = true;
            }
            const uint8_t list = ListStyleOf(record);
            // A paragraph outside a list ends the open one, so the next list item starts a new
            // list with new numbering.
            if (list == kZRTextListNone) {
                if (m_descriptor != 0)
                    m_lists.push_back(m_descriptor);
                // A skip paragraph falls through both branches: it leaves the descriptor as it is
                // and still receives the current list's number below.
                m_descriptor = 0;
            } else if (list != kZRTextListSkip) {
                const uint32_t level = uint32_t(ListLevelOf(style));
                const uint32_t wanted = uint32_t(list - 1);
                const uint32_t shift = 4 + 3 * level;
                // A deeper level than seen so far extends the open list. A disc at depth 1 gives
                // 1; a style with wanted 3 at depth 2 then has shift 7 and gives 2 | 3 << 7 = 386.
                // Levels jumped over keep 0, which is a disc.
                if (level + 1 > (m_descriptor & 0xF)) {
                    // The slot is cleared before it is set, since the new style is combined with
                    // OR.
                    m_descriptor = (m_descriptor & ~0xFu & ~(7u << shift)) | (level + 1) | wanted << shift;
                } else if ((m_descriptor >> shift & 7) != wanted) {
                    // A known level with another marker cannot be stated in the same list, so the
                    // open one is finished and a new one starts with just this level's style.
                    m_lists.push_back(m_descriptor);
                    m_descriptor = (level + 1) | wanted << shift;
                }
            }
            // The open list is not in m_lists yet, so its number is the position it will be pushed
            // to, plus one. This must follow the branches above, which may have just finished the
            // previous list.
            m_listNumbers.push_back(list != kZRTextListNone ? uint32_t(m_lists.size() + 1) : 0);
        } else if (event == kZRFieldExportNativeRun || event == kZRFieldExportUnicodeRun) {
            const ZRRunStyleRecord& style = record.runStyle;
            if (style.Has(kZRRunStyleTextFont))
                AddFont(style.textFont);
            // A run without a colour still registers black, so that StateOf can find it.
            AddColor(style.Has(kZRRunStyleTextColor) ? style.textColor : 0);
            if (style.Has(kZRRunStyleBackgroundColor))
                AddColor(style.backgroundColor);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A list that runs to the last paragraph is still open after the first pass. Its number has
// already been given to paragraphs, so it must be added before the header is written.
void RTFWriter::FinishCollecting()
{
    if (m_descriptor != 0)
        m_lists.push_back(m_descriptor);
}

void RTFWriter::WriteListTables()
{
    // Each level is its own group, so its formatting is stated in full against a default state and
    // does not depend on m_states, which WriteHeader sets up afterwards.
    const RunState bottom;
    const RunState inherited = StateOf(m_inherited);
    m_out += "{\\*\\listtable";
    for (size_t i = 0; i < m_lists.size(); ++i) {
        const uint32_t descriptor = m_lists[i];
        m_out += "{\\list\n";
        for (uint32_t level = 0; level < (descriptor & 0xF) && level < kMaxListLevels; ++level) {
            // For 386 the count is 2: level 0 reads 386 >> 4 & 7 = 0, a disc, and level 1 reads
            // 386 >> 7 & 7 = 3, the first numbered style.
            const uint32_t style = descriptor >> (4 + 3 * level) & 7;
            if (style < 3) {
                static constexpr const char* kMarkers[] = {"disc", "circle", "square"};
                static constexpr int kBullets[] = {8226, 9702, 9642};
                AppendFormat("{\\listlevel\\levelnfc23\\leveljc0\\levelstartat1\\levelfollow0{\\*\\levelmarker "
                             "\\{%s\\}}{\\leveltext\\'01\\u%d.;}{\\levelnumbers;}",
                             kMarkers[style], kBullets[style]);
            } else {
                // decimal, lower latin, upper latin, lower roman, upper roman
                static constexpr int kFormats[] = {0, 4, 3, 2, 1};
                // The level text has length 2: a placeholder holding the level's own number, then
                // a period. \levelnumbers gives the placeholder's position, 1. Levels stop at 8,
                // so one digit completes the two-digit escape.
                AppendFormat(
                    "{\\listlevel\\levelnfc%d\\leveljc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'0%" PRIu32
                    ".;}{\\levelnumbers\\'01;}",
                    kFormats[std::min<uint32_t>(style - 3, 4)], level);
            }
            WriteFormatting(bottom, inherited);
            m_out += "}\n";
        }
        AppendFormat("\\listid%zu}\n", i + 1);
    }
    m_out += "}\n{\\*\\listoverridetable";
    // Paragraphs name an override with \ls, not a list directly. Overrides and lists share the
    // same numbers, so the values in m_listNumbers serve as both.
    for (size_t i = 0; i < m_lists.size(); ++i)
        AppendFormat("{\\listoverride\\listid%zu\\listoverridecount0\\ls%zu}\n", i + 1, i + 1);
    m_out += "}\n";
}

// Opens the document group that Finish closes. The tables must be complete by now, as later output
// refers to entries by position.
void RTFWriter::WriteHeader()
{
    m_out += "{\\rtf1\\ansi ";
    if (!m_fonts.empty()) {
        m_out += "{\\fonttbl";
        for (size_t i = 0; i < m_fonts.size(); ++i) {
            AppendFormat("{\\f%zu\\fnil \\fcharset0 ", i);
            AppendNameEscaped(ZRNameGetString(m_fonts[i]));
            m_out += ";}";
        }
        m_out += "}\n";
    }
    if (!m_colors.empty()) {
        // The first semicolon is the empty entry for the reader's default colour, which shifts the
        // collected colours up by one.
        m_out += "{\\colortbl;";
        // Colours are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
        // 0x336699 gives 51, 102 and 153.
        for (uint32_t color : m_colors)
            AppendFormat("\\red%" PRIu32 "\\green%" PRIu32 "\\blue%" PRIu32 ";", color >> 16 & 0xFF, color >> 8 & 0xFF,
                         color & 0xFF);
        m_out += "}\n";
    }
    if (!m_lists.empty())
        WriteListTables();
    // This bottom entry has to exist before a paragraph or run is written, since both read
    // m_states.back().
    m_states.assign(1, RunState{});
}

void RTFWriter::BeginParagraph(const ZRFieldExportRecord& record)
{
    // \par separates paragraphs, so it precedes each one but the first and no empty paragraph is
    // left at the end.
    if (record.firstParagraph)
        WriteHeader();
    else
        m_out += "\\par ";
    // \pard resets paragraph properties but not character formatting, so m_states is carried over
    // from the previous paragraph.
    m_out += "\\pard ";
    const ZRTextParagraphStyle& style = record.paragraphStyle;
    // Gives the 1-based number used in RTF, or 1 for a colour missing from the table.
    auto colorNumber = [&](uint32_t color) { return ColorIndex(color) + 1 > 0 ? ColorIndex(color) + 1 : 1; };
    if (style.Has(kZRTextParagraphBackgroundColor))
        AppendFormat("\\cbpat%" PRId32 " ", colorNumber(style.backgroundColor));
    // RTF measures these in twentieths of a point, hence the factor 20 here and on the indents and
    // spacing below.
    if (style.borderWidth != 0)
        AppendFormat("\\box\\brdrw%" PRId32 "\\brdrcf%" PRId32 "\\brdsp%" PRId32 " ", style.borderWidth * 20,
                     colorNumber(style.borderColor), style.padding * 20);
    const uint8_t list = ListStyleOf(record);
    int32_t first, left = style.leftIndent;
    if (list == kZRTextListNone) {
        first = style.firstIndent;
    } else if (style.Has(kZRTextParagraphListIndent)) {
        first = -std::abs(style.listIndent);
        left = style.leftIndent + style.listIndent * std::max<int32_t>(style.listDepth, 1);
    } else {
        first = -std::abs(style.firstIndent);
    }
    if (first != 0)
        AppendFormat("\\fi%" PRId32 " ", first * 20);
    if (left != 0)
        AppendFormat("\\li%" PRId32 " ", left * 20);
    if (style.rightIndent != 0)
        AppendFormat("\\ri%" PRId32 " ", style.rightIndent * 20);
    const uint32_t number = m_paragraph < m_listNumbers.size() ? m_listNumbers[m_paragraph] : 0;
    if (number != 0) {
        // The tab stop is the hanging distance, 360 in the example above. The \listtext group
        // holds a plain marker for readers that do not build lists from the tables.
        AppendFormat("\\tx%" PRId32 "\\ls%" PRIu32 "\\ilvl%" PRId32 "{\\listtext\\tab", -first * 20, number,
                     ListLevelOf(style));
        // This formatting sits inside the \listtext group and ends with it, so m_states is
        // deliberately left unchanged.
        WriteFormatting(m_states.back(), StateOf(m_inherited));
        switch (list) {
        case kZRTextListDisc:
            m_out += "\\u8226.\\tab}";
            break;
        case kZRTextListCircle:
            m_out += "\\u9702.\\tab}";
            break;
        case kZRTextListSquare:
            m_out += "\\u9642.\\tab}";
            break;
        case kZRTextListSkip:
            m_out += "\\tab}";
            break;
        default: {
            std::string label;
            ZRParagraphStyleListLabel(list, record.listNumber, &label);
            // When no formatting was written just before, this space ends \tab; without it, a
            // label starting with a letter would be read as part of that control word.
            m_out += ' ';
            m_out += label;
            m_out += "\\tab}";
            break;
        }
        }
    }
    // Left alignment needs no output, because \pard has already restored it.
    if (style.textAlign == kZRTextParagraphAlignCenter)
        m_out += "\\qc ";
    else if (style.textAlign == kZRTextParagraphAlignRight)
        m_out += "\\qr ";
    if (style.spaceAbove != 0)
        AppendFormat("\\sb%" PRId32 " ", style.spaceAbove * 20);
    if (style.spaceBelow != 0)
        AppendFormat("\\sa%" PRId32 " ", style.spaceBelow * 20);
    // The paragraph's metadata is a field around its whole content, closed at its end.
    m_paragraphField = style.Has(kZRTextParagraphMetadata) && !IsEmptyText(style.metadata.Get());
    if (m_paragraphField) {
        m_out += "{\\field{\\*\\fldinst QVLINEMETADATA \"";
        AppendNameEscaped(style.metadata.Get(), true);
        m_out += "\"}{\\fldrslt ";
        // The copy stands for the field's group: formatting changed inside it is dropped when the
        // field closes. It records no metadata, so m_paragraphField is what tells CloseGroups to
        // leave this entry alone.
        m_states.push_back(m_states.back());
    }
    // Moves on to the next entry of m_listNumbers, and tells Finish that the header is written.
    ++m_paragraph;
}

// Finds which braces to write by comparing each entry with the one below. WriteRun adds one entry
// for each group, so a pair differs in one of the three: a field closes two braces, a background
// one. A run with link, metadata and background therefore ends with }, }} and }}.
void RTFWriter::CloseGroups()
{
    // The paragraph's own field stays open until the paragraph ends.
    while (m_states.size() > (m_paragraphField ? 2u : 1u)) {
        const RunState& level = m_states.back();
        const RunState& below = m_states[m_states.size() - 2];
        if (!SameText(level.metadata, below.metadata))
            m_out += "}}";
        if (!SameText(level.linkText, below.linkText))
            m_out += "}}";
        if (level.back != below.back)
            m_out += "}";
        m_states.pop_back();
    }
}

void RTFWriter::WriteRun(const ZRFieldExportRecord& record)
{
    const RunState run = StateOf(record.runStyle);
    const RunState* top = &m_states.back();
    if (!SameText(run.linkText, top->linkText) || !SameText(run.metadata, top->metadata) || run.back != top->back)
        CloseGroups();
    // CloseGroups may have removed the entry the pointer referred to, so it is taken again.
    top = &m_states.back();
    auto quoted = [&](const char* kind, ZRStringRef text) {
        AppendFormat("{\\field{\\*\\fldinst %s \"", kind);
        AppendNameEscaped(text, true);
        m_out += "\"}{\\fldrslt ";
    };
    // After closing, the top entry has no link, metadata or background, so what the run has is
    // opened afresh, link outermost, then metadata, then background. If nothing was closed, the
    // run matches the top entry and these three steps do nothing.
    if (!SameText(run.linkText, top->linkText) && !IsEmptyText(run.linkText)) {
        quoted(run.link ? "HYPERLINK" : "QVANCHOR", run.linkText);
        RunState level = m_states.back();
        level.linkText = run.linkText;
        m_states.push_back(level);
    }
    // Reads the top of the stack again rather than through the pointer, because the push above may
    // have moved the vector's storage.
    if (!SameText(run.metadata, m_states.back().metadata) && !IsEmptyText(run.metadata)) {
        quoted("QVMETADATA", run.metadata);
        RunState level = m_states.back();
        level.metadata = run.metadata;
        m_states.push_back(level);
    }
    if (run.back != m_states.back().back && run.back != -1) {
        m_out += '{';
        RunState level = m_states.back();
        // The background stays unset in the new entry so that WriteFormatting sees a difference
        // and writes the colour inside the brace just opened.
        level.back = -1;
        m_states.push_back(level);
    }
    WriteFormatting(m_states.back(), run);
    // The run's state replaces the innermost entry, so the next run is compared with what the
    // reader now has in force.
    m_states.back() = run;
    AppendUnits(record.paragraph->GetText().data() + record.runStart, record.runLength);
}

bool RTFWriter::Write(ZRFieldExportEvent event, const ZRFieldExportRecord& record)
{
    try {
        switch (event) {
        case kZRFieldExportParagraphBegin:
            BeginParagraph(record);
            break;
        case kZRFieldExportParagraphEnd:
            // Inner groups close first; then one entry above the bottom remains if the paragraph
            // has its own field, and its two braces can follow.
            CloseGroups();
            if (m_paragraphField) {
                m_out += "}}";
                m_states.pop_back();
                m_paragraphField = false;
            }
            if (!record.lastParagraph)
                m_out += '\n';
            break;
        case kZRFieldExportNativeRun:
        case kZRFieldExportUnicodeRun:
            WriteRun(record);
            break;
        // Line break events add nothing. \line comes from byte 11 in a run's own text.
        case kZRFieldExportLineBreak:
            break;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool OnCollect(void* context, ZRFieldExportEvent event, const ZRFieldExportRecord& record)
{
    return static_cast<RTFWriter*>(context)->Collect(event, record);
}

bool OnWrite(void* context, ZRFieldExportEvent event, const ZRFieldExportRecord& record)
{
    return static_cast<RTFWriter*>(context)->Write(event, record);
}

}  // namespace

// Converts as long a stretch as it can. Bytes produced means outUsed units gave those bytes; none
// produced means outUsed units form one character without a native form. Only an empty input or
// zero capacity gives 0 for both, so a caller that loops must pass room for at least one byte.
void ZRTextConvertToNative(const char16_t* units, size_t count, uint8_t* bytes, size_t capacity, size_t* outUsed,
                           size_t* outProduced)
{
    size_t used = 0, produced = 0;
    while (used < count && produced < capacity) {
        // A character is a unit and the combining marks after it.
        size_t length = 1;
        // The comparison with 768, the first combining mark at U+0300, spares ordinary text the
        // function call.
        while (used + length < count && units[used + length] >= 768 && ZRUnicodeIsCombiningMark(units[used + length]))
            ++length;
        uint8_t byte;
        bool mapped = false;
        if (length == 1) {
            // Only a letter range base with a single mark is composed: e followed by U+0301 can
            // become one byte for é. Characters with two or more marks stay unmapped and are
            // written as Unicode escapes by AppendUnits.
            mapped = ZRUnicodeCharMapToNative(units[used], &byte);
        } else if (length == 2 && units[used] >= 'A' && units[used] <= 'z' && units[used + 1] >= 0x300 &&
                   units[used + 1] <= 0x327) {
            mapped = ZRUnicodeComposeToNative(units[used], units[used + 1], &byte);
        }
        if (!mapped) {
            // A character is consumed without output only when it comes first. Otherwise it is
            // left for the next call, so the caller can tell converted units from unconverted
            // ones.
            if (produced == 0)
                used += length;
            break;
        }
        bytes[produced++] = byte;
        used += length;
    }
    *outUsed = used;
    *outProduced = produced;
}

bool ZRFieldExportRTF(ZRParagraphList& paragraphs, uint32_t start, uint32_t finish,
                      const ZRFieldExportDefaults* defaults, ZRStringRef* out)
{
    constexpr uint32_t kCollect = kZRFieldExportParagraphs | kZRFieldExportRuns | kZRFieldExportParagraphStyles |
                                  kZRFieldExportCharacterStyles | kZRFieldExportEffective;
    RTFWriter writer;
    // The same writer serves both passes, as the second depends on the tables from the first. A
    // failure in either pass is reported as lack of memory.
    if (!ZRFieldExportParagraphs(paragraphs, kCollect, start, finish, defaults, OnCollect, &writer))
        return ZRErrorThrowOutOfMemory();
    writer.FinishCollecting();
    // List numbers are requested only now, since the labels built from them are needed for writing
    // and not for the tables.
    if (!ZRFieldExportParagraphs(paragraphs, kCollect | kZRFieldExportListNumbers, start, finish, defaults, OnWrite,
                                 &writer))
        return ZRErrorThrowOutOfMemory();
    try {
        writer.Finish();
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    const std::string& text = writer.Output();
    // The string length is passed as 32 bits, so a longer result is refused rather than cut by the
    // cast below.
    if (text.size() > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    return ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), out);
}
