// The byte-stream bodies of the script language's file commands: writing text or binary numeric
// units to a stream in a text encoding, and the standard output and error streams as scripts
// write to them. Outcomes that are not script errors are texts in the result ("error writing
// file"); success clears the result. Engine thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "storage/io_handle.h"

class ZRExecContext;

// The units of "read" and "write", as the units keyword table numbers them.
enum ZRReadUnit : uint32_t {
    kZRReadUnitByte = 1,
    kZRReadUnitChar = 2,
    kZRReadUnitCodepoint = 3,
    kZRReadUnitCodeunit = 4,
    kZRReadUnitInt1 = 5,
    kZRReadUnitInt2 = 6,
    kZRReadUnitInt4 = 7,
    kZRReadUnitInt8 = 8,
    kZRReadUnitItem = 9,
    kZRReadUnitLine = 10,
    kZRReadUnitParagraph = 11,
    kZRReadUnitReal4 = 12,
    kZRReadUnitReal8 = 13,
    kZRReadUnitToken = 14,
    kZRReadUnitSentence = 15,
    kZRReadUnitWord = 16,
    kZRReadUnitTrueword = 17,
    kZRReadUnitUInt1 = 18,
    kZRReadUnitUInt2 = 19,
    kZRReadUnitUInt4 = 20,
    kZRReadUnitUInt8 = 21,
    kZRReadUnitElement = 22,
    kZRReadUnitKey = 23,
};

// Writes text to handle as unit. The text units (char, item, line, word) write the whole text in
// the encoding (a ZRTextEncoding; binary writes native characters). The numeric units read the
// text as numbers separated by commas and write each as the unit's little-endian bytes: int1 and
// uint1 one byte, int2 and uint2 two, int4 and uint4 four, int8 and uint8 eight, real4 and real8
// the IEEE single and double; a value is truncated toward zero and wraps to the unit's width. An
// item that is not a number throws error 222. kZRIOStatusError for any failure, any other unit
// or encoding; whatever went before a failing item has been written.
ZRIOStatus ZRFilesWriteUnits(ZRExecContext& ctxt, ZRIOHandle* handle, ZRStringRef text, uint32_t unit,
                             uint32_t encoding);

// "write ... to stdout" and "write ... to stderr": ZRFilesWriteUnits in the native encoding onto
// the process's standard output or error. A failure sets the result to "error writing file";
// success clears it.
void ZRFilesExecWriteToStdout(ZRExecContext& ctxt, ZRStringRef data, uint32_t unit);
void ZRFilesExecWriteToStderr(ZRExecContext& ctxt, ZRStringRef data, uint32_t unit);
