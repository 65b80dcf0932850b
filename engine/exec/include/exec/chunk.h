// Chunk expressions: the expression node for a chain of chunk terms, from the finest kind to the
// coarsest ("word 2 to 4 of line 3 of x", "button 3 of card 2 of stack s", "char 1 of me"). A chunk
// parses itself from the script point, evaluates to the text (or data) it names, and is the target
// of puts and counts. Text terms are applied by marking (exec/chunk_marking.h): the whole value is
// kept and only a start and finish offset move, so reading a chunk copies nothing but the result
// and a put into a chunk of a variable splices the variable's own text in place.
//
// The node owns its terms, their expressions, its source and its destination variable reference.
#pragma once
#include <cstdint>
#include <new>

#include "exec/chunk_marking.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"
#include "objects/object_target.h"
#include "syntax/expression.h"

class ZRExecContext;
class ZRObject;
struct ZRExecValue;

// The terms and words of chunk expressions: ordinals 9-25, object kinds 30-60 (equal to the object
// type codes where one exists), text kinds 61-71 and the array element kind 72.
enum ZRChunkTermCode : uint32_t {
    kZRChunkTermNone = 0,
    kZRChunkTermRecent = 9,
    kZRChunkTermThis = 10,  // also "current"
    kZRChunkTermFirst = 11,
    kZRChunkTermTenth = 20,
    kZRChunkTermLast = 21,
    kZRChunkTermNext = 22,
    kZRChunkTermPrevious = 23,
    kZRChunkTermMiddle = 24,
    kZRChunkTermAny = 25,
    kZRChunkTermURL = 30,
    kZRChunkTermURLHeader = 31,
    kZRChunkTermAlias = 32,
    kZRChunkTermDocument = 33,
    kZRChunkTermStack = 41,
    kZRChunkTermAudioClip = 43,
    kZRChunkTermVideoClip = 44,
    kZRChunkTermBackground = 45,
    kZRChunkTermCard = 46,
    kZRChunkTermMarked = 47,
    kZRChunkTermGroup = 48,
    kZRChunkTermControl = 49,
    kZRChunkTermButton = 50,
    kZRChunkTermMenu = 51,
    kZRChunkTermScrollbar = 52,
    kZRChunkTermPlayer = 53,
    kZRChunkTermImage = 54,
    kZRChunkTermGraphic = 55,
    kZRChunkTermEPS = 56,
    kZRChunkTermMagnifier = 57,
    kZRChunkTermColorPalette = 58,
    kZRChunkTermWidget = 59,
    kZRChunkTermField = 60,
    kZRChunkTermLine = 61,
    kZRChunkTermParagraph = 62,
    kZRChunkTermSentence = 63,
    kZRChunkTermItem = 64,
    kZRChunkTermWord = 65,
    kZRChunkTermTrueWord = 66,
    kZRChunkTermToken = 67,
    kZRChunkTermCharacter = 68,
    kZRChunkTermCodepoint = 69,
    kZRChunkTermCodeunit = 70,
    kZRChunkTermByte = 71,
    kZRChunkTermElement = 72,
};

// How a term selects: an ordinal code 9-25 (written before the kind: "the last line"), or one of
// these.
enum ZRChunkSelector : uint32_t {
    kZRChunkSelectorById = 27,          // "button id 12"
    kZRChunkSelectorByExpression = 28,  // "line 3", "button x"
    kZRChunkSelectorRange = 29,         // "line 2 to 4"
};

// What a chunk starts from when it has no object terms of its own.
enum ZRChunkOrigin : uint32_t {
    kZRChunkOriginNone = 0,
    kZRChunkOriginDestination = 1,  // made as a destination, container not found yet
    kZRChunkOriginVariable = 2,
    kZRChunkOriginSource = 3,
    kZRChunkOriginMe = 4,
    kZRChunkOriginMenuObject = 5,
    kZRChunkOriginTarget = 6,
    kZRChunkOriginTemplateButton = 7,  // the templates run to 18 in function-word order
    kZRChunkOriginTemplateStack = 18,
    kZRChunkOriginSelectedObject = 20,
    kZRChunkOriginTopStack = 22,
    kZRChunkOriginClickStack = 23,
    kZRChunkOriginMouseStack = 24,
    kZRChunkOriginFunction = 25,  // a field-or-object function; the function code says which
    kZRChunkOriginOwner = 26,
    kZRChunkOriginThisMe = 27,
};

// Prepositions of a put (the factor table's codes).
enum ZRChunkPreposition : uint32_t {
    kZRChunkPrepositionAfter = 1,
    kZRChunkPrepositionBefore = 4,
    kZRChunkPrepositionInto = 7,
};

enum ZRPutMode : uint8_t;
// The variable put mode a preposition stands for.
ZRPutMode ZRChunkPutModeOf(ZRChunkPreposition preposition);

// Parse errors of chunk expressions.
constexpr uint16_t kZRParseErrorChunkBadChunk = 34;
constexpr uint16_t kZRParseErrorChunkOriginSet = 35;
constexpr uint16_t kZRParseErrorChunkSource = 36;
constexpr uint16_t kZRParseErrorChunkTermOrder = 37;
constexpr uint16_t kZRParseErrorChunkPreposition = 38;
constexpr uint16_t kZRParseErrorChunkRangeSelector = 39;
constexpr uint16_t kZRParseErrorChunkNoContainer = 41;
constexpr uint16_t kZRParseErrorChunkRangeEnd = 42;
constexpr uint16_t kZRParseErrorChunkTermExpression = 43;
constexpr uint16_t kZRParseErrorChunkDestination = 44;
constexpr uint16_t kZRParseErrorChunkOwner = 290;
constexpr uint16_t kZRParseErrorChunkOwnerOf = 297;

// One term: the kind, how it selects and its expressions. Owns its expressions, not the next term.
struct ZRChunkTerm {
    ZRChunkTerm() = default;
    ZRChunkTerm(const ZRChunkTerm&) = delete;
    ZRChunkTerm& operator=(const ZRChunkTerm&) = delete;
    ~ZRChunkTerm();

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;

    uint32_t selector = kZRChunkSelectorByExpression;
    ZRChunkTermCode code = kZRChunkTermNone;
    uint32_t part = 0;  // 45 or 46 for "background field 2", "card button 3"
    ZRExpression* start = nullptr;
    ZRExpression* end = nullptr;  // range terms
    ZRChunkTerm* next = nullptr;
};

// A whole chain of terms, from head on.
void ZRChunkTermListDelete(ZRChunkTerm* head);

// The foundation's chunk type of a text term code (line for every code that is not text).
ZRChunkType ZRChunkTermCodeToChunkType(uint32_t code);

// The object a chunk put or property stores into, with the range its text terms marked: kind 0
// and an empty text marked 0 to 0x7FFFFFFF for the whole object.
struct ZRObjectChunkTarget {
    ZRObjectTarget object;
    ZRChunkTermCode kind = kZRChunkTermNone;  // innermost text kind; 0 for the whole object
    ZRMarkedText text;
};

// The variable a chunk put stores into, with the range its text terms marked.
struct ZRVariableChunkTarget {
    ZRVarRef* variable = nullptr;  // borrowed from the chunk
    // The variable and element the text was read from, found once, so that a key whose
    // expression runs a handler cannot read one element and have the store go to another.
    ZRContainer container;
    ZRChunkTermCode kind = kZRChunkTermNone;  // innermost text kind; 0 for the whole variable
    ZRMarkedText text;
    // When filling made text a copy of its own: the text it was made from, which a put lets go
    // before it changes the variable's text in place.
    ZRAutoRef<ZRStringRef> unfilled;
};

class ZRChunk : public ZRExpression {
public:
    // All terms empty; origin 1 for a destination, else 0.
    explicit ZRChunk(bool isDestination);
    ~ZRChunk() override;

    // Reads the chunk from the point (the word that starts it is the next token). Errors go to
    // the parse error list.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    // The text (or data, for byte chunks) the chunk names; errors through the context.
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
    // The destination variable, else the source's own reference, else null.
    ZRVarRef* GetVariableReference() override;

    // --- Predicates.
    bool HasObjectTerms() const;
    // Any line, paragraph, sentence, item, trueword, word, token, character, codepoint or codeunit
    // term (byte is asked apart).
    bool HasTextTerms() const;
    // Names text: a text function origin, or any text or byte term.
    bool HasTextChunkTerms() const;
    // No source, no text, byte or element terms, and a destination variable.
    bool IsVariableChunk() const;
    // Text or byte terms of a destination variable, with no source and no element terms: the
    // chunk a command that reads, changes and stores text marks once (ZRVariableChunkRead).
    bool IsVariableTextChunk() const;
    // A line term with no finer text term, or a line function.
    bool IsLineChunk() const;
    // The finest text kind present (byte, codeunit ... line), else 0.
    ZRChunkTermCode GetInnermostTextKind() const;
    ZRChunkOrigin GetOrigin() const { return m_origin; }
    // The next chunk of a target list ("delete line 1 of x and line 3 of y"); not owned.
    ZRChunk* GetNext() const { return m_next; }
    void SetNext(ZRChunk* next) { m_next = next; }
    uint32_t GetFunctionCode() const { return m_functionCode; }
    uint8_t GetFlags() const { return m_flags; }
    // The object the chunk's script belongs to, recorded for "me" and "this me".
    ZRObject* GetScriptObject() const { return m_scriptObject; }
    ZRExpression* GetSource() const { return m_source; }
    // Object terms, chains outermost first (borrowed).
    const ZRChunkTerm* GetURLTerm() const { return m_url; }
    const ZRChunkTerm* GetStackTerms() const { return m_stacks; }
    const ZRChunkTerm* GetBackgroundTerm() const { return m_background; }
    const ZRChunkTerm* GetCardTerm() const { return m_card; }
    const ZRChunkTerm* GetGroupTerms() const { return m_groups; }
    const ZRChunkTerm* GetControlTerms() const { return m_controls; }
    const ZRChunkTerm* GetElementTerms() const { return m_elements; }

    // The key path of the element terms, outermost first: an array value gives all its elements,
    // anything else its text. Error 66 on failure; *out is a new proper list.
    bool EvalElementPath(ZRExecContext& ctxt, ZRProperListRef* out);

    // --- Objects (exec/chunk_resolve.cpp).
    // The object the chunk names, with the id of the card it is seen on (its part): from its
    // origin ("me", "this me", an object function, "owner of", the default stack, and in strict
    // mode a variable or source whose text names an object, whose text terms then stand in for
    // this chunk's in the operation that resolved) through its object terms from the outermost.
    // Returns the part id; out is empty when nothing was found, with an error raised unless the
    // chunk names no object at all: 72 stack, 62 background or group, 63 card, 69 control or
    // source text, 92 object function or origin, 94 a control asked of something that is neither
    // card nor group, or the lookups' own 87, 88, 89, 91.
    uint32_t ResolveObject(ZRExecContext& ctxt, ZRObjectTarget& out, bool strict);
    // ResolveObject; no object leaves the status at error and answers false.
    bool GetObject(ZRExecContext& ctxt, ZRObject** outObject, uint32_t* outPart, bool strict);
    bool GetObjectAndPart(ZRExecContext& ctxt, ZRObjectTarget& out, bool strict);
    // True for a chunk that names an object from the default stack by object terms alone, each
    // selecting by an ordinal, a literal number or a literal text: no origin, source, url, element,
    // text or byte terms. Read from text that asked its script nothing, it names the same terms
    // wherever the text is read.
    bool IsLiteralObjectReference() const;

    // --- Marking the text terms (exec/chunk_marking.cpp). Both apply the terms, coarsest first,
    // to the marked text; a failing term leaves the context in error and answers false.
    // For reading: no filling, no delimiter inclusion.
    bool MarkTextTermsForEval(ZRExecContext& ctxt, ZRMarkedText& text);
    // For a target: fill adds missing line and item delimiters, wholeChunk takes a chunk's
    // delimiter with it.
    bool MarkTextTerms(ZRExecContext& ctxt, bool fill, bool wholeChunk, ZRMarkedText& text);

    // --- Targets (exec/chunk_target.cpp).
    // The object the chunk names with the range its text terms mark in the object's text; a
    // chunk without text terms targets the whole object. Errors 77 (no object), 83 (marking).
    bool EvalObjectChunk(ZRExecContext& ctxt, bool wholeChunk, bool fill, ZRObjectChunkTarget& out);
    // The second half of EvalObjectChunk, for an out.object already resolved: the range the text
    // terms mark in its text. Error 83 (marking), or the text reader's own.
    bool MarkObjectText(ZRExecContext& ctxt, bool wholeChunk, bool fill, ZRObjectChunkTarget& out);
    // The destination variable with the range its text terms mark (the variable's own text, not
    // a copy). Errors 65 (no destination variable), 96 (the value is no text or data), 83
    // (marking failed).
    bool EvalVariableChunk(ZRExecContext& ctxt, bool wholeChunk, bool fill, ZRVariableChunkTarget& out);
    // Stores value (borrowed) into, after or before what the chunk names; binary stores data. True
    // when the context holds no error afterwards.
    bool Put(ZRExecContext& ctxt, ZRChunkPreposition preposition, ZRValueRef value, bool binary);
    // The same for an exec value, which it consumes.
    bool PutExecValue(ZRExecContext& ctxt, ZRChunkPreposition preposition, ZRExecValue& value, bool binary);
    // Put into a URL's contents (or a text chunk of them), storing them back with the result
    // cleared; a whole URL put "into" fetches nothing.
    bool PutIntoURL(ZRExecContext& ctxt, ZRChunkPreposition preposition, ZRValueRef value);
    // The number of chunks of the kind in what the chunk names: bytes, elements and text kinds of
    // its value (error 66 when it cannot be evaluated); objects of a kind (part 45 or 46
    // restricting controls to background or card ones) in the object it names, else in the
    // default stack.
    bool CountChunks(ZRExecContext& ctxt, ZRChunkTermCode kind, uint32_t part, uint32_t* out);

    // --- Properties (exec/chunk_property.cpp). The object the chunk names reads or writes the
    // property with the code (its key null or empty for none), or the custom property: with a
    // key, the key of the set named name; else name in the object's current set. A range of a
    // field's or button's text reads and writes through the rows of text or paragraph scope,
    // which receive a ZRTextRangeTarget (65 for other objects, 348 or 361 without a row); custom
    // properties of text are 90, and a key path of element terms fails. A successful set marks
    // the object changed. False with the context at error; value is consumed.
    bool GetProperty(ZRExecContext& ctxt, uint32_t code, ZRNameRef key, bool effective, ZRExecValue& out);
    bool SetProperty(ZRExecContext& ctxt, uint32_t code, ZRNameRef key, bool effective, ZRExecValue& value);
    bool GetCustomProperty(ZRExecContext& ctxt, ZRNameRef name, ZRNameRef key, ZRExecValue& out);
    bool SetCustomProperty(ZRExecContext& ctxt, ZRNameRef name, ZRNameRef key, ZRExecValue& value);

private:
    friend class ZRChunkParser;

    // A property of the range of text the chunk names: read into value, or written from it (not
    // consumed here).
    bool TextRangeProperty(ZRExecContext& ctxt, uint32_t code, ZRNameRef key, bool effective, bool forSet,
                           ZRExecValue& value);
    // The object whose custom property the chunk names: 77 for none, 90 for a chunk of text; a
    // key path of element terms fails.
    bool CustomPropertyObject(ZRExecContext& ctxt, ZRObject** object);
    // The innermost text kind among this chunk's text terms and named's (when not null).
    ZRChunkTermCode GetInnermostTextKindWith(const ZRChunk* named) const;
    // MarkTextTerms with the text terms of named (when not null) in place of this chunk's.
    bool MarkTextTermsOf(ZRExecContext& ctxt, const ZRChunk* named, bool fill, bool wholeChunk, ZRMarkedText& text);
    // The slot of a term kind; null for kinds without one.
    ZRChunkTerm** TextSlot(uint32_t code);
    // The value the chunk's terms apply to, before text marking; none when there is nothing.
    bool EvalBase(ZRExecContext& ctxt, ZRExecValue& out);
    // The stack, clip, background, card, group and control steps from the object in current.
    bool WalkObjectTerms(ZRExecContext& ctxt, ZRObjectTarget& current);

    ZRChunkTerm* m_url = nullptr;
    ZRChunkTerm* m_stacks = nullptr;
    ZRChunkTerm* m_background = nullptr;
    ZRChunkTerm* m_card = nullptr;
    ZRChunkTerm* m_groups = nullptr;
    ZRChunkTerm* m_controls = nullptr;
    ZRChunkTerm* m_elements = nullptr;
    ZRChunkTerm* m_line = nullptr;
    ZRChunkTerm* m_token = nullptr;
    ZRChunkTerm* m_item = nullptr;
    ZRChunkTerm* m_word = nullptr;
    ZRChunkTerm* m_character = nullptr;
    ZRChunkTerm* m_codepoint = nullptr;
    ZRChunkTerm* m_codeunit = nullptr;
    ZRChunkTerm* m_byte = nullptr;
    ZRChunkTerm* m_paragraph = nullptr;
    ZRChunkTerm* m_sentence = nullptr;
    ZRChunkTerm* m_trueWord = nullptr;
    ZRExpression* m_source = nullptr;
    // The chunk a variable's or source's text was read as by the last strict resolution, until the
    // operation that resolved takes it: its text terms stand in for this chunk's of the same kind
    // for that operation alone. A later resolution drops one that was not taken.
    ZRChunk* m_textSource = nullptr;
    ZRVarRef* m_destination = nullptr;
    ZRObject* m_scriptObject = nullptr;
    ZRChunkOrigin m_origin = kZRChunkOriginNone;
    uint32_t m_functionCode = 0;
    uint8_t m_flags = 0;  // kZRChunkFlag...
    ZRChunk* m_next = nullptr;
};

// Deletes a target list from *head on, following the next links, and clears *head.
void ZRChunkListDelete(ZRChunk** head);

// Flags of a chunk.
constexpr uint8_t kZRChunkFlagMarked = 1u << 0;          // the card term selects among marked cards
constexpr uint8_t kZRChunkFlagTextTermsTaken = 1u << 1;  // text terms taken over from another chunk

// Stores value (borrowed) into the variable target: "into" replaces the marked range, "after" and
// "before" insert at its finish or start; a whole variable (kind 0) takes the put mode. A target
// that was filled inserts the missing delimiters with the value, or stores its filled text when
// the variable no longer holds the text it was made from. The target's text is released first, so
// that the variable's own text is changed in place.
// Replaces range of the variable target's text by value (borrowed), or deletes it for a null value
// (ZRVariable::DeleteRange), after releasing the target's text; what line, item and word searches
// found in the text before range stays for the next ones.
bool ZRVariableChunkReplace(ZRExecContext& ctxt, ZRVariableChunkTarget& target, ZRValueRef value, ZRRange range);
bool ZRVariableChunkPut(ZRExecContext& ctxt, ZRVariableChunkTarget& target, ZRValueRef value,
                        ZRChunkPreposition preposition);
// Deletes range of the container's text as it stands, keeping what line, item and word searches
// found in it before range, as ZRVariableChunkReplace does: for several ranges of one text marked
// at once and deleted from the last.
bool ZRVariableDeleteRangeKeepingSearches(ZRExecContext& ctxt, const ZRContainer& container, ZRRange range);
// Marks a variable text chunk once and gives what it names in *out (a new value: bytes of data as
// data, else text), so that the changed text goes back with ZRVariableChunkPut without running the
// chunk's terms and keys again. False with the context failed.
bool ZRVariableChunkRead(ZRExecContext& ctxt, ZRChunk& chunk, ZRVariableChunkTarget& target, ZRValueRef* out);
