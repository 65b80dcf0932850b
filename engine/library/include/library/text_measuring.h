// measureText and measureUnicodeText: the box a text takes in an object's font, as a width, a
// size or bounds relative to the start of its baseline.
#pragma once

#include "foundation/types.h"

class ZRExecContext;
class ZRObject;

// The text measured in the object's effective font (with unicode, the text's characters are the
// bytes of UTF-16 in host order). The mode, compared caselessly: null or "width" gives the width;
// "size" "width,height"; "bounds" "left,top,right,bottom" with the top at minus the ascent. Any
// other mode leaves the status at error; so does running out of memory.
void ZRInterfaceEvalMeasureText(ZRExecContext& ctxt, ZRObject* object, ZRStringRef text, ZRStringRef mode, bool unicode,
                                ZRStringRef* out);
