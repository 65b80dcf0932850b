// The property accessors of field layout and of ranges of a field's text (their geometry, their
// character and line index, their plain and formatted text), listed in the field's table.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/property_table.h"

class ZRExecContext;

void ZRFieldGetHScrollRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldSetHScrollRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t value);
void ZRFieldGetVScrollRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldSetVScrollRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t value);
void ZRFieldGetFormattedWidthRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldGetFormattedHeightRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldGetFormattedTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFieldGetUnicodeFormattedTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value);
// The plainText: the text with list labels.
void ZRFieldGetPlainTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFieldGetUnicodePlainTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value);
// The heights of the pages the text on display falls into when printed a text area at a time, and
// the characters each holds ("first,last" a line each); nothing while the field is closed.
void ZRFieldGetPageHeightsRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, uint32_t& count,
                              int32_t*& values);
void ZRFieldGetPageRangesRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value);

// Rows of a text range (the target is a ZRTextRangeTarget).
void ZRFieldGetRangeTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFieldSetRangeTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRFieldGetRangeUnicodeTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value);
void ZRFieldSetRangeUnicodeTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef value);
void ZRFieldGetRangePlainTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFieldGetRangeUnicodePlainTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value);
void ZRFieldGetRangeFormattedTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFieldGetRangeUnicodeFormattedTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target,
                                            ZRDataRef& value);
void ZRFieldGetRangeEncodingRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRFieldGetRangeCharIndexRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldGetRangeLineIndexRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldGetRangeFormattedTopRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldGetRangeFormattedLeftRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldGetRangeFormattedWidthRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldGetRangeFormattedHeightRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRFieldGetRangeFormattedRectRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRRectangle32& value);
