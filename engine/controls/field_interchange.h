// The accessors of the field's htmlText and rtfText rows, for the field's property table: the
// whole text of the card the property was named on, or (the range forms) a range of its text.
#pragma once
#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

template <bool Effective>
void ZRFieldGetHTMLTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef& value);
void ZRFieldSetHTMLTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef value);
template <bool Effective>
void ZRFieldGetRangeHTMLTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef& value);
void ZRFieldSetRangeHTMLTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef value);
void ZRFieldGetRTFTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFieldSetRTFTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRFieldGetRangeRTFTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFieldSetRangeRTFTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
