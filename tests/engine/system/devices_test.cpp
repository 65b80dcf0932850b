// Drivers: what "open driver" opens. A plain file opened as a driver is still a file, and a
// terminal stands in for a serial line to check the control string's settings.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/system/system_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "platform/file_handle.h"
#include "platform/io_handle.h"
#include "runtime/engine.h"
#include "system/system.h"

// Opened as a driver, a plain file is written as a file would be: a write empties it first, an
// append goes on at its end, and a name not yet taken is made.
TEST_F(SystemTest, DriverOpensPlainFilesAsFiles)
{
    struct Case {
        ZRPlatformFileOpenKind kind;
        bool existing;
        const char* expected;
    };
    const Case kCases[] = {
        {kZRPlatformFileOpenWrite, true, "AB"},          {kZRPlatformFileOpenAppend, true, "0123456789AB"},
        {kZRPlatformFileOpenUpdate, true, "AB23456789"}, {kZRPlatformFileOpenWrite, false, "AB"},
        {kZRPlatformFileOpenAppend, false, "AB"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.existing ? " existing" : " new"));
        std::filesystem::remove(PathOf("log.txt"));
        if (c.existing)
            WriteBytes("log.txt", "0123456789");
        const char* problem = "unset";
        ZRIOHandle* handle = ZRSystemOpenDevice(Str("log.txt"), c.kind, &problem);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(problem, nullptr);
        EXPECT_TRUE(handle->Write("AB", 2));
        handle->Close();
        EXPECT_EQ(ReadBytes("log.txt"), c.expected);
    }

    // A file no one may write is not written as a driver either.
    WriteBytes("locked.txt", "kept");
    ASSERT_TRUE(ZRSystemSetFilePermissions(Str("locked.txt"), 0444));
    const char* problem = nullptr;
    EXPECT_EQ(ZRSystemOpenDevice(Str("locked.txt"), kZRPlatformFileOpenWrite, &problem), nullptr);
    EXPECT_EQ(ReadBytes("locked.txt"), "kept");
}
