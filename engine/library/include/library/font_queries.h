// The font functions and commands of scripts: fontNames, fontSizes, fontStyles, fontLanguage,
// "start using font file", "stop using font file" and the fontFilesInUse. Without a user
// interface there are no platform fonts to ask about; with one, the families are the platform
// text layer's, every face is scalable and has the four styles.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// fontNames([kind]): the seven special names ("(Default)" ... "(System)"), one a line, then the
// platform's family names sorted ascending (none without a user interface). The kind is not used.
void ZRInterfaceEvalFontNames(ZRExecContext& ctxt, ZRStringRef kind, ZRStringRef* out);
// fontSizes(font): "0" (any size), or empty without a user interface.
void ZRInterfaceEvalFontSizes(ZRExecContext& ctxt, ZRStringRef font, ZRStringRef* out);
// fontStyles(font, size): "plain", "bold", "italic", "bold-italic", one a line, or empty without a
// user interface.
void ZRInterfaceEvalFontStyles(ZRExecContext& ctxt, ZRStringRef font, uint32_t size, ZRStringRef* out);
// fontLanguage(font): the name of the charset the screen gives the font (its name up to the first
// comma).
void ZRInterfaceEvalFontLanguage(ZRExecContext& ctxt, ZRStringRef font, ZRStringRef* out);
// start using font file path [globally]: the resolved path's fonts join the platform's; the
// result is cleared, or "can't load font file". The statement checks the disk permission first.
void ZRInterfaceExecStartUsingFont(ZRExecContext& ctxt, ZRStringRef path, bool globally);
// stop using font file path: the result is cleared, or "can't unload font file".
void ZRInterfaceExecStopUsingFont(ZRExecContext& ctxt, ZRStringRef path);
// the fontFilesInUse: the paths of the font files in use, newest first, one a line.
void ZRInterfaceGetFontFilesInUse(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& count,
                                  ZRStringRef*& lines);
