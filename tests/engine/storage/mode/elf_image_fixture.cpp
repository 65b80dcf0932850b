// The ELF builder and temporary files of the start-up tests.
#include "elf_image.h"

#include <unistd.h>

#include <fstream>

namespace {

// Overwrites width bytes in place, lowest byte first, so out must already reach at + width.
// Put(out, 60, 3, 2) stores 03 00.
void Put(std::string& out, size_t at, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out[at + i] = char(value >> (8 * i));
}

}  // namespace

std::string BuildElfImage(const std::vector<ElfSection>& sections)
{
    // The 64 zero bytes are the ELF header; fields not set below stay zero.
    std::string file(64, '\0');
    const char ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    file.replace(0, sizeof ident, ident, sizeof ident);
    Put(file, 16, 2, 2);   // executable
    Put(file, 18, 62, 2);  // x86-64
    Put(file, 20, 1, 4);
    Put(file, 52, 64, 2);

    std::vector<uint64_t> offsets;
    for (const ElfSection& section : sections) {
        // A section of type 8 still gets an offset, although it adds no bytes, so the next section
        // starts at the same place.
        offsets.push_back(file.size());
        if (section.type != 8)
            file += section.bytes;
    }
    // The leading zero byte makes name offset 0 the empty name, which the all-zero first section
    // header uses.
    std::string names(1, '\0');
    std::vector<uint32_t> nameOffsets;
    for (const ElfSection& section : sections) {
        nameOffsets.push_back(uint32_t(names.size()));
        names += section.name + '\0';
    }
    uint32_t tableNameOffset = uint32_t(names.size());
    names += std::string(".shstrtab") + '\0';
    uint64_t namesOffset = file.size();
    file += names;

    uint64_t headersOffset = file.size();
    // The two extra headers are the empty one at index 0 and the one for the name table at the
    // end.
    size_t count = sections.size() + 2;
    file += std::string(count * 64, '\0');
    for (size_t i = 0; i < sections.size(); ++i) {
        size_t at = headersOffset + (i + 1) * 64;
        Put(file, at, nameOffsets[i], 4);
        Put(file, at + 4, sections[i].type, 4);
        // A lying offset or size changes only the header; the section's bytes stay where they were
        // laid down.
        Put(file, at + 24, sections[i].offset.value_or(offsets[i]), 8);
        Put(file, at + 32, sections[i].size.value_or(sections[i].bytes.size()), 8);
    }
    size_t at = headersOffset + (count - 1) * 64;
    Put(file, at, tableNameOffset, 4);
    Put(file, at + 4, 3, 4);  // string table
    Put(file, at + 24, namesOffset, 8);
    Put(file, at + 32, names.size(), 8);

    // These header fields come last because the place and number of the section headers are known
    // only now. With one section there are 3 headers and the name table has index 2.
    Put(file, 40, headersOffset, 8);
    Put(file, 58, 64, 2);
    Put(file, 60, count, 2);
    Put(file, 62, count - 1, 2);
    return file;
}

TemporaryFile::TemporaryFile(const std::string& name)
{
    // mkdtemp replaces the X characters in the buffer itself, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-mode-XXXXXX").string();
    m_folder = mkdtemp(pattern.data());
    m_path = (m_folder / name).string();
}

TemporaryFile::~TemporaryFile()
{
    // The overload taking an error code reports failure through it instead of throwing from a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void TemporaryFile::WriteAt(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}
