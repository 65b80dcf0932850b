// What the standard dialogs are given: the file types made from a type string and from a type
// list, the folder a dialog starts in and the name it proposes, and the custom colours kept
// between colour dialogs. The dialogs themselves run on a display (the x11_system_* cases).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/standard_dialogs.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/color.h"
#include "runtime/standard_dialogs.h"

namespace {

ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

// The filters as "label: pattern pattern | label: ...".
std::string Describe(const std::vector<ZRDesktopFileFilter>& filters)
{
    std::string text;
    for (const ZRDesktopFileFilter& filter : filters) {
        if (!text.empty())
            text += " | ";
        text += filter.label + ":";
        for (const std::string& pattern : filter.patterns)
            text += " " + pattern;
    }
    return text;
}

}  // namespace

TEST(StandardDialogs, FiltersFromATypeString)
{
    struct Case {
        const char* types;  // null for none
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "All Files (*.*): *.*"},
        {"", "All Files (*.*): *.*"},
        {"*.txt", "*.txt: *.txt"},
        {"*.txt;*.text", "*.txt;*.text: *.txt *.text"},
        {"Text files,*.txt", "Text files: *.txt"},
        {"Text\n*.txt; *.text\nAll\n*.*", "Text: *.txt *.text | All: *.*"},
        // An empty part ends the types, as the end of the text does.
        {"Text,*.txt,,Other,*.o", "Text: *.txt"},
        {"Text,*.txt\n", "Text: *.txt"},
        {"Text,*.txt,Odd", "Text: *.txt | Odd:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types != nullptr ? c.types : "(none)");
        ZRAutoRef<ZRStringRef> types;
        if (c.types != nullptr)
            types = Text(c.types);
        std::vector<ZRDesktopFileFilter> filters;
        ASSERT_TRUE(ZRFileDialogFiltersFromTypeString(types.Get(), &filters));
        EXPECT_EQ(Describe(filters), c.expected);
    }
}

TEST(StandardDialogs, FiltersFromATypeList)
{
    struct Case {
        std::vector<std::string> types;
        const char* expected;
    };
    const Case cases[] = {
        {{"Text files|txt,text"}, "Text files: *.txt *.text"},
        {{"Text files|txt,text|TEXT"}, "Text files: *.txt *.text"},
        {{"Anything|"}, "Anything: *.*"},
        {{"Plain"}, "Plain: *.*"},
        // An empty entry gives nothing, and the entries after it stay whole.
        {{"", "Pictures|png,gif", "Text|txt"}, "Pictures: *.png *.gif | Text: *.txt"},
        {{}, "All Files: *.*"},
        {{""}, "All Files: *.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<ZRAutoRef<ZRStringRef>> strings;
        std::vector<ZRStringRef> types;
        for (const std::string& type : c.types) {
            strings.push_back(Text(type));
            types.push_back(strings.back().Get());
        }
        std::vector<ZRDesktopFileFilter> filters;
        ASSERT_TRUE(ZRFileDialogFiltersFromTypeList(types.data(), uint32_t(types.size()), &filters));
        EXPECT_EQ(Describe(filters), c.expected);
    }
}

TEST(StandardDialogs, TheInitialPathGivesTheFolderAndTheProposedName)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-dialogs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string root = std::filesystem::canonical(pattern).string();
    std::filesystem::create_directory(root + "/sub");
    std::ofstream(root + "/sub/f.txt") << "x";

    struct Case {
        std::string initial;  // "<none>" for null
        bool save;
        std::string folder;
        std::string name;
    };
    const Case cases[] = {
        {"<none>", true, "", ""},
        {"", true, "", ""},
        {root + "/sub", false, root + "/sub", ""},
        {root + "/sub", true, root + "/sub", ""},
        {root + "/sub/name.txt", true, root + "/sub", "name.txt"},
        // An open dialog only starts in the folder.
        {root + "/sub/name.txt", false, root + "/sub", ""},
        {root + "/sub/f.txt", false, root + "/sub", ""},
        {root + "/sub/./x/../name.txt", true, root + "/sub", "name.txt"},
        // A folder that is not there is no folder to start in; the name is still proposed.
        {root + "/missing/name.txt", true, "", "name.txt"},
        {"name.txt", true, "", "name.txt"},
        {"name.txt", false, "", ""},
        {root + "/sub/", true, root + "/sub", ""},
        {"/name.txt", true, "/", "name.txt"},
        // A backslash is part of a name here.
        {root + "/sub\\name.txt", true, root, "sub\\name.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial + (c.save ? " (save)" : " (open)"));
        ZRAutoRef<ZRStringRef> initial;
        if (c.initial != "<none>")
            initial = Text(c.initial);
        std::string folder = "?", name = "?";
        ASSERT_TRUE(ZRFileDialogSplitInitialPath(initial.Get(), c.save, &folder, &name));
        // A folder given with its slash may keep it.
        if (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
    }
    std::filesystem::remove_all(root);
}

TEST(StandardDialogs, CustomColoursKeepTheHighBytes)
{
    ZRColor colors[16] = {};
    colors[0] = ZRColor{65535, 0x1234, 0x00FF};
    colors[15] = ZRColor{0x8080, 0x7F7F, 0x0100};
    ZRSetColorDialogColors(colors);
    ZRColor read[16];
    ZRGetColorDialogColors(read);
    EXPECT_EQ(read[0], (ZRColor{255, 0x12, 0}));
    EXPECT_EQ(read[1], (ZRColor{0, 0, 0}));
    EXPECT_EQ(read[15], (ZRColor{0x80, 0x7F, 0x01}));
    const ZRColor black[16] = {};
    ZRSetColorDialogColors(black);
}
