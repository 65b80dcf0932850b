// The script language's vocabulary: 34 constant keyword tables, each sorted by token under the
// lookup's own comparison (unsigned Windows-1252 bytes with only A-Z folded to lower case) and
// searched by binary search with an exact length match. A row gives a word its token type in that
// table and a code (a statement, function, operator, chunk-term or property code, or an option
// number of the command reading the table). The same word may mean different things in different
// tables; within one table every word occurs once.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

enum ZRTokenType : uint32_t {
    kZRTokenTypeOption = 0,
    kZRTokenTypeHandlerType = 3,
    kZRTokenTypeCommand = 4,
    kZRTokenTypeCase = 5,
    kZRTokenTypeCatch = 6,
    kZRTokenTypeDefault = 7,
    kZRTokenTypeThen = 8,
    kZRTokenTypeElse = 9,
    kZRTokenTypeEnd = 10,  // also the word "tool" in the tools table
    kZRTokenTypeThe = 12,
    kZRTokenTypeChunk = 13,  // chunk term, ordinal, object word or value word
    kZRTokenTypeFinally = 14,
    kZRTokenTypeFunction = 15,
    kZRTokenTypeTool = 16,
    kZRTokenTypeUnaryOperator = 17,
    kZRTokenTypeBinaryOperator = 18,
    kZRTokenTypePlusMinus = 19,  // binary or unary by position
    kZRTokenTypeOpenParenthesis = 20,
    kZRTokenTypeCloseParenthesis = 21,
    kZRTokenTypeProperty = 22,
    kZRTokenTypePreposition = 23,
    kZRTokenTypeOf = 24,  // "of", "on"
    kZRTokenTypeIn = 25,
    kZRTokenTypeTo = 26,  // "to", "rel", "relative"
    kZRTokenTypeFrom = 27,
    kZRTokenTypePluralChunk = 28,
    kZRTokenTypeDeclaration = 29,
    kZRTokenTypeVisualEffect = 30,
    kZRTokenTypeCookieOption = 31,
};

// Token is lower-case native text, except where a row keeps the capital of the name it reports
// ("cursorMovement"); the comparison folds it like the script's word.
struct ZRKeywordRow {
    const char* token;
    ZRTokenType type;
    uint32_t code;
};

enum ZRKeywordTableId : uint32_t {
    kZRKeywordTableAccept = 0,
    kZRKeywordTableAppleEvent = 1,
    kZRKeywordTableDialogKinds = 2,
    kZRKeywordTableCommands = 3,
    kZRKeywordTableDateForms = 4,
    kZRKeywordTableEncryption = 5,
    kZRKeywordTableExitTargets = 6,
    kZRKeywordTableFormats = 7,
    kZRKeywordTableFactors = 8,
    kZRKeywordTableFindModes = 9,
    kZRKeywordTableFlip = 10,
    kZRKeywordTableGoDestinations = 11,
    kZRKeywordTableHandlerTypes = 12,
    kZRKeywordTableScriptPosition = 13,
    kZRKeywordTableLock = 14,
    kZRKeywordTableMark = 15,
    kZRKeywordTableOpenModes = 16,
    kZRKeywordTableWait = 17,
    kZRKeywordTableStreamKinds = 18,
    kZRKeywordTablePlay = 19,
    kZRKeywordTableRecord = 20,
    kZRKeywordTableRepeatForms = 21,
    kZRKeywordTableReset = 22,
    kZRKeywordTableShowHide = 23,
    kZRKeywordTableSort = 24,
    kZRKeywordTableSSL = 25,
    kZRKeywordTableStartStop = 26,
    kZRKeywordTableOptions = 27,
    kZRKeywordTableThereIs = 28,
    kZRKeywordTableTools = 29,
    kZRKeywordTableUnits = 30,
    kZRKeywordTableValueTypes = 31,
    kZRKeywordTableVisualEffects = 32,
    kZRKeywordTableOutputHeaders = 33,
};
constexpr uint32_t kZRKeywordTableCount = 34;

// The longest token of any table: a word longer than this matches no row.
constexpr uint32_t kZRKeywordMaxLength = 27;

// The lookup's fold: only A-Z become lower case.
constexpr uint8_t ZRKeywordFold(uint8_t byte)
{
    return uint8_t(byte - 'A') < 26 ? uint8_t(byte + 0x20) : byte;
}

// The rows of a table in lookup order.
std::span<const ZRKeywordRow> ZRKeywordTableGetRows(ZRKeywordTableId table);

// The row whose token equals the word (native bytes already folded with ZRKeywordFold), or null.
// Never allocates.
const ZRKeywordRow* ZRKeywordTableFindFolded(ZRKeywordTableId table, std::string_view foldedWord);
