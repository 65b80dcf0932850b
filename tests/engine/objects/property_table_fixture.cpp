/*
 * Supplies the property tables and vocabularies that table tests run over. Two small valid tables,
 * one based on the other, are built from rows whose accessors do nothing, since only the shape of
 * a row matters here. The broken tables each break one rule of that shape and come with a text
 * naming it. Three functions hand all this out: the engine's tables together with the two valid
 * ones, the broken tables, and the vocabularies. Rows and tables are constants with static
 * lifetime, so the pointers handed out stay valid.
 */
#include "property_table_fixture.h"

#include <iterator>

#include "controls/button.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/property_vocabularies.h"
#include "objects/stack.h"

namespace {

// Empty accessors that give rows a function of the right signature. The getters leave their output
// as the caller set it, so no test can rely on a value read through them. The unsigned pair serves
// both number and enumeration rows.
void GetUnsigned(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t&) {}
void SetUnsigned(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t) {}
void GetBool(ZRExecContext&, const ZRKeyedObjectTarget&, bool&) {}
void SetBool(ZRExecContext&, const ZRKeyedObjectTarget&, bool) {}
void GetString(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef&) {}
void SetString(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef) {}

// One example of each valid shape: a pair of plain and effective rows whose effective half is
// read-only, a property with both a plain string row and a keyed boolean row, a row without a
// setter, and an enumeration with its vocabulary and a chunk scope.
constexpr ZRPropertyInfo kBaseRows[] = {
    {kZRPropertyTextSize, false, kZRPropertyTypeUInt16, {}, GetUnsigned, SetUnsigned, true},
    {kZRPropertyTextSize, true, kZRPropertyTypeUInt16, {}, GetUnsigned, {}, true},
    {kZRPropertyVisible, false, kZRPropertyTypeBool, {}, GetBool, SetBool},
    {kZRPropertyTextStyle, false, kZRPropertyTypeString, {}, GetString, SetString},
    {kZRPropertyTextStyle, false, kZRPropertyTypeBool, {}, GetBool, SetBool, false, true},
    {kZRPropertyName, false, kZRPropertyTypeString, {}, GetString, SetString},
    {kZRPropertyLongId, false, kZRPropertyTypeString, {}, GetString, {}},
    {kZRPropertyTextAlign, false, kZRPropertyTypeEnum, &kZRVocabularyTextAlign, GetUnsigned, SetUnsigned, false,
     false, kZRPropertyChunkScopeText},
};

// Repeats properties of the base table in other shapes: text size is a single unpaired row with
// paragraph scope against the base's pair, name appears a second time without a setter, and the
// long id has no accessor at all.
constexpr ZRPropertyInfo kDerivedRows[] = {
    {kZRPropertyVisible, false, kZRPropertyTypeBool, {}, GetBool, SetBool},
    {kZRPropertyTextSize, false, kZRPropertyTypeUInt16, {}, GetUnsigned, SetUnsigned, false, false,
     kZRPropertyChunkScopeParagraph},
    {kZRPropertyName, false, kZRPropertyTypeString, {}, GetString, SetString},
    {kZRPropertyName, false, kZRPropertyTypeString, {}, GetString, {}},
    {kZRPropertyLongId, false, kZRPropertyTypeString, {}, {}, {}},
};

constexpr ZRPropertyInfo kEffectiveUnpaired[] = {
    {kZRPropertyVisible, true, kZRPropertyTypeBool, {}, GetBool, SetBool},
};
// Both halves are marked as paired, but only the effective one carries the key flag.
constexpr ZRPropertyInfo kHalfPair[] = {
    {kZRPropertyTextSize, false, kZRPropertyTypeUInt16, {}, GetUnsigned, SetUnsigned, true},
    {kZRPropertyTextSize, true, kZRPropertyTypeUInt16, {}, GetUnsigned, SetUnsigned, true, true},
};
// The first two rows form a proper pair. The third repeats the plain half without the pair mark,
// and that is the only fault.
constexpr ZRPropertyInfo kTwins[] = {
    {kZRPropertyTextSize, false, kZRPropertyTypeUInt16, {}, GetUnsigned, SetUnsigned, true},
    {kZRPropertyTextSize, true, kZRPropertyTypeUInt16, {}, GetUnsigned, SetUnsigned, true},
    {kZRPropertyTextSize, false, kZRPropertyTypeUInt16, {}, GetUnsigned, SetUnsigned},
};
// The setter matches the boolean type, so the getter alone is wrong.
constexpr ZRPropertyInfo kWrongGetter[] = {
    {kZRPropertyVisible, false, kZRPropertyTypeBool, {}, GetUnsigned, SetBool},
};
constexpr ZRPropertyInfo kWrongSetter[] = {
    {kZRPropertyName, false, kZRPropertyTypeString, {}, GetString, SetBool},
};
// An enumeration is passed as a number, and without a vocabulary there are no names to translate
// it with.
constexpr ZRPropertyInfo kMissingVocabulary[] = {
    {kZRPropertyTextAlign, false, kZRPropertyTypeEnum, {}, GetUnsigned, SetUnsigned},
};
constexpr ZRPropertyInfo kStrayVocabulary[] = {
    {kZRPropertyTextSize, false, kZRPropertyTypeUInt16, &kZRVocabularyTextAlign, GetUnsigned, SetUnsigned},
};
// The cast forces in a code given as a bare number. The accessors are those of a number row, so
// that the code is the only fault.
constexpr ZRPropertyInfo kUnknownType[] = {
    {kZRPropertyTextSize, false, ZRPropertyType(6), {}, GetUnsigned, SetUnsigned},
};

// The length is deduced from the array, so the count cannot drift from the rows. The table keeps a
// pointer to them, so pass only arrays that outlive it.
template <size_t N>
constexpr ZRPropertyTable Table(const ZRPropertyInfo (&rows)[N])
{
    // No base table, so a fault found can only come from the table's own rows.
    return {nullptr, uint32_t(N), rows};
}

}  // namespace

// constinit makes the compiler reject anything but constant initialisation, so both tables are
// ready before dynamic initialisers in other files run.
constinit const ZRPropertyTable kTestBaseTable = {nullptr, uint32_t(std::size(kBaseRows)), kBaseRows};
constinit const ZRPropertyTable kTestDerivedTable = {&kTestBaseTable, uint32_t(std::size(kDerivedRows)), kDerivedRows};

// A hand-kept list: a new engine table is reached by tests that walk it only once it is added
// here.
std::vector<const ZRPropertyTable*> AllPropertyTables()
{
    return {&kZRObjectPropertyTable, &kZRButtonPropertyTable,
            &kZRCardPropertyTable, &kZRStackPropertyTable, &kZRDispatcherPropertyTable,
            &kTestBaseTable, &kTestDerivedTable};
}

// The tables are returned by value, but their rows are the static arrays above. Give a new case a
// single fault, so that a rejection proves the rule named in its text.
std::vector<BrokenTable> BrokenPropertyTables()
{
    return {
        {"an effective row that is not paired", Table(kEffectiveUnpaired)},
        {"a pair whose halves differ in key flag", Table(kHalfPair)},
        {"a paired and an unpaired twin", Table(kTwins)},
        {"a getter of another type", Table(kWrongGetter)},
        {"a setter of another type", Table(kWrongSetter)},
        {"an enumeration without its vocabulary", Table(kMissingVocabulary)},
        {"a vocabulary on a number", Table(kStrayVocabulary)},
        {"an invalid type code", Table(kUnknownType)},
    };
}

// Also kept by hand, so a new vocabulary must be added here to be covered.
std::vector<const ZRPropertyEnumDescriptor*> AllVocabularies()
{
    return {
        &kZRVocabularyTextAlign, &kZRVocabularyInkNames, &kZRVocabularyEncoding, &kZRVocabularyListStyle,
        &kZRVocabularyTheme, &kZRVocabularyControlType, &kZRVocabularyScriptStatus, &kZRVocabularyStackStyle,
        &kZRVocabularyCharset, &kZRVocabularyCompositorType, &kZRVocabularyStackFullscreenMode,
        &kZRVocabularyButtonStyle, &kZRVocabularyButtonMenuMode, &kZRVocabularyAcceleratorModifiers,
        &kZRVocabularyButtonGravity, &kZRVocabularyLookAndFeel, &kZRVocabularyPaintCompression,
        &kZRVocabularyProcessType, &kZRVocabularySelectionMode, &kZRVocabularySystemAppearance,
        &kZRVocabularyImageResizeQuality, &kZRVocabularyImagePaintCompression, &kZRVocabularyDragAction,
        &kZRVocabularyAllowableDragActions, &kZRVocabularySecurityCategories, &kZRVocabularyLayerMode,
        &kZRVocabularyPlayDestination, &kZRVocabularyGraphicFillRule, &kZRVocabularyGraphicEditMode,
        &kZRVocabularyGraphicCapStyle, &kZRVocabularyGraphicJoinStyle, &kZRVocabularyGraphicStyle,
        &kZRVocabularyScrollbarStyle, &kZRVocabularyScrollbarOrientation, &kZRVocabularyMediaTypes,
        &kZRVocabularyPlayerStatus, &kZRVocabularyFieldStyle, &kZRVocabularyCursorMovement,
        &kZRVocabularyTextDirection, &kZRVocabularyKeyboardType, &kZRVocabularyReturnKeyType,
        &kZRVocabularyPrinterFeatures, &kZRVocabularyPrinterOrientation, &kZRVocabularyPrintJobDuplex,
        &kZRVocabularyErrorMode, &kZRVocabularyOutputLineEndings, &kZRVocabularyOutputTextEncoding,
    };
}
