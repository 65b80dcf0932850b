// Writes the seed corpora of the binary value targets with the project's own writers: pickles of
// the pickle target's schema, tagged values and legacy arrays of stack files, and the stream value
// encoding (written with the stream's integer writers, as it has no value writer of its own).
//   fuzz_write_seeds FUZZ-CORPUS-FOLDER
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/foundation.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/pickle.h"
#include "foundation/set.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "storage/io_handle.h"
#include "storage/value_serialiser.h"
#include "support/pickle_node.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Does not return, so the helpers below can use what a create call stored without a further check.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "write_seeds: %s\n", what);
    std::exit(1);
}

// An existing folder is fine and an existing seed is overwritten, so the program can be run again
// over the same corpus. Binary mode keeps the bytes as given.
void Save(const fs::path& folder, const char* name, const Bytes& bytes)
{
    fs::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file)
        Fail("cannot write a seed");
}

ZRStringRef Text(const char* text)
{
    ZRStringRef string;
    if (!ZRStringCreateWithCString(text, &string))
        Fail("no memory");
    return string;
}

ZRNameRef Name(const char* text)
{
    ZRNameRef name;
    // The string made by Text is handed over in this call, so there is nothing left to release
    // here.
    if (!ZRNameCreateAndRelease(Text(text), &name))
        Fail("no memory");
    return name;
}

ZRNumberRef Number(double value)
{
    ZRNumberRef number;
    if (!ZRNumberCreateWithReal(value, &number))
        Fail("no memory");
    return number;
}

// The bytes a stream writer collected, prefixed by the target's selector byte.
Bytes Finish(ZRStreamRef stream, uint8_t selector)
{
    void* bytes = nullptr;
    uint64_t size = 0;
    // The collected bytes belong to this function from here on: they are copied behind the
    // selector and freed. The stream is released as well, so a caller needs a new one for its next
    // seed.
    ZRMemoryOutputStreamFinish(stream, &bytes, &size);
    // Braces make a vector of one element that holds the selector; parentheses would make that
    // many zero bytes.
    Bytes out{selector};
    out.insert(out.end(), static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    ZRMemoryDeallocate(bytes);
    ZRValueRelease(stream);
    return out;
}

ZRStreamRef NewStream()
{
    ZRStreamRef stream;
    if (!ZRMemoryOutputStreamCreate(&stream))
        Fail("no memory");
    return stream;
}

// A string is its length in four bytes, then its characters with no closing zero: "a" is a length
// of 1 and one byte. Names and array keys are written in the same form.
void WriteStreamString(ZRStreamRef stream, const char* text)
{
    uint32_t length = uint32_t(std::char_traits<char>::length(text));
    ZRStreamWriteUInt32(stream, length);
    ZRStreamWrite(stream, text, length);
}

void StreamValueSeeds(const fs::path& folder)
{
    // Tagged values one after the other (selector 8): null, true, false, an integer, a string, a
    // name, a set of two limbs.
    ZRStreamRef stream = NewStream();
    // These three tags stand for their values alone, so the next tag follows at once.
    for (uint8_t tag : {0, 1, 2})
        ZRStreamWriteUInt8(stream, tag);
    ZRStreamWriteUInt8(stream, 3);
    ZRStreamWriteInt32(stream, -42);
    ZRStreamWriteUInt8(stream, 4);
    WriteStreamString(stream, "caf\xE9");
    ZRStreamWriteUInt8(stream, 5);
    WriteStreamString(stream, "Name");
    ZRStreamWriteUInt8(stream, 6);
    ZRStreamWriteUInt32(stream, 2);
    // Eight bytes make the two limbs announced above. Read little-endian they are 5 and
    // 0x80000000, so both the lowest and the highest bit of the set are used.
    const uint8_t limbs[] = {5, 0, 0, 0, 0, 0, 0, 0x80};
    ZRStreamWrite(stream, limbs, sizeof limbs);
    Save(folder, "values", Finish(stream, 8));

    // An array of two entries (selector 5), and numbers in both forms (selector 1).
    stream = NewStream();
    // The count comes first, then each entry as a key without a tag and a value with one: "a" with
    // tag 3 and 7, then "b" with tag 4 and "text". The array itself has no tag, as selector 5
    // calls the array reader directly.
    ZRStreamWriteUInt32(stream, 2);
    WriteStreamString(stream, "a");
    ZRStreamWriteUInt8(stream, 3);
    ZRStreamWriteInt32(stream, 7);
    WriteStreamString(stream, "b");
    ZRStreamWriteUInt8(stream, 4);
    WriteStreamString(stream, "text");
    Save(folder, "array", Finish(stream, 5));
    stream = NewStream();
    // A leading 0 announces a 32-bit integer, here the largest one, and a leading 1 a double. Both
    // fit in one seed because the target reads again until its reader refuses.
    ZRStreamWriteUInt8(stream, 0);
    ZRStreamWriteInt32(stream, 2147483647);
    ZRStreamWriteUInt8(stream, 1);
    ZRStreamWriteDouble(stream, -0.125);
    Save(folder, "numbers", Finish(stream, 1));
}

// Runs the given writer on a memory handle and returns what it wrote behind the selector byte. A
// status other than normal ends the program, so no partial seed is saved.
Bytes Written(const std::function<ZRIOStatus(ZRIOHandle*)>& write, uint8_t selector)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    // The null test must come first: it keeps the callback from being given a null handle.
    if (handle == nullptr || write(handle) != kZRIOStatusNormal)
        Fail("a value writer failed");
    void* bytes = nullptr;
    uint64_t size = 0;
    // Taking the buffer also closes the handle, which leaves only the buffer to free.
    if (ZRIOHandleTakeBufferAndClose(handle, &bytes, &size) != kZRIOStatusNormal)
        Fail("no buffer");
    Bytes out{selector};
    out.insert(out.end(), static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    ZRMemoryDeallocate(bytes);
    return out;
}

void IOValueSeeds(const fs::path& folder)
{
    ZRAutoRef<ZRArrayRef> inner, outer;
    ZRAutoRef<ZRValueRef> number(Number(2.5)), text(Text("t\xE9xt")), name(Name("key"));
    ZRAutoRef<ZRDataRef> data;
    const uint8_t raw[] = {0, 1, 2, 0xFF};
    if (!ZRArrayCreateMutable(inner.Out()) || !ZRArrayCreateMutable(outer.Out()) ||
        !ZRDataCreateWithBytes(raw, sizeof raw, data.Out()))
        Fail("no memory");
    ZRAutoRef<ZRNameRef> one(Name("one")), two(Name("two")), nested(Name("nested"));
    // The outer array holds a string and the inner array, which holds a number and data, so the
    // "nested" and "legacy" seeds go two levels deep. The inner one is filled before it is stored.
    ZRArrayStoreValue(inner.Get(), false, one.Get(), number.Get());
    ZRArrayStoreValue(inner.Get(), false, two.Get(), data.Get());
    ZRArrayStoreValue(outer.Get(), false, one.Get(), text.Get());
    ZRArrayStoreValue(outer.Get(), false, nested.Get(), inner.Get());

    // The values follow each other with no count. The first failing status is returned at once,
    // and Written turns it into a failure of the program.
    Save(folder, "values", Written([&](ZRIOHandle* handle) {
             ZRValueRef values[] = {kZRNull, kZRTrue, number.Get(), text.Get(), name.Get(), data.Get()};
             for (ZRValueRef value : values)
                 if (ZRIOStatus status = ZRIOWriteValue(value, handle); status != kZRIOStatusNormal)
                     return status;
             return kZRIOStatusNormal;
         }, 0));
    // The same outer array goes through both writers; the selector, 0 or 1, tells the two
    // encodings apart.
    Save(folder, "nested", Written([&](ZRIOHandle* handle) { return ZRIOWriteValue(outer.Get(), handle); }, 0));
    Save(folder, "legacy", Written([&](ZRIOHandle* handle) { return ZRArraySaveLegacy(outer.Get(), handle); }, 1));
}

void PickleSeeds(const fs::path& folder)
{
    using fuzz::Leaf;
    using fuzz::Node;
    // From the smallest to the largest 32-bit index, with 300 as one that does not fit in a byte.
    uint32_t words[] = {0, 1, 300, 0xFFFFFFFF};
    uint8_t bytes[] = {9, 8, 7};
    ZRValueRef values[] = {kZRTrue, Number(-3), Text("v")};
    ZRNameRef names[] = {Name("first"), Name("second")};
    ZRTypeInfoRef types[] = {kZRNumberTypeInfo, kZRStringTypeInfo};
    // The writer takes every value field as set: a node without more has null, empty texts and
    // the null type.
    auto bare = [](const char* text) {
        // Zeroing leaves the kind 0 and each array with a null pointer and a count of 0; only the
        // value fields need setting after that.
        Node node = {};
        node.value = kZRNull;
        node.text = Text(text);
        node.name = Name(text);
        node.type = kZRNullTypeInfo;
        return node;
    };
    Node children[2] = {bare("child"), bare("")};
    children[1].index = 12;
    // The kinds set here must match kVariantRows: 1 for the leaf, and 2 for the inner node, which
    // bare leaves at 0.
    Leaf leaf = {1, Text("leaf")};
    Node inner = bare("inner");
    inner.kind = 2;
    // The pointers carry no type, so the kind at the start of each record is what tells the writer
    // which schema applies.
    void* variants[] = {&leaf, &inner};

    Node node = bare("");
    node.flag = 1;
    node.index = 1000;
    // The highest choice below the enumCount of 3 in the schema.
    node.choice = 2;
    node.value = Number(1.5);
    node.text = Text("h\xE9llo");
    node.name = Name("node");
    node.type = kZRArrayTypeInfo;
    node.bytes = bytes;
    // The counts are kept by hand beside the arrays above, so adding an element means changing its
    // count too. Here sizeof serves as the count because the elements are single bytes.
    node.byteCount = sizeof bytes;
    node.words = words;
    node.wordCount = 4;
    node.values = values;
    node.valueCount = 3;
    node.names = names;
    node.nameCount = 2;
    node.types = types;
    node.typeCount = 2;
    node.children = children;
    node.childCount = 2;
    node.variants = variants;
    node.variantCount = 2;

    // One seed fills every field and array; the other is a bare node whose arrays are all empty.
    for (const auto& [seed, record] : {std::pair{"full", &node}, std::pair{"child", &children[0]}}) {
        ZRStreamRef stream = NewStream();
        if (!ZRPickleWrite(stream, &fuzz::kNodeInfo, record))
            Fail("the pickle writer failed");
        Bytes written = Finish(stream, 0);
        // Finish puts a selector in front, which the pickle seeds do not carry, so the first byte
        // is dropped again.
        Save(folder, seed, Bytes(written.begin() + 1, written.end()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        Fail("usage: fuzz_write_seeds FUZZ-CORPUS-FOLDER");
    // Must come before the seed functions, which create strings, names and numbers from their
    // first lines on.
    if (!ZRFoundationInitialize() || !ZRSInitialize())
        Fail("the foundation did not start");
    const fs::path corpus = argv[1];
    StreamValueSeeds(corpus / "stream_value");
    IOValueSeeds(corpus / "io_value");
    PickleSeeds(corpus / "pickle");
    return 0;
}
