// The open-file table: the newest entry of a name is the one found and closed; names compare
// exactly.
#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "storage/io_handle.h"
#include "storage/open_files.h"

TEST(OpenFiles, TheNewestOfANameIsFoundAndClosed)
{
    ZRAutoRef<ZRNameRef> a, b, upper;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("a.txt", 5, a.Out()));
    ASSERT_TRUE(ZRNameCreateWithNativeChars("b.txt", 5, b.Out()));
    ASSERT_TRUE(ZRNameCreateWithNativeChars("A.TXT", 5, upper.Out()));
    ASSERT_TRUE(ZROpenFilesAdd(a.Get(), kZROpenModeRead, 0, ZRIOHandleCreateMemoryWriter(), nullptr));
    ASSERT_TRUE(ZROpenFilesAdd(b.Get(), kZROpenModeWrite, 0, nullptr, ZRIOHandleCreateMemoryWriter()));
    ZRIOHandle* both = ZRIOHandleCreateMemoryWriter();
    // The update entry has one handle as both its input and its output. It reuses the name of
    // entry 0, so the table now holds two entries for that name.
    ASSERT_TRUE(ZROpenFilesAdd(a.Get(), kZROpenModeUpdate, 0, both, both));

    uint16_t index = 0;
    ASSERT_TRUE(ZROpenFilesFind(a.Get(), &index));
    // Entries 0 and 2 share the name, and the search returns the later one.
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(ZRopenfiles[index].mode, uint32_t(kZROpenModeUpdate));
    EXPECT_FALSE(ZROpenFilesFind(upper.Get(), &index));

    EXPECT_TRUE(ZROpenFilesClose(a.Get()));
    // Closing took out the last entry, so the two older ones keep their indices and the read entry
    // is found again at 0.
    ASSERT_EQ(ZRnopenfiles, 2u);
    ASSERT_TRUE(ZROpenFilesFind(a.Get(), &index));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(ZRopenfiles[index].mode, uint32_t(kZROpenModeRead));
    ASSERT_TRUE(ZROpenFilesFind(b.Get(), &index));
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(ZROpenFilesClose(a.Get()));
    // Both entries of this name are gone by now, so a third close finds nothing and reports false.
    EXPECT_FALSE(ZROpenFilesClose(a.Get()));
    // The table is global, so the entry that is left must not stay behind for other tests.
    ZROpenFilesCloseAll();
    EXPECT_EQ(ZRnopenfiles, 0u);
}
