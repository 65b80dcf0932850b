// The script reader: every parser of the engine reads a script one token at a time through a
// ZRScriptPoint over the script's UTF-16 text, which always ends in one NUL unit that nothing
// reads past. A point is a plain record copied by value to back up after a tentative parse; copies
// share the script data by reference, so back-tracking copies no text. The current token's name is
// made at most once and cached. Characters are classified by a 256-entry table for U+0000-U+00FF
// and 48 rows above it; Unicode identifier properties are asked only for the rest.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "syntax/keyword_table.h"
#include "syntax/parse_status.h"

class ZRExecContext;
class ZRObject;
class ZRScriptHandler;
class ZRScriptHandlerList;
class ZRExpression;
class ZRStatement;
class ZRVarRef;

// The class of a character, and of the token it starts (1 is never used).
enum ZRScriptSymbol : uint32_t {
    kZRScriptSymbolOther = 0,
    kZRScriptSymbolEndOfScript = 2,
    kZRScriptSymbolEndOfLine = 3,
    kZRScriptSymbolSpace = 4,
    kZRScriptSymbolComment = 5,
    kZRScriptSymbolOperator = 6,
    kZRScriptSymbolMinus = 7,
    kZRScriptSymbolNumber = 8,
    kZRScriptSymbolOpenParenthesis = 9,
    kZRScriptSymbolCloseParenthesis = 10,
    kZRScriptSymbolOpenBracket = 11,
    kZRScriptSymbolCloseBracket = 12,
    kZRScriptSymbolComma = 13,
    kZRScriptSymbolSemicolon = 14,
    kZRScriptSymbolIdentifier = 15,
    kZRScriptSymbolContinuation = 16,
    kZRScriptSymbolQuote = 17,
    kZRScriptSymbolOpenBrace = 18,
    kZRScriptSymbolCloseBrace = 19,
    kZRScriptSymbolQuestion = 21,
};

// The class of a code point (a lone surrogate is class 0).
ZRScriptSymbol ZRScriptSymbolOfCodepoint(char32_t codepoint);

// Built-in constants of the language ("empty", "pi", "return", the cursor numbers ...).
enum ZRScriptConstantKind : uint32_t {
    kZRScriptConstantReal = 0,
    kZRScriptConstantInteger = 1,
    kZRScriptConstantString = 2,
    kZRScriptConstantNull = 3,  // one U+0000 character
    kZRScriptConstantEmpty = 4,
    kZRScriptConstantTrue = 5,
    kZRScriptConstantFalse = 6,
    kZRScriptConstantInfinity = 7,
};
struct ZRScriptConstant {
    const char* name;
    ZRScriptConstantKind kind;
    double number;     // real and integer kinds
    const char* text;  // string kind
};
// The 49 constants sorted by name, searched like the keyword tables.
extern const ZRScriptConstant ZRbuiltinconstants[49];

// The constant's value as a literal holds it: a number for the real, integer and infinity kinds,
// a name for the string and null kinds, the empty string, kZRTrue or kZRFalse. *out is a reference
// the caller releases; false with out-of-memory pending.
bool ZRScriptConstantCreateValue(const ZRScriptConstant& constant, ZRValueRef* out);

class ZRScriptPoint {
public:
    // A point over the empty script, with no object, handler list or handler; line and column 0.
    ZRScriptPoint();
    // The whole reading state of other, sharing its script; the token name is made again on
    // request. Names kept by other for later trees stay with other.
    ZRScriptPoint(const ZRScriptPoint& other);
    ZRScriptPoint& operator=(const ZRScriptPoint& other)
    {
        Assign(other);
        return *this;
    }
    ~ZRScriptPoint();

    // Takes other's whole reading state, its cached token name included.
    void Assign(const ZRScriptPoint& other);

    // Consumes the rest of the line with its line end (CR LF as one), or up to and including the
    // next ";" outside a string literal. kZRParseNormal, or kZRParseEndOfScript at the end.
    ZRParseStatus SkipToEndOfLine();
    // The same for the rest of a line that no statement reads (after "try" or a repeat's header,
    // after the name that ends a handler, text outside handlers), where a comment may stand: a ";" or a quote inside
    // a comment counts for nothing, and a block comment is skipped whole, over the lines it
    // spans. A "/*" that never closes is text like the rest.
    ZRParseStatus SkipRestOfLine();

    // Looks the current token up in a keyword table: kZRParseNormal with the row, or
    // kZRParseNoMatch (string literals, empty tokens, tokens longer than any keyword and tokens
    // with a unit that has no native form never match). Never allocates.
    ZRParseStatus LookupKeyword(ZRKeywordTableId table, const ZRKeywordRow** outRow) const;

    // Caseless, normalised comparison of the token with native text. False also when the token's
    // name cannot be made (out-of-memory is then pending).
    bool TokenIs(const char* text);

    // The built-in constant the token names (caseless), or null; string literals name none.
    const ZRScriptConstant* LookupBuiltinConstant() const;
    // True when the token is written exactly as a constant whose value is its own word: "done",
    // "down", "left", "right", "up", "true", "false" and "infinity".
    bool IsLiteralConstant() const;

    // These belong to the expression parser, which builds the nodes they hand back.
    // A constant of the handler being parsed, of its handler list, or built in: kZRParseNormal with
    // a new literal node the caller owns, else kZRParseNoMatch.
    ZRParseStatus FindConstant(ZRExpression** out);
    // A variable visible where the point reads, through the handler being parsed or else the
    // handler list: kZRParseNormal with a new reference node the caller owns, kZRParseNoMatch, or
    // kZRParseError with out-of-memory pending. No parse error is added.
    ZRParseStatus FindVariable(ZRNameRef name, ZRVarRef** out);
    // FindVariable, else declares a handler local (without a handler, a script local given its
    // value at once) holding the initial value (retained). kZRParseNoMatch when there is neither
    // handler nor handler list to declare it in.
    ZRParseStatus FindOrDeclareVariable(ZRNameRef name, ZRValueRef initialValue, ZRVarRef** out);
    // As FindOrDeclareVariable for a word used as a value: a new variable reads as its own name
    // until something is put into it.
    ZRParseStatus FindOrDeclareImplicitVariable(ZRNameRef name, ZRVarRef** out);
    // Parses one expression into a tree; on failure one parse error has been added and the partial
    // tree in *outRoot is the caller's to delete.
    ZRParseStatus ParseExpression(bool singleFactor, bool allowComma, ZRExpression** outRoot);
    // How many words the points of this thread have looked up among the variables and constants
    // where they read (FindConstant, FindVariable and its declaring forms). A parse that leaves the
    // count as it was read no word whose meaning depends on the script around it.
    static uint32_t GetWordLookups() { return s_wordLookups; }

    // What the current token's name converts to as a number, when this point has kept it with the
    // name (KeepTokenNumber after a ZRScriptPointGetTokenName); false otherwise.
    bool GetKeptTokenNumber(double* out) const;
    void KeepTokenNumber(double number);

    uint16_t GetLine() const { return m_line; }
    uint16_t GetColumn() const { return m_column; }
    // Where a caller that reads a piece of a larger script starts counting.
    void SetLineAndColumn(uint16_t line, uint16_t column)
    {
        m_line = line;
        m_column = column;
    }
    // The column that nodes and parse errors record: the column less the units between the
    // previous token start and the position, at least 1.
    uint16_t GetTokenColumn() const  // every node asks: kept inline
    {
        const int64_t column = int64_t(m_column) - (m_position - m_previousTokenStart);
        return uint16_t(column < 1 ? 1 : column);
    }
    // The column where the current token starts (a string's opening quote), at least 1.
    uint16_t GetTokenStartColumn() const;

    // The current token's units (for a string literal, without its quotes) and their count.
    const char16_t* GetTokenChars() const { return m_tokenText; }
    uint32_t GetTokenLength() const { return m_tokenLength; }
    ZRScriptSymbol GetLastSymbol() const { return m_lastSymbol; }
    // Offset of the reading position in units from the start of the script.
    uint32_t GetOffset() const { return uint32_t(m_position - Start()); }

    ZRObject* GetObject() const { return m_object; }
    ZRScriptHandlerList* GetHandlerList() const { return m_handlerList; }
    ZRScriptHandler* GetHandler() const { return m_handler; }
    // Set by the handler parser once a handler's header is read, cleared after its body.
    void SetHandler(ZRScriptHandler* handler) { m_handler = handler; }

    // While set, a string literal may hold escape pairs ("\" and the character after it). A parser
    // that sets it puts back what it found, so that a list inside another keeps the outer one's.
    void SetEscapes(bool escapes) { m_escapes = escapes; }
    bool GetEscapes() const { return m_escapes; }
    // While clear, a name that is no variable is never declared one: it reads as its own word.
    // Text read again at run time (a visual effect's name) clears it, so that its words do not
    // become lasting variables of the object's script.
    void SetDeclaresVariables(bool declares) { m_declaresVariables = declares; }
    bool DeclaresVariables() const { return m_declaresVariables; }

private:
    friend class ZRScriptReader;  // the reading steps, in script_point.cpp

    const char16_t* Start() const;
    void ForgetTokenName()
    {
        if (m_tokenName != nullptr) {
            ReleaseTokenName();
            m_tokenName = nullptr;
            m_tokenKept = -1;
        }
    }
    void ReleaseTokenName();
    // Holds a name this point has just made, so that a name every parsed tree drops is not made
    // again for the next one; gives its place among the kept names, or -1.
    int32_t KeepName(ZRNameRef name);
    struct KeptNames;

    ZRDataRef m_script = nullptr;  // UTF-16 units and a NUL unit; null for the empty script
    uint32_t m_length = 0;         // units without the NUL
    ZRObject* m_object = nullptr;
    ZRScriptHandlerList* m_handlerList = nullptr;
    ZRScriptHandler* m_handler = nullptr;
    const char16_t* m_position;
    const char16_t* m_tokenStart;
    const char16_t* m_previousTokenStart;
    const char16_t* m_end;  // the NUL unit
    const char16_t* m_tokenText;
    uint32_t m_tokenLength = 0;
    ZRNameRef m_tokenName = nullptr;  // null until made
    int32_t m_tokenKept = -1;         // its place among this point's kept names, or -1
    // The factor-table row (or none) of the units last looked up there: a word is asked about
    // several times while the parsers try their readings of it. Units at one place of the script
    // never change while the point holds the script.
    mutable const char16_t* m_factorText = nullptr;
    mutable uint32_t m_factorLength = 0;
    mutable const ZRKeywordRow* m_factorRow = nullptr;
    KeptNames* m_keptNames = nullptr;  // this point's own (copies keep none); made at need
    static thread_local uint32_t s_wordLookups;
    // A "/*" at or after this place closes nowhere (null: not known): a rest of a line skipped
    // there reads it as text without searching the rest of the script again.
    const char16_t* m_unclosedComment = nullptr;
    uint16_t m_line = 0;
    uint16_t m_column = 0;
    bool m_escapes = false;
    bool m_declaresVariables = true;
    ZRScriptSymbol m_lastSymbol = kZRScriptSymbolOther;
    char32_t m_codepoint = 0;  // at the position, a surrogate pair decoded
    uint8_t m_width = 1;       // units of m_codepoint
};

// The initialisers below return false with out-of-memory pending when the script's text cannot be
// made; the point is then over the empty script.
// Over script data of UTF-16 units ending in a NUL unit (data without that ending is read from a
// terminated copy); line 1, column 1.
bool ZRScriptPointInitForScript(ZRScriptPoint& point, ZRDataRef script, ZRObject* object,
                                ZRScriptHandlerList* handlerList);
// Over a string's text; line 1, column 1.
bool ZRScriptPointInitForObject(ZRScriptPoint& point, ZRObject* object, ZRScriptHandlerList* handlerList,
                                ZRStringRef text);
// Over a string's text with no object, handler list or handler; line 0, column 0.
bool ZRScriptPointInitWithText(ZRScriptPoint& point, ZRStringRef text);
// The script data of a string's text (UTF-16 units and a NUL unit) for ZRScriptPointInitAt: *out
// is a reference the caller owns. False with out-of-memory pending.
bool ZRScriptPointCreateTextScript(ZRStringRef text, ZRDataRef* out);
// Over such script data (retained) from the unit at offset (clamped to its end), with no object,
// handler list or handler; line 0, column 0. Offsets count from the start of the data.
void ZRScriptPointInitAt(ZRScriptPoint& point, ZRDataRef script, uint32_t offset);
// Over a string's text with the context's object, handler list and handler; line 0, column 0 (the
// caller sets a starting line where it needs one).
bool ZRScriptPointInitForContext(ZRScriptPoint& point, ZRExecContext& context, ZRStringRef text);
// Over the empty script with the context's object, handler list and handler; line 0, column 0.
void ZRScriptPointInitEmpty(ZRScriptPoint& point, ZRExecContext& context);

// Reads the next token and gives its symbol: kZRParseNormal; kZRParseEndOfLine at a line end or
// ";" (left unread), kZRParseEndOfScript at the end; kZRParseError with error 267 (a block comment
// without its end) or 268 (a string literal without its closing quote) added at the opener.
ZRParseStatus ZRScriptPointNext(ZRScriptPoint& point, ZRScriptSymbol* outSymbol);
// A look at the next token without reading it: true with the class of its first character when
// that is certain from the text alone (only ASCII spaces before it, and no comment, continuation
// or string there); false when only a real read can tell.
bool ZRScriptPointPeekNextClass(const ZRScriptPoint& point, ZRScriptSymbol* outSymbol);
// As ZRScriptPointNext, skipping whole line ends until a token or the end of the script.
ZRParseStatus ZRScriptPointNextNonEmptyToken(ZRScriptPoint& point, ZRScriptSymbol* outSymbol);
// Steps back to the start of the current token (when already there, of the previous one); the
// token becomes empty. Only one step back is meaningful.
void ZRScriptPointBackup(ZRScriptPoint& point);
// Reads the next token and accepts it when it is an operator, "-", a parenthesis or a word with a
// row of the table with that token type and, unless code is 0, that code: kZRParseNormal.
// Otherwise the point backs up and gives kZRParseNoMatch; a status other than normal from the read
// itself is passed on.
ZRParseStatus ZRScriptPointSkipToken(ZRScriptPoint& point, ZRKeywordTableId table, ZRTokenType type,
                                     uint32_t code);
// Whether the token just read, of that symbol, is one ZRScriptPointSkipToken accepts.
bool ZRScriptPointTokenIsKeyword(const ZRScriptPoint& point, ZRScriptSymbol symbol, ZRKeywordTableId table,
                                 ZRTokenType type, uint32_t code);

// The token as a name, made on first request and cached (*out is borrowed from the point). False
// with out-of-memory pending.
bool ZRScriptPointGetTokenName(ZRScriptPoint& point, ZRNameRef* out);
// The token name's text (borrowed).
bool ZRScriptPointGetTokenString(ZRScriptPoint& point, ZRStringRef* out);

// Whether a code point may start (start set) or continue an identifier.
bool ZRScriptPointIsIdentifierChar(char32_t codepoint, bool start);

// Adds a parse error at the point (its line, GetTokenColumn, the token's text as hint) to the parse
// error list; always kZRParseError.
ZRParseStatus ZRScriptPointThrowParseError(ZRScriptPoint& point, uint16_t code);
// As ZRScriptPointThrowParseError, unless out-of-memory is what failed: then nothing is added.
ZRParseStatus ZRScriptPointFail(ZRScriptPoint& point, uint16_t code);
// True when ZRScriptPointSkipToken accepted the word.
bool ZRScriptPointSkipWord(ZRScriptPoint& point, ZRKeywordTableId table, ZRTokenType type, uint32_t code);
// At an explicit position, with no hint.
ZRParseStatus ZRScriptPointThrowParseErrorAt(ZRScriptPoint& point, uint16_t code, uint16_t line, uint16_t column);
// At a node's recorded position (bodies with the node bases).
ZRParseStatus ZRScriptPointThrowParseErrorAtNode(ZRScriptPoint& point, uint16_t code, const ZRStatement& node);
ZRParseStatus ZRScriptPointThrowParseErrorAtNode(ZRScriptPoint& point, uint16_t code, const ZRExpression& node);
