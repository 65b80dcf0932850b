// Reading tokens. The position never moves past the NUL unit that ends every script: each step
// checks for it, so a lone surrogate, a "\" or an escape pair, and an open string or comment at
// the end of the script stop there. The column counts the code units consumed on the current line
// and the line the line ends consumed; both stop at 65535 instead of wrapping.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/unicode.h"
#include "foundation/value.h"
#include "keyword_compare_private.h"
#include "script_symbol_private.h"
#include "syntax/script_point.h"

namespace {

constexpr char16_t kEmptyScript[1] = {0};
constexpr char32_t kCR = 0x0D;
constexpr char32_t kLF = 0x0A;

inline bool IsHighSurrogate(char32_t unit)
{
    return unit - 0xD800u < 0x400u;
}
inline bool IsLowSurrogate(char32_t unit)
{
    return unit - 0xDC00u < 0x400u;
}

// The code point at p (p at most end) and its width; a pair is joined only when both halves lie
// before the end.
inline char32_t DecodeAt(const char16_t* p, const char16_t* end, uint8_t* width)
{
    char32_t unit = *p;
    *width = 1;
    if (IsHighSurrogate(unit) && p + 1 < end && IsLowSurrogate(p[1])) [[unlikely]] {
        *width = 2;
        return (unit - 0xD800) * 1024 + (char32_t(p[1]) - 0xDC00) + 0x10000;
    }
    return unit;
}

inline ZRScriptSymbol ClassOf(char32_t codepoint)
{
    return ZRScriptClassify(codepoint);
}

constexpr uint32_t Classes(std::initializer_list<ZRScriptSymbol> symbols)
{
    uint32_t mask = 0;
    for (ZRScriptSymbol symbol : symbols)
        mask |= 1u << symbol;
    return mask;
}
constexpr uint32_t kAllClasses = 0xFFFFFFFF;
// What continues an identifier among ASCII characters.
constexpr uint32_t kWord = Classes({kZRScriptSymbolIdentifier, kZRScriptSymbolNumber, kZRScriptSymbolQuestion});

inline bool IsLineEnd(char32_t codepoint)
{
    return codepoint == kCR || codepoint == kLF;
}

}  // namespace

// The names of a point's short ASCII tokens by a hash of their units, each held until other names
// take its place: a script parsed statement by statement, its trees run or dropped, would
// otherwise look up (and make and free) the same names for every line. A hash gives a pair of
// places, the newer name first, so that two words of one line meeting in a hash do not keep
// pushing each other out. A number literal's name keeps what its text converts to.
constexpr uint32_t kKeptNames = 256;  // a power of two

// Only the slots marked used are ever read or released: a point that parses one short line (a "do"
// or a "value" in a loop) neither clears nor walks the whole table.
struct ZRScriptPoint::KeptNames {
    struct Slot {
        ZRNameRef name;
        const char* chars;  // the name's native text, held with it
        uint32_t length;
        bool hasNumber;
        double number;
    };
    uint64_t used[kKeptNames / 64] = {};
    Slot slots[kKeptNames];

    bool IsUsed(uint32_t i) const { return (used[i / 64] >> (i % 64) & 1) != 0; }
    void MarkUsed(uint32_t i) { used[i / 64] |= uint64_t(1) << (i % 64); }

    ~KeptNames()
    {
        for (uint32_t word = 0; word < kKeptNames / 64; ++word)
            for (uint64_t bits = used[word]; bits != 0; bits &= bits - 1)
                ZRValueRelease(slots[word * 64 + uint32_t(__builtin_ctzll(bits))].name);
    }
};

namespace {

// The slot of the kept names for units of a short ASCII token; false for any other.
template <typename Unit>
bool KeptNameSlot(const Unit* units, uint32_t count, uint32_t* slot)
{
    constexpr uint32_t kLongest = 32;
    if (count == 0 || count > kLongest)
        return false;
    uint32_t hash = 0x811C9DC5u;
    for (uint32_t i = 0; i < count; ++i) {
        const auto unit = uint32_t(std::make_unsigned_t<Unit>(units[i]));
        if (unit >= 0x80)
            return false;
        hash = (hash ^ unit) * 16777619u;
    }
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    *slot = (hash ^ (hash >> 12)) & (kKeptNames - 2);  // the first of a pair
    return true;
}

}  // namespace

// The reading steps, kept beside the class so that the free functions of the header share them.
class ZRScriptReader {
public:
    static void Decode(ZRScriptPoint& p) { p.m_codepoint = DecodeAt(p.m_position, p.m_end, &p.m_width); }

    // Moves over the current code point, never past the end, and counts its units in the column.
    static void Advance(ZRScriptPoint& p)
    {
        if (p.m_position == p.m_end)
            return;
        p.m_position += p.m_width;
        AddColumns(p, p.m_width);
        Decode(p);
    }

    // Moves over a run of ASCII units whose classes are in the mask in one step. The mask never
    // holds the class of NUL, so the run stops at the end.
    static void SkipAsciiRun(ZRScriptPoint& p, uint32_t classMask)
    {
        const char16_t* q = p.m_position;
        while (*q < 0x80 && ((classMask >> kZRScriptLatinClasses[*q]) & 1) != 0)
            ++q;
        if (q != p.m_position) {
            AddColumns(p, uint32_t(q - p.m_position));
            p.m_position = q;
            Decode(p);
        }
    }

    // The class of the character that starts the next token when only ASCII spaces come before
    // it and it cannot begin a comment, a continuation or a string (those need a real read). An
    // operator or "-" that starts no comment is that token's own class.
    static bool PeekClass(const ZRScriptPoint& p, ZRScriptSymbol* out)
    {
        const char16_t* q = p.m_position;
        while (*q < 0x80 && kZRScriptLatinClasses[*q] == kZRScriptSymbolSpace)
            ++q;
        if (*q >= 0x80)
            return false;
        const ZRScriptSymbol symbol = ZRScriptSymbol(kZRScriptLatinClasses[*q]);
        switch (symbol) {
        case kZRScriptSymbolMinus:  // "--" starts a comment
            if (q[1] >= 0x80 || kZRScriptLatinClasses[q[1]] == kZRScriptSymbolMinus)
                return false;
            break;
        case kZRScriptSymbolOperator:  // so do "//" and "/*"
            if (*q == '/' && (q[1] == '/' || q[1] == '*'))
                return false;
            break;
        case kZRScriptSymbolComment:
        case kZRScriptSymbolContinuation:
        case kZRScriptSymbolQuote:
            return false;
        default:
            break;
        }
        *out = symbol;
        return true;
    }

    static char32_t PeekNext(const ZRScriptPoint& p)
    {
        if (p.m_position == p.m_end)
            return 0;
        uint8_t width;
        return DecodeAt(p.m_position + p.m_width, p.m_end, &width);
    }

    static void AddColumns(ZRScriptPoint& p, uint32_t units)
    {
        p.m_column = uint16_t(std::min<uint32_t>(UINT16_MAX, p.m_column + units));
    }

    static void NewLine(ZRScriptPoint& p)
    {
        if (p.m_line != UINT16_MAX)
            ++p.m_line;
        p.m_column = 1;
    }

    // Consumes a line end at the position (CR LF as one) and starts a new line.
    static void ConsumeLineEnd(ZRScriptPoint& p)
    {
        bool cr = p.m_codepoint == kCR;
        Advance(p);
        if (cr && p.m_codepoint == kLF)
            Advance(p);
        NewLine(p);
    }

    // Up to the line end or the end of the script, which stays unread.
    static ZRParseStatus SkipLineComment(ZRScriptPoint& p, ZRScriptSymbol* outSymbol)
    {
        constexpr uint32_t kInside = kAllClasses & ~Classes({kZRScriptSymbolEndOfScript, kZRScriptSymbolEndOfLine});
        for (SkipAsciiRun(p, kInside); p.m_codepoint != 0 && !IsLineEnd(p.m_codepoint); SkipAsciiRun(p, kInside))
            Advance(p);
        if (p.m_codepoint == 0) {
            *outSymbol = kZRScriptSymbolEndOfScript;
            return kZRParseEndOfScript;
        }
        *outSymbol = kZRScriptSymbolEndOfLine;
        return kZRParseEndOfLine;
    }

    // From the "/" of "/*" to after the closing "*/"; the "*" of the opener may close it ("/*/").
    // Without a close the point goes back to the opener and, when reporting, error 267 is added
    // there.
    static bool SkipBlockComment(ZRScriptPoint& p, bool report = true)
    {
        const char16_t* opener = p.m_position;
        uint16_t line = p.m_line, column = p.m_column;
        Advance(p);
        for (;;) {
            if (p.m_codepoint == 0) {
                p.m_position = opener;
                p.m_line = line;
                p.m_column = column;
                Decode(p);
                if (report) {
                    p.m_tokenText = opener;
                    ZRScriptPointThrowParseErrorAt(p, 267, line, std::max<uint16_t>(column, 1));
                }
                return false;
            }
            if (p.m_codepoint == '*' && PeekNext(p) == '/') {
                Advance(p);
                Advance(p);
                return true;
            }
            if (IsLineEnd(p.m_codepoint))
                ConsumeLineEnd(p);
            else
                Advance(p);
        }
    }

    // After a continuation character: the rest of the line is ignored and its line end consumed.
    // False at the end of the script.
    static bool SkipContinuation(ZRScriptPoint& p)
    {
        while (p.m_codepoint != 0 && !IsLineEnd(p.m_codepoint))
            Advance(p);
        if (p.m_codepoint == 0)
            return false;
        ConsumeLineEnd(p);
        return true;
    }

    static bool ContinuesIdentifier(char32_t codepoint)
    {
        switch (ClassOf(codepoint)) {
        case kZRScriptSymbolIdentifier:
        case kZRScriptSymbolNumber:
        case kZRScriptSymbolQuestion:
            return true;
        case kZRScriptSymbolOther:
            return ZRUnicodeHasProperty(codepoint, kZRUnicodePropertyIdContinue);
        default:
            return false;
        }
    }

    static bool ContinuesNumber(char32_t codepoint)
    {
        char32_t lower = codepoint | 0x20;
        return ClassOf(codepoint) == kZRScriptSymbolNumber || (lower >= 'a' && lower <= 'f') || lower == 'x';
    }

    static ZRParseStatus Next(ZRScriptPoint& p, ZRScriptSymbol* outSymbol)
    {
        p.m_tokenLength = 0;
        p.ForgetTokenName();
        for (;;) {
            switch (ClassOf(p.m_codepoint)) {
            case kZRScriptSymbolSpace:
                Advance(p);
                SkipAsciiRun(p, Classes({kZRScriptSymbolSpace}));
                continue;
            case kZRScriptSymbolEndOfScript:
                *outSymbol = kZRScriptSymbolEndOfScript;
                return kZRParseEndOfScript;
            case kZRScriptSymbolEndOfLine:
            case kZRScriptSymbolSemicolon:
                *outSymbol = kZRScriptSymbolEndOfLine;
                return kZRParseEndOfLine;
            case kZRScriptSymbolComment:
                return SkipLineComment(p, outSymbol);
            case kZRScriptSymbolMinus:
                if (ClassOf(PeekNext(p)) == kZRScriptSymbolMinus)
                    return SkipLineComment(p, outSymbol);
                break;
            case kZRScriptSymbolOperator:
                if (p.m_codepoint == '/') {
                    char32_t next = PeekNext(p);
                    if (next == '/')
                        return SkipLineComment(p, outSymbol);
                    if (next == '*') {
                        if (!SkipBlockComment(p)) {
                            *outSymbol = kZRScriptSymbolOther;
                            return kZRParseError;
                        }
                        continue;
                    }
                }
                break;
            case kZRScriptSymbolContinuation:
                if (!SkipContinuation(p)) {
                    *outSymbol = kZRScriptSymbolEndOfScript;
                    return kZRParseEndOfScript;
                }
                continue;
            default:
                break;
            }
            break;
        }

        ZRScriptSymbol symbol = ClassOf(p.m_codepoint);
        if (symbol == kZRScriptSymbolQuestion ||
            (symbol == kZRScriptSymbolOther && ZRUnicodeHasProperty(p.m_codepoint, kZRUnicodePropertyIdStart)))
            symbol = kZRScriptSymbolIdentifier;
        if (p.m_position != p.m_tokenStart) {
            p.m_previousTokenStart = p.m_tokenStart;
            p.m_tokenStart = p.m_position;
        }
        p.m_tokenText = p.m_position;

        switch (symbol) {
        case kZRScriptSymbolOperator:
            while (ClassOf(p.m_codepoint) == kZRScriptSymbolOperator)
                Advance(p);
            break;
        case kZRScriptSymbolNumber:
            while (ContinuesNumber(p.m_codepoint)) {
                bool exponent = (p.m_codepoint | 0x20) == 'e';
                Advance(p);
                if (exponent && (p.m_codepoint == '+' || p.m_codepoint == '-'))
                    Advance(p);
            }
            break;
        case kZRScriptSymbolIdentifier:
            if (p.m_codepoint == '$' && PeekNext(p) == '#') {
                Advance(p);
                Advance(p);
                break;
            }
            Advance(p);
            for (SkipAsciiRun(p, kWord); ContinuesIdentifier(p.m_codepoint); SkipAsciiRun(p, kWord))
                Advance(p);
            break;
        case kZRScriptSymbolQuote:
            return ReadString(p, outSymbol);
        default:
            Advance(p);
            break;
        }
        p.m_tokenLength = uint32_t(p.m_position - p.m_tokenText);
        p.m_lastSymbol = symbol;
        *outSymbol = symbol;
        return kZRParseNormal;
    }

    // A string literal from its opening quote: the token is the text between the quotes. A line
    // end or the end of the script first is error 268, added at the opening quote.
    static ZRParseStatus ReadString(ZRScriptPoint& p, ZRScriptSymbol* outSymbol)
    {
        uint16_t line = p.m_line, column = p.m_column;
        constexpr uint32_t kPlain = kAllClasses & ~Classes({kZRScriptSymbolEndOfScript, kZRScriptSymbolEndOfLine,
                                                            kZRScriptSymbolQuote, kZRScriptSymbolContinuation});
        Advance(p);
        p.m_tokenText = p.m_position;
        for (;;) {
            SkipAsciiRun(p, kPlain);
            char32_t c = p.m_codepoint;
            if (c == '"')
                break;
            if (c == 0 || IsLineEnd(c)) {
                p.m_tokenLength = uint32_t(p.m_position - p.m_tokenText);
                *outSymbol = kZRScriptSymbolOther;
                return ZRScriptPointThrowParseErrorAt(p, 268, line, std::max<uint16_t>(column, 1));
            }
            if (p.m_escapes && ClassOf(c) == kZRScriptSymbolContinuation && PeekNext(p) != 0)
                Advance(p);
            Advance(p);
        }
        p.m_tokenLength = uint32_t(p.m_position - p.m_tokenText);
        Advance(p);
        p.m_lastSymbol = kZRScriptSymbolQuote;
        *outSymbol = kZRScriptSymbolQuote;
        return kZRParseNormal;
    }

    static void Backup(ZRScriptPoint& p)
    {
        const char16_t* target = p.m_position != p.m_tokenStart ? p.m_tokenStart : p.m_previousTokenStart;
        uint32_t units = uint32_t(p.m_position - target);
        p.m_position = target;
        p.m_column = uint16_t(p.m_column > units ? p.m_column - units : 0);
        p.m_tokenLength = 0;
        p.ForgetTokenName();
        Decode(p);
    }

    static ZRParseStatus SkipToEndOfLine(ZRScriptPoint& p, bool comments = false)
    {
        bool inString = false;
        for (;;) {
            char32_t c = p.m_codepoint;
            if (c == 0)
                return kZRParseEndOfScript;
            if (IsLineEnd(c)) {
                ConsumeLineEnd(p);
                p.m_tokenStart = p.m_position;
                return kZRParseNormal;
            }
            if (comments && !inString) {
                const char32_t next = PeekNext(p);
                const ZRScriptSymbol symbol = ClassOf(c);
                if (symbol == kZRScriptSymbolComment || (symbol == kZRScriptSymbolMinus && ClassOf(next) == symbol) ||
                    (c == '/' && next == '/')) {
                    ZRScriptSymbol ignored;
                    SkipLineComment(p, &ignored);
                    continue;
                }
                // A "/*" that never closes is text here, so that no such line stops a script.
                if (c == '/' && next == '*' &&
                    (p.m_unclosedComment == nullptr || p.m_position < p.m_unclosedComment)) {
                    if (SkipBlockComment(p, false))
                        continue;
                    p.m_unclosedComment = p.m_position;
                }
            }
            Advance(p);
            if (c == '"')
                inString = !inString;
            else if (c == ';' && !inString)
                return kZRParseNormal;
        }
    }

    static bool GetTokenName(ZRScriptPoint& p, ZRNameRef* out)
    {
        if (p.m_tokenName == nullptr) {
            if (ZRNameRef kept = KeptName(p, p.m_tokenText, p.m_tokenLength, &p.m_tokenKept)) {
                p.m_tokenName = ZRRetain(kept);
            } else {
                if (!ZRNameCreateWithChars(p.m_tokenText, p.m_tokenLength, &p.m_tokenName))
                    return false;
                p.m_tokenKept = p.KeepName(p.m_tokenName);
            }
        }
        *out = p.m_tokenName;
        return true;
    }

    // The name this point keeps for the token's units and its place, or null.
    static ZRNameRef KeptName(const ZRScriptPoint& p, const char16_t* units, uint32_t count, int32_t* place)
    {
        if (p.m_keptNames == nullptr)
            return nullptr;
        uint32_t slot;
        if (!KeptNameSlot(units, count, &slot))
            return nullptr;
        for (uint32_t i = slot; i < slot + 2; ++i) {
            const ZRScriptPoint::KeptNames::Slot& kept = p.m_keptNames->slots[i];
            if (p.m_keptNames->IsUsed(i) && SameUnits(kept.chars, kept.length, units, count)) {
                *place = int32_t(i);
                return kept.name;
            }
        }
        return nullptr;
    }

    static bool SameUnits(const char* chars, uint32_t length, const char16_t* units, uint32_t count)
    {
        if (length != count)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (char16_t(uint8_t(chars[i])) != units[i])
                return false;
        return true;
    }

    // Takes over script (a reference the caller owned) and starts reading at its first unit.
    static void Attach(ZRScriptPoint& p, ZRDataRef script, uint16_t line, uint16_t column, ZRObject* object = nullptr,
                       ZRScriptHandlerList* handlerList = nullptr)
    {
        p.m_object = object;
        p.m_handlerList = handlerList;
        p.m_handler = nullptr;
        ZRValueRelease(p.m_script);
        p.ForgetTokenName();
        p.m_factorText = nullptr;
        p.m_unclosedComment = nullptr;
        p.m_script = script;
        p.m_length = script == nullptr ? 0 : ZRDataGetLength(script) / 2 - 1;
        const char16_t* start = p.Start();
        p.m_position = p.m_tokenStart = p.m_previousTokenStart = p.m_tokenText = start;
        p.m_end = start + p.m_length;
        p.m_tokenLength = 0;
        p.m_line = line;
        p.m_column = column;
        p.m_escapes = false;
        p.m_declaresVariables = true;
        p.m_lastSymbol = kZRScriptSymbolOther;
        Decode(p);
    }

    // Script data of count units followed by a NUL unit: the caller's data when it already ends so,
    // else a terminated copy. *out is a reference the caller owns.
    static bool MakeTerminatedData(const char16_t* units, uint32_t count, ZRDataRef* out)
    {
        char16_t* buffer;
        if (!ZRMemoryAllocate((size_t(count) + 1) * sizeof(char16_t), reinterpret_cast<void**>(&buffer)))
            return false;
        std::memcpy(buffer, units, size_t(count) * sizeof(char16_t));
        buffer[count] = 0;
        if (!ZRDataCreateWithBytesAndRelease(reinterpret_cast<uint8_t*>(buffer), (count + 1) * sizeof(char16_t),
                                             out)) {
            ZRMemoryDeallocate(buffer);
            return false;
        }
        return true;
    }

    static bool CreateTextScript(ZRStringRef text, ZRDataRef* out)
    {
        uint32_t count = ZRStringGetLength(text);
        char16_t* buffer;
        if (!ZRMemoryAllocate((size_t(count) + 1) * sizeof(char16_t), reinterpret_cast<void**>(&buffer)))
            return false;
        ZRStringGetChars(text, ZRRange{0, count}, buffer);
        buffer[count] = 0;
        if (!ZRDataCreateWithBytesAndRelease(reinterpret_cast<uint8_t*>(buffer), (count + 1) * sizeof(char16_t), out)) {
            ZRMemoryDeallocate(buffer);
            return false;
        }
        return true;
    }

    static bool InitWithString(ZRScriptPoint& p, ZRStringRef text, uint16_t line, uint16_t column, ZRObject* object,
                               ZRScriptHandlerList* handlerList)
    {
        ZRDataRef data;
        if (!CreateTextScript(text, &data)) {
            Attach(p, nullptr, 0, 0);
            return false;
        }
        Attach(p, data, line, column, object, handlerList);
        return true;
    }

    // Reading never looks behind the position, so a point put down inside a script reads what a
    // point over the rest of it would.
    static void AttachAt(ZRScriptPoint& p, ZRDataRef script, uint32_t offset)
    {
        Attach(p, ZRRetain(script), 0, 0);
        if (offset > p.m_length)
            offset = p.m_length;
        p.m_position = p.m_tokenStart = p.m_previousTokenStart = p.m_tokenText = p.Start() + offset;
        Decode(p);
    }

    static bool InitForScript(ZRScriptPoint& p, ZRDataRef script, ZRObject* object, ZRScriptHandlerList* handlerList)
    {
        uint32_t bytes = ZRDataGetLength(script);
        uint32_t count = bytes / 2;
        const char16_t* units = reinterpret_cast<const char16_t*>(ZRDataGetBytePtr(script));
        ZRDataRef data;
        if (bytes % 2 == 0 && count != 0 && units[count - 1] == 0) {
            data = ZRRetain(script);
        } else if (!MakeTerminatedData(units, count, &data)) {
            Attach(p, nullptr, 0, 0);
            return false;
        }
        Attach(p, data, 1, 1, object, handlerList);
        return true;
    }
};

ZRScriptPoint::ZRScriptPoint()
{
    ZRScriptReader::Attach(*this, nullptr, 0, 0);
}

ZRScriptPoint::ZRScriptPoint(const ZRScriptPoint& other)
    : m_script(other.m_script == nullptr ? nullptr : ZRRetain(other.m_script)),
      m_length(other.m_length),
      m_object(other.m_object),
      m_handlerList(other.m_handlerList),
      m_handler(other.m_handler),
      m_position(other.m_position),
      m_tokenStart(other.m_tokenStart),
      m_previousTokenStart(other.m_previousTokenStart),
      m_end(other.m_end),
      m_tokenText(other.m_tokenText),
      m_tokenLength(other.m_tokenLength),
      m_factorText(other.m_factorText),
      m_factorLength(other.m_factorLength),
      m_factorRow(other.m_factorRow),
      m_unclosedComment(other.m_unclosedComment),
      m_line(other.m_line),
      m_column(other.m_column),
      m_escapes(other.m_escapes),
      m_declaresVariables(other.m_declaresVariables),
      m_lastSymbol(other.m_lastSymbol),
      m_codepoint(other.m_codepoint),
      m_width(other.m_width)
{
}


ZRScriptPoint::~ZRScriptPoint()
{
    delete m_keptNames;
    ZRValueRelease(m_tokenName);
    ZRValueRelease(m_script);
}

int32_t ZRScriptPoint::KeepName(ZRNameRef name)
{
    ZRStringRef text = ZRNameGetString(name);
    const char* chars = ZRStringGetNativeCharPtr(text);
    uint32_t index;
    if (chars == nullptr || !KeptNameSlot(chars, ZRStringGetLength(text), &index))
        return -1;
    if (m_keptNames == nullptr && (m_keptNames = new (std::nothrow) KeptNames) == nullptr)
        return -1;  // no memory for keeping: the name is looked up again when next read
    KeptNames::Slot* pair = &m_keptNames->slots[index];
    if (m_keptNames->IsUsed(index)) {
        if (m_keptNames->IsUsed(index + 1))
            ZRValueRelease(pair[1].name);
        pair[1] = pair[0];
        m_keptNames->MarkUsed(index + 1);
    }
    pair[0] = {ZRRetain(name), chars, ZRStringGetLength(text), false, 0};
    m_keptNames->MarkUsed(index);
    return int32_t(index);
}

bool ZRScriptPoint::GetKeptTokenNumber(double* out) const
{
    if (m_tokenName == nullptr || m_tokenKept < 0)
        return false;
    const KeptNames::Slot& kept = m_keptNames->slots[m_tokenKept];
    if (kept.name != m_tokenName || !kept.hasNumber)
        return false;
    *out = kept.number;
    return true;
}

void ZRScriptPoint::KeepTokenNumber(double number)
{
    if (m_tokenName == nullptr || m_tokenKept < 0)
        return;
    KeptNames::Slot& kept = m_keptNames->slots[m_tokenKept];
    if (kept.name != m_tokenName)
        return;
    kept.number = number;
    kept.hasNumber = true;
}

void ZRScriptPoint::Assign(const ZRScriptPoint& other)
{
    if (this == &other)
        return;
    if (other.m_script != nullptr)
        ZRRetain(other.m_script);
    if (other.m_tokenName != nullptr)
        ZRRetain(other.m_tokenName);
    ZRValueRelease(m_script);
    ZRValueRelease(m_tokenName);
    if (other.m_script != m_script) {
        m_factorText = other.m_factorText;
        m_factorLength = other.m_factorLength;
        m_factorRow = other.m_factorRow;
        m_unclosedComment = other.m_unclosedComment;
    }
    m_script = other.m_script;
    m_length = other.m_length;
    m_object = other.m_object;
    m_handlerList = other.m_handlerList;
    m_handler = other.m_handler;
    m_position = other.m_position;
    m_tokenStart = other.m_tokenStart;
    m_previousTokenStart = other.m_previousTokenStart;
    m_end = other.m_end;
    m_tokenText = other.m_tokenText;
    m_tokenLength = other.m_tokenLength;
    m_tokenName = other.m_tokenName;
    m_tokenKept = -1;  // a place in other's kept names
    m_line = other.m_line;
    m_column = other.m_column;
    m_escapes = other.m_escapes;
    m_declaresVariables = other.m_declaresVariables;
    m_lastSymbol = other.m_lastSymbol;
    m_codepoint = other.m_codepoint;
    m_width = other.m_width;
}

const char16_t* ZRScriptPoint::Start() const
{
    return m_script == nullptr ? kEmptyScript : reinterpret_cast<const char16_t*>(ZRDataGetBytePtr(m_script));
}



void ZRScriptPoint::ReleaseTokenName()
{
    ZRValueRelease(m_tokenName);
}

ZRParseStatus ZRScriptPoint::SkipToEndOfLine()
{
    return ZRScriptReader::SkipToEndOfLine(*this);
}

ZRParseStatus ZRScriptPoint::SkipRestOfLine()
{
    return ZRScriptReader::SkipToEndOfLine(*this, true);
}

uint16_t ZRScriptPoint::GetTokenStartColumn() const
{
    int64_t column = int64_t(m_column) - (m_position - m_tokenStart);
    return uint16_t(std::max<int64_t>(column, 1));
}

ZRParseStatus ZRScriptPoint::LookupKeyword(ZRKeywordTableId table, const ZRKeywordRow** outRow) const
{
    if (m_lastSymbol == kZRScriptSymbolQuote || m_tokenLength == 0 || m_tokenLength > kZRKeywordMaxLength)
        return kZRParseNoMatch;
    const bool factors = table == kZRKeywordTableFactors;
    const ZRKeywordRow* row;
    if (factors && m_factorText == m_tokenText && m_factorLength == m_tokenLength) {
        row = m_factorRow;
    } else {
        char folded[kZRKeywordMaxLength];
        row = ZRKeywordFoldUnits(m_tokenText, m_tokenLength, folded)
                  ? ZRKeywordTableFindFolded(table, std::string_view(folded, m_tokenLength))
                  : nullptr;
        if (factors) {
            m_factorText = m_tokenText;
            m_factorLength = m_tokenLength;
            m_factorRow = row;
        }
    }
    if (row == nullptr)
        return kZRParseNoMatch;
    *outRow = row;
    return kZRParseNormal;
}

bool ZRScriptPoint::TokenIs(const char* text)
{
    ZRStringRef string;
    if (!ZRScriptPointGetTokenString(*this, &string))
        return false;
    return ZRStringIsEqualToCString(string, text, kZRStringOptionFolded);
}

bool ZRScriptPointInitForScript(ZRScriptPoint& point, ZRDataRef script, ZRObject* object,
                                ZRScriptHandlerList* handlerList)
{
    return ZRScriptReader::InitForScript(point, script, object, handlerList);
}

bool ZRScriptPointInitForObject(ZRScriptPoint& point, ZRObject* object, ZRScriptHandlerList* handlerList,
                                ZRStringRef text)
{
    return ZRScriptReader::InitWithString(point, text, 1, 1, object, handlerList);
}

bool ZRScriptPointInitWithText(ZRScriptPoint& point, ZRStringRef text)
{
    return ZRScriptReader::InitWithString(point, text, 0, 0, nullptr, nullptr);
}

bool ZRScriptPointCreateTextScript(ZRStringRef text, ZRDataRef* out)
{
    return ZRScriptReader::CreateTextScript(text, out);
}

void ZRScriptPointInitAt(ZRScriptPoint& point, ZRDataRef script, uint32_t offset)
{
    ZRScriptReader::AttachAt(point, script, offset);
}

bool ZRScriptPointInitForContext(ZRScriptPoint& point, ZRExecContext& context, ZRStringRef text)
{
    if (!ZRScriptReader::InitWithString(point, text, 0, 0, context.GetObject(), context.GetHandlerList()))
        return false;
    point.SetHandler(context.GetHandler());
    return true;
}

void ZRScriptPointInitEmpty(ZRScriptPoint& point, ZRExecContext& context)
{
    ZRScriptReader::Attach(point, nullptr, 0, 0, context.GetObject(), context.GetHandlerList());
    point.SetHandler(context.GetHandler());
}

ZRParseStatus ZRScriptPointNext(ZRScriptPoint& point, ZRScriptSymbol* outSymbol)
{
    return ZRScriptReader::Next(point, outSymbol);
}

bool ZRScriptPointPeekNextClass(const ZRScriptPoint& point, ZRScriptSymbol* outSymbol)
{
    return ZRScriptReader::PeekClass(point, outSymbol);
}

ZRParseStatus ZRScriptPointNextNonEmptyToken(ZRScriptPoint& point, ZRScriptSymbol* outSymbol)
{
    ZRParseStatus status = ZRScriptReader::Next(point, outSymbol);
    while (status == kZRParseEndOfLine) {
        if (point.SkipToEndOfLine() == kZRParseEndOfScript) {
            *outSymbol = kZRScriptSymbolEndOfScript;
            return kZRParseEndOfScript;
        }
        status = ZRScriptReader::Next(point, outSymbol);
    }
    return status;
}

void ZRScriptPointBackup(ZRScriptPoint& point)
{
    ZRScriptReader::Backup(point);
}

ZRParseStatus ZRScriptPointSkipToken(ZRScriptPoint& point, ZRKeywordTableId table, ZRTokenType type, uint32_t code)
{
    ZRScriptSymbol symbol;
    ZRParseStatus status = ZRScriptReader::Next(point, &symbol);
    if (status != kZRParseNormal)
        return status;
    if (ZRScriptPointTokenIsKeyword(point, symbol, table, type, code))
        return kZRParseNormal;
    ZRScriptReader::Backup(point);
    return kZRParseNoMatch;
}

bool ZRScriptPointTokenIsKeyword(const ZRScriptPoint& point, ZRScriptSymbol symbol, ZRKeywordTableId table,
                                 ZRTokenType type, uint32_t code)
{
    switch (symbol) {
    case kZRScriptSymbolOperator:
    case kZRScriptSymbolMinus:
    case kZRScriptSymbolOpenParenthesis:
    case kZRScriptSymbolCloseParenthesis:
    case kZRScriptSymbolIdentifier: {
        const ZRKeywordRow* row;
        return point.LookupKeyword(table, &row) == kZRParseNormal && row->type == type &&
               (code == 0 || code == row->code);
    }
    default:
        return false;
    }
}

bool ZRScriptPointGetTokenName(ZRScriptPoint& point, ZRNameRef* out)
{
    return ZRScriptReader::GetTokenName(point, out);
}

bool ZRScriptPointGetTokenString(ZRScriptPoint& point, ZRStringRef* out)
{
    ZRNameRef name;
    if (!ZRScriptReader::GetTokenName(point, &name))
        return false;
    *out = ZRNameGetString(name);
    return true;
}

ZRParseStatus ZRScriptPointThrowParseError(ZRScriptPoint& point, uint16_t code)
{
    // Without memory for the token's name the error goes in without its hint.
    ZRStringRef hint;
    if (!ZRScriptPointGetTokenString(point, &hint)) {
        ZRErrorReset();
        hint = nullptr;
    }
    ZRparseerrors.Add(code, point.GetLine(), point.GetTokenColumn(), hint);
    return kZRParseError;
}

ZRParseStatus ZRScriptPointThrowParseErrorAt(ZRScriptPoint&, uint16_t code, uint16_t line, uint16_t column)
{
    ZRparseerrors.AddAtPosition(code, line, column);
    return kZRParseError;
}

ZRParseStatus ZRScriptPointFail(ZRScriptPoint& point, uint16_t code)
{
    return ZRErrorIsPending() ? kZRParseError : ZRScriptPointThrowParseError(point, code);
}

bool ZRScriptPointSkipWord(ZRScriptPoint& point, ZRKeywordTableId table, ZRTokenType type, uint32_t code)
{
    return ZRScriptPointSkipToken(point, table, type, code) == kZRParseNormal;
}
