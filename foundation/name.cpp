// The name table: one process-wide chained hash table of name records, bucketed by the caseless
// hash of their text. Invariants: the names of one caseless class sit consecutively in one chain,
// the class head first and every later member right after it; each member holds a reference to
// its head, so a head outlives its members. The bucket count is a power of two, never below 1024;
// it doubles when there are as many classes (made since start-up) as buckets and halves when
// fewer than 5/16 of it remain. The bucket block keeps the largest size it had: halving only
// stops using its upper half, since giving memory back in the middle of freeing many names made
// the allocator sweep its free lists at every halving.
#include "foundation/name.h"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <new>
#include <unordered_map>
#include <utility>

#include "foundation/hash.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "memory_private.h"
#include "name_private.h"
#include "string_private.h"
#include "value_private.h"

ZRNameRef kZREmptyName = nullptr;
ZRNameRef kZRTrueName = nullptr;
ZRNameRef kZRFalseName = nullptr;

namespace {

constexpr uint32_t kMinimumBuckets = 1024;

struct NameTable {
    ZRNameRecord** m_buckets = nullptr;
    uint32_t m_bucketCount = 0;
    uint32_t m_bucketCapacity = 0;  // buckets the block holds, all null past m_bucketCount
    uint32_t m_classCount = 0;  // classes made since start-up
};

NameTable s_table;

// Names of C literals, each holding one reference for the rest of the run. One address may have
// held several texts (a reused buffer, or a library loaded where another was).
std::unordered_multimap<const char*, ZRNameRef>* s_literals = nullptr;

ZRNameRecord* RecordOf(ZRNameRef name)
{
    return static_cast<ZRNameRecord*>(name);
}

ZRNameRecord* NextOf(const ZRNameRecord* name)
{
    return reinterpret_cast<ZRNameRecord*>(name->m_next & ~kZRNameTagMask);
}

void SetNext(ZRNameRecord* name, ZRNameRecord* next)
{
    name->m_next = reinterpret_cast<uintptr_t>(next) | (name->m_next & kZRNameTagMask);
}

bool IsHead(ZRNameRecord* name)
{
    return ZRNameHeadOf(name) == name;
}

// Spreads the hash over the flags and the two link tags, and sets both links.
void Link(ZRNameRecord* name, uint32_t hash, ZRNameRecord* head, ZRNameRecord* next)
{
    name->m_flags = (name->m_flags & ~kZRNameHashFlagsMask) | (hash & kZRNameHashFlagsMask);
    name->m_next = reinterpret_cast<uintptr_t>(next) | ((hash >> 28) & kZRNameTagMask);
    name->m_key = reinterpret_cast<uintptr_t>(head) | ((hash >> 30) & kZRNameTagMask);
}

uint32_t BucketOf(uint32_t hash)
{
    return hash & (s_table.m_bucketCount - 1);
}

// Moves every name of buckets [first, end) whose bucket under newMask is another to the front of
// that bucket, a run of consecutive names at a time, so that classes stay whole and in order.
void MoveRuns(uint32_t first, uint32_t end, uint32_t newMask)
{
    for (uint32_t i = first; i < end; ++i) {
        ZRNameRecord* kept = nullptr;
        ZRNameRecord* name = s_table.m_buckets[i];
        while (name != nullptr) {
            uint32_t target = ZRNameHashOf(name) & newMask;
            if (target == i) {
                kept = name;
                name = NextOf(name);
                continue;
            }
            ZRNameRecord* last = name;
            while (NextOf(last) != nullptr && (ZRNameHashOf(NextOf(last)) & newMask) == target)
                last = NextOf(last);
            ZRNameRecord* after = NextOf(last);
            if (kept != nullptr)
                SetNext(kept, after);
            else
                s_table.m_buckets[i] = after;
            SetNext(last, s_table.m_buckets[target]);
            s_table.m_buckets[target] = name;
            name = after;
        }
    }
}

// Doubling is optional: a table that cannot grow keeps working with longer chains.
void Grow()
{
    uint32_t oldCount = s_table.m_bucketCount;
    if (oldCount > UINT32_MAX / 2)
        return;
    ZRMemoryTryOptional([&] {
        if (s_table.m_bucketCapacity < oldCount * 2) {
            uint32_t capacity = s_table.m_bucketCapacity;
            if (!ZRMemoryResizeArray(oldCount * 2, &s_table.m_buckets, &capacity))
                return false;
            s_table.m_bucketCapacity = capacity;
        }
        MoveRuns(0, oldCount, oldCount * 2 - 1);
        s_table.m_bucketCount = oldCount * 2;
        return true;
    });
}

void Shrink()
{
    uint32_t half = s_table.m_bucketCount / 2;
    MoveRuns(half, s_table.m_bucketCount, half - 1);
    s_table.m_bucketCount = half;
}

// The class head in bucket chain of hash whose text matches, or null.
template <typename Matches>
ZRNameRecord* FindHead(uint32_t hash, Matches matches)
{
    for (ZRNameRecord* name = s_table.m_buckets[BucketOf(hash)]; name != nullptr; name = NextOf(name))
        if (IsHead(name) && ZRNameHashOf(name) == hash && matches(name->m_string))
            return name;
    return nullptr;
}

// Enters a new record holding string (one reference taken over) with hash into the table: after
// head as a member, or as the head of a new class when head is null.
bool Insert(ZRStringRef string, uint32_t hash, ZRNameRecord* head, ZRNameRef* out)
{
    ZRNameRecord* name;
    if (!ZRValueAllocate(kZRValueTypeCodeName, &name)) {
        ZRValueRelease(string);
        return false;
    }
    name->m_string = string;
    if (head != nullptr) {
        Link(name, hash, RecordOf(ZRRetain<ZRNameRef>(head)), NextOf(head));
        SetNext(head, name);
    } else {
        if (s_table.m_classCount >= s_table.m_bucketCount)
            Grow();
        uint32_t bucket = BucketOf(hash);
        Link(name, hash, name, s_table.m_buckets[bucket]);
        s_table.m_buckets[bucket] = name;
        ++s_table.m_classCount;
    }
    *out = name;
    return true;
}

bool IsStartupName(ZRNameRef name)
{
    return name == kZREmptyName || name == kZRTrueName || name == kZRFalseName;
}

void Unlink(ZRNameRecord* name)
{
    ZRNameRecord** bucket = &s_table.m_buckets[BucketOf(ZRNameHashOf(name))];
    if (*bucket == name) {
        *bucket = NextOf(name);
        return;
    }
    ZRNameRecord* previous = *bucket;
    while (NextOf(previous) != name)
        previous = NextOf(previous);
    SetNext(previous, NextOf(name));
}

void DestroyName(ZRValueRef value)
{
    ZRNameRecord* name = RecordOf(static_cast<ZRNameRef>(value));
    // A name released after the table is gone (held by a module that finishes later) only lets
    // go of what it holds.
    if (s_table.m_buckets != nullptr) {
        Unlink(name);
        if (IsHead(name)) {
            if (!IsStartupName(name))
                --s_table.m_classCount;
            if (s_table.m_bucketCount > kMinimumBuckets &&
                uint64_t(s_table.m_classCount) * 16 / s_table.m_bucketCount < 5)
                Shrink();
        }
    }
    if (!IsHead(name))
        ZRValueRelease(ZRNameHeadOf(name));
    ZRValueRelease(name->m_string);
}

uint32_t HashName(ZRValueRef value)
{
    return ZRNameHashOf(static_cast<ZRNameRef>(value));
}

bool DescribeName(ZRValueRef value, ZRStringRef* out)
{
    return ZRStringCopy(RecordOf(static_cast<ZRNameRef>(value))->m_string, out);
}

constexpr ZRValueKindOps kNameOps = {
    .destroy = DestroyName,
    .copy = nullptr,
    .isEqual = nullptr,
    .hash = HashName,
    .copyDescription = DescribeName,
};

// The decimal text of an integer, at most 11 characters; returns its length.
uint32_t FormatIndex(int32_t index, char (&buffer)[12])
{
    return uint32_t(std::to_chars(buffer, buffer + sizeof buffer, index).ptr - buffer);
}

ZRNameRecord* FindIndex(const char* chars, uint32_t length, uint32_t hash)
{
    return FindHead(hash, [&](ZRStringRef string) {
        return ZRStringIsEqualToNativeChars(string, chars, length, kZRStringOptionExact);
    });
}

// Whether a name's text is exactly text, the view of string (which may be null for native text).
bool SameText(ZRStringRef nameText, const ZRStringText& text, ZRStringRef string)
{
    const ZRStringText other = ZRStringGetText(nameText);
    if (other.m_native && text.m_native)
        return other.m_length == text.m_length && std::memcmp(other.m_chars, text.m_chars, text.m_length) == 0;
    if (string == nullptr)
        return ZRStringIsEqualToNativeChars(nameText, text.Native(), text.m_length, kZRStringOptionExact);
    return ZRStringIsEqualTo(nameText, string, kZRStringOptionExact);
}

// The name of exactly text (not empty) with its caseless hash, found or made. string holds the
// text; it may be null for native text, and is then made only when the name is new.
bool FindOrMake(const ZRStringText& text, ZRStringRef string, uint32_t hash, ZRNameRef* out)
{
    // The name of exactly this text, whichever member of its class it is, is found without
    // finding the class first.
    for (ZRNameRecord* name = s_table.m_buckets[BucketOf(hash)]; name != nullptr; name = NextOf(name)) {
        if (ZRNameHashOf(name) == hash && SameText(name->m_string, text, string)) {
            *out = ZRRetain<ZRNameRef>(name);
            return true;
        }
    }
    ZRStringRef copy;
    if (string == nullptr) {
        if (!ZRStringCreateWithNativeChars(text.Native(), text.m_length, &copy))
            return false;
    } else if (!ZRStringCopy(string, &copy)) {
        return false;
    }
    ZRNameRecord* head = FindHead(
        hash, [&](ZRStringRef other) { return ZRStringIsEqualTo(other, copy, kZRStringOptionFolded); });
    return Insert(copy, hash, head, out);
}

}  // namespace

bool ZRNameCreate(ZRStringRef string, ZRNameRef* out)
{
    const ZRStringText text = ZRStringGetText(string);
    if (kZREmptyName != nullptr && text.m_length == 0) {
        *out = ZRRetain(kZREmptyName);
        return true;
    }
    return FindOrMake(text, string, ZRStringHash(string, kZRStringOptionFolded), out);
}

bool ZRNameCreateAndRelease(ZRStringRef string, ZRNameRef* out)
{
    if (!ZRNameCreate(string, out))
        return false;
    ZRValueRelease(string);
    return true;
}

bool ZRNameCreateWithChars(const char16_t* chars, uint32_t count, ZRNameRef* out)
{
    // A short ASCII text (a script's words and numbers) is hashed and looked up from its units
    // as ZRNameCreate would from a string of them; only a new name makes its string.
    constexpr uint32_t kShortText = 64;
    char native[kShortText];
    if (count != 0 && count <= kShortText && kZREmptyName != nullptr) {
        uint32_t hash = 0x811C9DC5u;
        uint32_t i = 0;
        for (; i < count && chars[i] < 0x80; ++i) {
            native[i] = char(chars[i]);
            const char16_t folded = chars[i] >= u'A' && chars[i] <= u'Z' ? char16_t(chars[i] + 32) : chars[i];
            hash = (hash ^ folded) * 16777619u;
            hash *= 16777619u;  // the high byte of an ASCII unit is zero
        }
        if (i == count) {
            ZRNameRecord* head = FindHead(hash, [&](ZRStringRef other) {
                return ZRStringIsEqualToNativeChars(other, native, count, kZRStringOptionFolded);
            });
            for (ZRNameRecord* name = head; name != nullptr && ZRNameHeadOf(name) == head; name = NextOf(name)) {
                if (ZRStringIsEqualToNativeChars(name->m_string, native, count, kZRStringOptionExact)) {
                    *out = ZRRetain<ZRNameRef>(name);
                    return true;
                }
            }
            ZRStringRef string;
            if (!ZRStringCreateWithNativeChars(native, count, &string))
                return false;
            return Insert(string, hash, head, out);
        }
    }
    ZRStringRef string;
    if (!ZRStringCreateWithChars(chars, count, &string))
        return false;
    bool made = ZRNameCreate(string, out);
    ZRValueRelease(string);
    return made;
}

bool ZRNameCreateWithNativeCharsHashed(const char* chars, uint32_t count, uint32_t hash, ZRNameRef* out)
{
    return FindOrMake({chars, count, true}, nullptr, hash, out);
}

bool ZRNameCreateWithNativeChars(const char* chars, uint32_t count, ZRNameRef* out)
{
    if (count != 0 && kZREmptyName != nullptr)
        return ZRNameCreateWithNativeCharsHashed(chars, count, ZRHashNativeText(chars, count, true), out);
    ZRStringRef string;
    if (!ZRStringCreateWithNativeChars(chars, count, &string))
        return false;
    bool made = ZRNameCreate(string, out);
    ZRValueRelease(string);
    return made;
}

bool ZRNameCreateWithIndex(int32_t index, ZRNameRef* out)
{
    char chars[12];
    uint32_t length = FormatIndex(index, chars);
    // Digits have no case, so their caseless hash is the plain one of their units.
    uint32_t hash = ZRHashNativeChars(chars, length);
    if (ZRNameRecord* name = FindIndex(chars, length, hash)) {
        *out = ZRRetain<ZRNameRef>(name);
        return true;
    }
    ZRStringRef string;
    if (!ZRStringCreateWithNativeChars(chars, length, &string))
        return false;
    return Insert(string, hash, nullptr, out);
}

void ZRNamePrefetchRelease(ZRNameRef name)
{
    const ZRNameRecord* record = RecordOf(name);
    if (record->m_refCount != 1 || s_table.m_buckets == nullptr)
        return;
    __builtin_prefetch(record->m_string);
    __builtin_prefetch(&s_table.m_buckets[BucketOf(ZRNameHashOf(name))]);
}

ZRNameRef ZRNAME(const char* literal)
{
    auto [entry, end] = s_literals->equal_range(literal);
    for (; entry != end; ++entry)
        if (ZRStringIsEqualToCString(ZRNameGetString(entry->second), literal, kZRStringOptionExact)) [[likely]]
            return entry->second;
    ZRStringRef string = ZRSTR(literal);
    ZRNameRef name;
    if (string == nullptr || !ZRNameCreate(string, &name))
        return nullptr;
    try {
        s_literals->emplace(literal, name);
    } catch (const std::bad_alloc&) {
        ZRValueRelease(name);
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    return name;
}

ZRNameRef ZRNameLookupCaseless(ZRStringRef string)
{
    uint32_t hash = ZRStringHash(string, kZRStringOptionFolded);
    return FindHead(hash,
                    [&](ZRStringRef other) { return ZRStringIsEqualTo(other, string, kZRStringOptionFolded); });
}

ZRNameRef ZRNameLookupIndex(int32_t index)
{
    char chars[12];
    uint32_t length = FormatIndex(index, chars);
    return FindIndex(chars, length, ZRHashNativeChars(chars, length));
}

uintptr_t ZRNameGetCaselessSearchKey(ZRNameRef name)
{
    return reinterpret_cast<uintptr_t>(ZRNameHeadOf(name));
}

ZRStringRef ZRNameGetString(ZRNameRef name)
{
    return ZRNameRecordOf(name)->m_string;
}

bool ZRNameIsEmpty(ZRNameRef name)
{
    return name == kZREmptyName;
}

bool ZRNameIsEqualTo(ZRNameRef name, ZRNameRef other, ZRStringOptions options)
{
    if (name == other)
        return true;
    switch (options) {
    case kZRStringOptionExact:
        return false;
    case kZRStringOptionFolded:
        return ZRNameHeadOf(name) == ZRNameHeadOf(other);
    default:
        return ZRStringIsEqualTo(ZRNameGetString(name), ZRNameGetString(other), options);
    }
}

bool ZRNameIsEqualToCaseless(ZRNameRef name, ZRNameRef other)
{
    return name == other || ZRNameHeadOf(name) == ZRNameHeadOf(other);
}

uint32_t ZRNameTableBucketCount()
{
    return s_table.m_bucketCount;
}

uint32_t ZRNameTableClassCount()
{
    return s_table.m_classCount;
}

bool ZRNameInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeName, &kNameOps);
    try {
        s_literals = new std::unordered_multimap<const char*, ZRNameRef>();
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    uint32_t count = 0;
    if (!ZRMemoryNewArrayWithCount(kMinimumBuckets, sizeof(ZRNameRecord*), reinterpret_cast<void**>(&s_table.m_buckets),
                                   &count))
        return false;
    s_table.m_bucketCount = s_table.m_bucketCapacity = count;
    if (!ZRNameCreate(kZREmptyString, &kZREmptyName) || !ZRNameCreate(kZRTrueString, &kZRTrueName) ||
        !ZRNameCreate(kZRFalseString, &kZRFalseName))
        return false;
    s_table.m_classCount = 0;
    return true;
}

void ZRNameFinalize()
{
    for (auto& [literal, name] : *s_literals)
        ZRValueRelease(name);
    delete std::exchange(s_literals, nullptr);
    // Released before they are cleared, so that their classes are not taken off the count.
    for (ZRNameRef* constant : {&kZREmptyName, &kZRTrueName, &kZRFalseName}) {
        ZRValueRelease(*constant);
        *constant = nullptr;
    }
    ZRMemoryDeleteArray(std::exchange(s_table.m_buckets, nullptr));
    s_table = {};
}
