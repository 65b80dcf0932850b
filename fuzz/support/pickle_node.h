// The pickle schema of the pickle fuzz target and its seeds: a node of every field kind, with
// children of its own kind and variants that are leaves or whole nodes again.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/pickle.h"
#include "foundation/types.h"

namespace fuzz {

// A node's kind comes first, so that the node's own schema serves as one of its variants.
struct Node {
    // Selects the schema when a node sits in a variants array: kVariants points at this offset. No
    // row of kNodeFields covers it, so it is not one of the record's listed fields.
    uint32_t kind;
    uint8_t flag;
    uint32_t index;
    uint32_t choice;
    ZRValueRef value;
    ZRStringRef text;
    ZRNameRef name;
    ZRTypeInfoRef type;
    uint8_t* bytes;
    uint32_t byteCount;
    uint32_t* words;
    uint32_t wordCount;
    ZRValueRef* values;
    uint32_t valueCount;
    ZRNameRef* names;
    uint32_t nameCount;
    ZRTypeInfoRef* types;
    uint32_t typeCount;
    Node* children;
    uint32_t childCount;
    void** variants;
    uint32_t variantCount;
};

// The kind must stay at the same offset as in Node, since kVariants holds one offset, taken from
// Node, for both.
struct Leaf {
    uint32_t kind;
    ZRStringRef text;
};

// Declared ahead of its definition because the schema is recursive: the variant rows and the
// children row below both need its address.
inline extern const ZRPickleInfo kNodeInfo;

inline constexpr ZRPickleField kLeafFields[] = {
    {kZRPickleFieldKindString, "text", offsetof(Leaf, text), 0, {}},
    {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
};
inline constexpr ZRPickleInfo kLeafInfo = {sizeof(Leaf), kLeafFields};

// Kind 1 selects the leaf schema and kind 2 the node's own; the last row ends the table, so new
// rows go before it.
inline constexpr ZRPickleVariant kVariantRows[] = {
    {1, &kLeafInfo},
    {2, &kNodeInfo},
    {kZRPickleVariantEnd, nullptr},
};
inline constexpr ZRPickleVariantInfo kVariants = {offsetof(Node, kind), kVariantRows};

// Array rows give a second offset, that of their count. Offsets carry no type, so a changed member
// of Node needs its row changed too.
inline constexpr ZRPickleField kNodeFields[] = {
    {kZRPickleFieldKindByte, "flag", offsetof(Node, flag), 0, {}},
    {kZRPickleFieldKindUIndex, "index", offsetof(Node, index), 0, {}},
    {kZRPickleFieldKindEnum, "choice", offsetof(Node, choice), 0, {.enumCount = 3}},
    {kZRPickleFieldKindValue, "value", offsetof(Node, value), 0, {}},
    {kZRPickleFieldKindString, "text", offsetof(Node, text), 0, {}},
    {kZRPickleFieldKindName, "name", offsetof(Node, name), 0, {}},
    {kZRPickleFieldKindType, "type", offsetof(Node, type), 0, {}},
    {kZRPickleFieldKindBytes, "bytes", offsetof(Node, bytes), offsetof(Node, byteCount), {}},
    {kZRPickleFieldKindUIndexArray, "words", offsetof(Node, words), offsetof(Node, wordCount), {}},
    {kZRPickleFieldKindValueArray, "values", offsetof(Node, values), offsetof(Node, valueCount), {}},
    {kZRPickleFieldKindNameArray, "names", offsetof(Node, names), offsetof(Node, nameCount), {}},
    {kZRPickleFieldKindTypeArray, "types", offsetof(Node, types), offsetof(Node, typeCount), {}},
    {kZRPickleFieldKindRecordArray, "children", offsetof(Node, children), offsetof(Node, childCount),
     {.record = &kNodeInfo}},
    {kZRPickleFieldKindVariantArray, "variants", offsetof(Node, variants), offsetof(Node, variantCount),
     {.variants = &kVariants}},
    {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
};
// The size of a whole Node is given here, as children lie side by side in one array.
inline const ZRPickleInfo kNodeInfo = {sizeof(Node), kNodeFields};

}  // namespace fuzz
