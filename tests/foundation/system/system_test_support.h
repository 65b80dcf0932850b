// Helpers of the system layer's tests: text in and out of strings, scratch folders, shell
// commands whose output a test compares with, and the pending error's message and info.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/testing.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace system_test {

inline ZRAutoRef<ZRDataRef> Data(const std::string& bytes)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                      data.Out()));
    return data;
}

inline std::string Bytes(ZRDataRef data)
{
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)), ZRDataGetLength(data));
}

inline ZRAutoRef<ZRStringRef> Text(std::string_view utf8)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(utf8.data(), utf8.size(), kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

inline std::string Utf8(ZRStringRef string)
{
    char* bytes = nullptr;
    size_t count = 0;
    EXPECT_TRUE(ZRStringConvertToUTF8(string, &bytes, &count));
    std::string result(bytes, count);
    ZRMemoryDeallocate(bytes);
    return result;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-test-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// What a shell command printed on its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, count);
    pclose(pipe);
    return output;
}

inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reading, writing and listing with the C++ library, to compare with.
inline std::string ReadWithStdio(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

inline void WriteWithStdio(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The caught pending error, with its message and info as text.
class CaughtError {
public:
    CaughtError() { EXPECT_TRUE(ZRErrorCatch(m_error.Out())) << "no error pending"; }
    ZRErrorRef Get() const { return m_error.Get(); }
    bool IsOfType(ZRTypeInfoRef type) const
    {
        return m_error && ZRValueIsEqualTo(ZRValueGetTypeInfo(m_error.Get()), type);
    }
    std::string Message() const { return m_error ? Utf8(ZRErrorGetMessage(m_error.Get())) : std::string(); }
    // The info value under key (borrowed), or null.
    ZRValueRef InfoValue(const char* key) const
    {
        ZRArrayRef info = m_error ? ZRErrorGetInfo(m_error.Get()) : nullptr;
        ZRValueRef value;
        if (info == nullptr || !ZRArrayFetchValue(info, true, ZRNAME(key), &value))
            return nullptr;
        return value;
    }
    // The info value under key as text ("<none>" when absent, decimal for numbers).
    std::string Info(const char* key) const
    {
        ZRValueRef value = InfoValue(key);
        if (value == nullptr)
            return "<none>";
        if (ZRValueGetTypeCode(value) == kZRValueTypeCodeNumber)
            return std::to_string(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(value)));
        if (ZRValueGetTypeCode(value) == kZRValueTypeCodeString)
            return Utf8(static_cast<ZRStringRef>(value));
        return "<not text>";
    }

private:
    ZRAutoRef<ZRErrorRef> m_error;
};

// Makes the host appear to have only bytes of memory left while it lives (0: the host's own).
class ScopedHostMemoryRoom {
public:
    explicit ScopedHostMemoryRoom(uint64_t bytes) { ZRTestingSetHostMemoryRoom(bytes); }
    ~ScopedHostMemoryRoom() { ZRTestingSetHostMemoryRoom(0); }
    ScopedHostMemoryRoom(const ScopedHostMemoryRoom&) = delete;
    ScopedHostMemoryRoom& operator=(const ScopedHostMemoryRoom&) = delete;
};

// Runs call with the nth allocation failing for n = 1, 2, ... until it succeeds; each failure
// must leave out-of-memory pending. Checks of leaks are left to the sanitizer.
template <typename Call>
void ForEachAllocationFailure(Call call)
{
    for (uint64_t nth = 1; nth < 10000; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        ZRTestingFailAllocation(nth);
        bool succeeded = call();
        bool reached = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (succeeded) {
            EXPECT_FALSE(reached) << "succeeded although an allocation failed";
            EXPECT_FALSE(ZRErrorIsPending());
            return;
        }
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
    }
    ADD_FAILURE() << "never succeeded";
}

}  // namespace system_test
