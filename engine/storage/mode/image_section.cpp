// Finding sections in the program's own ELF file: the file is mapped once through the host layer
// and its section headers walked with every offset and size checked against the file's length.
#include "mode/image_section.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_handle.h"

namespace {

// The parts of the ELF64 file header and section header that the walk reads, by offset
// (little-endian, as on x86-64).
constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint8_t kElfClass64 = 2;
constexpr uint8_t kElfDataLittleEndian = 1;
constexpr size_t kElfHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
constexpr uint32_t kSectionTypeNoBits = 8;
constexpr size_t kSectionNameCompareLimit = 8;

struct Image {
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    bool tried = false;
};

Image s_image;
std::string s_testPath;

template <typename T>
T ReadLittleEndian(const uint8_t* at)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= T(at[i]) << (8 * i);
    return value;
}

// True when [offset, offset + size) lies inside a file of length bytes.
bool Inside(uint64_t offset, uint64_t size, uint64_t length)
{
    return offset <= length && size <= length - offset;
}

const Image& MappedImage()
{
    if (!s_image.tried) {
        s_image.tried = true;
        const void* bytes;
        uint64_t length;
        if (ZRPlatformFileMap(s_testPath.empty() ? "/proc/self/exe" : s_testPath.c_str(), &bytes, &length)) {
            s_image.bytes = static_cast<const uint8_t*>(bytes);
            s_image.length = length;
        }
    }
    return s_image;
}

}  // namespace

const uint8_t* ZRFindImageSection(const char* name, uint64_t* outLength)
{
    const Image& image = MappedImage();
    const uint8_t* file = image.bytes;
    uint64_t length = image.length;
    if (file == nullptr || length < kElfHeaderSize || std::memcmp(file, kElfMagic, 4) != 0 ||
        file[4] != kElfClass64 || file[5] != kElfDataLittleEndian)
        return nullptr;
    uint64_t tableOffset = ReadLittleEndian<uint64_t>(file + 0x28);
    uint16_t entrySize = ReadLittleEndian<uint16_t>(file + 0x3A);
    uint16_t count = ReadLittleEndian<uint16_t>(file + 0x3C);
    uint16_t namesIndex = ReadLittleEndian<uint16_t>(file + 0x3E);
    if (entrySize < kSectionHeaderSize || namesIndex >= count || !Inside(tableOffset, uint64_t(entrySize) * count, length))
        return nullptr;

    auto header = [&](uint16_t index) { return file + tableOffset + uint64_t(index) * entrySize; };
    const uint8_t* namesHeader = header(namesIndex);
    uint64_t namesOffset = ReadLittleEndian<uint64_t>(namesHeader + 0x18);
    uint64_t namesSize = ReadLittleEndian<uint64_t>(namesHeader + 0x20);
    if (!Inside(namesOffset, namesSize, length))
        return nullptr;

    size_t compare = std::min(std::strlen(name), kSectionNameCompareLimit);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* section = header(i);
        uint32_t nameOffset = ReadLittleEndian<uint32_t>(section);
        if (!Inside(nameOffset, compare, namesSize) ||
            std::memcmp(file + namesOffset + nameOffset, name, compare) != 0)
            continue;
        uint64_t offset = ReadLittleEndian<uint64_t>(section + 0x18);
        uint64_t size = ReadLittleEndian<uint64_t>(section + 0x20);
        // A section without bytes in the file, or one claiming bytes the file lacks, is not there.
        if (ReadLittleEndian<uint32_t>(section + 4) == kSectionTypeNoBits || !Inside(offset, size, length))
            return nullptr;
        if (outLength != nullptr)
            *outLength = size;
        return file + offset;
    }
    return nullptr;
}

void ZRSetImageFileForTesting(const char* path)
{
    if (s_image.bytes != nullptr)
        ZRPlatformFileUnmap(s_image.bytes, s_image.length);
    s_image = Image();
    s_testPath = path != nullptr ? path : "";
}
