#include "graphics/text_measure_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "text_measure_hash.h"

namespace {

void* Key(const std::string& text)
{
    void* block = nullptr;
    EXPECT_TRUE(ZRMemoryAllocateCopy(text.data(), text.size(), &block));
    return block;
}

void Put(ZRGTextMeasureCacheRef cache, const std::string& key, float value)
{
    ZRGTextMeasureCachePut(cache, Key(key), uint32_t(key.size()), &value, sizeof value);
}

// The stored float, or -1 when the key reads as absent.
float Get(ZRGTextMeasureCacheRef cache, const std::string& key)
{
    const void* value = ZRGTextMeasureCacheGet(cache, key.data(), uint32_t(key.size()));
    if (value == nullptr)
        return -1;
    float width;
    std::memcpy(&width, value, sizeof width);
    return width;
}

struct Table {
    ZRGTextMeasureCacheRef cache = nullptr;
    Table(uint32_t capacity, uint32_t entries, uint32_t bytes)
    {
        EXPECT_TRUE(ZRGTextMeasureCacheCreate(capacity, entries, bytes, &cache));
    }
    ~Table() { ZRGTextMeasureCacheDestroy(cache); }
};

// Keys of the given home slot in a table of capacity slots.
std::vector<std::string> KeysWithHome(uint32_t home, uint32_t capacity, size_t count)
{
    std::vector<std::string> keys;
    for (uint32_t i = 0; keys.size() < count; ++i) {
        std::string key = "k" + std::to_string(i);
        if (ZRGTextMeasureHash(key.data(), uint32_t(key.size())) % capacity == home)
            keys.push_back(key);
    }
    return keys;
}

}  // namespace

TEST(TextMeasureCache, HashIsFnv1a)
{
    struct Case { const char* text; uint32_t hash; };
    static constexpr Case kCases[] = {
        {"", 2166136261u},
        {"a", 0xE40C292Cu},
        {"foobar", 0xBF9CF968u},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZRGTextMeasureHash(c.text, uint32_t(std::strlen(c.text))), c.hash);
    }
}

TEST(TextMeasureCache, StoresReplacesAndFlushes)
{
    Table t(16, 8, 1 << 20);
    const uint64_t empty = ZRGTextMeasureCacheGetBytesInUse(t.cache);
    Put(t.cache, "Hello", 31.5f);
    Put(t.cache, "World", 40.0f);
    EXPECT_EQ(Get(t.cache, "Hello"), 31.5f);
    EXPECT_EQ(Get(t.cache, "World"), 40.0f);
    EXPECT_EQ(Get(t.cache, "Hell"), -1);
    EXPECT_EQ(ZRGTextMeasureCacheGetBytesInUse(t.cache), empty + 10);

    // The same key again replaces the value and keeps one entry (its second copy is freed).
    Put(t.cache, "Hello", 12.0f);
    EXPECT_EQ(Get(t.cache, "Hello"), 12.0f);
    EXPECT_EQ(ZRGTextMeasureCacheGetCount(t.cache), 2u);
    EXPECT_EQ(ZRGTextMeasureCacheGetBytesInUse(t.cache), empty + 10);

    ZRGTextMeasureCacheFlush(t.cache);
    EXPECT_EQ(ZRGTextMeasureCacheGetCount(t.cache), 0u);
    EXPECT_EQ(ZRGTextMeasureCacheGetBytesInUse(t.cache), empty);
    EXPECT_EQ(Get(t.cache, "World"), -1);
}

TEST(TextMeasureCache, ZeroIsNeverAnswered)
{
    Table t(16, 8, 1 << 20);
    Put(t.cache, "", 0.0f);
    Put(t.cache, "space", 0.0f);
    EXPECT_EQ(Get(t.cache, "space"), -1);
    EXPECT_EQ(ZRGTextMeasureCacheGetCount(t.cache), 2u);
    Put(t.cache, "space", 4.0f);
    EXPECT_EQ(Get(t.cache, "space"), 4.0f);
}

TEST(TextMeasureCache, FullTableOverwritesTheHomeSlot)
{
    Table t(4, 8, 1 << 20);
    // Four keys fill the table, the first in home slot 1; a fifth with the same home replaces it.
    std::vector<std::string> sameHome = KeysWithHome(1, 4, 2);
    Put(t.cache, sameHome[0], 1);
    for (uint32_t home : {0u, 2u, 3u})
        Put(t.cache, KeysWithHome(home, 4, 1)[0], float(home + 10));
    ASSERT_EQ(ZRGTextMeasureCacheGetCount(t.cache), 4u);
    const uint64_t bytes = ZRGTextMeasureCacheGetBytesInUse(t.cache);

    // A full table answers no lookup; the count stays and the new key's bytes replace the old.
    Put(t.cache, sameHome[1], 5);
    EXPECT_EQ(ZRGTextMeasureCacheGetCount(t.cache), 4u);
    EXPECT_EQ(ZRGTextMeasureCacheGetBytesInUse(t.cache), bytes - sameHome[0].size() + sameHome[1].size());
    ZRGTextMeasureCacheFlush(t.cache);
    Put(t.cache, "again", 2);
    EXPECT_EQ(Get(t.cache, "again"), 2.0f);
}

TEST(TextMeasureCache, LimitsEvict)
{
    struct Case { const char* name; uint32_t capacity, entries, extraBytes; size_t keySize; uint32_t most; };
    static const Case kCases[] = {
        // At the entry limit each new key first evicts one.
        {"entries", 64, 5, 1 << 20, 4, 5},
        // With room for three keys of 100 bytes, a fourth evicts until the bytes are below the limit.
        {"bytes", 64, 64, 300, 100, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Table probe(c.capacity, c.entries, 1 << 30);
        const uint32_t limit = uint32_t(ZRGTextMeasureCacheGetBytesInUse(probe.cache)) + c.extraBytes;
        Table t(c.capacity, c.entries, limit);
        for (int i = 0; i < 40; ++i) {
            std::string key(c.keySize, 'x');
            std::memcpy(key.data(), &i, sizeof i);
            Put(t.cache, key, float(i + 1));
            EXPECT_LE(ZRGTextMeasureCacheGetCount(t.cache), c.most);
            EXPECT_EQ(Get(t.cache, key), float(i + 1));
        }
        EXPECT_GE(ZRGTextMeasureCacheGetCount(t.cache), c.most - 1);
    }
}

TEST(TextMeasureCache, CreateRefusesSlotsOverTheByteLimit)
{
    ZRGTextMeasureCacheRef cache = nullptr;
    EXPECT_FALSE(ZRGTextMeasureCacheCreate(1000, 10, 1000, &cache));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    // The engine's own table fits.
    ASSERT_TRUE(ZRGTextMeasureCacheCreate(65535, 32767, 0xFFFF00, &cache));
    ZRGTextMeasureCacheDestroy(cache);
    ZRGTextMeasureCacheDestroy(nullptr);
    ZRGTextMeasureCacheFlush(nullptr);
}

TEST(TextMeasureCache, NoSlotsStoresNothing)
{
    Table t(0, 8, 1 << 20);
    Put(t.cache, "a", 1);
    EXPECT_EQ(Get(t.cache, "a"), -1);
    EXPECT_EQ(ZRGTextMeasureCacheGetCount(t.cache), 0u);
}
