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
    // The many-star row checks a pattern that can split a long name in many ways and still must
    // fail, because no 'b' ends it.
    const row rows[] = {
        {"*.lz", "title.lz", true},     {"*.lz", "TITLE.LZ", true},
        {"*.LZ", "title.lz", true},     {"*.lz", "title.lzx", false},
        {"*.lz", ".lz", true},          {"t?tle.lz", "title.lz", true},
        {"t?tle.lz", "ttle.lz", false}, {"*", "anything", true},
        {"a*b*c", "aXXbYYc", true},     {"a*b*c", "aXXbYY", false},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"exact", "exact", true},       {"exact", "exactly", false},
        {"?", "", false},               {"*", "", true},
        // A final ".*" may match the name's end, as Windows finds files.
        {"*.*", "file1", true},         {"file*.*", "file1", true},
        {"make.*", "make", true},       {"make.*", "maker", false},
        {"*.*", "a.b", true},           {"*.*", "", true},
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
    // The second form has a backslash before the last component and a mixed-case extension; both
    // must give the same three paths.
    for (const std::string& pattern : {base + "/lz/*.lz", base + "/lz\\*.Lz"}) {
        EXPECT_TRUE(tools::ispattern(pattern));
        std::vector<std::string> found = tools::expandpattern(pattern);
        // notes.txt does not match, and the folder folder.lz is left out by the default kind,
        // which leaves three.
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

// A link counts as what it leads to, looked up beside it in the pattern's
// folder (not the current one): the kinds a tool packs and the kinds the
// interpreter hands a program.
TEST(Wildcard, LinksInAFolderCountAsWhatTheyLeadTo)
{
    namespace fs = std::filesystem;
    testing_tools::scratch dir;
    dir.file("lz/real.lz");
    fs::create_directories(dir.path / "lz" / "sub.lz");
    // Link targets are relative, so they resolve only against the lz folder.
    fs::create_symlink("real.lz", dir.path / "lz" / "tofile.lz");
    fs::create_symlink("sub.lz", dir.path / "lz" / "tofolder.lz");
    fs::create_symlink("nowhere.lz", dir.path / "lz" / "dangling.lz");
    fs::create_symlink("tofile.lz", dir.path / "lz" / "twice.lz");
    // The same names in the current folder would lead elsewhere.
    const std::string base = dir.path.string() + "/lz/";
    struct row {
        tools::entries kinds;
        std::vector<std::string> names;
    };
    // Files alone keep real.lz and links that reach a file, even through another link (twice.lz).
    // Adding folders also keeps sub.lz and tofolder.lz. The dangling link appears in neither list.
    const row rows[] = {
        {tools::entries::files, {"real.lz", "tofile.lz", "twice.lz"}},
        {tools::entries::filesandfolders,
         {"real.lz", "sub.lz", "tofile.lz", "tofolder.lz", "twice.lz"}},
    };
    for (const row& item : rows) {
        std::vector<std::string> expected;
        for (const std::string& name : item.names)
            expected.push_back(base + name);
        EXPECT_EQ(tools::expandpattern(base + "*.lz", item.kinds), expected);
    }
}
