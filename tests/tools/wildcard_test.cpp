#include <gtest/gtest.h>

#include "scratch.h"
#include "wildcard.h"

TEST(Wildcard, MatchesLikeTheWindowsRuntime)
{
    struct row {
        const char* pattern;
        const char* name;
        bool match;
    };
    const row rows[] = {
        {"*.lz", "title.lz", true},     {"*.lz", "TITLE.LZ", true},
        {"*.LZ", "title.lz", true},     {"*.lz", "title.lzx", false},
        {"*.lz", ".lz", true},          {"t?tle.lz", "title.lz", true},
        {"t?tle.lz", "ttle.lz", false}, {"*", "anything", true},
        {"a*b*c", "aXXbYYc", true},     {"a*b*c", "aXXbYY", false},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"exact", "exact", true},       {"exact", "exactly", false},
        {"?", "", false},               {"*", "", true},
    };
    for (const row& item : rows)
        EXPECT_EQ(tools::wildmatch(item.pattern, item.name), item.match)
            << item.pattern << " vs " << item.name;
}

TEST(Wildcard, ExpandsTheLastComponentSortedWithEitherSeparator)
{
    testing_tools::scratch dir;
    dir.file("lz/b.lz");
    dir.file("lz/A.LZ");
    dir.file("lz/c.lz");
    dir.file("lz/notes.txt");
    std::filesystem::create_directories(dir.path / "lz" / "folder.lz");
    const std::string base = dir.path.string();
    for (const std::string& pattern : {base + "/lz/*.lz", base + "/lz\\*.Lz"}) {
        EXPECT_TRUE(tools::ispattern(pattern));
        std::vector<std::string> found = tools::expandpattern(pattern);
        ASSERT_EQ(found.size(), 3u) << pattern;
        EXPECT_EQ(found[0], base + "/lz/A.LZ");
        EXPECT_EQ(found[1], base + "/lz/b.lz");
        EXPECT_EQ(found[2], base + "/lz/c.lz");
    }
    EXPECT_TRUE(tools::expandpattern(base + "/lz/*.gba").empty());
    EXPECT_TRUE(tools::expandpattern(base + "/missing/*.lz").empty());
    // Only the last component is a pattern.
    EXPECT_FALSE(tools::ispattern("l?/title.lz"));
    EXPECT_TRUE(tools::expandpattern(base + "/l?/*.lz").empty());
}
