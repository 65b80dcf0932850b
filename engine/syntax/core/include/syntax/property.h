// The property node: every "the <property>" reference of the script language. Global properties
// are served by the global property table (library/global_properties.h); the node reads and
// writes them through the execution core's typed fetch and store. A property "of" an object (or
// a chunk) goes to what the target chunk names, and so does a custom property: a name no
// vocabulary knows, after "the" and before "of". Counts of text chunks ("the number of lines of
// x") count in their container.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "syntax/expression.h"
#include "syntax/script_point.h"

struct ZRExecValue;
class ZRChunk;
class ZRVarRef;

// Divides the text a variable holds into a property name and a key: "name[key]" (one pair of
// double quotes around the key dropped) or the whole text with no key (*key null). New strings;
// false with out-of-memory pending.
bool ZRPropertySplitNamedText(ZRStringRef text, ZRStringRef* base, ZRStringRef* key);

class ZRProperty : public ZRExpression {
public:
    ZRProperty() = default;
    ~ZRProperty() override;

    // afterThe: "the" was read just before (the "set" statement always passes true). Normal on
    // success; error with a parse error recorded; no-match with nothing recorded and the point
    // back before the property word when the word is no property reference here (a custom name
    // without "the" and "of", or a property word without "the" and "of"): the expression parser
    // then reads it another way.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
    // Stores value (consumed); failure is left in the context's status.
    void Set(ZRExecContext& ctxt, ZRExecValue& value);

    void EvalGlobal(ZRExecContext& ctxt, ZRExecValue& out);
    // The adjective forms: dates and times, files and folders, screen rectangles.
    void EvalAdjectiveForm(ZRExecContext& ctxt, ZRExecValue& out);
    // "the number of cards", "the number of card buttons of card 2": the objects of the kind in
    // the target object, else in the default stack.
    void EvalObjectCount(ZRExecContext& ctxt, ZRExecValue& out);
    void SetGlobal(ZRExecContext& ctxt, ZRExecValue& value);
    // The property of what the target names; a failed read adds 456, a failed write 449, at the
    // node's position.
    void EvalObjectProperty(ZRExecContext& ctxt, ZRExecValue& out);
    void SetObjectProperty(ZRExecContext& ctxt, ZRExecValue& value);

    uint32_t m_countKind = 0;
    // For object counts: 45 background or 46 card controls only, 47 marked cards, else 0.
    uint32_t m_countQualifier = 0;
    uint32_t m_property = 0;
    // The function of an adjective form ("the long files": files), with m_property the adjective
    // (plus 1000 for english or working, 2000 for system); 0 for every other form.
    uint32_t m_function = 0;
    bool m_effective = false;
    // The count is of objects rather than of text chunks.
    bool m_countObjects = false;
    ZRNameRef m_customName = nullptr;
    ZRExpression* m_key = nullptr;
    // What a count counts in ("the number of lines of x"); null for every other form.
    ZRChunk* m_countTarget = nullptr;
    // What an object or custom property belongs to; null for global references.
    ZRChunk* m_target = nullptr;
    // The variable whose value names the property ("the v of field 1"): a property word, or a
    // custom name with an optional "[key]"; null for every other form.
    ZRVarRef* m_nameVariable = nullptr;

private:
    // An optional "[key]" after the property word.
    ZRParseStatus ParseKey(ZRScriptPoint& sp, uint16_t keyError, uint16_t closeError);
    // "the number of <plural> of <container>" for text chunks, and of objects with an optional
    // container; no-match leaves the point after "number" for the other forms.
    ZRParseStatus ParseTextCount(ZRScriptPoint& sp);
    // After an adjective word ("long", "english", "working" ...): an adjective form of a function
    // (normal, m_function set), or name, id or owner with the adjective's code added (no-match: the
    // reference goes on as an object property).
    ZRParseStatus ParseAdjective(ZRScriptPoint& sp);
    ZRParseStatus ParseObjectProperty(ZRScriptPoint& sp, const ZRScriptPoint& start, bool afterThe);
    // The chunk after "of" (or "("): error 294 when nothing follows, 290 when it does not parse.
    ZRParseStatus ParseTarget(ZRScriptPoint& sp);
    // The key evaluated as a name into *out (null when there is no key or it is empty). False
    // with error 422 raised.
    bool EvalKeyName(ZRExecContext& ctxt, ZRNameRef* out);
    // The property a reference to an object names now: its code, or the custom name, and the key.
    struct NamedProperty {
        uint32_t code = 0;
        ZRNameRef custom = nullptr;
        ZRNameRef key = nullptr;
        ~NamedProperty();
    };
    // False with the error raised (422 when the name or key does not evaluate).
    bool EvalPropertyName(ZRExecContext& ctxt, NamedProperty& named);
};
