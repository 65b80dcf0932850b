// The property node's parse and its reads and writes. The parse tells global-only, keyed-global
// and global-or-object properties apart by code; everything else names a property of an object or
// chunk, whose target is a chunk parsed after "of".
#include "syntax/property.h"

#include <array>
#include <variant>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/property_access.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "library/files.h"
#include "library/global_properties.h"
#include "library/global_property_bodies.h"
#include "library/object_resolvers.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "syntax/date_functions.h"
#include "syntax/expression_parser.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorAdjectiveWordMissing = 146;
constexpr uint16_t kErrorAdjectiveWordBad = 145;
constexpr uint16_t kErrorToolParenthesis = 125;
constexpr uint16_t kErrorTarget = 290;
constexpr uint16_t kErrorCountNoContainerAtEnd = 293;
constexpr uint16_t kErrorCountNoContainer = 298;
constexpr uint16_t kErrorKey = 291;
constexpr uint16_t kErrorObjectMissing = 294;
constexpr uint16_t kErrorNothingAfterThe = 295;
constexpr uint16_t kErrorNotProperty = 296;
constexpr uint16_t kErrorGlobalKey = 442;
constexpr uint16_t kErrorGlobalKeyClose = 443;
// Execution errors.
constexpr ZRScriptErrorCode kErrorKeyEval = 422;
constexpr ZRScriptErrorCode kErrorNoSetter = 448;
constexpr ZRScriptErrorCode kErrorNoGetter = 456;
constexpr ZRScriptErrorCode kErrorObjectSet = 449;

// These are codes in the factor keyword table. "URL" and "marked" are listed there as chunk words,
// not as properties, so Parse maps 30 to 662 and 47 to 403 when one of them stands where a
// property name belongs.
constexpr uint32_t kChunkTermURL = 30;
constexpr uint32_t kPluralMarked = 47;
constexpr uint32_t kPropertyMarked = 403;
constexpr uint32_t kPropertyURL = 662;
constexpr uint32_t kFunctionOwner = 159;
// The functions an adjective may modify.
constexpr uint32_t kFunctionDate = 50;
constexpr uint32_t kFunctionDateFormat = 51;
constexpr uint32_t kFunctionFolders = 54;
constexpr uint32_t kFunctionFiles = 70;
constexpr uint32_t kFunctionMilliseconds = 129;
constexpr uint32_t kFunctionMonthNames = 131;
constexpr uint32_t kFunctionScreenRect = 187;
constexpr uint32_t kFunctionScreenRects = 188;
constexpr uint32_t kFunctionSeconds = 192;
constexpr uint32_t kFunctionTicks = 237;
constexpr uint32_t kFunctionTime = 238;
constexpr uint32_t kFunctionWeekdayNames = 256;

// How much Parse may read after the property word: nothing, an optional key in brackets, an
// optional empty "()", an optional "of" with an object, or an object that has to be there.
enum class Reach { kGlobal, kKeyedGlobal, kTool, kGlobalOrObject, kObject };

// Both ends belong to the range, so a single code is written as {26, 26}.
struct Range {
    uint32_t first;
    uint32_t last;
};

// The properties that exist only engine-wide.
constexpr Range kGlobalOnly[] = {
    {9, 16},    {18, 24},   {26, 26},   {28, 34},   {37, 40},   {43, 47},   {49, 56},   {58, 117},  {119, 122},
    {124, 143}, {145, 146}, {149, 150}, {153, 158}, {160, 162}, {164, 164}, {167, 169}, {171, 173},
    {178, 216}, {277, 277}, {281, 282}, {284, 285}, {287, 288}, {294, 295}, {312, 312}, {318, 318},
    {368, 368}, {588, 588}, {618, 619}, {621, 623}, {625, 629}, {633, 633}, {638, 643}, {735, 735},
    {748, 748},
};
// The engine-wide properties that also belong to objects: global when nothing (or no "of")
// follows.
constexpr Range kGlobalOrObject[] = {
    {17, 17},   {25, 25},   {27, 27},   {35, 35},   {41, 42},   {57, 57},   {148, 148}, {151, 152},
    {159, 159}, {163, 163}, {166, 166}, {170, 170}, {174, 177}, {241, 241}, {278, 280}, {283, 283},
    {286, 286}, {289, 291}, {293, 293}, {296, 300}, {330, 331}, {369, 369}, {474, 474}, {525, 527},
    {533, 533}, {661, 661},
};

// A plain scan of the list. Its cost does not matter at run time, because the calls from
// ReachOfCode are folded into the kReach table while compiling.
template <size_t N>
constexpr bool InRanges(const Range (&ranges)[N], uint32_t code)
{
    for (const Range& range : ranges)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}

// The switch comes before the lists, so a keyed property would stay keyed even if a range were
// widened over its code. For example 735 is found in kGlobalOnly, 736 is caught by the switch, and
// 662 is in neither list and so needs an object.
constexpr Reach ReachOfCode(uint32_t code)
{
    switch (code) {
    case kZRPropertyDragData:
    case kZRPropertyClipboardData:
    case 736:  // rawclipboarddata
    case 737:  // rawdragdata
    case 738:  // fullclipboarddata
    case 739:  // fulldragdata
    case 746:  // the library mapping
        return Reach::kKeyedGlobal;
    case kZRPropertyTool:
        return Reach::kTool;
    default:
        break;
    }
    if (InRanges(kGlobalOnly, code))
        return Reach::kGlobal;
    if (InRanges(kGlobalOrObject, code))
        return Reach::kGlobalOrObject;
    return Reach::kObject;
}

// The reach of every code below kReachCodes, so that a parse reads it in one step.
constexpr uint32_t kReachCodes = 768;
// Built while compiling. The array starts out as kGlobal throughout, the enumerator of value zero,
// and the loop then overwrites each entry, so a code that no list mentions ends up as kObject.
constexpr std::array<Reach, kReachCodes> kReach = [] {
    std::array<Reach, kReachCodes> reach{};
    for (uint32_t code = 0; code < kReachCodes; ++code)
        reach[code] = ReachOfCode(code);
    return reach;
}();
// Looks only at the last range of each list, which is enough as long as the lists stay in
// ascending order. A new range has to be inserted in its place, not appended.
static_assert(kGlobalOnly[std::size(kGlobalOnly) - 1].last < kReachCodes &&
                  kGlobalOrObject[std::size(kGlobalOrObject) - 1].last < kReachCodes &&
                  ReachOfCode(kReachCodes) == Reach::kObject,
              "every code past the table belongs to objects only");

// The bound check also serves codes that ParseAdjective has raised by 1000 or 2000: they lie past
// the table and are read as properties of an object.
Reach ReachOf(uint32_t code)
{
    return code < kReachCodes ? kReach[code] : Reach::kObject;
}

// Reads the token if it is the wanted one. Callers go on after a false result as if the token were
// still unread, and a failure to read also comes back as false.
bool Skip(ZRScriptPoint& sp, ZRTokenType type, uint32_t code)
{
    return ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, type, code) == kZRParseNormal;
}

// An error that is already pending, such as one from a nested expression or from memory running
// out, is kept. The given code is thrown only when nothing more specific has been reported.
ZRParseStatus Fail(ZRScriptPoint& sp, uint16_t code)
{
    return ZRErrorIsPending() ? kZRParseError : ZRScriptPointThrowParseError(sp, code);
}

// Whether the token just read (of that symbol) is the factor-table word of the type and code.
bool IsFactor(const ZRScriptPoint& sp, ZRScriptSymbol symbol, ZRTokenType type, uint32_t code)
{
    return ZRScriptPointTokenIsKeyword(sp, symbol, kZRKeywordTableFactors, type, code);
}

// The current token's factor row, or null for a word that is no keyword.
const ZRKeywordRow* FactorRow(ZRScriptPoint& sp)
{
    const ZRKeywordRow* row = nullptr;
    return sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal ? row : nullptr;
}

}  // namespace

// The node owns its four child nodes and one reference to the custom name. Parse paths that give
// up after an error can therefore leave these members set, while paths that return no match clear
// them first.
ZRProperty::~ZRProperty()
{
    delete m_nameVariable;
    delete m_key;
    delete m_countTarget;
    delete m_target;
    if (m_customName != nullptr)
        ZRValueRelease(m_customName);
}

ZRParseStatus ZRProperty::Parse(ZRScriptPoint& sp, bool afterThe)
{
    // Kept from before "effective", so that a no-match puts back every word read here and the
    // caller can try another reading from the same place.
    ZRScriptPoint start(sp);
    // "effective" and the word after it, or else the word read is the property's. A read that
    // found no word is made once more, so that what it reports is reported as often as before.
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read != kZRParseNormal) {
        read = ZRScriptPointNext(sp, &symbol);
    } else if (IsFactor(sp, symbol, kZRTokenTypeProperty, kZRPropertyEffective)) {
        m_effective = true;
        read = ZRScriptPointNext(sp, &symbol);
    }
    if (read != kZRParseNormal)
        return Fail(sp, kErrorNothingAfterThe);
    // The position is that of the property word itself, not of "effective" before it. Eval and Set
    // report their errors there.
    SetPosition(sp);
    const ZRKeywordRow* row = FactorRow(sp);
    if (row == nullptr) {
        // A custom property: it needs "the" and an object after "of"; without them the words are
        // read another way.
        if (!afterThe) {
            sp.Assign(start);
            return kZRParseNoMatch;
        }
        ZRNameRef name;
        if (!ZRScriptPointGetTokenName(sp, &name))
            return kZRParseError;
        // A variable names the property by its value: "the v of field 1".
        ZRVarRef* variable = nullptr;
        // A variable wins over a literal name: if v is a known variable, "the v of field 1" reads
        // the property that v's value names, and otherwise it reads the custom property called v.
        const ZRParseStatus found = sp.FindVariable(name, &variable);
        if (found == kZRParseError)
            return kZRParseError;
        if (found == kZRParseNormal) {
            // Stored before the keys are parsed, so the destructor frees it if they fail. A
            // bracket here belongs to the variable: in "the v[1] of field 1" the element v[1]
            // holds the property's name.
            m_nameVariable = variable;
            if (variable->ParseKeys(sp) != kZRParseNormal)
                return kZRParseError;
            if (!Skip(sp, kZRTokenTypeOf, 0)) {
                delete m_nameVariable;
                m_nameVariable = nullptr;
                sp.Assign(start);
                return kZRParseNoMatch;
            }
            m_property = kZRPropertyCustomPropertyByVariable;
            return ParseTarget(sp);
        }
        // The node takes a reference of its own, which the destructor or the no-match path below
        // gives back.
        m_customName = ZRRetain(name);
        if (ParseKey(sp, kErrorKey, kErrorKey) != kZRParseNormal)
            return kZRParseError;
        // The key and the name are both cleared before the words are put back, so nothing of the
        // abandoned reading stays in the node.
        if (!Skip(sp, kZRTokenTypeOf, 0)) {
            delete m_key;
            m_key = nullptr;
            ZRValueRelease(m_customName);
            m_customName = nullptr;
            sp.Assign(start);
            return kZRParseNoMatch;
        }
        m_property = kZRPropertyCustomProperty;
        return ParseTarget(sp);
    }
    // Any keyword outside these three cases is a parse error and not a no-match, so no other
    // reading is tried. "URL" counts as a property only after "the".
    if (row->type == kZRTokenTypeProperty)
        m_property = row->code;
    else if (row->type == kZRTokenTypePluralChunk && row->code == kPluralMarked)
        m_property = kPropertyMarked;
    else if (afterThe && row->type == kZRTokenTypeChunk && row->code == kChunkTermURL)
        m_property = kPropertyURL;
    else
        return Fail(sp, kErrorNotProperty);

    // "the number of lines of field 1" is a count, while "the number of card 3" is an ordinary
    // property. ParseTextCount returns no match for the second with the point just after "number",
    // and parsing goes on below.
    if (m_property == kZRPropertyNumber) {
        const ZRParseStatus count = ParseTextCount(sp);
        if (count != kZRParseNoMatch)
            return count;
    }
    if (m_property >= kZRPropertyEngine && m_property <= kZRPropertyHome) {
        // "the home folder": the prefix needs one of the folder words.
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
            return Fail(sp, kErrorAdjectiveWordMissing);
        const ZRKeywordRow* folder = FactorRow(sp);
        if (folder == nullptr || folder->type != kZRTokenTypeProperty || folder->code != kZRPropertyDefaultFolder)
            return Fail(sp, kErrorAdjectiveWordBad);
        // m_property keeps the code of the prefix, not that of the folder word. With no target
        // set, Eval and Set look that prefix up among the global properties.
        return kZRParseNormal;
    }
    // "effective" is left out of the range because it was handled as a prefix above. No match here
    // means that the adjective applies to a property of an object, and m_property may by now hold
    // the combined code.
    if (m_property >= kZRPropertyShort && m_property <= kZRPropertyWorking && m_property != kZRPropertyEffective) {
        const ZRParseStatus adjective = ParseAdjective(sp);
        if (adjective != kZRParseNoMatch)
            return adjective;
    }

    // This has to follow ParseAdjective, since the reach depends on the code as it stands after an
    // adjective was merged into it.
    switch (ReachOf(m_property)) {
    case Reach::kGlobal:
        return kZRParseNormal;
    case Reach::kKeyedGlobal:
        return ParseKey(sp, kErrorGlobalKey, kErrorGlobalKeyClose);
    case Reach::kTool:
        // "the tool()" is complete with its empty parentheses and takes no object. Without them
        // the word may still be followed by "of", so it is treated like the next case.
        if (Skip(sp, kZRTokenTypeOpenParenthesis, 0)) {
            if (!Skip(sp, kZRTokenTypeCloseParenthesis, 0))
                return Fail(sp, kErrorToolParenthesis);
            return kZRParseNormal;
        }
        [[fallthrough]];
    case Reach::kGlobalOrObject: {
        const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        // The script ended after the property word. That is no error here: the property is read as
        // global.
        if (read != kZRParseNormal)
            return kZRParseNormal;
        // The row is looked up before the backup because it depends on the current token. The word
        // then goes back unread for ParseObjectProperty or for the caller. Of the codes in
        // kGlobalOrObject only 661 is above 650, so it alone goes on without an "of".
        const ZRKeywordRow* next = FactorRow(sp);
        ZRScriptPointBackup(sp);
        // Only "textstyle" reads whatever follows as its object.
        if (m_property <= 650 && (next == nullptr || next->type != kZRTokenTypeOf))
            return kZRParseNormal;
        break;
    }
    case Reach::kObject:
        break;
    }
    return ParseObjectProperty(sp, start, afterThe);
}

// Returns normal when the adjective belongs to a function, with m_function set and nothing left to
// parse. Returns no match when it belongs to name, id or owner, and then Parse goes on to the
// object with the changed m_property. "the short name of" leaves kZRPropertyShort +
// kZRPropertyName.
ZRParseStatus ZRProperty::ParseAdjective(ZRScriptPoint& sp)
{
    constexpr uint16_t kErrorAdjectiveNotAllowed = 122;
    constexpr uint16_t kErrorFunctionTakesNone = 144;
    constexpr uint16_t kErrorAdjectiveProperty = 292;
    // The offsets keep two facts in one number: the thousands tell which family was asked for, and
    // the remainder is still the adjective. EvalAdjectiveForm takes them apart again, which works
    // only while adjective codes stay below 1000.
    constexpr uint32_t kEnglishOrWorking = 1000, kSystem = 2000;
    ZRScriptSymbol symbol;
    // A second adjective may follow: "the long system date", "the long internet date".
    ZRScriptPoint afterAdjective(sp);
    // A look ahead at the next word. It is null when nothing follows or the word is no keyword,
    // and then none of the follows() tests hold.
    const ZRKeywordRow* follower = ZRScriptPointNext(sp, &symbol) == kZRParseNormal ? FactorRow(sp) : nullptr;
    const auto follows = [follower](uint32_t code) {
        return follower != nullptr && follower->type == kZRTokenTypeProperty && follower->code == code;
    };
    // In "the long system date" the second adjective is consumed and the code becomes long + 2000.
    // In "the system date" the word ahead is "date", so the code becomes system + 2000 but nothing
    // is consumed. In "the long internet date" internet replaces long altogether.
    bool consumed = true;
    if (m_property == kZRPropertySystem || follows(kZRPropertySystem)) {
        consumed = follows(kZRPropertySystem);
        m_property += kSystem;
    } else if (m_property == kZRPropertyEnglish || m_property == kZRPropertyWorking || follows(kZRPropertyEnglish) ||
               follows(kZRPropertyWorking)) {
        consumed = follows(kZRPropertyEnglish) || follows(kZRPropertyWorking);
        m_property += kEnglishOrWorking;
    } else if (follows(kZRPropertyInternet)) {
        m_property = kZRPropertyInternet;
    } else {
        consumed = false;
    }
    // When the word ahead was no second adjective, it is put back, because the read below has to
    // find it as the word being modified.
    if (!consumed)
        sp.Assign(afterAdjective);
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return Fail(sp, kErrorAdjectiveWordMissing);
    const ZRKeywordRow* word = FactorRow(sp);
    if (word == nullptr)
        return Fail(sp, kErrorAdjectiveWordBad);
    if (word->type == kZRTokenTypeFunction) {
        switch (word->code) {
        case kFunctionDate:
        case kFunctionDateFormat:
        case kFunctionFolders:
        case kFunctionFiles:
        case kFunctionMilliseconds:
        case kFunctionMonthNames:
        case kFunctionSeconds:
        case kFunctionTicks:
        case kFunctionTime:
        case kFunctionWeekdayNames:
            // "internet" goes with the date only: "the internet date" parses, "the internet time"
            // is refused.
            if (m_property == kZRPropertyInternet && word->code != kFunctionDate)
                return Fail(sp, kErrorAdjectiveNotAllowed);
            m_function = word->code;
            return kZRParseNormal;
        case kFunctionScreenRect:
        case kFunctionScreenRects:
            // Only plain "working" fits. "the long working screenrect" gives long + 1000 and is
            // refused, which leaves that code free to mark the plural form below.
            if (m_property != kZRPropertyWorking + kEnglishOrWorking)
                return Fail(sp, kErrorAdjectiveNotAllowed);
            // Both words share one function code. The plural is remembered by turning the
            // adjective into long + 1000, which EvalAdjectiveForm reads back as a request for the
            // long form.
            m_function = kFunctionScreenRect;
            if (word->code == kFunctionScreenRects)
                m_property = kZRPropertyLong + kEnglishOrWorking;
            return kZRParseNormal;
        // The table lists "owner" as a function, yet after an adjective it is a property of an
        // object. So m_function stays zero and no match sends the parse on to the target.
        case kFunctionOwner:
            if (m_property >= kZRPropertyShort && m_property <= kZRPropertyLong)
                m_property += kZRPropertyOwner;
            return kZRParseNoMatch;
        default:
            return Fail(sp, kErrorFunctionTakesNone);
        }
    }
    if (word->type != kZRTokenTypeProperty)
        return Fail(sp, kErrorAdjectiveWordBad);
    // Among the property words only name and id take an adjective.
    if (word->code != kZRPropertyName && word->code != kZRPropertyId)
        return Fail(sp, kErrorAdjectiveProperty);
    if (m_property >= kZRPropertyShort && m_property <= kZRPropertyLong)
        m_property += word->code;
    // The reference goes on as a property of an object.
    return kZRParseNoMatch;
}

// The key is optional: without an opening bracket this succeeds, leaves m_key as it was and puts
// the token back. Callers that need to know whether there was a key look at m_key, which should be
// null on entry because it is overwritten without being freed.
ZRParseStatus ZRProperty::ParseKey(ZRScriptPoint& sp, uint16_t keyError, uint16_t closeError)
{
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return kZRParseNormal;
    if (symbol != kZRScriptSymbolOpenBracket) {
        ZRScriptPointBackup(sp);
        return kZRParseNormal;
    }
    // A bad expression and a missing closing bracket are reported apart only if the caller passes
    // two codes. The keyed globals do so, the object and custom properties pass the same one
    // twice.
    if (sp.ParseExpression(false, true, &m_key) != kZRParseNormal)
        return Fail(sp, keyError);
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolCloseBracket)
        return Fail(sp, closeError);
    return kZRParseNormal;
}

// Decides whether "number" starts a count. Until a countable plural has been accepted, each
// mismatch puts the point back after "number" and returns no match. From then on the words can
// only be a count, and what goes wrong is an error.
ZRParseStatus ZRProperty::ParseTextCount(ZRScriptPoint& sp)
{
    ZRScriptPoint afterNumber(sp);
    ZRScriptSymbol symbol;
    if (!Skip(sp, kZRTokenTypeOf, 0) || ZRScriptPointNext(sp, &symbol) != kZRParseNormal) {
        sp.Assign(afterNumber);
        return kZRParseNoMatch;
    }
    const ZRKeywordRow* plural = FactorRow(sp);
    // "card buttons", "bkgnd fields": controls of cards or of backgrounds only; "marked cards".
    uint32_t qualifier = 0;
    // "card" may be a qualifier or the object itself, and the word after it decides. In "card
    // buttons" a plural control follows, so it is a count. In "card 3" no plural follows, so the
    // words are put back and read as the number property of a card.
    if (plural != nullptr && ((plural->type == kZRTokenTypeChunk && (plural->code == kZRObjectTypeBackground ||
                                                                     plural->code == kZRObjectTypeCard)) ||
                              (plural->type == kZRTokenTypePluralChunk && plural->code == kPluralMarked))) {
        qualifier = plural->code;
        plural = ZRScriptPointNext(sp, &symbol) == kZRParseNormal ? FactorRow(sp) : nullptr;
        // "marked" goes with cards only, while "card" and "background" go with controls only, so
        // "marked buttons" and "card lines" are no counts.
        const bool fits = plural != nullptr && plural->type == kZRTokenTypePluralChunk &&
                          (qualifier == kPluralMarked ? plural->code == kZRObjectTypeCard
                                                      : ZRObjectTypeIsControl(ZRObjectType(plural->code)));
        if (!fits) {
            sp.Assign(afterNumber);
            return kZRParseNoMatch;
        }
    }
    // "marked" is itself a plural chunk word, so it is excluded by name from the range of object
    // kinds. Plurals that are not objects count as pieces of text from kZRChunkTermLine upwards.
    const bool objects = plural != nullptr && plural->type == kZRTokenTypePluralChunk &&
                         plural->code >= kZRObjectTypeStack && plural->code <= kZRObjectTypeField &&
                         plural->code != kPluralMarked;
    if (plural == nullptr || plural->type != kZRTokenTypePluralChunk || (!objects && plural->code < kZRChunkTermLine)) {
        sp.Assign(afterNumber);
        return kZRParseNoMatch;
    }
    m_countKind = plural->code;
    m_countQualifier = qualifier;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    // "the number of cards" may end here, but "the number of lines" needs text to count in, so the
    // same ending is an error for it.
    if (read != kZRParseNormal) {
        if (objects)
            return (m_countObjects = true, kZRParseNormal);  // counted in the default stack
        return Fail(sp, kErrorCountNoContainerAtEnd);
    }
    const ZRKeywordRow* preposition = FactorRow(sp);
    if (preposition == nullptr ||
        (preposition->type != kZRTokenTypeOf && preposition->type != kZRTokenTypeIn)) {
        // The word read is not "of" or "in" and belongs to whatever surrounds the count, so it is
        // returned before the count is closed without a container.
        ZRScriptPointBackup(sp);
        if (objects)
            return (m_countObjects = true, kZRParseNormal);
        return Fail(sp, kErrorCountNoContainer);
    }
    m_countObjects = objects;
    // "the" stays for the chunk to read: "the date" there is a function, "the field" an object.
    m_countTarget = new (std::nothrow) ZRChunk(false);
    if (m_countTarget == nullptr) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    if (m_countTarget->Parse(sp, false) != kZRParseNormal)
        return Fail(sp, kErrorTarget);
    return kZRParseNormal;
}

// With "the" the words have to form a property reference, so trouble is an error. Without it they
// may be an ordinary name, and this puts the point back to start and returns no match as long as
// neither "(" nor "of" has been read.
ZRParseStatus ZRProperty::ParseObjectProperty(ZRScriptPoint& sp, const ZRScriptPoint& start, bool afterThe)
{
    if (!afterThe) {
        // Without "the" only a key, "(" or "of" makes the word a reference: the next token tells.
        ZRScriptSymbol symbol;
        const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        if (read != kZRParseNormal || (symbol != kZRScriptSymbolOpenBracket &&
                                       !IsFactor(sp, symbol, kZRTokenTypeOpenParenthesis, 0) &&
                                       !IsFactor(sp, symbol, kZRTokenTypeOf, 0))) {
            sp.Assign(start);
            return kZRParseNoMatch;
        }
        ZRScriptPointBackup(sp);
    }
    if (ParseKey(sp, kErrorKey, kErrorKey) != kZRParseNormal)
        return kZRParseError;
    const bool parenthesis = Skip(sp, kZRTokenTypeOpenParenthesis, 0);
    // The order of the tests matters: "of" has to be tried before afterThe is looked at, so that
    // it is consumed after "the" too. When "the" was there and "of" is not, parsing goes on and
    // the target is read from the next word.
    if (!parenthesis && !Skip(sp, kZRTokenTypeOf, 0) && !afterThe) {
        // A property word without "the" or "of" is an ordinary name.
        delete m_key;
        m_key = nullptr;
        sp.Assign(start);
        return kZRParseNoMatch;
    }
    if (ParseTarget(sp) != kZRParseNormal)
        return kZRParseError;
    // A closing parenthesis is consumed if it is there, and its absence is not reported.
    if (parenthesis)
        Skip(sp, kZRTokenTypeCloseParenthesis, 0);
    return kZRParseNormal;
}

// Looks one token ahead only to tell a missing object from a bad one: the end of the text gives
// kErrorObjectMissing, and words that do not parse as a chunk give kErrorTarget. The node owns the
// chunk from its creation, so a failed parse needs no cleanup here.
ZRParseStatus ZRProperty::ParseTarget(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return Fail(sp, kErrorObjectMissing);
    ZRScriptPointBackup(sp);
    m_target = new (std::nothrow) ZRChunk(false);
    if (m_target == nullptr) {
        ZRErrorThrowOutOfMemory();
        return kZRParseError;
    }
    // A chunk that names nothing (the words after the property start no chunk) is no target.
    if (m_target->Parse(sp, false) != kZRParseNormal ||
        (m_target->GetOrigin() == kZRChunkOriginNone && !m_target->HasObjectTerms() &&
         !m_target->HasTextChunkTerms() && m_target->GetSource() == nullptr))
        return Fail(sp, kErrorTarget);
    return kZRParseNormal;
}

// True with a null name means there is no key, and an empty key counts as none, so it addresses
// the property as a whole. The caller releases a name it receives. False means the key could not
// be evaluated.
bool ZRProperty::EvalKeyName(ZRExecContext& ctxt, ZRNameRef* out)
{
    *out = nullptr;
    if (m_key == nullptr)
        return true;
    ZRNameRef name = nullptr;
    if (!ctxt.EvalExprAsName(m_key, kErrorKeyEval, &name))
        return false;
    if (ZRNameIsEmpty(name)) {
        ZRValueRelease(name);
        return true;
    }
    *out = name;
    return true;
}

// The order of the tests is part of the meaning. An adjective form leaves only the adjective in
// m_property, so it must not reach the global lookup, and an object count may also have
// m_countTarget set, so it has to be caught before the text count.
void ZRProperty::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_function != 0) {
        EvalAdjectiveForm(ctxt, out);
        return;
    }
    if (m_countObjects) {
        EvalObjectCount(ctxt, out);
        return;
    }
    if (m_countTarget != nullptr) {
        uint32_t count = 0;
        // If the chunks cannot be counted, out is left untouched.
        if (m_countTarget->CountChunks(ctxt, ZRChunkTermCode(m_countKind), m_countQualifier, &count))
            ZRExecValueSetUInt(out, count);
        return;
    }
    if (m_target != nullptr) {
        EvalObjectProperty(ctxt, out);
        return;
    }
    EvalGlobal(ctxt, out);
}

void ZRProperty::EvalAdjectiveForm(ZRExecContext& ctxt, ZRExecValue& out)
{
    constexpr uint32_t kEnglishOrWorking = 1000;
    // For "the long system date" m_property is long + 2000: the remainder gives long back, and the
    // value is at least 1000, so wide is true.
    const uint32_t adjective = m_property % kEnglishOrWorking;
    const bool wide = m_property >= kEnglishOrWorking;  // english, working or system
    switch (m_function) {
    case kFunctionDate:
    case kFunctionDateFormat:
    case kFunctionMonthNames:
    case kFunctionTime:
    case kFunctionMilliseconds:
    case kFunctionSeconds:
    case kFunctionTicks:
    case kFunctionWeekdayNames: {
        // The clock functions read their own forms: the adjective and the word table it chose.
        const int32_t base = adjective >= kZRPropertyShort && adjective <= kZRPropertyInternet ? int32_t(adjective) : 0;
        ZRDateFunction clock(int16_t(m_function), int32_t(m_property - adjective) + base);
        clock.Eval(ctxt, out);
        return;
    }
    case kFunctionFiles:
    case kFunctionFolders: {
        // Only "long" changes these lists. Any other adjective gives the plain list.
        const bool detailed = adjective == kZRPropertyLong;
        ZRStringRef text = nullptr;
        if (m_function == kFunctionFiles)
            detailed ? ZRFilesEvalDetailedFiles(ctxt, &text) : ZRFilesEvalFiles(ctxt, &text);
        else
            detailed ? ZRFilesEvalDetailedFolders(ctxt, &text) : ZRFilesEvalFolders(ctxt, &text);
        // A null text counts as a failure even when no error status was set, and a text that came
        // along with an error is released here because out will not receive it.
        if (ctxt.GetStatus() == kZRExecStatusError || text == nullptr) {
            if (text != nullptr)
                ZRValueRelease(text);
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        ZRExecValueSetWithValueRef(out, text);
        return;
    }
    case kFunctionScreenRect: {
        ZRStringRef text = nullptr;
        // The parse lets only working + 1000 and long + 1000 through to this case, so wide is true
        // for both and the long test tells "screenrects" from "screenrect".
        if (!ZRInterfaceFormatScreenRects(wide, adjective == kZRPropertyLong, &text)) {
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        ZRExecValueSetWithValueRef(out, text);
        return;
    }
    default:
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
}

void ZRProperty::EvalObjectCount(ZRExecContext& ctxt, ZRExecValue& out)
{
    // The default stack is the container unless the script named one, which then replaces it.
    ZRObjectTarget container(ZRdefaultstack.Get(), 0);
    if (m_countTarget != nullptr) {
        ZRObject* object = nullptr;
        uint32_t part = 0;
        if (!m_countTarget->GetObject(ctxt, &object, &part, true))
            return;
        container = ZRObjectTarget(object, part);
    }
    // "marked cards" was parsed as kind card with qualifier marked. The count expects marked as
    // the kind, so the two are rearranged here and no qualifier is passed.
    const bool marked = m_countQualifier == kPluralMarked;
    uint32_t count = 0;
    if (ZRInterfaceCountObjects(ctxt, container, marked ? uint32_t(kZRChunkTermMarked) : m_countKind,
                                marked ? uint32_t(kZRObjectTypeNone) : m_countQualifier, &count))
        ZRExecValueSetUInt(out, count);
}

// Only a target leads to an object. Counts and adjective forms never set m_target, so an attempt
// to set one goes to SetGlobal, where the table lookup decides.
void ZRProperty::Set(ZRExecContext& ctxt, ZRExecValue& value)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_target != nullptr) {
        SetObjectProperty(ctxt, value);
        return;
    }
    SetGlobal(ctxt, value);
}

void ZRProperty::EvalObjectProperty(ZRExecContext& ctxt, ZRExecValue& out)
{
    NamedProperty named;
    if (!EvalPropertyName(ctxt, named))
        return;
    // A non-null custom name chooses the custom property, and named.code is then not used. The
    // name and key are released when named goes out of scope, on the failing paths too.
    const bool read = named.custom != nullptr ? m_target->GetCustomProperty(ctxt, named.custom, named.key, out)
                                              : m_target->GetProperty(ctxt, named.code, named.key, m_effective, out);
    if (!read) {
        // Set again because evaluating the key or the target may have moved the position to
        // another part of the script.
        ctxt.SetLineAndColumn(m_line, m_column);
        ZRexecerrors.AddAtPosition(kErrorNoGetter, m_line, m_column);
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRProperty::SetObjectProperty(ZRExecContext& ctxt, ZRExecValue& value)
{
    NamedProperty named;
    if (!EvalPropertyName(ctxt, named)) {
        // The value has to be released on this path because nothing else will receive it. Further
        // down it is handed to the chunk and not touched again, whether or not the write succeeds.
        ZRExecValueRelease(value);
        return;
    }
    const bool written = named.custom != nullptr
                             ? m_target->SetCustomProperty(ctxt, named.custom, named.key, value)
                             : m_target->SetProperty(ctxt, named.code, named.key, m_effective, value);
    if (!written) {
        ZRexecerrors.AddAtPosition(kErrorObjectSet, m_line, m_column);
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// Holds one reference each to the key and the custom name, so whatever is stored in them has to be
// a reference that may be given up.
ZRProperty::NamedProperty::~NamedProperty()
{
    if (key != nullptr)
        ZRValueRelease(key);
    if (custom != nullptr)
        ZRValueRelease(custom);
}

// Works out code, key and custom name for one access. When a variable names the property, its text
// is split and looked up anew at each evaluation, so the same node can reach different properties
// as the variable changes.
bool ZRProperty::EvalPropertyName(ZRExecContext& ctxt, NamedProperty& named)
{
    if (m_nameVariable == nullptr) {
        named.code = m_property;
        if (!EvalKeyName(ctxt, &named.key))
            return false;
        // Retained because named releases it after use, while the node keeps its own reference for
        // the next evaluation.
        if (m_property == kZRPropertyCustomProperty)
            named.custom = ZRRetain(m_customName);
        return true;
    }
    ZRAutoRef<ZRStringRef> text, base, key;
    if (!ctxt.EvalExprAsString(m_nameVariable, kErrorKeyEval, text.Out()))
        return false;
    if (!ZRPropertySplitNamedText(text.Get(), base.Out(), key.Out()) ||
        (key.Get() != nullptr && !ZRNameCreate(key.Get(), &named.key))) {
        // The lower-level error is dropped so that the script gets one execution error for the
        // key.
        ZRErrorReset();
        return ctxt.ThrowError(kErrorKeyEval);
    }
    // The base is a built-in property when it is exactly one property word.
    ZRScriptPoint point;
    ZRScriptSymbol symbol;
    const ZRKeywordRow* row = nullptr;
    // The last test makes sure that nothing follows the word: a base of two words fails it even if
    // the first is a property, and is then taken as a custom property name.
    if (ZRScriptPointInitWithText(point, base.Get()) && ZRScriptPointNext(point, &symbol) == kZRParseNormal &&
        point.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal && row->type == kZRTokenTypeProperty &&
        ZRScriptPointNext(point, &symbol) != kZRParseNormal) {
        // Scanning the base can leave a pending error and entries in the global parse error list,
        // as reaching its end is part of the test. Both are cleared on either outcome, or a later
        // step could take them for real errors.
        ZRErrorReset();
        ZRErrorListClear(&ZRparseerrors);
        named.code = row->code;
        return true;
    }
    ZRErrorReset();
    ZRErrorListClear(&ZRparseerrors);
    named.code = kZRPropertyCustomProperty;
    if (!ZRNameCreate(base.Get(), &named.custom)) {
        ZRErrorReset();
        return ctxt.ThrowError(kErrorKeyEval);
    }
    return true;
}

// Splits at the first "[" when the text ends in "]": a[b] gives a and b, and a[b[c]] gives a and
// b[c]. Text of any other shape, such as a[b, is all base, and key stays null. The caller releases
// what it receives.
bool ZRPropertySplitNamedText(ZRStringRef text, ZRStringRef* base, ZRStringRef* key)
{
    *base = nullptr;
    *key = nullptr;
    const uint32_t length = ZRStringGetLength(text);
    uint32_t open = 0;
    while (open < length && ZRStringGetCharAtIndex(text, open) != '[')
        open++;
    // Testing for a missing bracket first matters for empty text: open and length are both 0 then,
    // and length - 1 would wrap around.
    if (open == length || length < 2 || ZRStringGetCharAtIndex(text, length - 1) != ']' || open == length - 1)
        return ZRStringCopy(text, base);
    // For a[] both ends are 2, which gives an empty key rather than a null one.
    uint32_t first = open + 1, last = length - 1;  // the key is [first, last)
    // One pair of quotes goes, when there is a pair: a lone quote ("a[\"]") is the key itself.
    if (last - first >= 2 && ZRStringGetCharAtIndex(text, first) == '"' && ZRStringGetCharAtIndex(text, last - 1) == '"') {
        // In a["x y"] the length is 8, so first is 2 and last is 7. Dropping the quotes makes them
        // 3 and 6, and the key is the three characters x y.
        first++;
        last--;
    }
    // The second number of a ZRRange is a length, not an end, hence last - first.
    if (!ZRStringCopySubstring(text, ZRRange{0, open}, base) ||
        !ZRStringCopySubstring(text, ZRRange{first, last - first}, key)) {
        if (*base != nullptr)
            ZRValueRelease(*base);
        *base = nullptr;
        return false;
    }
    return true;
}

void ZRProperty::EvalGlobal(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRNameRef key;
    if (!EvalKeyName(ctxt, &key))
        return;
    // Whether a key is present takes part in the lookup, so the same property can have one row for
    // its whole value and another for a single element.
    const ZRPropertyInfo* row = ZRGlobalPropertyFind(ZRPropertyCode(m_property), m_effective, key != nullptr);
    // A row may exist without a getter, marked by monostate. That is reported just like a property
    // that has no row.
    if (row == nullptr || std::holds_alternative<std::monostate>(row->getter))
        ctxt.ThrowError(kErrorNoGetter);
    else
        ZRExecFetchProperty(ctxt, *row, ZRKeyedObjectTarget(nullptr, 0, key), out);
    if (key != nullptr)
        ZRValueRelease(key);
}

void ZRProperty::SetGlobal(ZRExecContext& ctxt, ZRExecValue& value)
{
    ZRNameRef key;
    if (!EvalKeyName(ctxt, &key)) {
        ZRExecValueRelease(value);
        return;
    }
    const ZRPropertyInfo* row = ZRGlobalPropertyFind(ZRPropertyCode(m_property), m_effective, key != nullptr);
    // The value is released here because it will not be stored. On the other branch it goes to
    // ZRExecStoreProperty and is not released again, so each path disposes of it once.
    if (row == nullptr || std::holds_alternative<std::monostate>(row->setter)) {
        ZRExecValueRelease(value);
        ctxt.ThrowError(kErrorNoSetter);
    } else {
        ZRExecStoreProperty(ctxt, *row, ZRKeyedObjectTarget(nullptr, 0, key), value);
    }
    // The key is released only after the store, since the target built from it is in use until
    // then.
    if (key != nullptr)
        ZRValueRelease(key);
}
