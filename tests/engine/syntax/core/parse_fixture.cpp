/*
 * Turns the results of the parser into plain text and numbers that tests can compare with
 * literals. A test opens a line with OpenLine, parses it, and then reads the tree with TreeText,
 * the errors with ParseErrorCodes and the unread remainder with RestOfLine. The last of these
 * moves the reading position to where reading stops, so it belongs at the end. The error list and
 * the explicit-variables flag are global, which is why ParseTest resets both before and after each
 * test.
 */
#include "parse_fixture.h"

#include <typeinfo>

#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "syntax/comma_operator.h"
#include "syntax/expression_parser.h"
#include "syntax/handler_call.h"
#include "syntax/literal.h"
#include "syntax/operators.h"
#include "syntax/property.h"
#include "syntax/property_code.h"

namespace {

// The length comes with the characters, so zero bytes inside the string survive. A string without
// native characters shows as "?".
std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return chars == nullptr ? std::string("?") : std::string(chars, length);
}

std::string ValueText(ZRValueRef value)
{
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeName:
        return Text(ZRNameGetString(ZRNameRef(value)));
    case kZRValueTypeCodeString:
        return Text(ZRStringRef(value));
    case kZRValueTypeCodeBoolean:
        // Booleans are compared by pointer with the kZRTrue constant; whatever else has this type
        // code prints as false.
        return value == kZRTrue ? "true" : "false";
    case kZRValueTypeCodeNumber:
        // std::to_string writes six decimals, so a value stored as a number prints as 2.000000,
        // not 2.
        return std::to_string(ZRNumberFetchAsReal(ZRNumberRef(value)));
    default:
        return "?";
    }
}

struct OperatorSymbol {
    const std::type_info& type;
    const char* symbol;
};
const OperatorSymbol kSymbols[] = {
    {typeid(ZRGroupingOperator), "group"}, {typeid(ZRNotOperator), "not"}, {typeid(ZRBitNotOperator), "bitnot"},
    {typeid(ZRPowOperator), "^"}, {typeid(ZRThereIsOperator), "there"}, {typeid(ZRTimesOperator), "*"},
    {typeid(ZROverOperator), "/"}, {typeid(ZRDivOperator), "div"}, {typeid(ZRModOperator), "mod"},
    {typeid(ZRPlusOperator), "+"}, {typeid(ZRMinusOperator), "-"}, {typeid(ZRConcatOperator), "&"},
    {typeid(ZRConcatSpaceOperator), "&&"}, {typeid(ZRLessThanOperator), "<"},
    {typeid(ZRLessThanOrEqualOperator), "<="}, {typeid(ZRGreaterThanOrEqualOperator), ">="},
    {typeid(ZRGreaterThanOperator), ">"}, {typeid(ZRContainsOperator), "contains"},
    {typeid(ZRNotEqualOperator), "<>"}, {typeid(ZREqualOperator), "="}, {typeid(ZRIsOperator), "is"},
    {typeid(ZRBitAndOperator), "bitand"}, {typeid(ZRBitXorOperator), "bitxor"}, {typeid(ZRBitOrOperator), "bitor"},
    {typeid(ZRAndOperator), "and"}, {typeid(ZROrOperator), "or"}, {typeid(ZRWrapOperator), "wrap"},
    {typeid(ZRBeginsWithOperator), "begins"}, {typeid(ZREndsWithOperator), "ends"},
    {typeid(ZRCommaOperator), ","},
};

}  // namespace

// A failed ASSERT_TRUE leaves only this function: the caller runs on, with the failure recorded.
void OpenLine(ZRScriptPoint& sp, const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    ASSERT_TRUE(ZRStringCreateWithCString(text.c_str(), string.Out()));
    ASSERT_TRUE(ZRScriptPointInitForObject(sp, nullptr, nullptr, string.Get()));
}

std::vector<int> ParseErrorCodes()
{
    std::vector<int> codes;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRparseerrors.CopyText(text.Out()))
        return codes;
    std::string lines = Text(text.Get());
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        // std::stoi takes the number at the start of a line and ignores what follows it. It throws
        // on a line that does not begin with a number, an empty one included.
        codes.push_back(std::stoi(lines.substr(start, end - start)));
        start = end + 1;
    }
    return codes;
}

// Recurses through the node's children. A missing node prints as "_", which makes half-built trees
// visible: an "&" whose right side failed to parse gives "(& name _)". A node of a kind not
// handled here gives "?".
std::string TreeText(const ZRExpression* node)
{
    if (node == nullptr)
        return "_";
    if (const auto* literal = dynamic_cast<const ZRLiteral*>(node))
        return ValueText(literal->GetValue());
    if (ZRVarRef* variable = const_cast<ZRExpression*>(node)->GetVariableReference()) {
        const ZRScriptHandler* owner = variable->GetOwner();
        // Without an owning handler the variable holds its own name. Otherwise the reference has
        // only an index, which counts in the handler's parameters or in its locals, so the right
        // table must be chosen first.
        ZRNameRef name = owner == nullptr           ? variable->GetVariable()->GetName()
                         : variable->IsParameter() ? owner->GetFormalParameter(variable->GetIndex()).name
                                                   : owner->GetLocal(variable->GetIndex()).name;
        std::string text = "(var " + Text(ZRNameGetString(name));
        if (variable->GetKeyCount() > 0)
            text.append(" ").append(std::to_string(variable->GetKeyCount()));
        return text + ")";
    }
    if (const auto* call = dynamic_cast<const ZRFunctionCall*>(node))
        return "(call " + Text(ZRNameGetString(call->m_call.m_name)) + ")";
    if (const auto* property = dynamic_cast<const ZRProperty*>(node)) {
        // A code without a name prints as its number, as in "(the 218)".
        const char* name = ZRPropertyCodeGetName(ZRPropertyCode(property->m_property));
        std::string text = std::string("(the ") + (property->m_effective ? "effective " : "") +
                           (name != nullptr ? name : std::to_string(property->m_property));
        if (property->m_key != nullptr)
            text += " [" + TreeText(property->m_key) + "]";
        return text + ")";
    }
    for (const OperatorSymbol& entry : kSymbols) {
        // Compares the exact type, so a class derived from a listed operator does not match its
        // base and needs a row of its own.
        if (typeid(*node) != entry.type)
            continue;
        std::string text = std::string("(") + entry.symbol;
        // Unary operators have no left operand, so it is left out and not shown as "_".
        if (node->m_left != nullptr)
            text.append(" ").append(TreeText(node->m_left));
        return text + " " + TreeText(node->m_right) + ")";
    }
    return "?";
}

std::string RestOfLine(ZRScriptPoint& sp)
{
    std::string rest;
    for (;;) {
        ZRScriptSymbol symbol;
        // Stops at the first status other than normal, be it the line's end or a fault. Tokens are
        // joined by single spaces and quotes are dropped: ["k"] + 1 comes back as [ k ] + 1.
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
            return rest;
        if (!rest.empty())
            rest += " ";
        rest += std::string(sp.GetTokenChars(), sp.GetTokenChars() + sp.GetTokenLength());
    }
}

void ParseTest::SetUp()
{
    ZRErrorListClear(&ZRparseerrors);
    ZRexplicitvariables = false;
}

void ParseTest::TearDown()
{
    ZRErrorListClear(&ZRparseerrors);
    ZRexplicitvariables = false;
}
