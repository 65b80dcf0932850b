// Images named by a URL: fetched once and kept while open, dropped by a later image lookup once
// closed, and fetched only where secure mode allows the disk or the network.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "exec/error_list.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "stack_fixture.h"
#include "storage/value_utilities.h"

namespace {

// The images the fake image room made and deleted, and the bytes of the last one.
int s_made = 0;
int s_deleted = 0;
std::string s_bytes;

class FakeImage : public TestControl {
public:
    FakeImage() : TestControl(kZRObjectTypeImage) { ++s_made; }
    ~FakeImage() override { ++s_deleted; }
};

ZRControl* MakeImage(ZRDataRef data)
{
    s_bytes.assign(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)), ZRDataGetLength(data));
    return new FakeImage;
}

std::string Text(ZRStringRef string)
{
    return string != nullptr ? ZRStringGetCString(string) : "";
}

class URLImages : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRExecVariablesInitialize());
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-urlimages-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        std::ofstream(m_folder + "/pic.bin", std::ios::binary) << std::string("GIF\0\xFF", 5);
        std::ofstream(m_folder + "/pic.txt", std::ios::binary) << "P1\r\n";
        std::ofstream(m_folder + "/pic.bin2", std::ios::binary) << "GIF";
        std::ofstream(m_folder + "/pic.txt2", std::ios::binary) << "P1";
        s_made = s_deleted = 0;
        ZRurlimagefactory = MakeImage;
        m_stack = NewMainStack("Main", 1);
        ZRdefaultstack.Assign(m_stack);
        AddHandler(m_stack, kZRScriptHandlerTypeCommand, "getURL", [this](ZRExecContext&) { m_log += "getURL;"; });
    }
    void TearDown() override
    {
        ZRsecuremode = 0;
        ZRurlimagefactory = nullptr;
        ZRdefaultstack.Clear();
        StackTest::TearDown();
        ZRExecVariablesFinalize();
        std::filesystem::remove_all(m_folder);
    }
    ZRObject* Find(const std::string& name)
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRStringCreateWithCString(name.c_str(), text.Out()));
        return ZRdispatcher->FindObjectByName(kZRObjectTypeImage, text.Get());
    }
    static std::string Result()
    {
        ZRAutoRef<ZRValueRef> value;
        ZRAutoRef<ZRStringRef> text;
        if (ZRresult->IsClear() || !ZRresult->CopyValueRef(value.Out()) ||
            !ZRValueCopyAsString(value.Get(), text.Out()))
            return "";
        return Text(text.Get());
    }
    static std::string Errors()
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
        ZRErrorListClear(&ZRexecerrors);
        return Text(text.Get());
    }

    std::string m_folder;
    ZRStack* m_stack = nullptr;
};

}  // namespace

TEST_F(URLImages, AURLIsFetchedOnlyWhereSecureModeAllows)
{
    struct Case {
        const char* what;
        uint32_t forbidden;  // secure-mode bits
        std::string url;
        bool made;
        std::string bytes;
        const char* errorCode;  // first error line's code, "" for none
        const char* log;
    };
    const std::string folder = m_folder;
    const Case kCases[] = {
        {"bytes as they are", 0, "binfile:" + folder + "/pic.bin", true, std::string("GIF\0\xFF", 5), "", ""},
        {"text as native characters", 0, "file:" + folder + "/pic.txt", true, "P1\n", "", ""},
        {"disk forbidden", 1u << kZRSecurityCategoryDisk, "binfile:" + folder + "/pic.bin2", false, "", "679", ""},
        {"disk forbidden, text", 1u << kZRSecurityCategoryDisk, "FILE:" + folder + "/pic.txt2", false, "", "679", ""},
        {"network forbidden", 1u << kZRSecurityCategoryNetwork, "http://example.invalid/pic", false, "", "680", ""},
        {"network allowed", 0, "http://example.invalid/pic", true, "", "", "getURL;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZRsecuremode = c.forbidden;
        s_made = 0;
        s_bytes = "-";
        m_log.clear();
        ZRObject* image = Find(c.url);
        EXPECT_EQ(image != nullptr, c.made);
        EXPECT_EQ(s_made, c.made ? 1 : 0);
        EXPECT_EQ(m_log, c.log);
        if (c.made) {
            EXPECT_EQ(s_bytes, c.bytes);
            EXPECT_EQ(Text(ZRNameGetString(image->GetName())), c.url);
            image->Open();  // kept for the next cases
        }
        EXPECT_EQ(Errors().substr(0, std::strlen(c.errorCode)), c.errorCode);
    }
}

TEST_F(URLImages, AnImageIsFetchedOnceAndDroppedOnceClosed)
{
    const std::string url = "binfile:" + m_folder + "/pic.bin";
    ZRObject* image = Find(url);
    ASSERT_NE(image, nullptr);
    std::string upper = url;
    upper.replace(0, 7, "BINFILE");
    EXPECT_EQ(Find(upper), image);  // the same URL in another case: the cached image, though closed
    EXPECT_EQ(s_made, 1);

    // A missing file leaves its error in the result and makes nothing; the closed image the walk
    // passed on the way is dropped.
    EXPECT_EQ(Find("binfile:" + m_folder + "/absent"), nullptr);
    EXPECT_NE(Result(), "");
    EXPECT_EQ(s_made, 1);
    EXPECT_EQ(s_deleted, 1);

    // An open image stays through lookups of other names; closed, any image lookup drops it.
    image = Find(url);
    ASSERT_NE(image, nullptr);
    image->Open();
    EXPECT_EQ(Find("logo"), nullptr);  // not a URL: nothing is fetched
    EXPECT_EQ(Find(url), image);
    image->Close();
    EXPECT_EQ(Find("logo"), nullptr);
    EXPECT_EQ(s_deleted, 2);

    // Without an image room nothing is made.
    ZRurlimagefactory = nullptr;
    EXPECT_EQ(Find(url), nullptr);
    EXPECT_EQ(s_made, 2);
}
