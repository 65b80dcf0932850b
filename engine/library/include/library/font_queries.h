// The font functions of scripts: fontNames, fontSizes, fontStyles and fontLanguage. Without a
// user interface there are no platform fonts to ask about; with one, every face is scalable and
// has the four styles. The platform's own family names wait for a graphics layer that lists them,
// so fontNames gives only the engine's special names.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// fontNames([kind]): the seven special names ("(Default)" ... "(System)"), one a line, then the
// platform's family names (none here). The kind is not used.
void ZRInterfaceEvalFontNames(ZRExecContext& ctxt, ZRStringRef kind, ZRStringRef* out);
// fontSizes(font): "0" (any size), or empty without a user interface.
void ZRInterfaceEvalFontSizes(ZRExecContext& ctxt, ZRStringRef font, ZRStringRef* out);
// fontStyles(font, size): "plain", "bold", "italic", "bold-italic", one a line, or empty without a
// user interface.
void ZRInterfaceEvalFontStyles(ZRExecContext& ctxt, ZRStringRef font, uint32_t size, ZRStringRef* out);
// fontLanguage(font): the name of the charset the screen gives the font (its name up to the first
// comma).
void ZRInterfaceEvalFontLanguage(ZRExecContext& ctxt, ZRStringRef font, ZRStringRef* out);
