// Array bodies. Matrices are arrays keyed "row,column" whose keys fill a rectangle exactly; they
// are read into row-major doubles once, with every size computed in 64 bits and bounded by the
// array's own element count, so no key can make the engine allocate more than the array holds.
#include "library/arrays.h"

#include <algorithm>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "library/interface_values.h"
#include "library/pattern_matchers.h"
#include "foundation/value.h"
#include "storage/io_handle.h"
#include "storage/object_stream.h"
#include "storage/value_serialiser.h"
#include "storage/value_utilities.h"

#include "array_keys_private.h"

namespace {

// ReadMatrix callers and the dot product throw these codes for bad shapes or values that are not
// numbers. Trouble while building a result goes through FailSilently instead and raises no code.
constexpr ZRScriptErrorCode kErrorMatrixMultiply = 305;
constexpr ZRScriptErrorCode kErrorTranspose = 601;
constexpr ZRScriptErrorCode kErrorDotProduct = 891;

// Ends the handler with an error status but throws no script error. Whatever error the foundation
// layer left pending is cleared first. It does not unwind anything, so a caller must return
// straight after it, and its out parameter is then left unset.
void FailSilently(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// The integers of a key written as numbers separated by commas; false for any other key, or for
// a number that is no 32-bit integer once rounded.
bool KeyParts(ZRNameRef key, std::vector<int32_t>& parts)
{
    // Callers reuse one vector for all keys of an array, so the numbers of the previous key must
    // go first. After a false return the vector may still hold a prefix: "1,x" leaves {1}.
    parts.clear();
    ZRStringRef text = ZRNameGetString(key);
    const uint32_t length = ZRStringGetLength(text);
    uint32_t start = 0;
    for (;;) {
        // Each pass takes the stretch from start to the next comma. For "2,-3" the stretches are 0
        // to 1 and then 2 to 4. An empty stretch is refused, which covers the empty key, "1,,2"
        // and a trailing comma as in "2,".
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(text, end) != u',')
            ++end;
        ZRAutoRef<ZRNumberRef> number;
        if (end == start || !ZRNumberParseOffset(text, start, end - start, number.Out())) {
            // A key that is no number is an ordinary answer here, not a failure, so the parser's
            // error must not stay pending for the caller.
            ZRErrorReset();
            return false;
        }
        // A number that rounds outside the 32-bit range (or NaN) names no cell.
        const double real = ZRNumberFetchAsReal(number.Get());
        // The bounds lie half a unit outside the integer range because the number is rounded
        // afterwards: 2147483647.4 is accepted, 2147483647.5 is not. The test is written as a
        // negation so that NaN, for which both comparisons are false, is refused too.
        if (!(real > double(INT32_MIN) - 0.5 && real < double(INT32_MAX) + 0.5))
            return false;
        parts.push_back(ZRNumberFetchAsInteger(number.Get()));
        if (end == length)
            return true;
        start = end + 1;
    }
}

// Both bounds are inclusive, so an extent spans maximum - minimum + 1 numbers. That size can
// exceed 32 bits and has to be computed in 64.
struct Extent {
    int32_t minimum;
    int32_t maximum;
};

// The extents of every key dimension; false when a key is not numeric or the dimensions differ.
bool Extents(ZRArrayRef array, std::vector<Extent>& extents)
{
    extents.clear();
    std::vector<int32_t> parts;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    bool first = true;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        if (!KeyParts(key, parts))
            return false;
        // The first key fixes the number of dimensions and starts each extent as a single point;
        // later keys only widen them. Keys "1,1" and "2,3" give the extents 1 to 2 and 1 to 3.
        if (first) {
            for (int32_t part : parts)
                extents.push_back({part, part});
            first = false;
            continue;
        }
        if (parts.size() != extents.size())
            return false;
        for (size_t i = 0; i < parts.size(); ++i) {
            extents[i].minimum = std::min(extents[i].minimum, parts[i]);
            extents[i].maximum = std::max(extents[i].maximum, parts[i]);
        }
    }
    // An empty array never clears first, so it has no extents and counts as a failure.
    return !first;
}

// A full two-dimensional array read as numbers (or, with numbers off, only checked for shape).
struct Matrix {
    int64_t rows = 0;
    int64_t columns = 0;
    // The lowest row and column numbers among the keys. Subtracting them turns a key's numbers
    // into the zero-based positions that At takes, so a matrix need not start at 1.
    int32_t firstRow = 0;
    int32_t firstColumn = 0;
    // Stays empty when the matrix was read only for its shape, so At may be called only after a
    // read with numbers set.
    std::vector<double> cells;  // row-major

    // Takes zero-based positions and checks no bounds. With 3 columns, row 1 and column 2 reach
    // cell 1 * 3 + 2 = 5.
    double At(int64_t row, int64_t column) const { return cells[size_t(row * columns + column)]; }
};

// False when the array is not a matrix or a value does not convert (with numbers set).
bool ReadMatrix(ZRExecContext& ctxt, ZRArrayRef array, bool numbers, Matrix& matrix)
{
    std::vector<Extent> extents;
    if (!Extents(array, extents) || extents.size() != 2)
        return false;
    matrix.firstRow = extents[0].minimum;
    matrix.firstColumn = extents[1].minimum;
    // One operand is widened before the subtraction; a span from INT32_MIN to INT32_MAX would
    // overflow in 32 bits.
    matrix.rows = int64_t(extents[0].maximum) - extents[0].minimum + 1;
    matrix.columns = int64_t(extents[1].maximum) - extents[1].minimum + 1;
    // A side may reach 2^32: the product is taken only for sides within the count, where it fits
    // in 64 unsigned bits.
    const uint32_t count = ZRArrayGetCount(array);
    // The cell count must equal the element count exactly. Keys "1,1", "1,2" and "2,1" span 2 by 2
    // = 4 cells for 3 elements and are refused, and "1,1" with "5,5" already fails because 5 rows
    // exceed 2 elements. Everything allocated below is sized by count.
    if (matrix.rows > count || matrix.columns > count || uint64_t(matrix.rows) * uint64_t(matrix.columns) != count)
        return false;
    // There are as many elements as cells, so if no cell is met twice, every cell has been met.
    // This is what proves the rectangle full without a second pass.
    std::vector<bool> filled(count, false);
    if (numbers)
        matrix.cells.assign(count, 0.0);
    std::vector<int32_t> parts;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        // The result needs no check: Extents has already accepted each key of this array and found
        // two numbers in it.
        KeyParts(key, parts);
        // The index stays below count because the extents were taken from these same keys. With
        // first row 1, first column 1 and 3 columns, key "2,3" gives 1 * 3 + 2 = 5.
        const size_t cell =
            size_t((int64_t(parts[0]) - matrix.firstRow) * matrix.columns + (int64_t(parts[1]) - matrix.firstColumn));
        if (filled[cell])
            return false;  // two spellings of one cell leave another cell empty
        filled[cell] = true;
        if (numbers) {
            bool converted;
            ctxt.TryToConvertToReal(value, &converted, &matrix.cells[cell]);
            if (!converted)
                return false;
        }
    }
    return true;
}

// Freezes a mutable result into *out; false (failed silently) when memory runs out.
void Freeze(ZRExecContext& ctxt, ZRAutoRef<ZRArrayRef>& array, ZRArrayRef* out)
{
    // A successful copy has consumed the mutable array, so Take only makes the holder forget it;
    // without that the holder would release it a second time. After a failure the holder still
    // owns it and releases it as usual.
    if (ZRArrayCopyAndRelease(array.Get(), out))
        (void)array.Take();
    else
        FailSilently(ctxt);
}

bool MakeCellKey(int64_t row, int64_t column, ZRNameRef* out)
{
    // The callers pass row and column numbers that lie in the 32-bit range, at most 11 characters
    // each, so the longest key is 23 characters and its terminator fits. Numbers of full 64-bit
    // width would not fit, and length would then run past the buffer.
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%" PRId64 ",%" PRId64, row, column);
    return ZRNameCreateWithNativeChars(text, uint32_t(length), out);
}

}  // namespace

void ZRArraysEvalKeys(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef* out)
{
    if (!ZRArrayListKeys(array, u'\n', out))
        FailSilently(ctxt);
}

void ZRArraysEvalIsAnArray(ZRExecContext&, ZRValueRef value, bool& r)
{
    // An empty array does not count as an array here, and neither does null. The type test has to
    // come before the cast.
    r = value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeArray &&
        !ZRArrayIsEmpty(static_cast<ZRArrayRef>(value));
}

void ZRArraysEvalIsNotAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRArraysEvalIsAnArray(ctxt, value, r);
    r = !r;
}

void ZRArraysEvalIsAmongTheKeysOf(ZRExecContext& ctxt, ZRNameRef key, ZRArrayRef array, bool& r)
{
    ZRValueRef value;
    // Only the presence of the key matters; the fetched value is dropped, so a key that holds an
    // empty value still counts. Case is treated as the handler's caseSensitive setting says.
    r = ZRArrayFetchValue(array, ctxt.GetKeysCaseSensitive(), key, &value);
}

void ZRArraysEvalIsNotAmongTheKeysOf(ZRExecContext& ctxt, ZRNameRef key, ZRArrayRef array, bool& r)
{
    ZRArraysEvalIsAmongTheKeysOf(ctxt, key, array, r);
    r = !r;
}

void ZRArraysEvalExtents(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef* out)
{
    std::vector<Extent> extents;
    std::string text;
    // The text is built only on success, since a failed call may leave extents half filled. Keys
    // "1,1" and "2,3" yield the lines "1,2" and "1,3"; an empty array or one with other keys
    // yields empty text, not an error.
    if (Extents(array, extents)) {
        for (const Extent& extent : extents) {
            if (!text.empty())
                text += '\n';
            text += std::to_string(extent.minimum) + "," + std::to_string(extent.maximum);
        }
    }
    if (!ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), out))
        FailSilently(ctxt);
}

void ZRArraysEvalTranspose(ZRExecContext& ctxt, ZRArrayRef array, ZRArrayRef* out)
{
    Matrix shape;
    // Only the shape is checked, so the elements may be values of any kind and move over
    // unconverted. An empty array has no shape and throws.
    if (!ReadMatrix(ctxt, array, false, shape)) {
        ctxt.ThrowError(kErrorTranspose);
        return;
    }
    ZRAutoRef<ZRArrayRef> result;
    if (!ZRArrayCreateMutable(result.Out()))
        return FailSilently(ctxt);
    std::vector<int32_t> parts;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        KeyParts(key, parts);
        ZRAutoRef<ZRNameRef> swapped;
        // The new key is written from the parsed integers with row and column exchanged, so the
        // value under "2,3" goes under "3,2". The shape check has ruled out two keys for one cell,
        // so no element overwrites another.
        if (!MakeCellKey(parts[1], parts[0], swapped.Out()) ||
            !ZRArrayStoreValue(result.Get(), ctxt.GetKeysCaseSensitive(), swapped.Get(), value))
            return FailSilently(ctxt);
    }
    Freeze(ctxt, result, out);
}

void ZRArraysEvalMatrixMultiply(ZRExecContext& ctxt, ZRArrayRef a, ZRArrayRef b, ZRArrayRef* out)
{
    // Two empty arrays multiply to an empty one. If only one is empty, the test below throws
    // instead.
    if (ZRArrayIsEmpty(a) && ZRArrayIsEmpty(b)) {
        *out = ZRRetain(kZREmptyArray);
        return;
    }
    Matrix left, right;
    // Besides the usual rule that the left has as many columns as the right has rows, both
    // matrices must start at the same row and column number. The order matters: the sizes are
    // compared only after both reads have succeeded.
    if (ZRArrayIsEmpty(a) || ZRArrayIsEmpty(b) || !ReadMatrix(ctxt, a, true, left) ||
        !ReadMatrix(ctxt, b, true, right) || right.rows != left.columns || left.firstRow != right.firstRow ||
        left.firstColumn != right.firstColumn) {
        ctxt.ThrowError(kErrorMatrixMultiply);
        return;
    }
    ZRAutoRef<ZRArrayRef> result;
    if (!ZRArrayCreateMutable(result.Out()))
        return FailSilently(ctxt);
    for (int64_t i = 0; i < left.rows; ++i) {
        for (int64_t j = 0; j < right.columns; ++j) {
            double sum = 0;
            for (int64_t k = 0; k < left.columns; ++k)
                sum += left.At(i, k) * right.At(k, j);
            ZRAutoRef<ZRNameRef> key;
            ZRAutoRef<ZRNumberRef> number;
            // Result keys start at the shared origin. A matrix of 2 rows and 3 columns times one
            // of 3 rows and 2 columns, both starting at 1, gives the keys "1,1" to "2,2".
            if (!MakeCellKey(left.firstRow + i, left.firstColumn + j, key.Out()) ||
                !ZRNumberCreateWithReal(sum, number.Out()) ||
                !ZRArrayStoreValue(result.Get(), ctxt.GetKeysCaseSensitive(), key.Get(), number.Get()))
                return FailSilently(ctxt);
        }
    }
    Freeze(ctxt, result, out);
}

void ZRArraysEvalVectorDotProduct(ZRExecContext& ctxt, ZRArrayRef a, ZRArrayRef b, double& r)
{
    const bool caseSensitive = ctxt.GetKeysCaseSensitive();
    double sum = 0;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef left;
    // The walk follows the keys of a alone. Each must have a number in b, while keys found only in
    // b are ignored: {x:1, y:2} with {x:3, y:4, z:5} gives 3 + 8 = 11. An empty a gives 0.
    while (ZRArrayIterate(a, &iterator, &key, &left)) {
        ZRValueRef right;
        double x, y;
        // Both flags start false so that the single test of rightNumber below covers three cases:
        // a left value that is no number, a key missing from b, and a right value that is no
        // number. x and y are read only when both conversions succeeded.
        bool leftNumber = false, rightNumber = false;
        ctxt.TryToConvertToReal(left, &leftNumber, &x);
        if (leftNumber && ZRLibraryArrayFetchValue(b, caseSensitive, key, &right))
            ctxt.TryToConvertToReal(right, &rightNumber, &y);
        if (!rightNumber) {
            ctxt.ThrowError(kErrorDotProduct);
            return;
        }
        sum += x * y;
    }
    r = sum;
}

void ZRArraysEvalArrayEncode(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef version, ZRDataRef* out)
{
    // The version reads as the save command's format does: a text that names no stack-file version
    // fails with 632 rather than choosing a form.
    uint32_t number = kZRStackFileVersionNewest;
    if (version != nullptr) {
        kZRPropertyCustomStackFileVersion.parse(ctxt, version, &number);
        if (ctxt.HasError())
            return;
    }
    // Versions below 7000 get the object stream form, led by the byte 5; later ones get the value
    // serialiser's form, led by the byte 6. ZRArraysEvalArrayDecode picks its reader by this first
    // byte, so the two must change together.
    const bool legacy = number < 7000;
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    if (handle == nullptr)
        return FailSilently(ctxt);
    bool written;
    if (legacy) {
        // The stream lives only within this block, so it is flushed and destroyed before the
        // handle beneath it is released or its data taken.
        ZRObjectOutputStream stream(handle);
        written = stream.Valid() && stream.WriteUInt8(5) == kZRIOStatusNormal &&
                  ZRArraySaveToObjectStream(array, false, &stream) == kZRIOStatusNormal &&
                  stream.Flush(true) == kZRIOStatusNormal;
    } else {
        const uint8_t format = 6;
        written = ZRIOWrite(&format, 1, 1, handle) == kZRIOStatusNormal &&
                  ZRIOWriteValue(array, handle) == kZRIOStatusNormal;
    }
    // Starts as null so that the cleanup below is given a defined pointer even when taking the
    // data fails.
    void* bytes = nullptr;
    uint32_t length = 0;
    if (!written) {
        ZRIOHandleRelease(&handle);
        return FailSilently(ctxt);
    }
    // Taking the data closes the handle and passes its buffer to this function, and creating the
    // data object passes the buffer on. If the second step fails the buffer still belongs here and
    // must be freed by hand.
    if (ZRIOHandleTakeDataAndClose(handle, &bytes, &length) != kZRIOStatusNormal ||
        !ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), length, out)) {
        ZRMemoryDeallocate(bytes);
        FailSilently(ctxt);
    }
}

void ZRArraysEvalArrayDecode(ZRExecContext& ctxt, ZRDataRef data, ZRArrayRef* out)
{
    const uint32_t length = ZRDataGetLength(data);
    // Without a first byte there is no format to read, so empty data fails rather than decoding to
    // an empty array.
    if (length == 0)
        return FailSilently(ctxt);
    const uint8_t format = ZRDataGetByteAtIndex(data, 0);
    // This format stands for an empty array by its first byte alone, and whatever follows is not
    // looked at. The encoder above does not write it.
    if (format == 2) {
        *out = ZRRetain(kZREmptyArray);
        return;
    }
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(ZRDataGetBytePtr(data), length);
    if (handle == nullptr)
        return FailSilently(ctxt);
    ZRAutoRef<ZRValueRef> value;
    bool read;
    if (format > 5) {
        // The format byte was read from the data directly, so the handle still stands before it
        // and has to be moved past it. This form can carry any kind of value, hence the check that
        // an array came out.
        read = ZRIOSeekAbsolute(handle, 1) == kZRIOStatusNormal && ZRIOReadValue(value.Out(), handle) == kZRIOStatusNormal &&
               ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeArray;
    } else {
        ZRAutoRef<ZRArrayRef> array;
        // Read only to move the stream past the format byte, which has already chosen this branch.
        uint8_t byte;
        ZRObjectInputStream stream(handle, length, false);
        read = ZRArrayCreateMutable(array.Out()) && stream.ReadUInt8(&byte) == kZRIOStatusNormal &&
               ZRArrayLoadFromObjectStream(array.Get(), &stream) == kZRIOStatusNormal;
        if (read) {
            ZRArrayRef frozen;
            read = ZRArrayCopy(array.Get(), &frozen);
            value.Reset(frozen);
        }
    }
    // The handle is released before the outcome is looked at, so success and failure share one
    // cleanup.
    ZRIOHandleRelease(&handle);
    if (!read)
        return FailSilently(ctxt);
    *out = static_cast<ZRArrayRef>(value.Take());
}

// --- Text and arrays.

namespace {

// Neither reference is retained, so a list of pairs is good only while the array it was read from
// is alive and unchanged.
struct Pair {
    ZRNameRef key;
    ZRValueRef value;
};

// Orders integer key texts by value. The texts have no leading zeros, so among keys of one sign
// the shorter is nearer zero, and keys of equal length compare by their digits; "-0" comes just
// before "0". No key is parsed, so keys of any length order exactly.
bool IntegerKeyIsLess(ZRStringRef a, ZRStringRef b)
{
    const uint32_t lengthA = ZRStringGetLength(a), lengthB = ZRStringGetLength(b);
    const bool negativeA = lengthA != 0 && ZRStringGetCharAtIndex(a, 0) == '-';
    const bool negativeB = lengthB != 0 && ZRStringGetCharAtIndex(b, 0) == '-';
    // The sign decides first, so any negative key precedes any other and the comparisons below
    // deal with one sign only.
    if (negativeA != negativeB)
        return negativeA;
    // "9" precedes "10" because it is shorter; for negative keys the longer one is further from
    // zero, so "-10" precedes "-9".
    if (lengthA != lengthB)
        return negativeA ? lengthA > lengthB : lengthA < lengthB;
    // With equal lengths the text order is the order of magnitude, which is turned round for
    // negative keys: "-3" sorts before "-5" as text, but -5 is the lesser number.
    const int order = ZRStringCompareTo(a, b, kZRStringOptionExact);
    return negativeA ? order > 0 : order < 0;
}

// The elements sorted by key: by value when every key is an integer, so that a split text combines
// back in its own order, else in code-unit order. False (failed silently) when memory runs out.
bool SortedPairs(ZRExecContext& ctxt, ZRArrayRef array, std::vector<Pair>& pairs)
{
    try {
        // Reserving the full count here keeps push_back in the loop from allocating, so this is
        // the one place where the list can run out of memory.
        pairs.reserve(ZRArrayGetCount(array));
    } catch (const std::bad_alloc&) {
        FailSilently(ctxt);
        return false;
    }
    uintptr_t iterator = 0;
    Pair pair;
    bool integerKeys = true;
    while (ZRArrayIterate(array, &iterator, &pair.key, &pair.value)) {
        pairs.push_back(pair);
        // One key that is no integer switches the whole array to text order. Keys 1, 2 and 10 sort
        // as 1, 2, 10, but with a further key "x" they sort as 1, 10, 2, x.
        integerKeys = integerKeys && ZRStringIsInteger(ZRNameGetString(pair.key));
    }
    if (integerKeys)
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return IntegerKeyIsLess(ZRNameGetString(a.key), ZRNameGetString(b.key));
        });
    else
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return ZRStringCompareTo(ZRNameGetString(a.key), ZRNameGetString(b.key), kZRStringOptionExact) < 0;
        });
    return true;
}

// The value's text; a nested array is empty.
bool ElementText(ZRExecContext& ctxt, ZRValueRef value, ZRAutoRef<ZRStringRef>& out)
{
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray) {
        // The shared empty string is retained so that the holder's later release is balanced, as
        // it is for a converted text.
        out.Reset(ZRRetain(kZREmptyString));
        return true;
    }
    return ctxt.ConvertToString(value, out.Out());
}

void JoinSorted(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef delimiter, ZRStringRef keyDelimiter,
                ZRStringRef* out)
{
    std::vector<Pair> pairs;
    if (!SortedPairs(ctxt, array, pairs))
        return;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return FailSilently(ctxt);
    for (size_t i = 0; i < pairs.size(); ++i) {
        ZRAutoRef<ZRStringRef> value;
        if (!ElementText(ctxt, pairs[i].value, value))
            return;
        // The delimiter goes before each element but the first, so none trails. With delimiters
        // "," and ":", {1:a, 2:b} becomes "1:a,2:b"; with a null key delimiter the keys are left
        // out and it becomes "a,b".
        if ((i != 0 && !ZRStringAppend(text.Get(), delimiter)) ||
            (keyDelimiter != nullptr && (!ZRStringAppend(text.Get(), ZRNameGetString(pairs[i].key)) ||
                                         !ZRStringAppend(text.Get(), keyDelimiter))) ||
            !ZRStringAppend(text.Get(), value.Get()))
            return FailSilently(ctxt);
    }
    if (!ZRStringCopyAndRelease(text.Get(), out))
        return FailSilently(ctxt);
    (void)text.Take();
}

bool IsFullArray(ZRValueRef value)
{
    // Empty arrays are treated like values that are no arrays, which sends them to ChooseOperand
    // instead of the element-by-element work.
    return value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeArray &&
           !ZRArrayIsEmpty(static_cast<ZRArrayRef>(value));
}

enum class SetOperation { kUnion, kIntersect, kDifference, kSymmetricDifference };

// The result of an operation where an operand is not an array with elements.
ZRValueRef ChooseOperand(SetOperation operation, ZRValueRef left, ZRValueRef right)
{
    // Callers come here only when at least one operand is not an array with elements. The result
    // is borrowed from an operand or is the shared empty string, so a caller that hands it out has
    // to retain it.
    const bool leftArray = IsFullArray(left), rightArray = IsFullArray(right);
    ZRValueRef chosen = left;
    switch (operation) {
    case SetOperation::kUnion:
    case SetOperation::kSymmetricDifference:
        // An array with elements wins over anything else; when neither side is one, the left is
        // returned, even if it is plain text.
        chosen = rightArray ? right : left;
        break;
    case SetOperation::kIntersect:
        // If the left is an array with elements the right is not one, so they share nothing and
        // the result is empty. A left that is no such array comes back unchanged.
        chosen = leftArray ? kZREmptyString : left;
        break;
    case SetOperation::kDifference:
        break;
    }
    // A null operand becomes the empty string, so callers need not deal with null.
    return chosen != nullptr ? chosen : kZREmptyString;
}

bool FreezeInto(ZRExecContext& ctxt, ZRAutoRef<ZRArrayRef>& result, ZRValueRef* out)
{
    ZRArrayRef frozen;
    // As in Freeze, the holder must forget the array once the copy has consumed it. The bool
    // result lets a loop stop when the copy fails.
    if (!ZRArrayCopyAndRelease(result.Get(), &frozen)) {
        FailSilently(ctxt);
        return false;
    }
    (void)result.Take();
    *out = frozen;
    return true;
}

// One pair of arrays of a union or intersection: the left copied and changed by the right. The
// arrays and the key under which the result goes into the pair below are borrowed from that pair.
struct SetFrame {
    ZRArrayRef left;
    ZRArrayRef right;
    ZRNameRef key;
    bool exactKey;  // whether key is stored into the frame below case-sensitively
    ZRAutoRef<ZRArrayRef> result;
    // Keeps the frame's place in the array it walks. When a nested frame is finished, the frame
    // below resumes at the key after the one that led into the nest.
    uintptr_t iterator = 0;
};

// Union and intersection. Recursively, pairs of arrays under a key of both are worked on as frames
// of a list rather than by recursion, so that a deep nest cannot overflow the stack: a frame whose
// keys are all done is frozen into the frame below it under its key.
void UniteOrIntersect(ZRExecContext& ctxt, bool unite, bool recursive, ZRArrayRef left, ZRArrayRef right,
                      ZRValueRef* out)
{
    const SetOperation operation = unite ? SetOperation::kUnion : SetOperation::kIntersect;
    const bool caseSensitive = ctxt.GetKeysCaseSensitive();
    std::vector<SetFrame> frames;
    try {
        // The bottom frame has no parent, so its null key and its exact flag are never used: the
        // loop returns as soon as this frame is popped.
        frames.push_back(SetFrame{left, right, nullptr, true, {}, 0});
        if (!ZRArrayMutableCopy(left, frames.back().result.Out()))
            return FailSilently(ctxt);
        while (!frames.empty()) {
            SetFrame& frame = frames.back();
            ZRNameRef key;
            ZRValueRef value, other;
            // A union walks the right array's keys, an intersection the left's.
            if (ZRArrayIterate(unite ? frame.right : frame.left, &frame.iterator, &key, &value)) {
                bool exact;
                // When the lookup matched only another spelling, exact is false and the later
                // store must ignore case too. With "Name" on the left and "name" on the right, a
                // case-sensitive store would add a second element instead of replacing the left
                // one.
                const bool both =
                    ZRLibraryArrayFetchValue(unite ? frame.left : frame.right, caseSensitive, key, &other, &exact);
                // The result is a copy of the left array: an intersection's keys are its own, and a
                // union's reach the left element the lookup found.
                if (!unite)
                    exact = true;
                // Whichever array is walked, a is now the left value and b the right, which the
                // choice of operand and the nested frame both depend on.
                ZRValueRef a = unite ? other : value, b = unite ? value : other;
                bool stored = true;
                if (!both) {
                    // A union adds a key the left lacks in every spelling as it is written.
                    stored = unite ? ZRArrayStoreValue(frame.result.Get(), true, key, value)
                                   : ZRArrayRemoveValue(frame.result.Get(), true, key);
                } else if (recursive && IsFullArray(a) && IsFullArray(b)) {
                    ZRAutoRef<ZRArrayRef> copy;
                    if (!ZRArrayMutableCopy(static_cast<ZRArrayRef>(a), copy.Out()))
                        return FailSilently(ctxt);
                    // frame is not used again before the loop takes the new last frame.
                    frames.push_back(SetFrame{static_cast<ZRArrayRef>(a), static_cast<ZRArrayRef>(b), key, exact,
                                              std::move(copy), 0});
                } else if (recursive) {
                    stored = ZRArrayStoreValue(frame.result.Get(), exact, key, ChooseOperand(operation, a, b));
                }
                if (!stored)
                    return FailSilently(ctxt);
                continue;
            }
            // The walk of the last frame is over, so its result is final and can be frozen and
            // handed down.
            ZRAutoRef<ZRValueRef> done;
            if (!FreezeInto(ctxt, frame.result, done.Out()))
                return;
            // Taken out before pop_back destroys the frame, since frame refers to nothing after
            // that.
            const ZRNameRef doneKey = frame.key;
            const bool doneExact = frame.exactKey;
            frames.pop_back();
            if (frames.empty()) {
                *out = done.Take();
                return;
            }
            // The last frame is now the parent. The store replaces the original nested array,
            // which the parent's copy still held under this key, with the finished one.
            if (!ZRArrayStoreValue(frames.back().result.Get(), doneExact, doneKey, done.Get()))
                return FailSilently(ctxt);
        }
    } catch (const std::bad_alloc&) {
        FailSilently(ctxt);
    }
}

// Difference and symmetric difference of two arrays with elements: the left copied and changed
// by the right.
void SetOperateOnArrays(ZRExecContext& ctxt, SetOperation operation, ZRArrayRef left, ZRArrayRef right,
                        ZRValueRef* out)
{
    const bool caseSensitive = ctxt.GetKeysCaseSensitive();
    ZRAutoRef<ZRArrayRef> result;
    if (!ZRArrayMutableCopy(left, result.Out()))
        return FailSilently(ctxt);
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    if (operation == SetOperation::kDifference) {
        while (ZRArrayIterate(left, &iterator, &key, &value)) {
            // The key is the copy's own: a caseless removal could take another spelling of it.
            ZRValueRef other;
            // Keys come from the unchanged left array, not from the copy that shrinks. Whether the
            // right holds the key follows the case setting, while the removal is by exact
            // spelling.
            if (ZRArrayFetchValue(right, caseSensitive, key, &other) && !ZRArrayRemoveValue(result.Get(), true, key))
                return FailSilently(ctxt);
        }
    } else {
        while (ZRArrayIterate(right, &iterator, &key, &value)) {
            // A key the left lacks in every spelling is added as it is written, so that right
            // keys that differ only in case all arrive.
            ZRValueRef held;
            bool exact;
            // The lookup goes to the original left array and not to result, so elements added or
            // removed earlier in the walk do not alter the answer for later keys.
            const bool changed = ZRLibraryArrayFetchValue(left, caseSensitive, key, &held, &exact)
                                     ? ZRArrayRemoveValue(result.Get(), exact, key)
                                     : ZRArrayStoreValue(result.Get(), true, key, value);
            if (!changed)
                return FailSilently(ctxt);
        }
    }
    // The outcome can be ignored, because a failed freeze has already set the error status and
    // nothing follows.
    FreezeInto(ctxt, result, out);
}

void SetOperate(ZRExecContext& ctxt, SetOperation operation, bool recursive, ZRValueRef left, ZRValueRef right,
                ZRValueRef* out)
{
    // From here on both operands are known to be arrays with elements, which the casts below rely
    // on. The chosen operand is borrowed, so it is retained for the caller.
    if (!IsFullArray(left) || !IsFullArray(right)) {
        *out = ZRValueRetain(ChooseOperand(operation, left, right));
        return;
    }
    // Only union and intersection can recurse; the two differences compare keys of the top level
    // and take no notice of the recursive flag.
    if (operation == SetOperation::kUnion || operation == SetOperation::kIntersect)
        return UniteOrIntersect(ctxt, operation == SetOperation::kUnion, recursive, static_cast<ZRArrayRef>(left),
                                static_cast<ZRArrayRef>(right), out);
    SetOperateOnArrays(ctxt, operation, static_cast<ZRArrayRef>(left), static_cast<ZRArrayRef>(right), out);
}

}  // namespace

void ZRArraysExecCombine(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef delimiter, ZRStringRef keyDelimiter,
                         ZRStringRef* out)
{
    JoinSorted(ctxt, array, delimiter, keyDelimiter, out);
}

void ZRArraysExecCombineByRow(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef* out)
{
    // The null key delimiter makes the join leave out the keys, although they still decide the
    // order of the rows.
    JoinSorted(ctxt, array, ctxt.GetRowDelimiter(), nullptr, out);
}

void ZRArraysExecCombineAsSet(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef delimiter, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return FailSilently(ctxt);
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    bool first = true;
    // The elements are taken in the array's own iteration order and not sorted as JoinSorted does,
    // and their values are ignored.
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        if ((!first && !ZRStringAppend(text.Get(), delimiter)) || !ZRStringAppend(text.Get(), ZRNameGetString(key)))
            return FailSilently(ctxt);
        first = false;
    }
    if (!ZRStringCopyAndRelease(text.Get(), out))
        return FailSilently(ctxt);
    (void)text.Take();
}

void ZRArraysExecSplit(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef delimiter, ZRStringRef keyDelimiter,
                       ZRArrayRef* out)
{
    if (!ZRStringSplit(text, delimiter, keyDelimiter, ctxt.GetStringOptions(), out))
        FailSilently(ctxt);
}

void ZRArraysExecSplitAsSet(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef delimiter, ZRArrayRef* out)
{
    ZRAutoRef<ZRProperListRef> elements;
    ZRAutoRef<ZRArrayRef> set;
    if (!ZRStringSplitByDelimiter(text, delimiter, ctxt.GetStringOptions(), elements.Out()) ||
        !ZRArrayCreateMutable(set.Out()))
        return FailSilently(ctxt);
    for (uint32_t i = 0, n = ZRProperListGetLength(elements.Get()); i < n; ++i) {
        ZRAutoRef<ZRStringRef> element;
        ZRAutoRef<ZRNameRef> key;
        if (!ctxt.ConvertToString(ZRProperListFetchElementAtIndex(elements.Get(), i), element.Out()))
            return;
        // A repeated element stores the same key again, so duplicates collapse: "a,b,a" split at
        // the comma gives the keys a and b, each holding true.
        if (!ZRNameCreate(element.Get(), key.Out()) ||
            !ZRArrayStoreValue(set.Get(), ctxt.GetKeysCaseSensitive(), key.Get(), kZRTrue))
            return FailSilently(ctxt);
    }
    Freeze(ctxt, set, out);
}

namespace {

// The column number stays a double, so a large key is never narrowed to an integer. The value is
// borrowed from the array being combined.
struct Column {
    double index;
    ZRValueRef value;
};

// The first row of column from *offset on, appended to row; *offset moves past its delimiter. A
// column already used up adds nothing.
bool TakeCell(ZRExecContext& ctxt, ZRStringRef column, uint32_t* offset, ZRStringRef row)
{
    const uint32_t length = ZRStringGetLength(column);
    // An offset at the end marks a column as used up. A column that ends in the row delimiter
    // reaches this point right after its last cell, so the delimiter adds no extra empty row.
    if (*offset >= length)
        return true;
    ZRRange found;
    uint32_t end = length, next = length;
    // The search starts at the offset, so each call finds the next delimiter. With a one-character
    // delimiter and the text "ab", delimiter, "cd", the first call takes 0 to 2 and moves to 3;
    // the second finds none, takes 3 to 5 and ends at 5.
    if (ZRStringFind(column, ZRRange{*offset, length - *offset}, ctxt.GetRowDelimiter(), ctxt.GetStringOptions(),
                     &found)) {
        end = found.offset;
        next = found.offset + found.length;
    }
    const bool appended = ZRStringAppendSubstring(row, column, ZRRange{*offset, end - *offset});
    *offset = next;
    return appended;
}

}  // namespace

void ZRArraysExecCombineByColumn(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef* out)
{
    std::vector<Column> columns;
    std::vector<ZRAutoRef<ZRStringRef>> texts;
    try {
        columns.reserve(ZRArrayGetCount(array));
        texts.resize(ZRArrayGetCount(array));
    } catch (const std::bad_alloc&) {
        return FailSilently(ctxt);
    }
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        double index;
        // Keys are cut to whole numbers, so "1.9" means column 1, while "0.5" becomes 0 and fails.
        // Writing the comparison as a negation refuses NaN as well.
        if (!ctxt.ConvertToReal(key, &index) || !(std::trunc(index) >= 1))
            return FailSilently(ctxt);
        columns.push_back(Column{std::trunc(index), value});
    }
    std::sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.index < b.index; });
    // The numbers must run without a gap but may start anywhere: 3, 4, 5 is accepted. A gap, or
    // two keys cut to the same number such as "1" and "1.5", gives empty text without an error.
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i].index != columns[i - 1].index + 1) {
            *out = ZRRetain(kZREmptyString);
            return;
        }
    // Filled after the sort, so that texts, columns and offsets share one index.
    for (size_t i = 0; i < columns.size(); ++i)
        if (!ElementText(ctxt, columns[i].value, texts[i]))
            return;

    std::vector<uint32_t> offsets(columns.size(), 0);
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return FailSilently(ctxt);
    // Each pass writes one row and goes on while any column has text left. With columns "a", "b"
    // on two lines and "x" on one, the second row is "b", the column delimiter and an empty cell.
    for (bool firstRow = true;; firstRow = false) {
        bool pending = false;
        for (size_t i = 0; i < columns.size(); ++i)
            pending = pending || offsets[i] < ZRStringGetLength(texts[i].Get());
        if (!pending)
            break;
        if (!firstRow && !ZRStringAppend(text.Get(), ctxt.GetRowDelimiter()))
            return FailSilently(ctxt);
        for (size_t i = 0; i < columns.size(); ++i)
            if ((i != 0 && !ZRStringAppend(text.Get(), ctxt.GetColumnDelimiter())) ||
                !TakeCell(ctxt, texts[i].Get(), &offsets[i], text.Get()))
                return FailSilently(ctxt);
    }
    if (!ZRStringCopyAndRelease(text.Get(), out))
        return FailSilently(ctxt);
    (void)text.Take();
}

void ZRArraysExecSplitByColumn(ZRExecContext& ctxt, ZRStringRef text, ZRArrayRef* out)
{
    ZRAutoRef<ZRProperListRef> rows;
    if (!ZRStringSplitByDelimiter(text, ctxt.GetRowDelimiter(), ctxt.GetStringOptions(), rows.Out()))
        return FailSilently(ctxt);
    const uint32_t rowCount = ZRProperListGetLength(rows.Get());
    std::vector<ZRAutoRef<ZRProperListRef>> cells;
    try {
        cells.resize(rowCount);
    } catch (const std::bad_alloc&) {
        return FailSilently(ctxt);
    }
    uint32_t columnCount = 0;
    for (uint32_t r = 0; r < rowCount; ++r) {
        ZRAutoRef<ZRStringRef> row;
        if (!ctxt.ConvertToString(ZRProperListFetchElementAtIndex(rows.Get(), r), row.Out()))
            return;
        if (!ZRStringSplitByDelimiter(row.Get(), ctxt.GetColumnDelimiter(), ctxt.GetStringOptions(),
                                      cells[r].Out()))
            return FailSilently(ctxt);
        // The widest row sets the number of columns; shorter rows are padded with empty lines
        // below.
        columnCount = std::max(columnCount, ZRProperListGetLength(cells[r].Get()));
    }
    ZRAutoRef<ZRArrayRef> result;
    if (!ZRArrayCreateMutable(result.Out()))
        return FailSilently(ctxt);
    // Every column holds one line per row, empty where a row has no such cell.
    for (uint32_t c = 0; c < columnCount; ++c) {
        ZRAutoRef<ZRStringRef> column;
        if (!ZRStringCreateMutable(0, column.Out()))
            return FailSilently(ctxt);
        for (uint32_t r = 0; r < rowCount; ++r) {
            // The row delimiter is added before the check for a missing cell, so a short row still
            // takes up its line and later cells stay level with their rows.
            if (r != 0 && !ZRStringAppend(column.Get(), ctxt.GetRowDelimiter()))
                return FailSilently(ctxt);
            if (c >= ZRProperListGetLength(cells[r].Get()))
                continue;
            ZRAutoRef<ZRStringRef> cell;
            if (!ctxt.ConvertToString(ZRProperListFetchElementAtIndex(cells[r].Get(), c), cell.Out()))
                return;
            if (!ZRStringAppend(column.Get(), cell.Get()))
                return FailSilently(ctxt);
        }
        ZRAutoRef<ZRStringRef> frozen;
        // A plain copy leaves the mutable column with its holder, so both references are released
        // at the end of each pass. Columns are numbered from 1 in the result.
        if (!ZRStringCopy(column.Get(), frozen.Out()) ||
            !ZRArrayStoreValueAtIndex(result.Get(), int32_t(c + 1), frozen.Get()))
            return FailSilently(ctxt);
    }
    Freeze(ctxt, result, out);
}

void ZRArraysExecUnion(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out)
{
    // For a key on both sides the left value stays: {a:1, b:2} with {b:3, c:4} gives {a:1, b:2,
    // c:4}.
    SetOperate(ctxt, SetOperation::kUnion, false, left, right, out);
}

void ZRArraysExecUnionRecursively(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out)
{
    // Arrays under a shared key are merged in turn, so {a:{x:1}} with {a:{y:2}} gives {a:{x:1,
    // y:2}}.
    SetOperate(ctxt, SetOperation::kUnion, true, left, right, out);
}

void ZRArraysExecIntersect(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out)
{
    // The right only decides which keys remain; the values are those of the left.
    SetOperate(ctxt, SetOperation::kIntersect, false, left, right, out);
}

void ZRArraysExecIntersectRecursively(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out)
{
    // Nested arrays are cut down as well: {a:{x:1, y:2}} with {a:{y:9}} gives {a:{y:2}}.
    SetOperate(ctxt, SetOperation::kIntersect, true, left, right, out);
}

void ZRArraysExecDifference(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out)
{
    SetOperate(ctxt, SetOperation::kDifference, false, left, right, out);
}

void ZRArraysExecSymmetricDifference(ZRExecContext& ctxt, ZRValueRef left, ZRValueRef right, ZRValueRef* out)
{
    // Keeps the keys that just one side has, each with its own value: {a:1, b:2} with {b:3, c:4}
    // gives {a:1, c:4}.
    SetOperate(ctxt, SetOperation::kSymmetricDifference, false, left, right, out);
}

// --- Filtering arrays.

namespace {

constexpr ZRScriptErrorCode kErrorFilterPattern = 301;
// Filters report running out of memory as a script error, unlike the bodies above, which fail
// silently.
constexpr ZRScriptErrorCode kErrorOutOfMemory = 1;

void FilterArray(ZRExecContext& ctxt, ZRArrayRef source, bool without, bool keys, ZRPatternMatcher& matcher,
                 ZRArrayRef* out)
{
    ZRAutoRef<ZRArrayRef> kept;
    if (!ZRArrayMutableCopy(source, kept.Out())) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorOutOfMemory);
        return;
    }
    uintptr_t position = 0;
    ZRNameRef key;
    ZRValueRef value;
    // The source stays as it is while the copy loses entries; keys come from the source, so they
    // are removed exactly as they are written.
    while (ZRArrayIterate(source, &position, &key, &value)) {
        // An element goes when its match result equals without. With without false the elements
        // that do not match are removed; with without true those that match are.
        if (matcher.MatchElement(ctxt, key, keys) == without && !ZRArrayRemoveValue(kept.Get(), true, key)) {
            ZRErrorReset();
            ctxt.ThrowError(kErrorOutOfMemory);
            return;
        }
        // Matching may itself raise a script error. The walk then stops with out unset, and the
        // partly filtered copy is dropped by its holder.
        if (ctxt.HasError())
            return;
    }
    // Taken out of its holder before the consuming copy, so on failure the array has to be
    // released by hand below.
    ZRArrayRef edited = kept.Take();
    if (!ZRArrayCopyAndRelease(edited, out)) {
        ZRValueRelease(edited);
        ZRErrorReset();
        ctxt.ThrowError(kErrorOutOfMemory);
    }
}

}  // namespace

void ZRArraysExecFilterWildcard(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef pattern, bool without, bool keys,
                                ZRArrayRef* out)
{
    ZRWildcardPatternMatcher matcher(pattern, array, ctxt.GetStringOptions());
    FilterArray(ctxt, array, without, keys, matcher, out);
}

void ZRArraysExecFilterRegex(ZRExecContext& ctxt, ZRArrayRef array, ZRStringRef pattern, bool without, bool keys,
                             ZRArrayRef* out)
{
    ZRRegexPatternMatcher matcher(pattern, array, ctxt.GetStringOptions());
    // The pattern has to compile before any element is matched, and a pattern that does not
    // compile throws before the array is copied.
    if (!matcher.Compile()) {
        ctxt.ThrowError(kErrorFilterPattern);
        return;
    }
    FilterArray(ctxt, array, without, keys, matcher, out);
}

void ZRArraysExecFilterExpression(ZRExecContext& ctxt, ZRArrayRef array, ZRExpression* condition, bool without,
                                  bool keys, ZRArrayRef* out)
{
    ZRExpressionPatternMatcher matcher(condition, array, ctxt.GetStringOptions());
    // A script error from the condition is noticed in FilterArray after the element concerned,
    // which ends the filtering there.
    FilterArray(ctxt, array, without, keys, matcher, out);
}
