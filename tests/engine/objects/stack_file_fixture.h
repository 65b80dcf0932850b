// Shared set-up of the tests that write and read stack files: a scratch folder, whole-file reads,
// UTF-8 conversions, object records written to and read from memory, and a stack test that has
// the result variables and writes big-endian files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "runtime/engine.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "stack_fixture.h"
#include "storage/io_handle.h"
#include "storage/stack_file.h"

// A new folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-stackfiles-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline ZRAutoRef<ZRStringRef> Utf8(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

// The string's text as UTF-8; a null string reads as empty.
inline std::string ToUtf8(ZRStringRef string)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRStringEncode(string != nullptr ? string : kZREmptyString, kZRStringEncodingUTF8, false, data.Out()));
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())), ZRDataGetLength(data.Get()));
}

// Runs write against a memory handle; the bytes written.
template <typename Write>
std::vector<uint8_t> Written(Write write)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(write(handle), kZRIOStatusNormal);
    void* buffer = nullptr;
    uint64_t length = 0;
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(handle, &buffer, &length), kZRIOStatusNormal);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    return bytes;
}

// The object's record as a stack file of the version holds it, its tag first.
inline std::vector<uint8_t> SavedRecord(ZRObject& object, uint32_t version)
{
    return Written([&](ZRIOHandle* handle) { return object.Save(handle, 0, false, version); });
}

// Reads a record of SavedRecord (after its tag) followed by the next record's tag, where reading
// must stop (unless checkEnd is off, for records that are refused part way).
inline ZRIOStatus LoadedRecord(ZRObject& object, std::vector<uint8_t> bytes, uint32_t version, bool checkEnd = true)
{
    bytes.push_back(kZRObjectRecordObjectPointer);
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(bytes.data() + 1, bytes.size() - 1);
    ZRIOStatus status = object.Load(handle, version);
    if (checkEnd) {
        EXPECT_EQ(ZRIOTell(handle), bytes.size() - 2);
    }
    ZRIOHandleRelease(&handle);
    return status;
}

class StackFileTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (ZRresult == nullptr) {
            ASSERT_TRUE(ZRExecVariablesInitialize());
            m_ownVariables = true;
        }
        m_swap = ZRswapbytes;
        ZRswapbytes = true;
    }
    void TearDown() override
    {
        ZRswapbytes = m_swap;
        StackTest::TearDown();
        if (m_ownVariables)
            ZRExecVariablesFinalize();
    }

private:
    bool m_swap = false;
    bool m_ownVariables = false;
};
