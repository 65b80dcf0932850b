// Writing ZIP archives in tests, so that each field can be set or damaged on purpose. Deflated data
// comes from the engine's own gzip writer (a gzip member is a raw deflate stream between a 10-byte
// header and an 8-byte trailer).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "storage/gzip.h"

namespace zip_test {

using Bytes = std::vector<uint8_t>;

inline uint32_t Crc32(const Bytes& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline Bytes RawDeflate(const Bytes& bytes)
{
    ZRAutoRef<ZRDataRef> data, member;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    EXPECT_TRUE(ZRGzipCompress(data.Get(), member.Out()));
    const uint8_t* start = ZRDataGetBytePtr(member.Get());
    return Bytes(start + 10, start + ZRDataGetLength(member.Get()) - 8);
}

// Bytes that deflate hardly shrinks, from a fixed seed.
inline Bytes Noise(size_t count, uint32_t seed = 1)
{
    Bytes bytes(count);
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245 + 12345;
        byte = uint8_t(seed >> 16);
    }
    return bytes;
}

struct Entry {
    std::string name;
    Bytes data;
    uint16_t method = 0;         // 0 stored, 8 deflated (compressed here); any other: data as given
    uint8_t host = 0;            // the "made by" system: 3 is Unix
    uint32_t externalAttributes = 0;
};

// Where the parts of a built archive lie, for tests that damage them.
struct Layout {
    std::vector<size_t> localHeaders;
    std::vector<size_t> directoryRecords;
    size_t directory = 0;
    size_t endRecord = 0;
};

inline void Put16(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

inline void Set32(Bytes& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (8 * i));
}

inline void Set16(Bytes& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

inline Bytes Build(const std::vector<Entry>& entries, const std::string& comment = "", Layout* layout = nullptr)
{
    Bytes out;
    Layout places;
    std::vector<Bytes> stored;
    for (const Entry& entry : entries) {
        Bytes body = entry.method == 8 ? RawDeflate(entry.data) : entry.data;
        places.localHeaders.push_back(out.size());
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, entry.method);
        Put32(out, 0);
        Put32(out, Crc32(entry.data));
        Put32(out, uint32_t(body.size()));
        Put32(out, uint32_t(entry.data.size()));
        Put16(out, uint32_t(entry.name.size()));
        Put16(out, 0);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), body.begin(), body.end());
        stored.push_back(std::move(body));
    }
    places.directory = out.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        places.directoryRecords.push_back(out.size());
        Put32(out, 0x02014b50);
        Put16(out, (entry.host << 8) | 20);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, entry.method);
        Put32(out, 0);
        Put32(out, Crc32(entry.data));
        Put32(out, uint32_t(stored[i].size()));
        Put32(out, uint32_t(entry.data.size()));
        Put16(out, uint32_t(entry.name.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, entry.externalAttributes);
        Put32(out, uint32_t(places.localHeaders[i]));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
    }
    places.endRecord = out.size();
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, uint32_t(places.endRecord - places.directory));
    Put32(out, uint32_t(places.directory));
    Put16(out, uint32_t(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
    if (layout != nullptr)
        *layout = places;
    return out;
}

}  // namespace zip_test
