// The options a print job to a CUPS destination carries: each setting of the job as the standard
// job attribute every printer reads, the paper by its standard name or as a custom size.
#include <gtest/gtest.h>

#include <string>

#include "platform/printers.h"

namespace {

std::string Describe(const std::vector<std::pair<std::string, std::string>>& options)
{
    std::string text;
    for (const auto& [name, value] : options)
        text += (text.empty() ? "" : " ") + name + "=" + value;
    return text;
}

}  // namespace

TEST(PrintJobOptions, EverySettingBecomesAJobAttribute)
{
    struct Case {
        ZRPlatformPrintJobSettings settings;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "copies=1 collate=false sides=one-sided print-color-mode=color media=na_letter_8.5x11in "
             "orientation-requested=3"},
        {{3, true, 2, false, 595, 842, 2}, "copies=3 collate=true sides=two-sided-long-edge "
                                           "print-color-mode=monochrome media=iso_a4_210x297mm orientation-requested=4"},
        {{2, false, 1, true, 612, 1008, 3}, "copies=2 collate=false sides=two-sided-short-edge print-color-mode=color "
                                            "media=na_legal_8.5x14in orientation-requested=5"},
        {{1, false, 0, true, 420, 595, 1}, "copies=1 collate=false sides=one-sided print-color-mode=color "
                                           "media=iso_a5_148x210mm orientation-requested=6"},
        // A paper a point off a standard one is that paper; another is a size of its own.
        {{1, false, 0, true, 596, 841, 0}, "copies=1 collate=false sides=one-sided print-color-mode=color "
                                           "media=iso_a4_210x297mm orientation-requested=3"},
        {{1, false, 0, true, 600, 800, 0}, "copies=1 collate=false sides=one-sided print-color-mode=color "
                                           "media=Custom.600x800 orientation-requested=3"},
        // No copies is one copy; an unknown duplex prints one side.
        {{0, false, 7, true, 612, 792, 0}, "copies=1 collate=false sides=one-sided print-color-mode=color "
                                           "media=na_letter_8.5x11in orientation-requested=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Describe(ZRPlatformPrintJobOptions(c.settings)), c.expected);
    }
}
