// Sections of the program's own file: names compared over at most eight bytes, the first match
// winning, and headers or sections outside the file never read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "elf_image.h"
#include "mode/image_section.h"

namespace {

// Copies the section into a string, so the result does not depend on the image staying in place.
// "(none)" keeps a section that was not found apart from an empty one.
std::string Found(const char* name)
{
    uint64_t length = 0;
    const uint8_t* bytes = ZRFindImageSection(name, &length);
    return bytes == nullptr ? "(none)" : std::string(reinterpret_cast<const char*>(bytes), length);
}

class ImageSection : public testing::Test {
public:
    // Drops the override, so that a later test looking at the running program does not get this
    // test's image.
    void TearDown() override { ZRSetImageFileForTesting(nullptr); }

    void Use(const std::string& bytes)
    {
        m_file.Write(bytes);
        ZRSetImageFileForTesting(m_file.Path().c_str());
    }

    TemporaryFile m_file{"image"};
};

}  // namespace

TEST_F(ImageSection, TheRunningProgramsOwnSectionsAreFound)
{
    uint64_t length = 0;
    const uint8_t* comment = ZRFindImageSection(".comment", &length);
    ASSERT_NE(comment, nullptr);
    ASSERT_GE(length, 4u);
    EXPECT_EQ(std::memcmp(comment, "GCC:", 4), 0);
    EXPECT_EQ(ZRFindImageSection(".project"), nullptr);
}

TEST_F(ImageSection, NamesCompareOverAtMostEightBytesAndTheFirstMatchWins)
{
    Use(BuildElfImage({{".proj", "short"}, {".project", "first"}, {".projectX", "second"}, {".data", "d"}}));
    struct Case {
        const char* name;
        const char* found;
    };
    // The name asked for is compared over its own length, at most eight characters.
    // ".projectTooLong" is thus cut to ".project", and ".pro" matches ".proj" as a prefix, while
    // ".projecu" differs in the eighth character. ".projectX" is never reached because ".project"
    // stands before it.
    const Case kCases[] = {
        {".project", "first"},       {".projectTooLong", "first"}, {".proj", "short"},
        {".pro", "short"},           {".data", "d"},               {".dat", "d"},
        {".payload", "(none)"},      {".projecu", "(none)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Found(c.name), c.found);
    }
}

TEST_F(ImageSection, NothingOutsideTheFileIsRead)
{
    struct Case {
        const char* what;
        std::string image;
    };
    std::string good = BuildElfImage({{".project", "data"}});
    ElfSection beyond{".project", "data"};
    beyond.offset = 1u << 20;
    ElfSection tooLong{".project", "data"};
    tooLong.size = 1u << 20;
    ElfSection wrapping{".project", "data"};
    wrapping.offset = 64;
    // 64 + (UINT64_MAX - 8) wraps round to 55, which lies inside the file, so a bounds check on
    // the plain sum would let this section through.
    wrapping.size = UINT64_MAX - 8;
    // The header still claims four bytes, and its offset points at the name table that follows, so
    // reading it would return unrelated bytes.
    ElfSection noBits{".project", "data", 8};
    std::string tableBeyond = good;
    // The header offset changes from 88 to 240. Three headers of 64 bytes would then end at 432,
    // in a file of 280 bytes.
    tableBeyond[40] = char(0xF0);  // the section headers start far past the end
    std::string notElf = good;
    notElf[1] = 'X';
    std::string class32 = good;
    class32[4] = 1;
    const Case kCases[] = {
        {"offset beyond", BuildElfImage({beyond})},
        {"size beyond", BuildElfImage({tooLong})},
        {"offset plus size wraps", BuildElfImage({wrapping})},
        {"no bytes in the file", BuildElfImage({noBits})},
        {"headers beyond", tableBeyond},
        {"cut inside the headers", good.substr(0, good.size() - 10)},
        {"header only", good.substr(0, 64)},
        {"shorter than a header", good.substr(0, 20)},
        {"not ELF", notElf},
        {"32-bit", class32},
        {"empty", ""},
    };
    // The intact image must be found first; otherwise "(none)" for the altered ones would prove
    // nothing.
    Use(good);
    EXPECT_EQ(Found(".project"), "data");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Use(c.image);
        EXPECT_EQ(Found(".project"), "(none)");
    }
}
