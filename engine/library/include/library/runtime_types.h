// Small bodies of the runtime family: the strict type tests behind "is strictly", the command
// name and arguments the program was started with, and name-based UUIDs.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// Strict type tests on the value's own type; each negated test is the exact negation of its
// partner (a number holding a real is not strictly an integer).
void ZRRuntimeEvalIsStrictlyNothing(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsNotStrictlyNothing(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsStrictlyABoolean(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsNotStrictlyABoolean(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsStrictlyAnInteger(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsNotStrictlyAnInteger(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsStrictlyAReal(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsNotStrictlyAReal(ZRExecContext& ctxt, ZRValueRef value, bool& r);
// A string or a name.
void ZRRuntimeEvalIsStrictlyAString(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsNotStrictlyAString(ZRExecContext& ctxt, ZRValueRef value, bool& r);
// Data.
void ZRRuntimeEvalIsStrictlyABinaryString(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsNotStrictlyABinaryString(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsStrictlyAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRRuntimeEvalIsNotStrictlyAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r);

// The command name (empty when none), the argument array (empty when none), and argument index
// (empty when missing; index 0 is error 862). Outputs are new references.
void ZRRuntimeEvalCommandName(ZRExecContext& ctxt, ZRStringRef& r);
void ZRRuntimeEvalCommandArguments(ZRExecContext& ctxt, ZRArrayRef& r);
void ZRRuntimeEvalCommandArgumentsIndex(ZRExecContext& ctxt, uint32_t index, ZRStringRef& r);

// The name-based UUID of the name (hashed in the native character set) in the namespace, which
// must be a 36-character UUID text in either case (else error 787): version 3 with MD5 when md5
// is set, else version 5 with SHA-1; lower-case text. r is a new reference.
void ZRRuntimeMakeNameBasedUuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, bool md5,
                                ZRStringRef& r);
void ZRRuntimeEvalMD5Uuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, ZRStringRef& r);
void ZRRuntimeEvalSHA1Uuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, ZRStringRef& r);

// the heapSpace and the stackSpace: always 1000000 (memory is not counted out to scripts).
void ZRRuntimeEvalHeapSpace(ZRExecContext& ctxt, int32_t& r);
void ZRRuntimeEvalStackSpace(ZRExecContext& ctxt, int32_t& r);
// hasMemory(n): whether a block of n bytes can be had (it is given back at once). n is any number:
// one past the process's address space is false without asking, and none below 1 byte is true.
// A value that is no number is error 244.
void ZRRuntimeEvalHasMemory(ZRExecContext& ctxt, ZRValueRef bytes, ZRValueRef* r);
// isNumber(value): whether the value's text reads as a number.
void ZRRuntimeEvalIsNumber(ZRExecContext& ctxt, ZRValueRef value, ZRValueRef* r);
// the alternateLanguages: the script languages other than this one that "do ... as" can run, one
// a line; none here.
void ZRRuntimeEvalAlternateLanguages(ZRExecContext& ctxt, ZRStringRef& r);
