// Test images: a minimal little-endian ELF64 file holding named sections, written to a temporary
// file that the start-up then reads in place of the running program.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ElfSection {
    ElfSection(std::string sectionName, std::string sectionBytes, uint32_t sectionType = 1)
        : name(std::move(sectionName)), bytes(std::move(sectionBytes)), type(sectionType)
    {
    }

    std::string name;
    std::string bytes;
    uint32_t type = 1;  // bytes in the file; 8 is a section without any
    // Header values that lie about where the bytes are.
    std::optional<uint64_t> offset;
    std::optional<uint64_t> size;
};

// The file's bytes: header, section data, the section-name table, then the section headers.
std::string BuildElfImage(const std::vector<ElfSection>& sections);

// A file in a fresh temporary folder, removed with the folder.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& name);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }
    void Write(const std::string& bytes) const { WriteAt(m_path, bytes); }
    static void WriteAt(const std::string& path, const std::string& bytes);

private:
    std::filesystem::path m_folder;
    std::string m_path;
};
