// The RTF reader: a tokenizer, a stack of group states (each a full copy of its parent's), and
// one handler per destination. Text waits in two buffers, bytes of a code page and the UTF-16 run
// they convert into, and goes out as a run only when the formatting changes or a paragraph ends,
// so neighbouring characters of one style make one run. Group nesting is capped; every count and
// offset is checked against the input. Link texts and metadata are strings the states share, so
// that a group costs the same however long the texts it inherits.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fields/paragraph.h"
#include "fields/rtf_text.h"
#include "fields/text_import.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "objects/text_style.h"
#include "system/system.h"

namespace {

// The depth counts the bottom state that Parse pushes for what lies outside the groups, so 4095
// groups can be open at once; the next opening brace ends the parse with an error.
constexpr size_t kMaxGroupDepth = 4096;
// A word of 31 letters passes and one of 32 ends the parse; a trailing parameter is not counted
// here.
constexpr uint32_t kMaxWordLetters = 31;
// A leading minus sign counts as one of the 19 characters. The limit is on length alone; values
// too large for 32 bits are clamped in Next.
constexpr uint32_t kMaxParameterChars = 19;

// Text encodings: 65536 plus a Windows code page, 1024 Mac Roman, 6 symbol, 4 UTF-16 units, 1
// bytes as units.
constexpr uint32_t kCodePageWindows = 65536;
// 65536 + 1252 = 66788. This page never reaches the system converter: CodepointOfByte and
// ConvertBytes map its bytes with ZRNativeCharToUnicode.
constexpr uint32_t kCodePageAnsi = kCodePageWindows + 1252;
constexpr uint32_t kCodePageMacRoman = 1024;
constexpr uint32_t kCodePageSymbol = 6;
constexpr uint32_t kCodePageUnits = 4;
constexpr uint32_t kCodePageBytes = 1;

enum Destination : uint8_t {
    kDestSkip = 0,
    kDestText = 1,
    kDestFontTable = 2,
    kDestColorTable = 3,
    kDestLegacyNumbering = 4,
    kDestLegacyNumberingText = 5,
    kDestListTable = 7,
    kDestListLevelText = 8,
    kDestListOverrideTable = 9,
    kDestListText = 10,
    kDestFieldInstruction = 12,
};

// Handlers switch on these by name, but HandleText also does arithmetic on two runs of them, so
// their order matters where noted.
enum Word : uint8_t {
    kWordUnknown,
    kWordLine,
    kWordSoftLine,
    kWordPar,
    kWordRow,
    kWordCell,
    kWordTab,
    kWordU,
    kWordUc,
    kWordBin,
    kWordPard,
    // HandleText stores token.word - kWordQl as the alignment, so the three must stay adjacent and
    // in this order: 0, 1 and 2.
    kWordQl,
    kWordQc,
    kWordQr,
    kWordFi,
    kWordLi,
    kWordRi,
    kWordSb,
    kWordSa,
    kWordBrdrw,
    kWordBrdsp,
    kWordBrdrcf,
    kWordCbpat,
    kWordLs,
    kWordIlvl,
    kWordPlain,
    kWordB,
    kWordI,
    kWordUl,
    kWordStrike,
    kWordUlnone,
    kWordUp,
    kWordDn,
    kWordNoSuperSub,
    kWordF,
    kWordFs,
    kWordCf,
    kWordCb,
    kWordAnsi,
    kWordMac,
    kWordPc,
    kWordPca,
    kWordAnsicpg,
    kWordDeff,
    // The five from here to kWordRdblquote index the kUnits array in HandleText; their order has
    // to match it.
    kWordBullet,
    kWordLquote,
    kWordRquote,
    kWordLdblquote,
    kWordRdblquote,
    kWordFonttbl,
    kWordColortbl,
    kWordListtable,
    kWordListoverridetable,
    kWordListtext,
    kWordFldinst,
    // Stands for several words whose group holds nothing wanted in the text. HandleText turns them
    // into kDestSkip, and the other handlers ignore them.
    kWordSkipDestination,
    kWordStar,
    kWordPn,
    kWordFcharset,
    kWordFname,
    kWordRed,
    kWordGreen,
    kWordBlue,
    kWordList,
    kWordListid,
    kWordListlevel,
    kWordLevelnfc,
    kWordLeveltext,
    kWordListoverride,
    kWordPnlvl,
    kWordPnlvlblt,
    kWordPnlvlbody,
    kWordPndec,
    kWordPnlcltr,
    kWordPnlcrm,
    kWordPnucltr,
    kWordPnucrm,
    kWordPntxtb,
    kWordPntxta,
    // For words that are recognised but change nothing. They fall into the default case of the
    // handlers, just as unknown words do, so the rest of the group is still read.
    kWordNoEffect,
};

struct WordEntry {
    std::string_view word;
    Word token;
};

// The control words, sorted for a binary search (byte order; case matters).
constexpr WordEntry kWords[] = {
    {"\n", kWordLine},
    {"*", kWordStar},
    {"ansi", kWordAnsi},
    {"ansicpg", kWordAnsicpg},
    {"b", kWordB},
    {"bin", kWordBin},
    {"blue", kWordBlue},
    {"brdrcf", kWordBrdrcf},
    {"brdrw", kWordBrdrw},
    {"brdsp", kWordBrdsp},
    {"bullet", kWordBullet},
    {"cb", kWordCb},
    {"cbpat", kWordCbpat},
    {"cell", kWordCell},
    {"cf", kWordCf},
    {"chcbpat", kWordCb},
    {"colortbl", kWordColortbl},
    {"cpg", kWordNoEffect},
    {"deff", kWordDeff},
    {"dn", kWordDn},
    {"f", kWordF},
    {"fcharset", kWordFcharset},
    {"fi", kWordFi},
    {"field", kWordNoEffect},
    {"fldinst", kWordFldinst},
    {"fname", kWordFname},
    {"fonttbl", kWordFonttbl},
    {"fs", kWordFs},
    {"green", kWordGreen},
    {"header", kWordSkipDestination},
    {"highlight", kWordCb},
    {"i", kWordI},
    {"ilvl", kWordIlvl},
    {"info", kWordSkipDestination},
    {"ldblquote", kWordLdblquote},
    {"levelnfc", kWordLevelnfc},
    {"leveltext", kWordLeveltext},
    {"li", kWordLi},
    {"line", kWordSoftLine},
    {"list", kWordList},
    {"listid", kWordListid},
    {"listlevel", kWordListlevel},
    {"listoverride", kWordListoverride},
    {"listoverridetable", kWordListoverridetable},
    {"listtable", kWordListtable},
    {"listtext", kWordListtext},
    {"lquote", kWordLquote},
    {"ls", kWordLs},
    {"mac", kWordMac},
    {"nosupersub", kWordNoSuperSub},
    {"object", kWordSkipDestination},
    {"par", kWordPar},
    {"pard", kWordPard},
    {"pc", kWordPc},
    {"pca", kWordPca},
    {"pict", kWordSkipDestination},
    {"plain", kWordPlain},
    {"pn", kWordPn},
    {"pndec", kWordPndec},
    {"pnlcltr", kWordPnlcltr},
    {"pnlcrm", kWordPnlcrm},
    {"pnlvl", kWordPnlvl},
    {"pnlvlblt", kWordPnlvlblt},
    {"pnlvlbody", kWordPnlvlbody},
    {"pntext", kWordSkipDestination},
    {"pntxta", kWordPntxta},
    {"pntxtb", kWordPntxtb},
    {"pnucltr", kWordPnucltr},
    {"pnucrm", kWordPnucrm},
    {"qc", kWordQc},
    {"ql", kWordQl},
    {"qr", kWordQr},
    {"rdblquote", kWordRdblquote},
    {"red", kWordRed},
    {"ri", kWordRi},
    {"row", kWordRow},
    {"rquote", kWordRquote},
    {"sa", kWordSa},
    {"sb", kWordSb},
    {"strike", kWordStrike},
    {"stylesheet", kWordSkipDestination},
    {"sub", kWordDn},
    {"super", kWordUp},
    {"tab", kWordTab},
    {"tx", kWordNoEffect},
    {"u", kWordU},
    {"uc", kWordUc},
    {"ul", kWordUl},
    {"ulnone", kWordUlnone},
    {"up", kWordUp},
};

// The comparison is strict, so a duplicate word fails the build as well as one out of order. The
// binary search in LookUpWord depends on it.
constexpr bool WordsSorted()
{
    for (size_t i = 1; i < std::size(kWords); ++i)
        if (!(kWords[i - 1].word < kWords[i].word))
            return false;
    return true;
}
static_assert(WordsSorted());

Word LookUpWord(std::string_view word)
{
    // lower_bound gives the first entry not less than the word, which may be a different word:
    // "bold" lands on "brdrcf". Hence the equality test before the token is taken.
    const WordEntry* found =
        std::lower_bound(std::begin(kWords), std::end(kWords), word,
                         [](const WordEntry& entry, std::string_view w) { return entry.word < w; });
    return found != std::end(kWords) && found->word == word ? found->token : kWordUnknown;
}

// The code page of a font's character set; 0 for the document's.
uint32_t CodePageOfCharset(int32_t charset, uint32_t documentCodePage)
{
    switch (charset) {
    case 0:
        return kCodePageAnsi;
    case 1:
        // This copies the document's page as it stands when \f is read, whereas the 0 of the
        // default case is resolved later, byte by byte, in CurrentCodePage.
        return documentCodePage;
    case 2:
        return kCodePageSymbol;
    case 77:
        return kCodePageMacRoman;
    case 128:
        return kCodePageWindows + 932;
    case 129:
        return kCodePageWindows + 949;
    case 130:
        return kCodePageWindows + 1361;
    case 134:
        return kCodePageWindows + 936;
    case 136:
        return kCodePageWindows + 950;
    case 161:
        return kCodePageWindows + 1253;
    case 162:
        return kCodePageWindows + 1254;
    case 163:
        return kCodePageWindows + 1258;
    case 177:
        return kCodePageWindows + 1255;
    case 178:
        return kCodePageWindows + 1256;
    case 186:
        return kCodePageWindows + 1257;
    case 204:
        return kCodePageWindows + 1251;
    case 222:
        return kCodePageWindows + 874;
    case 238:
        return kCodePageWindows + 1250;
    case 254:
        return kCodePageWindows + 437;
    default:
        return 0;
    }
}

// Bits of State::flags, which Flush translates into the text style and the shift of a run. The
// link bit is set by a HYPERLINK field, the others by control words.
enum CharacterFlag : uint32_t {
    kFlagItalic = 1,
    kFlagBold = 2,
    kFlagUnderline = 4,
    kFlagSuperscript = 8,
    kFlagSubscript = 16,
    kFlagStrikeout = 32,
    kFlagLink = 64,
};

// A link text or metadata that states share: a copy takes a reference to the same string. No
// text and empty text are one.
class SharedText {
public:
    SharedText() = default;
    SharedText(const SharedText& other) : m_string(other.m_string ? ZRRetain(other.m_string.Get()) : nullptr) {}
    SharedText(SharedText&&) noexcept = default;
    SharedText& operator=(const SharedText& other)
    {
        if (this != &other)
            m_string.Reset(other.m_string ? ZRRetain(other.m_string.Get()) : nullptr);
        return *this;
    }
    SharedText& operator=(SharedText&&) noexcept = default;

    // False with out-of-memory pending, the text unchanged.
    bool Set(const std::u16string& units)
    {
        // Empty text is stored as null. IsEmpty and the comparison rely on this: a null and a
        // non-null string can be called unequal without looking inside.
        if (units.empty()) {
            m_string.Reset();
            return true;
        }
        ZRStringRef string;
        // The new string is made before the old one is let go, so a failure leaves the member as
        // it was.
        if (!ZRStringCreateWithChars(units.data(), uint32_t(std::min<size_t>(units.size(), UINT32_MAX)), &string))
            return false;
        m_string.Reset(string);
        return true;
    }
    ZRStringRef Get() const { return m_string.Get(); }
    bool IsEmpty() const { return !m_string; }

    friend bool operator==(const SharedText& a, const SharedText& b)
    {
        // States copied from one another hold the same pointer, so the usual comparison ends at
        // once. The contents are compared when two fields set their texts separately.
        return a.Get() == b.Get() ||
               (a.Get() != nullptr && b.Get() != nullptr && ZRStringIsEqualTo(a.Get(), b.Get(), kZRStringOptionExact));
    }

private:
    ZRAutoRef<ZRStringRef> m_string;
};

// The paragraph values of a state, compared as a whole at the end of a group.
struct ParagraphValues {
    // Filled at the end of a legacy numbering group, or with kZRTextListSkip when a list text
    // group turned out blank. Styles from a list table are not kept here but looked up in
    // ReportParagraph.
    uint8_t listStyle = 0;
    // Counted from 0, and 0 to 8 in range; ReportParagraph adds 1 to get the depth.
    uint32_t listLevel = 0;
    // The number given by \ls; 0 means the paragraph belongs to no list.
    int32_t listOverride = 0;
    uint8_t align = 0;
    int32_t borderWidth = 0;
    int32_t borderSpacing = 0;
    int32_t firstIndent = 0;
    int32_t leftIndent = 0;
    int32_t rightIndent = 0;
    int32_t spaceBefore = 0;
    int32_t spaceAfter = 0;
    // Colours are resolved 0xRRGGBB values, not table indexes, and -1 means none. Black is 0, so 0
    // cannot serve as the empty value.
    int32_t backColor = -1;
    int32_t borderColor = -1;
    SharedText metadata;

    // The defaulted comparison takes in every member, so a field added here also makes
    // HandleGroupEnd flush when a group changed it.
    friend bool operator==(const ParagraphValues&, const ParagraphValues&) = default;
};

// What a group inherits and gives back. Handlers change the top state, and popping it at the
// closing brace restores the parent's formatting and destination without any undo work.
struct State {
    Destination destination = kDestText;
    // 0 means the document's page, looked up at use, so a later \ansicpg still reaches states that
    // have chosen no font.
    uint32_t codePage = 0;
    uint32_t unicodeSkip = 1;
    int32_t font = -1;  // index into the font table
    // In half-points, as \fs gives it; 0 or less leaves the run without a size.
    int32_t fontSize = 0;
    int32_t textColor = -1;
    int32_t backColor = -1;
    uint32_t flags = 0;
    SharedText metadata;
    SharedText linkText;
    ParagraphValues paragraph;
};

struct Font {
    int32_t number;
    std::string name;
    int32_t charset;
};

// One style for each of the nine list levels. A style of 0 means not yet known, and the first
// value found for a level is kept.
struct ListEntry {
    int32_t id = -1;
    std::array<uint8_t, 9> styles{};
};

// Links the number a paragraph names with \ls to the id of a list. Both are -1 until their words
// have been read.
struct Override {
    int32_t number = -1;
    int32_t listId = -1;
};

// The first entry with each key in a table that grows at its end and whose last entry alone may
// change its key (a font number, list id or override number), so that a look-up by key is one
// step however long the table.
class FirstWithKey {
public:
    // try_emplace leaves an existing key alone, which is what makes the first entry win when a
    // number is defined twice.
    void Add(int32_t key, uint32_t index) { m_first.try_emplace(key, index); }
    void Change(int32_t old, int32_t key, uint32_t last)
    {
        // The old key is dropped only if it points to the last entry; an earlier entry may own it.
        // For example, list 1 is added under -1 and then gets id 5, which list 0 already has: -1
        // is erased and 5 still leads to list 0.
        const auto found = m_first.find(old);
        if (found != m_first.end() && found->second == last)
            m_first.erase(found);
        m_first.try_emplace(key, last);
    }
    bool Find(int32_t key, uint32_t* index) const
    {
        // When the key is missing, *index is left as it was, so callers may use it only after a
        // true result.
        const auto found = m_first.find(key);
        if (found == m_first.end())
            return false;
        *index = found->second;
        return true;
    }

private:
    std::unordered_map<int32_t, uint32_t> m_first;
};

// kTokenEnd is the default kind of a Token, so Next reports the end of input by returning one it
// has not touched.
enum TokenKind : uint8_t { kTokenEnd, kTokenGroupStart, kTokenGroupEnd, kTokenChar, kTokenWord, kTokenError };

struct Token {
    TokenKind kind = kTokenEnd;
    uint8_t byte = 0;
    bool escaped = false;  // the byte came from a hexadecimal escape, so it is text, never syntax
    Word word = kWordUnknown;
    bool hasParameter = false;
    // Stays 0 when the word had no parameter. Handlers that do not look at hasParameter therefore
    // treat \li and \li0 alike.
    int32_t parameter = 0;
    ZRRtfError error = kZRRtfErrorNone;
};

// Parse pulls tokens from Next and hands each to the handler for the top state's destination.
// Tables fill members such as m_fonts, text fills the two buffers, and Flush writes those out. A
// reader serves one Parse, as nothing resets its members for a second.
class RTFReader {
public:
    RTFReader(ZRObject* owner, ZRParagraphList& paragraphs) : m_owner(owner), m_paragraphs(paragraphs) {}

    // Reads the whole input; false with out-of-memory pending. *error says why a parse ended early.
    bool Parse(const uint8_t* bytes, size_t length, ZRRtfError* error);

private:
    Token Next();
    bool HandleGroupEnd();
    bool HandleText(const Token& token);
    void HandleSkipped(const Token& token);
    void HandleFontTable(const Token& token);
    void HandleColorTable(const Token& token);
    void HandleListTable(const Token& token);
    void HandleListLevelText(const Token& token);
    void HandleListOverrideTable(const Token& token);
    void HandleListText(const Token& token);
    void HandleLegacyNumbering(const Token& token);
    void HandleLegacyNumberingText(const Token& token);
    void HandleFieldInstruction(const Token& token);
    bool ApplyFieldInstruction(State& target);

    State& Top() { return m_states.back(); }
    uint32_t CurrentCodePage();
    uint32_t CodepointOfByte(uint8_t byte);
    bool TokenCodepoint(const Token& token, uint32_t* codepoint);
    bool BeforeContent();
    void AddByte(uint8_t byte);
    void AddUnit(char16_t unit);
    bool ConvertBytes();
    bool Flush(bool forced);
    bool ReportParagraph();
    bool ParagraphBreak();
    int32_t ColorEntry(int32_t index) const;
    uint8_t ListStyleFromCharacter(uint32_t codepoint) const;

    ZRObject* m_owner;
    ZRParagraphList& m_paragraphs;
    const uint8_t* m_pos = nullptr;
    const uint8_t* m_end = nullptr;
    // Raw bytes of a \bin still to come; while it is above 0, Next does not look for braces or
    // backslashes.
    size_t m_binaryLeft = 0;
    uint32_t m_documentCodePage = kCodePageAnsi;
    // The bottom state stands for the outside of all groups and is never popped, so Top has
    // something to return throughout the parse.
    std::vector<State> m_states;
    // Grows at its end and is never shortened, so the indexes that states and m_fontNumbers hold
    // remain valid.
    std::vector<Font> m_fonts;
    FirstWithKey m_fontNumbers;
    Font m_font{-1, {}, 0};
    // True from \f to the semicolon that ends the name; characters outside that stretch are
    // ignored.
    bool m_collectingName = false;
    // A \* was read in the font table and the next word decides whether its group is skipped.
    bool m_starPending = false;
    std::vector<int32_t> m_colors;
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    // Tells an entry with no components, which means no colour, from one that is black.
    bool m_componentSet = false;
    std::vector<ListEntry> m_lists;
    FirstWithKey m_listIds;
    // The number of \listlevel words seen in the current list, so the first level is 1 and 0 means
    // none has started.
    uint32_t m_listLevel = 0;
    // Once a list table was seen, styles come from it: HandleSkipped no longer opens \pn groups
    // and ReportParagraph goes through the overrides.
    bool m_listTableRead = false;
    std::vector<Override> m_overrides;
    FirstWithKey m_overrideNumbers;
    uint8_t m_legacyStyle = 0;
    uint32_t m_legacyLevel = 1;
    // Set when a \listtext group starts and cleared by its first character other than a space. If
    // it is still set at the group's end, the paragraph is marked to be skipped by list styling.
    bool m_listTextFlag = false;
    uint32_t m_skipPending = 0;
    // A cell's tab is held back until more content follows, so that the last cell of a row leaves
    // no tab at the line's end.
    bool m_cellPending = false;
    // Bytes wait here together rather than being converted one by one, because a character of a
    // double-byte code page takes two of them. They come after everything in m_units.
    std::string m_bytes;
    uint32_t m_bytesCodePage = 0;
    std::u16string m_units;
    // True while the current paragraph has not been appended yet. That is put off until its first
    // run goes out or it ends, since its formatting words may come at any time before.
    bool m_paragraphStart = true;
    // A \pard since the last paragraph break: a paragraph was begun even if nothing follows it.
    bool m_paragraphBegun = false;
    // Set by changes to run formatting and at the end of a group, so Flush does not build a style
    // record for each character.
    bool m_stateChanged = true;
    // The style of the text now waiting in the buffers, which may already differ from the top
    // state's.
    ZRRunStyleRecord m_run;
    // Owns the names and strings that m_run refers to by bare pointer. A Flush adds at most three
    // at the end (font name, link text, metadata), so the last eight that trimming keeps include
    // those of the current run.
    std::vector<ZRAutoRef<ZRValueRef>> m_pool;
    std::u16string m_instruction;
    // AddByte and AddUnit return nothing, so a failed conversion is recorded here; their callers
    // and Parse look at it afterwards.
    bool m_failed = false;
};

Token RTFReader::Next()
{
    Token token;
    // Braces and backslashes in binary data come out as plain characters. Input that ends before
    // the announced count gives an end token.
    if (m_binaryLeft > 0) {
        if (m_pos >= m_end) {
            m_binaryLeft = 0;
            return token;
        }
        --m_binaryLeft;
        token.kind = kTokenChar;
        token.byte = *m_pos++;
        return token;
    }
    // Line breaks between tokens are layout of the RTF source, not text. A break right after a
    // backslash does not get here and is read as a word below.
    while (m_pos < m_end && (*m_pos == '\r' || *m_pos == '\n'))
        ++m_pos;
    if (m_pos >= m_end)
        return token;
    const uint8_t byte = *m_pos++;
    if (byte == '{' || byte == '}') {
        token.kind = byte == '{' ? kTokenGroupStart : kTokenGroupEnd;
        return token;
    }
    if (byte != '\\') {
        token.kind = kTokenChar;
        token.byte = byte;
        return token;
    }
    auto fail = [&](ZRRtfError error) {
        token.kind = kTokenError;
        token.error = error;
        return token;
    };
    // A backslash needs something after it; the end of the input or a zero byte ends the parse.
    if (m_pos >= m_end || *m_pos == 0)
        return fail(kZRRtfErrorBadBackslash);
    const uint8_t next = *m_pos;
    if (next == '\'') {
        uint8_t value = 0;
        // m_pos stays on the quote until both digits are known to be good. For \'e9 the value is
        // 14 and then 14 << 4 | 9 = 233.
        for (int i = 1; i <= 2; ++i) {
            if (m_pos + i >= m_end)
                return fail(kZRRtfErrorBadHexDigit);
            const uint8_t digit = m_pos[i];
            uint8_t nibble;
            if (digit >= '0' && digit <= '9')
                nibble = uint8_t(digit - '0');
            else if (digit >= 'a' && digit <= 'f')
                nibble = uint8_t(digit - 'a' + 10);
            else if (digit >= 'A' && digit <= 'F')
                nibble = uint8_t(digit - 'A' + 10);
            else
                return fail(kZRRtfErrorBadHexDigit);
            value = uint8_t(value << 4 | nibble);
        }
        // Steps over the quote and the two digits.
        m_pos += 3;
        token.kind = kTokenChar;
        token.byte = value;
        token.escaped = true;
        return token;
    }
    if (next == '\\' || next == '{' || next == '}') {
        ++m_pos;
        token.kind = kTokenChar;
        token.byte = next;
        return token;
    }
    token.kind = kTokenWord;
    const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
    // A word made of a symbol is exactly one character long. It takes no parameter, and a space
    // after it is text. A backslash before a newline gives kWordLine, a paragraph break.
    if (!letter) {
        ++m_pos;
        token.word = LookUpWord(std::string_view(reinterpret_cast<const char*>(&next), 1));
        return token;
    }
    const uint8_t* start = m_pos;
    while (m_pos < m_end && ((*m_pos >= 'a' && *m_pos <= 'z') || (*m_pos >= 'A' && *m_pos <= 'Z')))
        ++m_pos;
    if (uint32_t(m_pos - start) > kMaxWordLetters)
        return fail(kZRRtfErrorWordTooLong);
    token.word = LookUpWord(std::string_view(reinterpret_cast<const char*>(start), size_t(m_pos - start)));
    const uint8_t* parameter = m_pos;
    if (m_pos < m_end && *m_pos == '-')
        ++m_pos;
    while (m_pos < m_end && *m_pos >= '0' && *m_pos <= '9')
        ++m_pos;
    if (uint32_t(m_pos - parameter) > kMaxParameterChars)
        return fail(kZRRtfErrorParameterTooLong);
    // A minus sign without digits is not a parameter; m_pos then goes back so that the sign is
    // read as text.
    const bool digits = m_pos > parameter && !(m_pos - parameter == 1 && *parameter == '-');
    if (digits) {
        // The value is held at 2147483648 while digits are read, so the multiplication cannot
        // overflow and -2147483648 can still be formed. Thus \li99999999999 ends up as 2147483647
        // after the final clamp.
        int64_t value = 0;
        for (const uint8_t* p = parameter + (*parameter == '-'); p < m_pos; ++p)
            value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(INT32_MAX) + 1);
        if (*parameter == '-')
            value = -value;
        token.hasParameter = true;
        token.parameter = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    } else {
        m_pos = parameter;
    }
    // One space after a word only ends it and is swallowed; a second one is text.
    if (m_pos < m_end && *m_pos == ' ')
        ++m_pos;
    return token;
}

int32_t RTFReader::ColorEntry(int32_t index) const
{
    // An index outside the table gives -1, the same as an entry without a colour. Indexes are
    // resolved when the word is read, so the colour table has to come before the text that uses
    // it.
    return index >= 0 && size_t(index) < m_colors.size() ? m_colors[size_t(index)] : -1;
}

uint32_t RTFReader::CurrentCodePage()
{
    const uint32_t page = Top().codePage;
    return page != 0 ? page : m_documentCodePage;
}

// The code point of one byte in the current code page, for the table destinations that look at
// single characters.
uint32_t RTFReader::CodepointOfByte(uint8_t byte)
{
    const uint32_t page = CurrentCodePage();
    // On these two pages a byte is its own code unit.
    if (page == kCodePageBytes || page == kCodePageUnits)
        return byte;
    if (page == kCodePageAnsi || byte < 0x80)
        return ZRNativeCharToUnicode(byte);
    ZRAutoRef<ZRDataRef> data;
    ZRAutoRef<ZRStringRef> text;
    // A byte that cannot be converted is read in the native set instead. The pending error is
    // cleared because the table handlers that call this have no way to report one.
    if (!ZRDataCreateWithBytes(&byte, 1, data.Out()) || !ZRSystemTextConvertToUnicode(page, data.Get(), text.Out()) ||
        ZRStringGetLength(text.Get()) == 0) {
        ZRErrorReset();
        return ZRNativeCharToUnicode(byte);
    }
    return ZRStringGetCodepointAtIndex(text.Get(), 0);
}

// The character a text token or a \u word stands for, in the destinations that read characters one
// at a time; a \u word starts skipping its fallback bytes.
bool RTFReader::TokenCodepoint(const Token& token, uint32_t* codepoint)
{
    if (token.kind == kTokenChar) {
        *codepoint = CodepointOfByte(token.byte);
        return true;
    }
    if (token.kind == kTokenWord && token.word == kWordU && token.hasParameter) {
        *codepoint = uint32_t(token.parameter) & 0xFFFF;
        m_skipPending = Top().unicodeSkip;
        return true;
    }
    return false;
}

// Converts the waiting bytes into the run's UTF-16 text. A code page this system cannot convert
// reads as the native character set rather than losing the text; symbol bytes keep their values
// in the private-use area as the system's symbol code page gives them.
bool RTFReader::ConvertBytes()
{
    if (m_bytes.empty())
        return true;
    const uint32_t page = m_bytesCodePage;
    try {
        // The byte 0xB7 becomes 0xF0B7. The cast to uint8_t matters because char may be signed,
        // and 0xB7 would then subtract from 0xF000.
        if (page == kCodePageSymbol) {
            for (char byte : m_bytes)
                m_units.push_back(char16_t(0xF000 + uint8_t(byte)));
        } else {
            bool converted = false;
            if (page != kCodePageAnsi) {
                ZRAutoRef<ZRDataRef> data;
                ZRAutoRef<ZRStringRef> text;
                if (!ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(m_bytes.data()), uint32_t(m_bytes.size()),
                                           data.Out()))
                    return false;
                // Three outcomes: text is appended to the run, a pending error ends the parse, and
                // an empty result with no error falls through to the native mapping below.
                if (ZRSystemTextConvertToUnicode(page, data.Get(), text.Out()) && !ZRStringIsEmpty(text.Get())) {
                    const uint32_t length = ZRStringGetLength(text.Get());
                    const size_t at = m_units.size();
                    m_units.resize(at + length);
                    ZRStringGetChars(text.Get(), ZRRange{0, length}, m_units.data() + at);
                    converted = true;
                } else if (ZRErrorIsPending()) {
                    return false;
                }
            }
            if (!converted)
                for (char byte : m_bytes)
                    m_units.push_back(ZRNativeCharToUnicode(uint8_t(byte)));
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    // The bytes are dropped only once their units are in the run; a second call then returns at
    // the top.
    m_bytes.clear();
    return true;
}

void RTFReader::AddByte(uint8_t byte)
{
    const uint32_t page = CurrentCodePage();
    // Such bytes skip the byte buffer, and AddUnit first converts any that still wait there, so
    // the order holds.
    if (page == kCodePageBytes || page == kCodePageUnits) {
        AddUnit(byte);
        return;
    }
    // The waiting bytes were written for another page and must be converted with it before the new
    // page is recorded. One call to ConvertBytes handles a single page.
    if (!m_bytes.empty() && m_bytesCodePage != page && !ConvertBytes()) {
        m_failed = true;
        return;
    }
    m_bytesCodePage = page;
    m_bytes.push_back(char(byte));
}

void RTFReader::AddUnit(char16_t unit)
{
    // Waiting bytes stand before this unit in the text; without the conversion they would come out
    // after it.
    if (!ConvertBytes()) {
        m_failed = true;
        return;
    }
    m_units.push_back(unit);
}

// What comes before a character, a tab or a Unicode unit in the text: the tab a finished table
// cell owes, and the run the formatting since the last one may have ended.
bool RTFReader::BeforeContent()
{
    // The tab is added before the flush, so it goes out with the run that came before rather than
    // with the new formatting.
    if (m_cellPending) {
        m_cellPending = false;
        AddUnit(u'\t');
    }
    return !m_stateChanged || Flush(false);
}

bool RTFReader::ReportParagraph()
{
    // The values are those of the top state at this moment. Callers therefore have to report the
    // paragraph before the group that set them is popped, as HandleGroupEnd does.
    const ParagraphValues& values = Top().paragraph;
    ZRTextParagraphStyle style;
    auto set = [&](uint32_t bit, int32_t twips, int32_t& slot) {
        // Whole points are kept and the rest is cut off: 719 twips give 35, and anything between
        // -19 and 19 is left out as if it had not been set.
        if (twips / 20 != 0) {
            style.present |= bit;
            slot = twips / 20;
        }
    };
    if (values.align != 0) {
        style.present |= kZRTextParagraphTextAlign;
        style.textAlign = values.align;
    }
    set(kZRTextParagraphBorderWidth, values.borderWidth, style.borderWidth);
    set(kZRTextParagraphPadding, values.borderSpacing, style.padding);
    set(kZRTextParagraphFirstIndent, values.firstIndent, style.firstIndent);
    set(kZRTextParagraphLeftIndent, values.leftIndent, style.leftIndent);
    set(kZRTextParagraphRightIndent, values.rightIndent, style.rightIndent);
    set(kZRTextParagraphSpaceAbove, values.spaceBefore, style.spaceAbove);
    set(kZRTextParagraphSpaceBelow, values.spaceAfter, style.spaceBelow);
    if (values.backColor != -1) {
        style.present |= kZRTextParagraphBackgroundColor;
        style.backgroundColor = uint32_t(values.backColor);
    }
    if (values.borderColor != -1) {
        style.present |= kZRTextParagraphBorderColor;
        style.borderColor = uint32_t(values.borderColor);
    }
    if (!values.metadata.IsEmpty()) {
        style.present |= kZRTextParagraphMetadata;
        style.metadata.Reset(ZRRetain(values.metadata.Get()));
    }
    uint8_t list = 0;
    // With a list table, the paragraph's \ls number leads to an override, its id to a list, and
    // the level to a style. For \ls2\ilvl1, where override 2 names list id 7, that is styles[1] of
    // list 7. A missing link leaves 0, no list. The skip mark bypasses this and is passed on as
    // the style.
    if (m_listTableRead && values.listStyle != kZRTextListSkip) {
        uint32_t overrideIndex, listIndex;
        if (values.listOverride != 0 && m_overrideNumbers.Find(values.listOverride, &overrideIndex) &&
            m_listIds.Find(m_overrides[overrideIndex].listId, &listIndex))
            list = m_lists[listIndex].styles[std::min<uint32_t>(values.listLevel, 8)];
    } else {
        list = values.listStyle;
    }
    if (list != 0) {
        style.present |= kZRTextParagraphList;
        style.listStyle = list;
        // Level 0 gives depth 1 and level 8 gives depth 9, the deepest.
        style.listDepth = uint8_t(std::min<uint32_t>(values.listLevel, 8) + 1);
    }
    m_paragraphStart = false;
    return ZRTextImportAppendParagraph(m_paragraphs, m_owner, style.present != 0 ? &style : nullptr);
}

// Waiting text belongs to m_run, the style before any change. The wanted style is worked out
// first, the old text goes out under the old one, and only then does m_run change. With forced
// false, text of an unchanged style stays and keeps growing.
bool RTFReader::Flush(bool forced)
{
    bool changed = false;
    ZRRunStyleRecord wanted;
    // Remembered so that the references taken below can be dropped if the style turns out to be
    // the same as m_run's.
    const size_t pooled = m_pool.size();
    if (m_stateChanged) {
        const State& state = Top();
        if (state.textColor != -1) {
            wanted.present |= kZRRunStyleTextColor;
            wanted.textColor = uint32_t(state.textColor);
        }
        if (state.backColor != -1) {
            wanted.present |= kZRRunStyleBackgroundColor;
            wanted.backgroundColor = uint32_t(state.backColor);
        }
        if (state.font >= 0 && !m_fonts[size_t(state.font)].name.empty()) {
            ZRAutoRef<ZRNameRef> name;
            const std::string& text = m_fonts[size_t(state.font)].name;
            if (!ZRNameCreateWithNativeChars(text.data(), uint32_t(std::min<size_t>(text.size(), UINT32_MAX)),
                                             name.Out()))
                return false;
            wanted.present |= kZRRunStyleTextFont;
            // The record holds a bare pointer, so ownership of the name moves to the pool on the
            // next line.
            wanted.textFont = name.Get();
            m_pool.emplace_back(name.Take());
        }
        if (state.fontSize > 0) {
            wanted.present |= kZRRunStyleTextSize;
            // Half-points become units of 1/96 inch: \fs24 is 12 points and gives 24 * 96 / 144 =
            // 16. The product is taken in 64 bits as the parameter can be as large as INT32_MAX,
            // and the result is capped to fit 16 bits.
            wanted.textSize = uint16_t(std::min<int64_t>(int64_t(state.fontSize) * 96 / 144, 65535));
        }
        uint16_t style = kZRTextStylePlain;
        if (state.flags & kFlagItalic)
            style |= kZRTextStyleItalic;
        // The weight is a field of several bits, so it is cleared and replaced; or-ing 7 into it
        // could mix with a weight already there.
        if (state.flags & kFlagBold)
            style = uint16_t((style & ~kZRTextStyleWeightMask) | 7);
        if (state.flags & kFlagUnderline)
            style |= kZRTextStyleUnderline;
        if (state.flags & kFlagStrikeout)
            style |= kZRTextStyleStrikeout;
        if (state.flags & kFlagLink)
            style |= kZRTextStyleLink;
        wanted.present |= kZRRunStyleTextStyle;
        wanted.textStyle = style;
        // If both flags are set, superscript wins.
        const int16_t shift = (state.flags & kFlagSuperscript) ? -4 : (state.flags & kFlagSubscript) ? 4 : 0;
        if (shift != 0) {
            wanted.present |= kZRRunStyleTextShift;
            wanted.textShift = shift;
        }
        // The pool keeps the strings for the run, which outlives the group that set them.
        auto keep = [&](const SharedText& text, uint16_t bit, ZRStringRef& slot) {
            if (text.IsEmpty())
                return;
            wanted.present |= bit;
            slot = text.Get();
            m_pool.emplace_back(ZRRetain(text.Get()));
        };
        keep(state.linkText, kZRRunStyleLinkText, wanted.linkText);
        keep(state.metadata, kZRRunStyleMetadata, wanted.metadata);
        changed = !ZRRunStyleRecordIsEqual(wanted, m_run);
        if (!changed)
            m_pool.resize(pooled);
    }
    // Done before m_units is tested, since the text of the run may still be waiting as bytes
    // alone.
    if (!ConvertBytes())
        return false;
    if (!m_units.empty()) {
        if (!changed && !forced)
            return true;
        // The first run of a paragraph brings the paragraph itself into the list, and the run is
        // then appended to the last one there.
        if (m_paragraphStart && !ReportParagraph())
            return false;
        if (!ZRTextImportAppendRun(*m_paragraphs.back(), m_units.data(), m_units.size(), m_run))
            return false;
        m_units.clear();
        // Strings of earlier runs are no longer referred to once their run is out.
        if (m_pool.size() > 64)
            m_pool.erase(m_pool.begin(), m_pool.end() - 8);
    }
    // After the old text is out, so that it does not take on the new style. When nothing was
    // waiting, the style is simply replaced.
    if (changed) {
        m_run = wanted;
        m_stateChanged = false;
    }
    return true;
}

bool RTFReader::ParagraphBreak()
{
    // Text still waiting is written out and reports its paragraph on the way. If m_paragraphStart
    // is true after that, the paragraph was empty and is reported here, so a\par\par b makes three
    // paragraphs.
    if (!Flush(true))
        return false;
    if (m_paragraphStart && !ReportParagraph())
        return false;
    m_paragraphStart = true;
    m_paragraphBegun = false;
    return true;
}

uint8_t RTFReader::ListStyleFromCharacter(uint32_t codepoint) const
{
    // U+25AA is the small black square and U+25E6 the white bullet. Other characters, symbol-font
    // bullets in the private-use area among them, count as a disc.
    if (codepoint == 0x25AA)
        return kZRTextListSquare;
    if (codepoint == 0x25E6)
        return kZRTextListCircle;
    return kZRTextListDisc;
}

// Characters go to the buffers, formatting words change the top state, and destination words
// redirect the rest of the group to another handler. Run formatting also sets m_stateChanged;
// paragraph formatting does not, as it is read when the paragraph is reported.
bool RTFReader::HandleText(const Token& token)
{
    State& state = Top();
    ParagraphValues& paragraph = state.paragraph;
    if (token.kind == kTokenChar) {
        if (!BeforeContent())
            return false;
        AddByte(token.byte);
        return !m_failed;
    }
    const int32_t n = token.parameter;
    // A bare \b switches on, \b0 switches off and any other number switches on.
    const bool on = !token.hasParameter || n != 0;
    auto setFlag = [&](uint32_t flag, bool value) {
        state.flags = value ? state.flags | flag : state.flags & ~flag;
        m_stateChanged = true;
    };
    switch (token.word) {
    case kWordLine:
    case kWordPar:
        return ParagraphBreak();
    case kWordRow:
        // The tab owed by the row's last cell is dropped: a\cell b\cell\row gives "a", a tab and
        // "b".
        m_cellPending = false;
        return ParagraphBreak();
    case kWordCell:
        // Two \cell words with nothing between them are an empty cell, so the first one's tab is
        // written now and the second one's is owed.
        if (m_cellPending)
            AddUnit(u'\t');
        if (m_stateChanged && !Flush(false))
            return false;
        m_cellPending = true;
        return !m_failed;
    case kWordTab:
        if (!BeforeContent())
            return false;
        AddUnit(u'\t');
        return !m_failed;
    case kWordSoftLine:
        // A line break inside the paragraph, as the writer writes a vertical tab.
        if (!BeforeContent())
            return false;
        AddUnit(u'\v');
        return !m_failed;
    case kWordU: {
        if (!token.hasParameter)
            return true;
        const char16_t unit = char16_t(uint32_t(n) & 0xFFFF);
        // The Unicode line and paragraph separators end the paragraph instead of entering its
        // text.
        if (unit == 0x2028 || unit == 0x2029) {
            if (!ParagraphBreak())
                return false;
        } else {
            if (!BeforeContent())
                return false;
            AddUnit(unit);
        }
        m_skipPending = state.unicodeSkip;
        return !m_failed;
    }
    case kWordUc:
        if (token.hasParameter)
            state.unicodeSkip = uint32_t(std::max(n, 0));
        return true;
    case kWordPard: {
        m_paragraphBegun = true;
        // The paragraph's metadata comes from a field, not from the formatting \pard resets.
        SharedText metadata = std::move(paragraph.metadata);
        paragraph = ParagraphValues{};
        paragraph.metadata = std::move(metadata);
        return true;
    }
    case kWordQl:
    case kWordQc:
    case kWordQr:
        paragraph.align = uint8_t(token.word - kWordQl);
        return true;
    case kWordFi:
        paragraph.firstIndent = n;
        return true;
    case kWordLi:
        paragraph.leftIndent = n;
        return true;
    case kWordRi:
        paragraph.rightIndent = n;
        return true;
    case kWordSb:
        paragraph.spaceBefore = n;
        return true;
    case kWordSa:
        paragraph.spaceAfter = n;
        return true;
    case kWordBrdrw:
        paragraph.borderWidth = n;
        return true;
    case kWordBrdsp:
        paragraph.borderSpacing = n;
        return true;
    case kWordBrdrcf:
        paragraph.borderColor = ColorEntry(n);
        return true;
    case kWordCbpat:
        paragraph.backColor = ColorEntry(n);
        return true;
    case kWordLs:
        paragraph.listOverride = n;
        return true;
    case kWordIlvl:
        // A level out of range is ignored and the former one stays.
        if (n >= 0 && n <= 8)
            paragraph.listLevel = uint32_t(n);
        return true;
    case kWordPlain:
        // Colours, code page and link text are left as they are; clearing the flags includes the
        // link bit.
        state.font = -1;
        state.flags = 0;
        state.fontSize = 0;
        m_stateChanged = true;
        return true;
    case kWordB:
        setFlag(kFlagBold, on);
        return true;
    case kWordI:
        setFlag(kFlagItalic, on);
        return true;
    case kWordUl:
        setFlag(kFlagUnderline, on);
        return true;
    case kWordStrike:
        setFlag(kFlagStrikeout, on);
        return true;
    case kWordUlnone:
        setFlag(kFlagUnderline, false);
        return true;
    case kWordUp:
        setFlag(kFlagSuperscript, on);
        return true;
    case kWordDn:
        setFlag(kFlagSubscript, on);
        return true;
    case kWordNoSuperSub:
        setFlag(kFlagSuperscript | kFlagSubscript, false);
        return true;
    case kWordF: {
        // These hold if the number is not in the font table: no font name, and bytes read as code
        // page 1252.
        state.font = -1;
        state.codePage = kCodePageAnsi;
        if (uint32_t index; m_fontNumbers.Find(n, &index)) {
            state.font = int32_t(index);
            state.codePage = CodePageOfCharset(m_fonts[index].charset, m_documentCodePage);
        }
        m_stateChanged = true;
        return true;
    }
    case kWordFs:
        state.fontSize = n;
        m_stateChanged = true;
        return true;
    case kWordCf:
        state.textColor = ColorEntry(n);
        m_stateChanged = true;
        return true;
    case kWordCb:
        state.backColor = ColorEntry(n);
        m_stateChanged = true;
        return true;
    case kWordAnsi:
        // States whose codePage is 0 follow this at once, because CurrentCodePage looks it up for
        // each byte.
        m_documentCodePage = kCodePageAnsi;
        return true;
    case kWordMac:
        m_documentCodePage = kCodePageMacRoman;
        return true;
    case kWordPc:
        m_documentCodePage = kCodePageWindows + 437;
        return true;
    case kWordPca:
        m_documentCodePage = kCodePageWindows + 850;
        return true;
    case kWordAnsicpg:
        // The parameter is a Windows code page: \ansicpg1251 gives 65536 + 1251 = 66787. Zero,
        // negative or missing numbers keep the page already set.
        if (n > 0)
            m_documentCodePage = kCodePageWindows + uint32_t(n);
        return true;
    case kWordBullet:
    case kWordLquote:
    case kWordRquote:
    case kWordLdblquote:
    case kWordRdblquote: {
        static constexpr char16_t kUnits[] = {0x2022, 0x2018, 0x2019, 0x201C, 0x201D};
        if (!BeforeContent())
            return false;
        AddUnit(kUnits[token.word - kWordBullet]);
        return !m_failed;
    }
    case kWordFonttbl:
        // Only the top state is changed, so the destination ends with the group that named it and
        // the parent goes on as text.
        state.destination = kDestFontTable;
        return true;
    case kWordColortbl:
        state.destination = kDestColorTable;
        return true;
    case kWordListtable:
        state.destination = kDestListTable;
        m_listTableRead = true;
        return true;
    case kWordListoverridetable:
        state.destination = kDestListOverrideTable;
        return true;
    case kWordListtext:
        state.destination = kDestListText;
        m_listTextFlag = true;
        return true;
    case kWordFldinst:
        // The instruction is gathered until the group closes. HandleGroupEnd then applies it to
        // the enclosing field group, from which the group with the field's visible result inherits
        // it.
        state.destination = kDestFieldInstruction;
        m_instruction.clear();
        return true;
    case kWordSkipDestination:
    // A \* group is skipped at first, but HandleSkipped takes up the destinations it knows, as in
    // {\*\fldinst ...} or {\*\listtable ...}.
    case kWordStar:
        state.destination = kDestSkip;
        return true;
    default:
        return true;
    }
}

// Drops what it is given except for a few destination words, which bring the group back to life.
// Skipped groups nested inside inherit kDestSkip and pass through here too.
void RTFReader::HandleSkipped(const Token& token)
{
    if (token.kind != kTokenWord)
        return;
    State& state = Top();
    switch (token.word) {
    case kWordPn:
        // Numbering of the older kind is read only if there is no list table. The defaults are set
        // again so that nothing carries over from the previous \pn group.
        if (!m_listTableRead) {
            m_legacyStyle = 0;
            m_legacyLevel = 1;
            state.destination = kDestLegacyNumbering;
        }
        break;
    case kWordListtable:
        state.destination = kDestListTable;
        m_listTableRead = true;
        break;
    case kWordListoverridetable:
        state.destination = kDestListOverrideTable;
        break;
    case kWordFldinst:
        state.destination = kDestFieldInstruction;
        m_instruction.clear();
        break;
    default:
        break;
    }
}

void RTFReader::HandleFontTable(const Token& token)
{
    if (token.kind == kTokenChar) {
        // A semicolon written as \'3b is part of the name; a bare one ends the entry. An entry
        // without a name is not added, so its number stays unknown to \f in the text.
        if (token.byte == ';' && !token.escaped) {
            if (m_collectingName && !m_font.name.empty()) {
                m_fontNumbers.Add(m_font.number, uint32_t(m_fonts.size()));
                m_fonts.push_back(m_font);
            }
            m_collectingName = false;
            m_font.name.clear();
        } else if (m_collectingName) {
            m_font.name.push_back(char(token.byte));
        }
        return;
    }
    if (token.kind != kTokenWord)
        return;
    // {\*\fname ...} is read on as part of the entry, while a \* before any other word skips the
    // group.
    if (m_starPending) {
        m_starPending = false;
        if (token.word != kWordFname) {
            Top().destination = kDestSkip;
            return;
        }
    }
    switch (token.word) {
    case kWordF:
        // This starts a fresh entry with character set 0, so \fcharset counts only when it follows
        // \f.
        m_font = Font{token.parameter, {}, 0};
        m_collectingName = true;
        break;
    case kWordFcharset:
        m_font.charset = token.parameter;
        break;
    case kWordStar:
        m_starPending = true;
        break;
    default:
        break;
    }
}

void RTFReader::HandleColorTable(const Token& token)
{
    if (token.kind == kTokenChar && token.byte == ';') {
        // After \colortbl;\red255\green0\blue0; entry 0 is -1 and entry 1 is 0xFF0000. \cf0 then
        // means no colour and \cf1 red.
        m_colors.push_back(m_componentSet ? int32_t(m_red << 16 | m_green << 8 | m_blue) : -1);
        m_red = m_green = m_blue = 0;
        m_componentSet = false;
        return;
    }
    if (token.kind != kTokenWord)
        return;
    // Keeps each component within 8 bits so that the shifts in the packed value cannot run into
    // one another.
    const int32_t value = std::clamp(token.parameter, 0, 255);
    switch (token.word) {
    case kWordRed:
        m_red = value;
        m_componentSet = true;
        break;
    case kWordGreen:
        m_green = value;
        m_componentSet = true;
        break;
    case kWordBlue:
        m_blue = value;
        m_componentSet = true;
        break;
    case kWordStar:
        Top().destination = kDestSkip;
        break;
    default:
        break;
    }
}

void RTFReader::HandleListTable(const Token& token)
{
    if (token.kind != kTokenWord)
        return;
    switch (token.word) {
    case kWordList:
        // The list enters the table before its id is known and is registered under -1. \listid
        // moves it to its real key, whether it comes before or after the levels.
        m_lists.emplace_back();
        m_listIds.Add(m_lists.back().id, uint32_t(m_lists.size() - 1));
        m_listLevel = 0;
        break;
    case kWordListid:
        if (!m_lists.empty()) {
            m_listIds.Change(m_lists.back().id, token.parameter, uint32_t(m_lists.size() - 1));
            m_lists.back().id = token.parameter;
        }
        break;
    case kWordListlevel:
        ++m_listLevel;
        break;
    case kWordLevelnfc: {
        // A \levelnfc before any \listlevel counts for the first level. A tenth level or later is
        // refused on the next line, as is a level that already has a style.
        const uint32_t level = std::clamp<uint32_t>(m_listLevel, 1, 9) - 1;
        if (m_lists.empty() || m_listLevel > 9 || m_lists.back().styles[level] != 0)
            break;
        uint8_t style = 0;
        // Number formats that are not listed, bullets among them, leave the style at 0, so
        // HandleListLevelText can choose one from the level's character.
        switch (token.parameter) {
        case 0:
        case 22:
            style = kZRTextListDecimal;
            break;
        case 1:
            style = kZRTextListUpperRoman;
            break;
        case 2:
            style = kZRTextListLowerRoman;
            break;
        case 3:
            style = kZRTextListUpperLatin;
            break;
        case 4:
            style = kZRTextListLowerLatin;
            break;
        default:
            break;
        }
        m_lists.back().styles[level] = style;
        break;
    }
    case kWordLeveltext:
        Top().destination = kDestListLevelText;
        break;
    case kWordStar:
        Top().destination = kDestSkip;
        break;
    default:
        break;
    }
}

void RTFReader::HandleListLevelText(const Token& token)
{
    uint32_t codepoint;
    if (!TokenCodepoint(token, &codepoint))
        return;
    if (codepoint == ';' || codepoint < 32 || m_lists.empty())
        return;
    const uint32_t level = std::clamp<uint32_t>(m_listLevel, 1, 9) - 1;
    // A numbered level already has its style from \levelnfc, and later characters find the one set
    // by the first.
    if (m_lists.back().styles[level] == 0)
        m_lists.back().styles[level] = ListStyleFromCharacter(codepoint);
}

void RTFReader::HandleListOverrideTable(const Token& token)
{
    if (token.kind != kTokenWord)
        return;
    switch (token.word) {
    case kWordListoverride:
        m_overrides.emplace_back();
        m_overrideNumbers.Add(m_overrides.back().number, uint32_t(m_overrides.size() - 1));
        break;
    case kWordListid:
        if (!m_overrides.empty())
            m_overrides.back().listId = token.parameter;
        break;
    // Here \ls defines the number of the override, while in the text the same word selects it.
    case kWordLs:
        if (!m_overrides.empty()) {
            m_overrideNumbers.Change(m_overrides.back().number, token.parameter, uint32_t(m_overrides.size() - 1));
            m_overrides.back().number = token.parameter;
        }
        break;
    case kWordStar:
        Top().destination = kDestSkip;
        break;
    default:
        break;
    }
}

void RTFReader::HandleListText(const Token& token)
{
    uint32_t codepoint;
    if (TokenCodepoint(token, &codepoint)) {
        // One character other than a space shows that the item has a visible label. Words such as
        // \tab yield no character here and leave the flag set.
        if (codepoint != ' ')
            m_listTextFlag = false;
    } else if (token.kind == kTokenWord && token.word == kWordStar) {
        Top().destination = kDestSkip;
    }
}

// Gathers style and level in members; HandleGroupEnd copies them to the enclosing paragraph when
// the group closes. The words apply in order, so \pnlvlbody\pnlcrm is first decimal and then lower
// Roman.
void RTFReader::HandleLegacyNumbering(const Token& token)
{
    if (token.kind != kTokenWord)
        return;
    switch (token.word) {
    case kWordPnlvl:
        // A missing or zero parameter becomes level 1; HandleGroupEnd depends on at least 1 when
        // it subtracts.
        m_legacyLevel = uint32_t(std::clamp(token.parameter, 1, 9));
        break;
    case kWordPnlvlblt:
        m_legacyStyle = kZRTextListDisc;
        m_legacyLevel = 1;
        break;
    case kWordPnlvlbody:
        m_legacyStyle = kZRTextListDecimal;
        m_legacyLevel = 1;
        break;
    case kWordPndec:
        m_legacyStyle = kZRTextListDecimal;
        break;
    case kWordPnlcltr:
        m_legacyStyle = kZRTextListLowerLatin;
        break;
    case kWordPnlcrm:
        m_legacyStyle = kZRTextListLowerRoman;
        break;
    case kWordPnucltr:
        m_legacyStyle = kZRTextListUpperLatin;
        break;
    case kWordPnucrm:
        m_legacyStyle = kZRTextListUpperRoman;
        break;
    case kWordPntxtb:
        Top().destination = kDestLegacyNumberingText;
        break;
    case kWordPntxta:
    case kWordStar:
        Top().destination = kDestSkip;
        break;
    default:
        break;
    }
}

void RTFReader::HandleLegacyNumberingText(const Token& token)
{
    uint32_t codepoint;
    if (!TokenCodepoint(token, &codepoint))
        return;
    if (codepoint != 0)
        m_legacyStyle = ListStyleFromCharacter(codepoint);
    // Only the first character decides; the rest of the group is ignored from here on.
    Top().destination = kDestSkip;
}

void RTFReader::HandleFieldInstruction(const Token& token)
{
    uint32_t codepoint;
    if (TokenCodepoint(token, &codepoint))
        m_instruction.push_back(char16_t(codepoint));
}

// False with out-of-memory pending.
bool RTFReader::ApplyFieldInstruction(State& target)
{
    // Expects a keyword, a space and an argument in double quotes. Anything else is not an error:
    // the function returns true with the target untouched.
    const std::u16string& text = m_instruction;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const size_t wordStart = i;
    while (i < text.size() && text[i] != ' ')
        ++i;
    if (i >= text.size())
        return true;
    std::string word;
    // Letters are raised to upper case, so hyperlink works like HYPERLINK. A character outside
    // ASCII becomes a question mark, which no known keyword contains.
    for (size_t k = wordStart; k < i; ++k)
        word.push_back(text[k] >= 'a' && text[k] <= 'z' ? char(text[k] - 32) : text[k] < 128 ? char(text[k]) : '?');
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i >= text.size() || text[i] != '"')
        return true;
    // A backslash takes the quote or backslash after it literally. An argument whose closing quote
    // only an escape would hide is read up to its first quote, as writers that escaped nothing wrote it.
    std::u16string argument;
    // HYPERLINK "a\"b" gives a"b, since the loop steps over the backslash and copies what follows
    // it.
    size_t close = i + 1;
    for (; close < text.size() && text[close] != u'"'; ++close) {
        if (text[close] == u'\\' && close + 1 < text.size() && (text[close + 1] == u'"' || text[close + 1] == u'\\'))
            ++close;
        argument.push_back(text[close]);
    }
    if (close >= text.size()) {
        close = text.find(u'"', i + 1);
        if (close == std::u16string::npos)
            return true;
        argument = text.substr(i + 1, close - i - 1);
    }
    if (word == "HYPERLINK") {
        target.flags |= kFlagLink;
        return target.linkText.Set(argument);
    }
    // Sets the text without the link flag, so the run carries it without being styled as a link.
    if (word == "QVANCHOR")
        return target.linkText.Set(argument);
    if (word == "QVMETADATA")
        return target.metadata.Set(argument);
    if (word == "QVLINEMETADATA")
        return target.paragraph.metadata.Set(argument);
    return true;
}

bool RTFReader::HandleGroupEnd()
{
    if (m_states.size() <= 1)
        return false;
    const State& leaving = m_states.back();
    // The conditional yields a temporary that the reference keeps alive, so this is a copy. The
    // outermost group is compared with default values, which are also what the bottom state holds.
    const ParagraphValues& parent = m_states.size() > 2 ? m_states[m_states.size() - 2].paragraph : ParagraphValues{};
    // Waiting text must go out while this group is still on top, because ReportParagraph reads the
    // top state. After the pop, a paragraph not yet reported would get the parent's values.
    if (!(leaving.paragraph == parent) && !Flush(true))
        return false;
    // A paragraph's metadata field with nothing in it still makes its paragraph, or the metadata
    // would be gone by the paragraph's end.
    if (m_paragraphStart && !leaving.paragraph.metadata.IsEmpty() && leaving.paragraph.metadata != parent.metadata &&
        !ReportParagraph())
        return false;
    // The document's last paragraph, begun after the last break and left empty, is still one.
    if (m_states.size() == 2 && m_paragraphStart && m_paragraphBegun && !ReportParagraph())
        return false;
    // The state is moved out because the switch below needs its destination after the pop;
    // references into the stack's last element end here.
    State left = std::move(m_states.back());
    m_states.pop_back();
    State& state = Top();
    switch (left.destination) {
    case kDestLegacyNumbering:
        state.paragraph.listStyle = m_legacyStyle;
        // From levels 1 to 9 to the 0 to 8 of ParagraphValues.
        state.paragraph.listLevel = m_legacyLevel - 1;
        break;
    case kDestListText:
        if (m_listTextFlag)
            state.paragraph.listStyle = kZRTextListSkip;
        break;
    case kDestFieldInstruction:
        // Groups nested inside an instruction inherit its destination and add to the same text. It
        // is applied once, when the outermost of them closes.
        if (state.destination != kDestFieldInstruction && !ApplyFieldInstruction(state))
            return false;
        break;
    default:
        break;
    }
    // The parent's formatting may differ from the group's, so the next content has to compare the
    // styles again.
    m_stateChanged = true;
    return true;
}

bool RTFReader::Parse(const uint8_t* bytes, size_t length, ZRRtfError* error)
{
    m_pos = bytes;
    m_end = bytes + length;
    *error = kZRRtfErrorNone;
    // The bottom state stands for what lies outside every group: nothing there is text.
    State outside;
    outside.destination = kDestSkip;
    // With kDestSkip at the bottom, characters before the first brace or after the last one are
    // dropped.
    m_states.push_back(outside);
    for (;;) {
        if (m_failed)
            return false;
        Token token = Next();
        if (token.kind == kTokenError) {
            *error = token.error;
            break;
        }
        // A whole word or an escaped byte counts as one token. A brace or the end of input cancels
        // what is left, so fallback skipping does not cross a group boundary.
        if (m_skipPending > 0) {
            if (token.kind == kTokenWord || token.kind == kTokenChar) {
                --m_skipPending;
                if (token.kind == kTokenWord && token.word == kWordBin) {
                    // A skipped \bin takes its bytes with it.
                    const size_t count = token.hasParameter ? size_t(std::max(token.parameter, 0)) : 0;
                    m_pos += std::min<size_t>(count, size_t(m_end - m_pos));
                }
                continue;
            }
            m_skipPending = 0;
        }
        if (token.kind == kTokenEnd)
            break;
        if (token.kind == kTokenGroupStart) {
            if (m_states.size() >= kMaxGroupDepth) {
                *error = kZRRtfErrorNoMemoryForGroup;
                break;
            }
            try {
                // The first group starts from defaults, because a copy of the bottom state would
                // make the document skipped. Deeper groups copy their parent.
                m_states.push_back(m_states.size() == 1 ? State{} : m_states.back());
            } catch (const std::bad_alloc&) {
                *error = kZRRtfErrorNoMemoryForGroup;
                break;
            }
            m_starPending = false;
            continue;
        }
        if (token.kind == kTokenGroupEnd) {
            if (m_failed)
                return false;
            if (m_states.size() <= 1) {
                *error = kZRRtfErrorUnmatchedGroupEnd;
                break;
            }
            if (!HandleGroupEnd())
                return false;
            continue;
        }
        // Binary data is raw bytes in whatever destination it stands, skipped ones too.
        if (token.kind == kTokenWord && token.word == kWordBin) {
            // Next then delivers this many bytes as characters to whatever handler the destination
            // has. A negative count is taken as 0.
            m_binaryLeft = token.hasParameter ? size_t(std::max(token.parameter, 0)) : 0;
            continue;
        }
        bool handled = true;
        switch (Top().destination) {
        case kDestSkip:
            HandleSkipped(token);
            break;
        case kDestText:
            handled = HandleText(token);
            break;
        case kDestFontTable:
            HandleFontTable(token);
            break;
        case kDestColorTable:
            HandleColorTable(token);
            break;
        case kDestLegacyNumbering:
            HandleLegacyNumbering(token);
            break;
        case kDestLegacyNumberingText:
            HandleLegacyNumberingText(token);
            break;
        case kDestListTable:
            HandleListTable(token);
            break;
        case kDestListLevelText:
            HandleListLevelText(token);
            break;
        case kDestListOverrideTable:
            HandleListOverrideTable(token);
            break;
        case kDestListText:
            HandleListText(token);
            break;
        case kDestFieldInstruction:
            HandleFieldInstruction(token);
            break;
        }
        if (!handled || m_failed)
            return false;
    }
    // Reached at the end of input and also after a malformed token or brace, so the text read up
    // to that point is kept and the result is true with *error set.
    return Flush(true);
}

}  // namespace

// True means that *out was filled, though perhaps from a part of the input: *error then says where
// reading gave up. False leaves *out and *error untouched, since the paragraphs are built in a
// local list.
bool ZRFieldImportRTFBytes(ZRObject* owner, const uint8_t* bytes, size_t length, ZRParagraphList* out,
                           ZRRtfError* error)
{
    ZRParagraphList paragraphs;
    // The placeholder takes runs no paragraph start came before; it goes when the reader made
    // paragraphs of its own.
    if (!ZRTextImportAppendParagraph(paragraphs, owner, nullptr))
        return false;
    ZRRtfError stopped = kZRRtfErrorNone;
    // Table and buffer growth inside the reader may throw; the exception is turned into a pending
    // error here and does not reach the caller.
    try {
        RTFReader reader(owner, paragraphs);
        if (!reader.Parse(bytes, length, &stopped))
            return false;
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    // Input that yields no paragraph, such as an empty one, keeps the placeholder, so the list is
    // never empty and back() on the next line is valid.
    if (paragraphs.size() > 1)
        paragraphs.erase(paragraphs.begin());
    paragraphs.back()->MergeBlocks();
    if (error != nullptr)
        *error = stopped;
    *out = std::move(paragraphs);
    return true;
}

bool ZRFieldImportRTF(ZRObject* owner, ZRStringRef text, ZRParagraphList* out)
{
    // Text that already has a native form is parsed in place, without building a second buffer.
    if (ZRStringCanBeNative(text)) {
        uint32_t length;
        const char* native = ZRStringGetNativeCharPtrAndLength(text, &length);
        if (native == nullptr)
            return false;
        return ZRFieldImportRTFBytes(owner, reinterpret_cast<const uint8_t*>(native), length, out);
    }
    // RTF is 8-bit text: a character without a native form goes in as a Unicode escape in a group
    // of its own, which adds just that code unit whatever the skip count around it.
    std::string bytes;
    try {
        const uint32_t length = ZRStringGetLength(text);
        for (uint32_t i = 0; i < length; ++i) {
            const char16_t unit = ZRStringGetCharAtIndex(text, i);
            uint8_t byte;
            if (ZRUnicodeCharMapToNative(unit, &byte))
                bytes.push_back(char(byte));
            else
                bytes += "{\\uc0\\u" + std::to_string(int16_t(unit)) + "}";
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return ZRFieldImportRTFBytes(owner, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}
