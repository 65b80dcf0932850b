// The bodies of the array operators, functions and commands: the array tests, keys and extents,
// the matrix functions, combining arrays into text and splitting text into arrays, the set
// operations, and the array codec. Keys compare by the context's case rule. Results are new
// immutable values the caller releases; a body that fails leaves its result null.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRExpression;

// The keys, one per line, in the array's own order. *out is a new string.
void ZRArraysEvalKeys(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef* out);
// A non-empty array (an empty array counts as an empty value).
void ZRArraysEvalIsAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRArraysEvalIsNotAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRArraysEvalIsAmongTheKeysOf(ZRExecContext& ctxt, ZRNameRef key, ZRArrayRef array, bool& r);
void ZRArraysEvalIsNotAmongTheKeysOf(ZRExecContext& ctxt, ZRNameRef key, ZRArrayRef array, bool& r);

// For each dimension of the keys ("row,column" has two), a line "minimum,maximum"; the empty text
// when the array is empty, a key is not a list of numbers, or the keys differ in dimensions.
void ZRArraysEvalExtents(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef* out);
// The array with the value at "r,c" moved to "c,r"; 601 unless the array is a full matrix.
void ZRArraysEvalTranspose(ZRExecContext& ctxt, ZRArrayRef array, ZRArrayRef* out);
// The matrix product; both empty gives the empty array; 305 when either is not a full matrix or
// the shapes (rows of b against columns of a, and the first indexes) do not fit.
void ZRArraysEvalMatrixMultiply(ZRExecContext& ctxt, ZRArrayRef a, ZRArrayRef b, ZRArrayRef* out);
// The sum over the keys of a of a[k] * b[k]; 891 for a missing key or a value that is no number.
void ZRArraysEvalVectorDotProduct(ZRExecContext& ctxt, ZRArrayRef a, ZRArrayRef b, double& r);

// The array as data: the byte 6 and the tagged value form; with a version (null for none) below
// 7.0 the byte 5 and the object-stream form. A version that is no stack-file version throws 632.
// *out is new data.
void ZRArraysEvalArrayEncode(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef version, ZRDataRef* out);
// The array of encoded data: a first byte 2 is the empty array, above 5 the tagged value form,
// else the object-stream form. Counts are never believed beyond the bytes given and nesting is
// capped; data that does not read fails silently.
void ZRArraysEvalArrayDecode(ZRExecContext& ctxt, ZRDataRef data, ZRArrayRef* out);

// --- Text and arrays. *out is a new string or array.
//
// The values in key order (code-unit order: "10" before "2"), each as text (a nested array as
// empty), joined by delimiter; with a key delimiter (null for none) each is written key,
// key delimiter, value.
void ZRArraysExecCombine(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef delimiter, ZRStringRef keyDelimiter,
                         ZRStringRef* out);
// The values in key order joined by the context's row delimiter.
void ZRArraysExecCombineByRow(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef* out);
// The array's elements are columns, keyed by consecutive positive integers (the first any); row n
// of the text joins line n of every column (empty where a column is used up) with the column
// delimiter, and rows are joined by the row delimiter. A key that is no positive number fails
// silently; keys with a gap give the empty text.
void ZRArraysExecCombineByColumn(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef* out);
// The keys, in the array's own order, joined by delimiter.
void ZRArraysExecCombineAsSet(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef delimiter, ZRStringRef* out);
// The text split at delimiter (and each element at its key delimiter, null for none) under the
// context's options; without a key delimiter the keys are 1, 2, 3 ...
void ZRArraysExecSplit(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef delimiter, ZRStringRef keyDelimiter,
                       ZRArrayRef* out);
// The text's rows (at the row delimiter) cut into cells (at the column delimiter): element n holds
// cell n of every row, one line per row joined by the row delimiter, empty where a row is short.
void ZRArraysExecSplitByColumn(ZRExecContext& ctxt, ZRStringRef text, ZRArrayRef* out);
// Each element of the text split at delimiter becomes a key with the value true.
void ZRArraysExecSplitAsSet(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef delimiter, ZRArrayRef* out);

// --- Set operations on two values; a value that is not a non-empty array takes the rules of
// each operation. *out is a new reference.
void ZRArraysExecUnion(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out);
void ZRArraysExecUnionRecursively(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out);
void ZRArraysExecIntersect(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out);
void ZRArraysExecIntersectRecursively(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out);
void ZRArraysExecDifference(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out);
void ZRArraysExecSymmetricDifference(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out);

// filter [keys | elements of] array [with | without] pattern: a copy of the array without the
// entries whose element (or, with keys, whose key) matches differently from what is wanted
// (without: the matching ones go). The wildcard, regular-expression (301 when it does not compile)
// and "where" forms, the last evaluating the condition with "each" set to each candidate.
void ZRArraysExecFilterWildcard(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef pattern, bool without, bool keys,
                                ZRArrayRef* out);
void ZRArraysExecFilterRegex(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef pattern, bool without, bool keys,
                             ZRArrayRef* out);
void ZRArraysExecFilterExpression(ZRExecContext& ctxt, ZRArrayRef array, ZRExpression* condition, bool without,
                                  bool keys, ZRArrayRef* out);
