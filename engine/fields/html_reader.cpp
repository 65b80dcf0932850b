// The HTML reader: one forward scan without a document tree. Block tags make paragraphs, inline
// tags push and pop character styles on a stack, and text collects into a run that is appended to
// the last paragraph whenever the style it was started with is no longer the top's. Strings the
// styles refer to live in a pool for the length of the read, so style records only borrow them.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fields/html_text.h"
#include "fields/paragraph.h"
#include "fields/text_import.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "html_entities.h"
#include "objects/color.h"
#include "objects/text_style.h"
#include "runtime/ui_context.h"

namespace {

// Deepest nesting the reader stores: with 16 levels open, a further "ol" or "ul" start tag pushes
// no level, so its items are made at depth 16. The bound also keeps the depth within the uint8_t
// that CreateParagraph casts it to.
constexpr uint32_t kMaxListDepth = 16;
constexpr size_t kMaxEntityName = 16;

// The numeric values matter. The headings run from 3 to 8 so that ApplyTag can index its size
// table with tag - kTagH1, and IsCharacterTag tests 18 to 31 as one range. Each id also indexes
// m_topOfTag, which has 256 slots, so an id has to fit in a byte. kTagNone stands both for an
// unknown name and for the bottom style entry.
enum TagId : uint8_t {
    kTagNone = 0,
    kTagP = 1,
    kTagLi = 2,
    kTagH1 = 3,
    kTagH6 = 8,
    kTagBlockquote = 9,
    kTagDt = 10,
    kTagDd = 11,
    kTagBr = 12,
    kTagHr = 13,
    kTagOl = 14,
    kTagUl = 15,
    kTagPre = 16,
    kTagA = 18,
    kTagImg = 19,
    kTagFont = 20,
    kTagB = 21,
    kTagI = 22,
    kTagU = 23,
    kTagStrike = 24,
    kTagCondensed = 25,
    kTagExpanded = 26,
    kTagBox = 27,
    kTagThreeDBox = 28,
    kTagSub = 29,
    kTagSup = 30,
    kTagSpan = 31,
    kTagMeta = 34,
    kTagEm = 43,
    kTagStrong = 45,
    kTagIgnored = 255,
};

struct TagName {
    const char* name;
    TagId id;
};

// Names are in lower case because EqualsCaseless folds just the text it compares them with.
// "strong" and "em" have ids of their own, so "</b>" does not close a "strong". A kTagIgnored tag
// has no effect itself, but the text inside it is read like other text, and unlike an unknown tag
// it still updates m_afterStartTag.
constexpr TagName kTags[] = {
    {"p", kTagP},
    {"li", kTagLi},
    {"h1", TagId(3)},
    {"h2", TagId(4)},
    {"h3", TagId(5)},
    {"h4", TagId(6)},
    {"h5", TagId(7)},
    {"h6", TagId(8)},
    {"blockquote", kTagBlockquote},
    {"dt", kTagDt},
    {"dd", kTagDd},
    {"br", kTagBr},
    {"hr", kTagHr},
    {"ol", kTagOl},
    {"ul", kTagUl},
    {"pre", kTagPre},
    {"a", kTagA},
    {"img", kTagImg},
    {"font", kTagFont},
    {"b", kTagB},
    {"strong", kTagStrong},
    {"i", kTagI},
    {"em", kTagEm},
    {"u", kTagU},
    {"strike", kTagStrike},
    {"condensed", kTagCondensed},
    {"expanded", kTagExpanded},
    {"box", kTagBox},
    {"threedbox", kTagThreeDBox},
    {"sub", kTagSub},
    {"sup", kTagSup},
    {"span", kTagSpan},
    {"meta", kTagMeta},
    {"title", kTagIgnored},
    {"head", kTagIgnored},
    {"html", kTagIgnored},
    {"body", kTagIgnored},
    {"address", kTagIgnored},
    {"big", kTagIgnored},
    {"caption", kTagIgnored},
    {"cite", kTagIgnored},
    {"code", kTagIgnored},
    {"def", kTagIgnored},
    {"small", kTagIgnored},
    {"var", kTagIgnored},
    {"table", kTagIgnored},
    {"td", kTagIgnored},
    {"th", kTagIgnored},
    {"tr", kTagIgnored},
    {"tt", kTagIgnored},
};

enum AttributeId : uint8_t {
    kAttrShift,
    kAttrFace,
    kAttrSize,
    kAttrColor,
    kAttrBgColor,
    kAttrHref,
    kAttrName,
    kAttrMetadata,
    kAttrAlign,
    kAttrFirstIndent,
    kAttrListIndent,
    kAttrLeftIndent,
    kAttrRightIndent,
    kAttrSpaceAbove,
    kAttrSpaceBelow,
    kAttrTabStops,
    kAttrTabAlign,
    kAttrBorderWidth,
    kAttrBorderColor,
    kAttrPadding,
    kAttrHGrid,
    kAttrNoHGrid,
    kAttrVGrid,
    kAttrNoVGrid,
    kAttrWrap,
    kAttrNoWrap,
    kAttrHidden,
    kAttrSrc,
    kAttrChar,
    kAttrType,
    kAttrValue,
    kAttrStart,
    kAttrCharset,
    kAttrContent,
    kAttrCount,
};

// Indexed by AttributeId, so the order has to match the enum. An id added there without a name
// here would leave a null pointer at the end of the array, which ReadTag would hand to
// EqualsCaseless and so to strlen.
constexpr const char* kAttributeNames[kAttrCount] = {
    "shift",      "face",     "size",        "color",       "bgcolor",     "href",        "name",
    "metadata",   "align",    "firstindent", "listindent",  "leftindent",  "rightindent", "spaceabove",
    "spacebelow", "tabstops", "tabalign",    "borderwidth", "bordercolor", "padding",     "hgrid",
    "nohgrid",    "vgrid",    "novgrid",     "wrap",        "nowrap",      "hidden",      "src",
    "char",       "type",     "value",       "start",       "charset",     "content",
};

// Folds ASCII capitals of the first argument only, so the second has to be in lower case already:
// "LI" matches "li", but nothing with a capital in b can match a letter.
bool EqualsCaseless(std::string_view a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

// Decides whether PushStyle treats an entry as a character style or as a block. "em" (43) and
// "strong" (45) lie outside the range 18 to 31 and are named one by one; a new inline tag outside
// the range has to be added here, or CloseCharacterStyles would stop at it.
bool IsCharacterTag(uint8_t id)
{
    return id == kTagImg || (id >= kTagA && id <= kTagSpan) || id == kTagEm || id == kTagStrong;
}

// Works on raw bytes, before decoding. That is sound in UTF-8 too, since the bytes of a multi-byte
// sequence are all 0x80 or above and cannot look like one of these.
bool IsSpace(uint8_t byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f';
}

// One attribute of a tag: which it is, and its value when it has one (decoded text).
struct Attribute {
    AttributeId id;
    bool hasValue;
    std::u16string value;
};

// An entry also links to the entry of the same tag below it and names the highest entry at or
// below it that is no character style (0, the bottom, when none), so that an end tag finds what it
// closes without walking the stack.
struct StyleEntry {
    uint8_t tag;
    ZRRunStyleRecord style;
    uint32_t sameTagBelow;
    uint32_t blockAtOrBelow;
};

// One open "ol" or "ul". The start value is used up by the first labelled paragraph of the level,
// after which it is 0, meaning no explicit number; the tag lets an end tag find the level it
// closes.
struct ListLevel {
    uint8_t style;
    uint32_t start;
    uint8_t tag;
};

// Holds the state of one read and is meant for one call of Read, which does not reset the stacks
// or flags. Steps that return false have set m_failed as well; steps without a result, such as
// AddUnits and PushCharacterStyle, report through m_failed alone, which the main loop tests on
// each round.
class HTMLReader {
public:
    HTMLReader(ZRObject* owner, ZRParagraphList& paragraphs) : m_owner(owner), m_paragraphs(paragraphs) {}

    // Reads the bytes; false only when memory runs out (out-of-memory pending).
    bool Read(const uint8_t* bytes, size_t length, bool utf8, bool locked);

private:
    bool AtEnd() const { return m_pos >= m_end; }
    uint32_t DecodeOne();
    void AddCodepoint(uint32_t codepoint);
    void AddUnits(const std::u16string& units);
    bool Flush();
    bool CreateParagraph(const ZRTextParagraphStyle* style);
    void CloseCharacterStyles();
    bool BlockFlush();
    bool ReadEntity(uint32_t* codepoint);
    bool ReadTag();
    bool ApplyTag(uint8_t tag, bool end, std::vector<Attribute>& attributes);
    void PushCharacterStyle(uint8_t tag, const std::vector<Attribute>& attributes);
    void PushStyle(uint8_t tag, const ZRRunStyleRecord& style);
    void PopStyles(size_t size);
    void PopTo(uint8_t tag, bool characterOnly);
    ZRStringRef Keep(const std::u16string& text);
    ZRNameRef KeepName(const std::u16string& text);
    bool ParseColor(const std::u16string& text, uint32_t* word);
    void ParagraphStyleFromAttributes(const std::vector<Attribute>& attributes, ZRTextParagraphStyle& style);

    ZRObject* m_owner;
    ZRParagraphList& m_paragraphs;
    const uint8_t* m_pos = nullptr;
    const uint8_t* m_end = nullptr;
    bool m_utf8 = false;
    // When set, "meta" tags cannot change m_utf8, because the caller already knows the encoding of
    // the bytes.
    bool m_locked = false;
    bool m_failed = false;
    std::vector<StyleEntry> m_styles;
    std::array<uint32_t, 256> m_topOfTag{};  // the highest entry of each tag, 0 for none
    // The style of the text waiting in m_buffer. It can differ from the style at the top of the
    // stack, since tags change the stack without flushing; AddUnits compares the two when more
    // text arrives.
    ZRRunStyleRecord m_runStyle;
    std::u16string m_buffer;
    // True when the next text needs a paragraph of its own. Block tags set it instead of making
    // the paragraph themselves, so "<li></li>" without text adds none. It starts true, so Flush
    // makes a first paragraph before it uses m_paragraphs.back().
    bool m_pending = true;
    bool m_preformatted = false;
    // A line break straight after a start tag is dropped. It starts true so that line breaks at
    // the very beginning of the input are dropped too.
    bool m_afterStartTag = true;
    std::vector<ListLevel> m_lists;
    bool m_inItem = false;
    // A "p" inside a list but outside its items: its text is kept in a paragraph without a label.
    bool m_outsideItem = false;
    // The number from the "value" attribute of the open item, 0 for none.
    uint32_t m_itemValue = 0;
    // Paragraphs made since the item began. The first one carries the label; once the count is
    // above 0, further paragraphs of the item are made with kZRTextListSkip.
    uint32_t m_itemParagraphs = 0;
    bool m_madeParagraph = false;
    // The style of the paragraph made last, which "br" and "hr" copy for the paragraph they add.
    ZRTextParagraphStyle m_lastStyle;
    // Owns the strings and names that run styles point to, until the reader is destroyed. Whatever
    // outlives the reader has to hold its own reference.
    std::vector<ZRAutoRef<ZRValueRef>> m_pool;
};

// Makes a string, hands ownership to m_pool and returns a borrowed pointer. The pointer stays good
// when the vector grows, because the vector moves its slots and not the string object. On failure
// it returns null with m_failed set, so a caller may put the null in a style: the main loop ends
// and Read skips its last Flush.
ZRStringRef HTMLReader::Keep(const std::u16string& text)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ZRStringCreateWithChars(text.data(), uint32_t(std::min<size_t>(text.size(), UINT32_MAX)), string.Out())) {
        m_failed = true;
        return nullptr;
    }
    const ZRStringRef kept = string.Get();
    m_pool.emplace_back(string.Take());
    return kept;
}

ZRNameRef HTMLReader::KeepName(const std::u16string& text)
{
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreateWithChars(text.data(), uint32_t(std::min<size_t>(text.size(), UINT32_MAX)), name.Out())) {
        m_failed = true;
        return nullptr;
    }
    const ZRNameRef kept = name.Get();
    m_pool.emplace_back(name.Take());
    return kept;
}

// Decodes one character at the cursor: a byte in native mode, a UTF-8 sequence (U+FFFD for a
// malformed one, which consumes one byte) in UTF-8 mode.
uint32_t HTMLReader::DecodeOne()
{
    // The caller has to make sure that m_pos is before m_end; the first byte is read without a
    // test.
    const uint8_t lead = *m_pos++;
    if (!m_utf8)
        return ZRNativeCharToUnicode(lead);
    if (lead < 0x80)
        return lead;
    // Each lead byte gives the number of continuation bytes, its payload bits and the smallest
    // code point that needs this length. For E2 82 AC the count is 2 and the payload 2; adding six
    // bits twice gives 0x82 and then 0x20AC. C0 and C1 are no lead bytes here, since they could
    // only start overlong forms.
    int count;
    uint32_t codepoint, minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        codepoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        codepoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        codepoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0xFFFD;
    }
    if (m_end - m_pos < count)
        return 0xFFFD;
    // All continuation bytes are checked before the cursor moves past any of them, so a broken
    // sequence uses up its lead byte alone and the byte after it is decoded afresh. A "<" that
    // follows a truncated sequence therefore still starts a tag.
    for (int i = 0; i < count; ++i)
        if ((m_pos[i] & 0xC0) != 0x80)
            return 0xFFFD;
    for (int i = 0; i < count; ++i)
        codepoint = codepoint << 6 | (m_pos[i] & 0x3F);
    // Rejects overlong forms such as E0 80 80 (0, below 0x800), values past the last code point
    // such as F4 90 80 80, and encoded surrogate halves.
    if (codepoint < minimum || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint < 0xE000))
        return 0xFFFD;
    m_pos += count;
    return codepoint;
}

void HTMLReader::AddCodepoint(uint32_t codepoint)
{
    char16_t units[2];
    const uint32_t count = ZRStringCodepointToSurrogates(codepoint, units);
    AddUnits(std::u16string(units, count));
}

// Adds text in the style at the top of the stack, writing out the buffered run first when its
// style differs. Runs thus grow across tags that leave the style unchanged, and a pair such as
// "<b></b>" does not split the text.
void HTMLReader::AddUnits(const std::u16string& units)
{
    // Text directly inside a list, in neither an item nor a "p", is dropped. This keeps the white
    // space between "<ul>" and "<li>" from making a labelled paragraph.
    if (!m_lists.empty() && !m_inItem && !m_outsideItem)
        return;
    const ZRRunStyleRecord& top = m_styles.back().style;
    // A buffered image is flushed even when the styles are equal. Without this, two images in a
    // row with the same source would join into one run.
    if (!m_buffer.empty() && (!ZRRunStyleRecordIsEqual(m_runStyle, top) || m_runStyle.Has(kZRRunStyleImageSource)))
        Flush();
    if (m_buffer.empty())
        m_runStyle = top;
    // Without memory the read fails (the import turns std::bad_alloc into out-of-memory) rather
    // than go on without the text.
    m_buffer += units;
}

// Writes the buffered text to the last paragraph, making that paragraph first if one is pending.
// With an empty buffer it does nothing and leaves m_pending as it is, so a flush alone cannot
// create an empty paragraph.
bool HTMLReader::Flush()
{
    if (m_buffer.empty())
        return true;
    if (m_pending && !CreateParagraph(nullptr))
        return false;
    const bool done = ZRTextImportAppendRun(*m_paragraphs.back(), m_buffer.data(), m_buffer.size(), m_runStyle);
    m_buffer.clear();
    m_runStyle = m_styles.back().style;
    if (!done)
        m_failed = true;
    return done;
}

// Appends a paragraph in the given style, or a default one for null, after adding the state of the
// open lists. With no attributes and no list nothing is present, and null is passed on in place of
// an empty style.
bool HTMLReader::CreateParagraph(const ZRTextParagraphStyle* given)
{
    ZRTextParagraphStyle style;
    if (given != nullptr)
        style = *given;
    if (!m_lists.empty()) {
        const ListLevel& level = m_lists.back();
        style.present |= kZRTextParagraphList;
        style.listDepth = uint8_t(m_lists.size());
        // The label goes to the first paragraph of an item. In "<li><p>one</p><p>two</p>", "one"
        // gets the style of the level and "two" gets kZRTextListSkip, at the same depth.
        style.listStyle = (m_inItem && m_itemParagraphs > 0) || m_outsideItem ? uint8_t(kZRTextListSkip) : level.style;
        if (style.listStyle != kZRTextListSkip) {
            // The value of the item goes before the start of the list, and either way the start is
            // used up. With start="5" the first item gets index 5 and the next, finding 0, gets no
            // explicit index; with value="9" on the first item, that item gets 9 and the 5 is
            // gone.
            const uint32_t index = m_inItem && m_itemValue != 0 ? m_itemValue : level.start;
            m_lists.back().start = 0;
            if (index != 0) {
                style.present |= kZRTextParagraphListIndex;
                style.listIndex = index;
            }
        }
        ++m_itemParagraphs;
    }
    if (!ZRTextImportAppendParagraph(m_paragraphs, m_owner, style.present != 0 ? &style : nullptr)) {
        m_failed = true;
        return false;
    }
    m_lastStyle = std::move(style);
    m_pending = false;
    m_madeParagraph = true;
    return true;
}

// The entry is built as a temporary, with its own copy of the style, before the vector grows, so
// callers may pass a reference to a style inside m_styles. With the bottom at 0, "h1" at 1 and "b"
// and "i" at 2 and 3, the last two get blockAtOrBelow 1, while "h1" names itself.
void HTMLReader::PushStyle(uint8_t tag, const ZRRunStyleRecord& style)
{
    const uint32_t index = uint32_t(m_styles.size());
    const uint32_t block = m_styles.empty() || !IsCharacterTag(tag) ? index : m_styles.back().blockAtOrBelow;
    m_styles.push_back(StyleEntry{tag, style, m_topOfTag[tag], block});
    m_topOfTag[tag] = index;
}

// Entries have to be removed one at a time from the top, because each one puts back the previous
// index for its tag. Merely resizing the vector would leave m_topOfTag pointing past the end.
void HTMLReader::PopStyles(size_t size)
{
    while (m_styles.size() > size) {
        m_topOfTag[m_styles.back().tag] = m_styles.back().sameTagBelow;
        m_styles.pop_back();
    }
}

// Keeps the nearest block entry, or the bottom one, and removes the character styles above it. The
// stack is left with at least one entry, which the many uses of m_styles.back() rely on.
void HTMLReader::CloseCharacterStyles()
{
    PopStyles(m_styles.back().blockAtOrBelow + 1);
}

// The flush before a block tag: pending text goes out, the character styles close, and the next
// text needs a new paragraph.
bool HTMLReader::BlockFlush()
{
    // When a paragraph is already pending and no text waits, the character styles stay open. In
    // "<b><p>text" the bold therefore reaches the paragraph, whereas in "<b>one<p>two" the text
    // "one" is flushed and the bold ends there.
    if (!m_pending || !m_buffer.empty()) {
        if (!Flush())
            return false;
        CloseCharacterStyles();
    }
    m_pending = true;
    return true;
}

// Closes the innermost entry of the tag and everything above it. A character end tag closes
// nothing when a block element was opened after its entry.
void HTMLReader::PopTo(uint8_t tag, bool characterOnly)
{
    // Index 0 means that the tag is not open, so a stray end tag does nothing and the bottom entry
    // cannot be popped. With "b" at 1 and "h1" at 2, "</b>" finds the block index 2 at or above 1
    // and leaves both open; "</h1>" cuts the stack back to size 2.
    const uint32_t index = m_topOfTag[tag];
    if (index == 0 || (characterOnly && m_styles.back().blockAtOrBelow >= index))
        return;
    PopStyles(index);
}

// Reads an entity up to its ";" and moves the cursor past it. On failure the cursor stays just
// after the "&"; the callers then add a plain "&" and read the rest as ordinary text, so "R&D"
// comes through unchanged.
bool HTMLReader::ReadEntity(uint32_t* codepoint)
{
    // The cursor is after "&".
    const uint8_t* start = m_pos;
    const uint8_t* p = start;
    // The scan stops after kMaxEntityName + 1 bytes, so a lone "&" in a long text costs little. A
    // name of exactly 16 bytes is still accepted if the next byte is ";".
    while (p < m_end && *p != ';' && size_t(p - start) <= kMaxEntityName)
        ++p;
    if (p >= m_end || *p != ';' || p == start || size_t(p - start) > kMaxEntityName)
        return false;
    const std::string_view name(reinterpret_cast<const char*>(start), size_t(p - start));
    uint32_t value = 0;
    if (name[0] == '#') {
        const bool hex = name.size() > 1 && name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return false;
        uint64_t number = 0;
        for (char c : digits) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            number = number * (hex ? 16 : 10) + uint64_t(digit);
            // Testing after each digit keeps the number small enough that the next multiplication
            // cannot overflow, however many digits follow.
            if (number > 0x10FFFF)
                return false;
        }
        value = uint32_t(number);
        // Numbers from 128 to 159 are control codes in Unicode, but pages commonly use them for
        // characters of a native charset, so they are converted as native bytes.
        if (value >= 128 && value <= 159)
            value = ZRNativeCharToUnicode(uint8_t(value));
        // Nothing that is no character: no NUL, no surrogate halves.
        if (value == 0 || (value >= 0xD800 && value < 0xE000))
            return false;
    } else {
        value = ZRHTMLEntityLookup(name);
        if (value == 0)
            return false;
    }
    m_pos = p + 1;
    *codepoint = value;
    return true;
}

// Text that is no colour leaves its attribute out; running out of memory fails the read.
bool HTMLReader::ParseColor(const std::u16string& text, uint32_t* word)
{
    ZRAutoRef<ZRStringRef> string;
    ZRColor color;
    // Colour names need the screen for the lookup. Without one the attribute is left out and the
    // read goes on.
    if (ZRscreen == nullptr)
        return false;
    if (!ZRStringCreateWithChars(text.data(), uint32_t(std::min<size_t>(text.size(), UINT32_MAX)), string.Out()) ||
        !ZRscreen->LookupColor(string.Get(), &color)) {
        // A text that is no colour and a lack of memory both arrive here; the pending error tells
        // them apart.
        if (ZRErrorIsPending())
            m_failed = true;
        return false;
    }
    *word = uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
    return true;
}

// The integer at the start of the text (an optional sign, then digits); 0 when there is none.
int32_t NumberOf(const std::u16string& text, bool* isNumber = nullptr)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    const size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Capping at INT32_MAX on each digit keeps the 64-bit product from overflowing and makes
        // the negation below fit: a long row of nines after "-" gives -2147483647. Text after the
        // digits is ignored, so "12px" gives 12.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
        ++i;
    }
    if (isNumber != nullptr)
        *isNumber = i > first;
    return int32_t(negative ? -value : value);
}

// Folds ASCII letters only, which is enough for the keywords it is compared with.
std::u16string Lowered(const std::u16string& text)
{
    std::u16string lowered = text;
    for (char16_t& unit : lowered)
        if (unit >= 'A' && unit <= 'Z')
            unit = char16_t(unit + 32);
    return lowered;
}

// Attributes are applied in the order they were written, so the later of two that set the same
// field wins. A field counts only when its bit is in style.present, which is why each case sets
// both.
void HTMLReader::ParagraphStyleFromAttributes(const std::vector<Attribute>& attributes, ZRTextParagraphStyle& style)
{
    for (const Attribute& attribute : attributes) {
        const std::u16string& value = attribute.value;
        // The bit is set even when the text holds no number, so an attribute without a value sets
        // its field to 0.
        auto number = [&](uint32_t bit, int32_t& slot) {
            style.present |= bit;
            slot = NumberOf(value);
        };
        // The record owns its strings; none is kept when memory ran out (the read then fails).
        auto text = [&](uint32_t bit, ZRAutoRef<ZRStringRef>& slot) {
            if (ZRStringRef kept = Keep(value)) {
                style.present |= bit;
                // The pool keeps one reference and the record takes another, so the paragraph
                // style does not depend on the pool.
                slot.Reset(ZRRetain(kept));
            }
        };
        switch (attribute.id) {
        case kAttrAlign: {
            static constexpr const char16_t* kAligns[] = {u"left", u"center", u"right", u"justify"};
            const std::u16string lowered = Lowered(value);
            // The index is stored as the alignment, so the order of the words has to match the
            // values textAlign takes.
            for (uint8_t i = 0; i < 4; ++i)
                if (lowered == kAligns[i]) {
                    style.present |= kZRTextParagraphTextAlign;
                    style.textAlign = i;
                }
            break;
        }
        case kAttrFirstIndent:
            number(kZRTextParagraphFirstIndent, style.firstIndent);
            break;
        case kAttrListIndent:
            number(kZRTextParagraphListIndent, style.listIndent);
            break;
        case kAttrLeftIndent:
            number(kZRTextParagraphLeftIndent, style.leftIndent);
            break;
        case kAttrRightIndent:
            number(kZRTextParagraphRightIndent, style.rightIndent);
            break;
        case kAttrSpaceAbove:
            number(kZRTextParagraphSpaceAbove, style.spaceAbove);
            break;
        case kAttrSpaceBelow:
            number(kZRTextParagraphSpaceBelow, style.spaceBelow);
            break;
        case kAttrBorderWidth:
            number(kZRTextParagraphBorderWidth, style.borderWidth);
            break;
        case kAttrPadding:
            number(kZRTextParagraphPadding, style.padding);
            break;
        case kAttrTabStops:
            text(kZRTextParagraphTabStops, style.tabStops);
            break;
        case kAttrTabAlign:
            text(kZRTextParagraphTabAlign, style.tabAlign);
            break;
        case kAttrBgColor:
            if (ParseColor(value, &style.backgroundColor))
                style.present |= kZRTextParagraphBackgroundColor;
            break;
        case kAttrBorderColor:
            if (ParseColor(value, &style.borderColor))
                style.present |= kZRTextParagraphBorderColor;
            break;
        case kAttrMetadata:
            text(kZRTextParagraphMetadata, style.metadata);
            break;
        case kAttrHGrid:
        // Each of the paired names sets the same bit, and the id picks the value: "nohgrid" gives
        // an explicit false, which differs from leaving the attribute out.
        case kAttrNoHGrid:
            style.present |= kZRTextParagraphHGrid;
            style.hGrid = attribute.id == kAttrHGrid;
            break;
        case kAttrVGrid:
        case kAttrNoVGrid:
            style.present |= kZRTextParagraphVGrid;
            style.vGrid = attribute.id == kAttrVGrid;
            break;
        case kAttrWrap:
        case kAttrNoWrap:
            style.present |= kZRTextParagraphDontWrap;
            style.dontWrap = attribute.id == kAttrNoWrap;
            break;
        case kAttrHidden:
            style.present |= kZRTextParagraphHidden;
            style.hidden = true;
            break;
        default:
            break;
        }
    }
}

// The size a "size" attribute of "font" gives, or 0 for none.
uint16_t FontSizeOf(const std::u16string& value)
{
    bool isNumber;
    const int32_t n = NumberOf(value, &isNumber);
    // The flag separates a text without digits from a real number, but both it and a plain 0 mean
    // that no size is given.
    if (!isNumber || n == 0)
        return 0;
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    // A sign makes the size relative, looked up by step: "+1" gives 17 and "-1" gives 12, while
    // "12" without a sign is taken as 12 itself. The sign has to be looked for again because
    // NumberOf returns the same value for "+1" and "1".
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        switch (n) {
        case -4:
            return 14;
        case -3:
            return 8;
        case -2:
            return 10;
        case -1:
            return 12;
        case 1:
            return 17;
        case 2:
            return 20;
        case 3:
            return 25;
        default:
            return uint16_t(std::clamp<int64_t>(int64_t(n) + 4, 0, 65535));
        }
    }
    return uint16_t(std::min(n, 65535));
}

// Starts from a copy of the style on top, changes what the tag asks for and pushes the result, so
// nested tags add up and popping an entry brings the former style back. The entry is pushed even
// if nothing changed, so that the end tag has something to close.
void HTMLReader::PushCharacterStyle(uint8_t tag, const std::vector<Attribute>& attributes)
{
    ZRRunStyleRecord style = m_styles.back().style;
    // Gives the text style to change. When no enclosing tag has set one, it first becomes present
    // and plain, so that bits are not added to an unset value.
    auto baseStyle = [&]() -> uint16_t& {
        if (!style.Has(kZRRunStyleTextStyle)) {
            style.present |= kZRRunStyleTextStyle;
            style.textStyle = kZRTextStylePlain;
        }
        return style.textStyle;
    };
    switch (tag) {
    case kTagA: {
        // The last "href" or "name" that has a value supplies the link text. With "name" the text
        // is kept but the link look is not added; an "a" with neither gets the look alone.
        const Attribute* last = nullptr;
        for (const Attribute& attribute : attributes)
            if ((attribute.id == kAttrHref || attribute.id == kAttrName) && attribute.hasValue)
                last = &attribute;
        if (last != nullptr) {
            style.present |= kZRRunStyleLinkText;
            style.linkText = Keep(last->value);
        }
        if (last == nullptr || last->id == kAttrHref)
            baseStyle() |= kZRTextStyleLink;
        break;
    }
    case kTagFont:
        for (const Attribute& attribute : attributes) {
            uint32_t color;
            switch (attribute.id) {
            case kAttrFace:
                if (!attribute.value.empty()) {
                    style.present |= kZRRunStyleTextFont;
                    style.textFont = KeepName(attribute.value);
                }
                break;
            case kAttrSize:
                if (const uint16_t size = FontSizeOf(attribute.value)) {
                    style.present |= kZRRunStyleTextSize;
                    style.textSize = size;
                }
                break;
            case kAttrColor:
                if (ParseColor(attribute.value, &color)) {
                    style.present |= kZRRunStyleTextColor;
                    style.textColor = color;
                }
                break;
            case kAttrBgColor:
                if (ParseColor(attribute.value, &color)) {
                    style.present |= kZRRunStyleBackgroundColor;
                    style.backgroundColor = color;
                }
                break;
            default:
                break;
            }
        }
        break;
    case kTagB:
    case kTagStrong:
        baseStyle() = uint16_t((baseStyle() & ~0x8u) | kZRTextStyleBold);
        break;
    case kTagI:
    case kTagEm:
        baseStyle() |= kZRTextStyleItalic;
        break;
    case kTagU:
        baseStyle() |= kZRTextStyleUnderline;
        break;
    case kTagStrike:
        baseStyle() |= kZRTextStyleStrikeout;
        break;
    case kTagBox:
        baseStyle() |= kZRTextStyleBox;
        break;
    case kTagThreeDBox:
        baseStyle() |= kZRTextStyleThreeDBox;
        break;
    case kTagCondensed:
        if (style.Has(kZRRunStyleTextStyle))
            style.textStyle = uint16_t((style.textStyle & ~0xC0u) | 0x30);
        else
            baseStyle() = 0x35;
        break;
    case kTagExpanded:
        if (style.Has(kZRRunStyleTextStyle))
            style.textStyle = uint16_t((style.textStyle & ~0x80u) | 0x70);
        else
            baseStyle() = 0x75;
        break;
    case kTagSub:
    case kTagSup:
        style.present |= kZRRunStyleTextShift;
        // The default shift is 4 for "sub" and -4 for "sup"; a "shift" attribute replaces it with
        // its own sign, clamped to what int16_t holds.
        style.textShift = tag == kTagSub ? 4 : -4;
        for (const Attribute& attribute : attributes)
            if (attribute.id == kAttrShift)
                style.textShift = int16_t(std::clamp(NumberOf(attribute.value), -32768, 32767));
        break;
    case kTagSpan:
        for (const Attribute& attribute : attributes)
            if (attribute.id == kAttrMetadata) {
                style.present |= kZRRunStyleMetadata;
                style.metadata = Keep(attribute.value);
            }
        break;
    default:
        break;
    }
    PushStyle(tag, style);
}

// Carries out one tag. Block tags call BlockFlush before they change any list or paragraph state,
// because the text still buffered belongs to the old state and its paragraph may not have been
// made yet.
bool HTMLReader::ApplyTag(uint8_t tag, bool end, std::vector<Attribute>& attributes)
{
    switch (tag) {
    case kTagP: {
        if (!BlockFlush())
            return false;
        m_outsideItem = false;
        if (end)
            return true;
        // Set after the flush and before CreateParagraph, which reads it to leave the label off a
        // "p" that stands between items.
        m_outsideItem = !m_lists.empty() && !m_inItem;
        ZRTextParagraphStyle style;
        ParagraphStyleFromAttributes(attributes, style);
        // Unlike "li", a "p" makes its paragraph at once, since its attributes are known here; an
        // empty "p" therefore yields an empty paragraph. Keep or ParseColor may have failed while
        // the style was filled, hence the test.
        return !m_failed && CreateParagraph(&style);
    }
    case kTagLi:
        if (!BlockFlush())
            return false;
        m_outsideItem = false;
        // An item makes no paragraph here. The first text or "p" inside makes it, and
        // CreateParagraph then takes the label from the level and the number from m_itemValue.
        m_inItem = !end;
        if (!end) {
            m_itemValue = 0;
            for (const Attribute& attribute : attributes)
                if (attribute.id == kAttrValue)
                    m_itemValue = uint32_t(std::max(NumberOf(attribute.value), 0));
            m_itemParagraphs = 0;
        }
        return true;
    case kTagBlockquote:
    case kTagDt:
    case kTagDd:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        if (!BlockFlush())
            return false;
        if (end) {
            // BlockFlush may already have closed the character styles; this removes the entry of
            // the block itself and anything opened above it.
            PopTo(tag, false);
            return true;
        }
        if (!CreateParagraph(nullptr))
            return false;
        ZRRunStyleRecord style = m_styles.back().style;
        if (tag >= kTagH1 && tag <= kTagH6) {
            static constexpr uint16_t kSizes[] = {34, 24, 18, 14, 12, 10};
            style.present |= kZRRunStyleTextStyle | kZRRunStyleTextSize;
            style.textStyle = tag == 7 ? uint16_t(kZRTextStyleBold | kZRTextStyleItalic) : kZRTextStyleBold;
            // "h1" to "h6" have ids 3 to 8, so "h3", with id 5, takes kSizes[2], which is 18. The
            // test on 7 above makes "h5" bold italic, the other headings just bold.
            style.textSize = kSizes[tag - kTagH1];
        }
        // "blockquote", "dt" and "dd" push an unchanged copy of the style. The entry still counts
        // as a block, so character end tags inside cannot close styles opened before it.
        PushStyle(tag, style);
        return true;
    }
    case kTagBr:
    case kTagHr: {
        if (end)
            return true;
        if (!Flush())
            return false;
        // The new paragraph looks like the one before it but continues the item: in
        // "<li>one<br>two", "two" keeps the list depth and gets no label. The index is cleared so
        // that a number is not repeated.
        ZRTextParagraphStyle style = m_lastStyle;
        if (style.Has(kZRTextParagraphList) && style.listStyle != kZRTextListNone)
            style.listStyle = kZRTextListSkip;
        style.present &= ~kZRTextParagraphListIndex;
        style.listIndex = 0;
        // The copy stands as it is: the list levels open now do not restyle it.
        if (!ZRTextImportAppendParagraph(m_paragraphs, m_owner, style.present != 0 ? &style : nullptr)) {
            m_failed = true;
            return false;
        }
        if (m_inItem)
            ++m_itemParagraphs;
        m_lastStyle = std::move(style);
        m_pending = false;
        m_madeParagraph = true;
        return true;
    }
    case kTagOl:
    case kTagUl:
        if (end) {
            // The item's text goes out while it is still in the list (an item need not be closed).
            if (!BlockFlush())
                return false;
            m_inItem = false;
            m_outsideItem = false;
            // Closes the innermost list of the same kind together with the levels inside it, so an
            // unclosed "ul" within an "ol" goes with "</ol>". If no list of that kind is open, the
            // levels stay as they are.
            for (size_t i = m_lists.size(); i-- > 0;)
                if (m_lists[i].tag == tag) {
                    m_lists.resize(i);
                    break;
                }
            return true;
        }
        if (!BlockFlush())
            return false;
        if (m_lists.size() < kMaxListDepth) {
            ListLevel level{tag == kTagUl ? uint8_t(kZRTextListDisc) : uint8_t(kZRTextListDecimal), 0, tag};
            for (const Attribute& attribute : attributes) {
                if (attribute.id == kAttrType) {
                    // The words are caseless; the letters are not, since "A" and "I" are the
                    // upper forms the writer writes.
                    static constexpr const char* kTypes[] = {"disc", "circle", "square", "1", "a", "A", "i", "I"};
                    std::string ascii;
                    for (char16_t unit : attribute.value)
                        ascii.push_back(unit < 128 ? char(unit) : '?');
                    for (uint8_t i = 0; i < 8; ++i)
                        if (i < 3 ? EqualsCaseless(ascii, kTypes[i]) : ascii == kTypes[i]) {
                            // The position plus one is stored as the list style: "disc" gives 1,
                            // "1" gives 4 and "I" gives 8. The order of kTypes therefore has to
                            // follow the kZRTextList values.
                            level.style = uint8_t(i + 1);
                            break;
                        }
                } else if (attribute.id == kAttrStart) {
                    level.start = uint32_t(std::max(NumberOf(attribute.value), 0));
                }
            }
            m_lists.push_back(level);
        }
        m_inItem = false;
        m_outsideItem = false;
        return true;
    case kTagPre:
        if (end) {
            m_preformatted = false;
            // The text goes out while the "pre" entry is still on the stack. No new paragraph is
            // asked for, so text after "</pre>" continues in the last one.
            if (!Flush())
                return false;
            PopTo(kTagPre, false);
            return true;
        }
        m_preformatted = true;
        PushStyle(kTagPre, m_styles.back().style);
        return true;
    case kTagImg: {
        if (end)
            return true;
        // An image is a run of its own, whose text is the "char" attribute or else a single space.
        // Its entry is pushed just long enough for AddUnits to pick up the style and popped at
        // once, since "img" has no end tag to close it.
        ZRRunStyleRecord style = m_styles.back().style;
        const std::u16string* text = nullptr;
        for (const Attribute& attribute : attributes) {
            if (attribute.id == kAttrSrc) {
                style.present |= kZRRunStyleImageSource;
                style.imageSource = Keep(attribute.value);
            } else if (attribute.id == kAttrChar) {
                text = &attribute.value;
            }
        }
        PushStyle(kTagImg, style);
        AddUnits(text != nullptr ? *text : u" ");
        PopStyles(m_styles.size() - 1);
        return true;
    }
    case kTagMeta:
        if (end || m_locked)
            return true;
        m_utf8 = false;
        for (const Attribute& attribute : attributes)
            if (attribute.id == kAttrCharset || attribute.id == kAttrContent) {
                const std::u16string lowered = Lowered(attribute.value);
                if (lowered.find(u"utf-8") != std::u16string::npos)
                    m_utf8 = true;
            }
        return true;
    case kTagIgnored:
        return true;
    default:
        if (end)
            PopTo(tag, true);
        else
            PushCharacterStyle(tag, attributes);
        return true;
    }
}

// Reads a tag after "<" and applies it. At the end of the input inside a tag nothing happens.
bool HTMLReader::ReadTag()
{
    const uint8_t* p = m_pos;
    const bool end = p < m_end && *p == '/';
    if (end)
        ++p;
    const uint8_t* nameStart = p;
    // A "/" ends the name only after at least one character, so "<br/>" gives "br".
    while (p < m_end && !IsSpace(*p) && *p != '>' && !(*p == '/' && p > nameStart))
        ++p;
    const std::string_view name(reinterpret_cast<const char*>(nameStart), size_t(p - nameStart));
    uint8_t tag = kTagNone;
    for (const TagName& entry : kTags)
        if (EqualsCaseless(name, entry.name)) {
            tag = entry.id;
            break;
        }
    std::vector<Attribute> attributes;
    for (;;) {
        while (p < m_end && (IsSpace(*p) || *p == '/'))
            ++p;
        if (p >= m_end) {
            m_pos = m_end;
            return true;
        }
        if (*p == '>') {
            ++p;
            break;
        }
        // Each round takes at least one byte: either a name of one or more characters or, when
        // that is empty, the "=". The loop therefore reaches ">" or the end of the input.
        const uint8_t* attributeStart = p;
        while (p < m_end && !IsSpace(*p) && *p != '=' && *p != '>')
            ++p;
        const std::string_view attributeName(reinterpret_cast<const char*>(attributeStart), size_t(p - attributeStart));
        while (p < m_end && IsSpace(*p))
            ++p;
        bool hasValue = false;
        std::u16string value;
        if (p < m_end && *p == '=') {
            ++p;
            while (p < m_end && IsSpace(*p))
                ++p;
            const uint8_t quote = p < m_end && (*p == '"' || *p == '\'') ? *p : 0;
            if (quote != 0)
                ++p;
            const uint8_t* valueEnd = p;
            // A quoted value runs to the same kind of quote and may hold spaces and ">". An
            // unquoted one ends at white space or ">", so the "/" characters in a path stay part
            // of it.
            while (valueEnd < m_end && (quote != 0 ? *valueEnd != quote : !IsSpace(*valueEnd) && *valueEnd != '>'))
                ++valueEnd;
            if (quote != 0 && valueEnd >= m_end) {
                m_pos = m_end;
                return true;
            }
            // The value's characters, with its entities decoded.
            const uint8_t* saved = m_end;
            m_pos = p;
            m_end = valueEnd;
            while (m_pos < m_end) {
                uint32_t codepoint;
                if (*m_pos == '&') {
                    ++m_pos;
                    if (!ReadEntity(&codepoint))
                        codepoint = '&';
                } else {
                    codepoint = DecodeOne();
                }
                char16_t units[2];
                value.append(units, ZRStringCodepointToSurrogates(codepoint, units));
            }
            m_end = saved;
            p = quote != 0 ? valueEnd + 1 : valueEnd;
            hasValue = true;
        }
        for (uint8_t id = 0; id < kAttrCount; ++id)
            if (EqualsCaseless(attributeName, kAttributeNames[id])) {
                // Attributes with unknown names are dropped here. Repeated ones are all kept in
                // order, and the code that applies the tag decides which counts.
                attributes.push_back(Attribute{AttributeId(id), hasValue, std::move(value)});
                break;
            }
    }
    m_pos = p;
    if (tag == kTagNone)
        return true;
    const bool applied = ApplyTag(tag, end, attributes);
    // Set after the tag was applied, and left alone for unknown tags, so a line break behind one
    // of those is judged by what came before it.
    m_afterStartTag = !end;
    return applied;
}

bool HTMLReader::Read(const uint8_t* bytes, size_t length, bool utf8, bool locked)
{
    m_pos = bytes;
    m_end = bytes + length;
    m_utf8 = utf8;
    m_locked = locked;
    // The bottom entry, with an empty style, has to exist before anything else runs, because
    // m_styles.back() is used without a test for an empty stack.
    PushStyle(kTagNone, ZRRunStyleRecord{});
    while (!AtEnd() && !m_failed) {
        const uint8_t byte = *m_pos;
        if (byte == '\r' || byte == '\n') {
            if (m_preformatted) {
                // In preformatted text each break counts, with "\r\n" taken as one, so a blank
                // line becomes an empty paragraph. Elsewhere a whole row of breaks is taken as a
                // single one.
                m_pos += byte == '\r' && m_end - m_pos > 1 && m_pos[1] == '\n' ? 2 : 1;
            } else {
                while (m_pos < m_end && (*m_pos == '\r' || *m_pos == '\n'))
                    ++m_pos;
            }
            const bool beforeEndTag = m_end - m_pos >= 2 && m_pos[0] == '<' && m_pos[1] == '/';
            // Breaks after a start tag, before an end tag or at the end of the input belong to the
            // layout of the source and add nothing, in preformatted text too.
            if (m_afterStartTag || AtEnd() || beforeEndTag)
                continue;
            if (m_preformatted) {
                if (!Flush())
                    break;
                CloseCharacterStyles();
                if (!CreateParagraph(nullptr))
                    break;
            } else if (!m_buffer.empty()) {
                AddUnits(u" ");
            }
            continue;
        }
        // A "<" or "&" before a space, or as the last byte, is plain text, as in "a < b".
        const bool special = (byte == '<' || byte == '&') && m_end - m_pos > 1 && m_pos[1] != ' ';
        if (special) {
            ++m_pos;
            if (byte == '&') {
                uint32_t codepoint;
                AddCodepoint(ReadEntity(&codepoint) ? codepoint : '&');
                m_afterStartTag = false;
            } else if (!ReadTag()) {
                break;
            }
            continue;
        }
        // Plain text up to the next special character or line break.
        std::u16string text;
        while (!AtEnd() && *m_pos != '\r' && *m_pos != '\n') {
            // Has to be the same test as the one for special above. If this one were stricter, the
            // loop could stop without taking a byte and the outer loop would come back to the same
            // place for ever.
            if ((*m_pos == '<' || *m_pos == '&') && m_end - m_pos > 1 && m_pos[1] != ' ')
                break;
            char16_t units[2];
            text.append(units, ZRStringCodepointToSurrogates(DecodeOne(), units));
        }
        AddUnits(text);
        m_afterStartTag = false;
    }
    if (!m_failed)
        Flush();
    // Even empty input yields one paragraph, so a successful read does not give an empty list.
    if (!m_failed && !m_madeParagraph)
        CreateParagraph(nullptr);
    return !m_failed;
}

}  // namespace

// Picks the bytes and the decoding for each kind of value and runs one read. The result is built
// in a local list and moved to *out at the end, so on failure *out is left unchanged.
bool ZRFieldImportHTML(ZRObject* owner, ZRValueRef value, ZRParagraphList* out)
{
    ZRParagraphList paragraphs;
    HTMLReader reader(owner, paragraphs);
    ZRStringRef string = nullptr;
    bool read = false;
    try {
        switch (value != nullptr ? ZRValueGetTypeCode(value) : kZRValueTypeCodeNull) {
        case kZRValueTypeCodeName:
            string = ZRNameGetString(static_cast<ZRNameRef>(value));
            break;
        case kZRValueTypeCodeString:
            string = static_cast<ZRStringRef>(value);
            break;
        case kZRValueTypeCodeData: {
            ZRDataRef data = static_cast<ZRDataRef>(value);
            // Data starts in native mode and unlocked, so a "meta" tag that names utf-8 switches
            // the decoding for the bytes after it.
            read = reader.Read(ZRDataGetBytePtr(data), ZRDataGetLength(data), false, false);
            break;
        }
        default:
            // A null value or one of another type is read as empty text and gives a single empty
            // paragraph rather than an error.
            read = reader.Read(nullptr, 0, false, false);
            break;
        }
        if (string != nullptr) {
            uint32_t length;
            if (ZRStringCanBeNative(string)) {
                const char* native = ZRStringGetNativeCharPtrAndLength(string, &length);
                if (native == nullptr)
                    return false;
                read = reader.Read(reinterpret_cast<const uint8_t*>(native), length, false, false);
            } else {
                char* bytes = nullptr;
                size_t count = 0;
                if (!ZRStringConvertToUTF8(string, &bytes, &count))
                    return false;
                const std::unique_ptr<char, void (*)(void*)> owned(bytes, ZRMemoryDeallocate);
                // These bytes were just converted to UTF-8, so the mode is locked; a "meta" tag in
                // the text describes the encoding of its source and would otherwise garble the
                // rest.
                read = reader.Read(reinterpret_cast<const uint8_t*>(bytes), count, true, true);
            }
        }
    } catch (const std::bad_alloc&) {
        // AddUnits and the vectors report lack of memory by exception, which ends here as an
        // ordinary pending error, so it does not reach the caller as an exception.
        return ZRErrorThrowOutOfMemory();
    }
    if (!read)
        return false;
    *out = std::move(paragraphs);
    return true;
}
