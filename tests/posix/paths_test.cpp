// Windows paths on POSIX: drives, backslashes and wildcards.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "drives.h"
#include "paths.h"
#include "scratch.h"
#include "wildcard.h"

namespace {

using scratch::environment;

using scratch::mapcase;

// The current folder is under no drive: the current drive is C.
class MapPath : public ::testing::TestWithParam<mapcase> {};

TEST_P(MapPath, WithDrivesCAndD)
{
    environment env;
    env.set("VORNAKIT_DRIVE_C", "/drives/c");
    env.set("VORNAKIT_DRIVE_D", "/drives/d");
    // Reset after setting the variables, so that mapping uses these two folders.
    posix::resetdrives();
    std::string mapped, error;
    bool ok = posix::mappath(GetParam().windows, mapped, error);
    // An empty expected mapping marks a case that must fail; then the error must explain why, and
    // the mapped text is only printed to help diagnose a failure.
    if (*GetParam().mapped) {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(mapped, GetParam().mapped);
    } else {
        EXPECT_FALSE(ok) << mapped;
        EXPECT_FALSE(error.empty());
    }
}

// Drive letters match in either case and take either slash, and "C:foo" joins directly onto the
// drive's folder. Only one letter and a colon make a drive, so "1:x" and "ab:c" pass through as
// they are. Doubled backslashes become doubled slashes and are not collapsed. "E:" and "z:" fail
// because this test gives those drives no folder.
INSTANTIATE_TEST_SUITE_P(Table, MapPath, ::testing::Values(
    mapcase{"C:\\devkitadv\\bin\\gcc", "/drives/c/devkitadv/bin/gcc"},
    mapcase{"c:\\devkitadv\\bin\\gcc", "/drives/c/devkitadv/bin/gcc"},
    mapcase{"C:/devkitadv/bin/gcc", "/drives/c/devkitadv/bin/gcc"},
    mapcase{"C:foo", "/drives/c/foo"},
    mapcase{"C:\\", "/drives/c/"},
    mapcase{"C:", "/drives/c"},
    mapcase{"D:\\x\\y.o", "/drives/d/x/y.o"},
    mapcase{"d:x", "/drives/d/x"},
    mapcase{"lz\\tools\\gbfs", "lz/tools/gbfs"},
    mapcase{"lz\\*.lz", "lz/*.lz"},
    mapcase{"main.c", "main.c"},
    mapcase{"-tTVQ_Advance", "-tTVQ_Advance"},
    mapcase{"a\\\\b\\", "a//b/"},
    mapcase{"1:x", "1:x"},
    mapcase{"ab:c", "ab:c"},
    mapcase{"E:\\x", ""},
    mapcase{"z:\\x", ""}));

// Rooted paths, ".." and network paths: never outside a drive's folder.
INSTANTIATE_TEST_SUITE_P(Rooted, MapPath, ::testing::Values(
    mapcase{"\\x", "/drives/c/x"},
    mapcase{"\\", "/drives/c/"},
    mapcase{"\\a\\b\\*.txt", "/drives/c/a/b/*.txt"},
    mapcase{"\\bin", "/drives/c/bin"},
    mapcase{"\\..\\..\\etc\\passwd", "/drives/c/etc/passwd"},
    mapcase{"\\a\\..\\..\\..", "/drives/c/"},
    mapcase{"C:\\..\\..\\x", "/drives/c/x"},
    mapcase{"D:\\x\\..\\..\\..\\y", "/drives/d/y"},
    // Relative to a drive's own folder: its ".." stops at that drive's root too.
    mapcase{"C:..\\..\\y", "/drives/c/y"},
    mapcase{"C:x\\..\\..\\..\\y", "/drives/c/y"},
    mapcase{"D:..", "/drives/d/"},
    mapcase{"D:data\\z.bin", "/drives/d/data/z.bin"},
    mapcase{"sub\\..\\main.c", "main.c"},
    mapcase{"a\\.\\b\\..\\c.o", "a/c.o"},
    mapcase{".\\make", "./make"},
    mapcase{"src\\..", "."},
    mapcase{"..\\lib\\x.a", "../lib/x.a"},
    mapcase{"\\\\server\\share\\x", ""},
    mapcase{"\\\\?\\C:\\x", ""}));

// An empty path succeeds and replaces whatever the output held before, here "old".
TEST(MapPath, EmptyPathIsEmpty)
{
    std::string mapped = "old", error;
    EXPECT_TRUE(posix::mappath("", mapped, error));
    EXPECT_EQ(mapped, "");
}

// A lower-case letter is accepted. The error names both the drive as "D:" and the variable to set,
// and mappath passes the same variable name on in its own error.
TEST(DriveFolder, UnmappedDriveNamesTheVariable)
{
    environment env;
    env.set("VORNAKIT_DRIVE_D", nullptr);
    std::string folder, error;
    EXPECT_FALSE(posix::drivefolder('d', folder, error));
    EXPECT_NE(error.find("D:"), std::string::npos) << error;
    EXPECT_NE(error.find("VORNAKIT_DRIVE_D"), std::string::npos) << error;

    std::string mapped;
    error.clear();
    EXPECT_FALSE(posix::mappath("D:\\data\\x.bin", mapped, error));
    EXPECT_NE(error.find("VORNAKIT_DRIVE_D"), std::string::npos) << error;
}

// Each of the three relative forms is refused. The error names the variable and says it must be
// absolute, and mapping a path on that drive fails as well.
TEST(DriveFolder, RelativeMappingIsAnErrorNamingTheVariable)
{
    // Relative to the project folder it would run the project's own files.
    for (const char* value : {"reldrive", "./drive", "../drive_c"}) {
        environment env;
        env.set("VORNAKIT_DRIVE_C", value);
        std::string folder, error, mapped;
        EXPECT_FALSE(posix::drivefolder('C', folder, error)) << value;
        EXPECT_NE(error.find("VORNAKIT_DRIVE_C"), std::string::npos) << error;
        EXPECT_NE(error.find("absolute"), std::string::npos) << error;
        EXPECT_FALSE(posix::mappath("C:\\devkitadv\\bin\\gcc", mapped, error)) << mapped;
    }
}

// Both sides are resolved so that symbolic links or ".." cannot make the same folder compare
// unequal. A path that cannot be resolved yields text naming it, so a failure shows which one it
// was.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? buffer : "(cannot resolve " + path + ")";
}

// The test program lives in <build>/bin like the real ones, so drive C is
// the build tree's lib/vornakit/drive_c.
TEST(DriveFolder, DefaultDriveCIsBesideTheProgram)
{
    // With the variable unset, drive C falls back to DRIVE_C_DIR, which comes from the build; the
    // drive folder and the mapping of "c:\" both resolve there.
    environment env;
    env.set("VORNAKIT_DRIVE_C", nullptr);
    std::string folder, error;
    ASSERT_TRUE(posix::drivefolder('C', folder, error)) << error;
    EXPECT_EQ(resolved(folder), resolved(DRIVE_C_DIR));

    std::string mapped;
    ASSERT_TRUE(posix::mappath("c:\\", mapped, error)) << error;
    EXPECT_EQ(resolved(mapped), resolved(DRIVE_C_DIR));
}

// An empty value behaves like no value: C falls back to its default folder, while D has no default
// and fails.
TEST(DriveFolder, EmptyVariableCountsAsUnset)
{
    environment env;
    env.set("VORNAKIT_DRIVE_C", "");
    env.set("VORNAKIT_DRIVE_D", "");
    std::string folder, error;
    ASSERT_TRUE(posix::drivefolder('C', folder, error)) << error;
    EXPECT_EQ(resolved(folder), resolved(DRIVE_C_DIR));
    EXPECT_FALSE(posix::drivefolder('D', folder, error));
}

// One row of the table: a pattern, a name, and whether wildmatch must accept the name.
struct matchcase {
    const char* pattern;
    const char* name;
    bool matches;
};

// gtest uses this printer to show which row failed.
std::ostream& operator<<(std::ostream& out, const matchcase& c)
{
    return out << scratch::shown(c.pattern) << " vs " << scratch::shown(c.name);
}

class WildMatch : public ::testing::TestWithParam<matchcase> {};

TEST_P(WildMatch, Table)
{
    const matchcase& c = GetParam();
    EXPECT_EQ(tools::wildmatch(c.pattern, c.name), c.matches)
        << "pattern " << c.pattern << " name " << c.name;
}

// The rows fix the rules. Matching ignores case. "*" matches the empty string and a leading dot.
// "?" matches exactly one character, so "a?c" rejects "ac". Brackets are literal, so "[ab].c" only
// matches itself. A star in the name is an ordinary character.
INSTANTIATE_TEST_SUITE_P(Cases, WildMatch, ::testing::Values(
    matchcase{"*.o", "*x.o", true},   // a star in the name is no pattern
    matchcase{"a*b", "a*xb", true},
    matchcase{"*.gba", "tvq.gba", true},
    matchcase{"*.gba", "TVQ.GBA", true},
    matchcase{"*.GBA", "a.gba", true},
    matchcase{"Main.O", "main.o", true},
    matchcase{"*.gba", "a.gbax", false},
    matchcase{"*.gba", "a.gb", false},
    matchcase{"*.gba", "gba", false},
    matchcase{"*.gba", ".gba", true},
    matchcase{"*", "", true},
    matchcase{"*", ".hidden", true},
    matchcase{"?", "", false},
    matchcase{"?", "a", true},
    matchcase{"?", "ab", false},
    matchcase{"?.c", "a.c", true},
    matchcase{"?.c", "ab.c", false},
    matchcase{"a?c", "ac", false},
    matchcase{"data*.o", "data1.o", true},
    matchcase{"data*.o", "data.o", true},
    matchcase{"data*.o", "mydata1.o", false},
    matchcase{"a*b*c", "aXbYc", true},
    matchcase{"a*b*c", "abc", true},
    matchcase{"a*b*c", "aXbYcZ", false},
    matchcase{"a*b*c", "acb", false},
    matchcase{"*a*a*a", "aaa", true},
    matchcase{"*a*a*a", "aa", false},
    matchcase{"**", "x", true},
    matchcase{"*?", "", false},
    matchcase{"*?*", "x", true},
    matchcase{"*.*", "a.b.c", true},
    matchcase{"[ab].c", "a.c", false},
    matchcase{"[ab].c", "[ab].c", true},
    matchcase{"x", "", false},
    matchcase{"", "", true},
    matchcase{"", "x", false},
    matchcase{"*.txt", "\xc3\xa9t\xc3\xa9.txt", true},
    matchcase{"?t?.txt", "\xc3\xa9t\xc3\xa9.txt", false}));

// Only the last path part counts, so a "?" in a folder part, as in "l?/a.lz", is no pattern, and
// the empty string is none either.
TEST(IsPattern, StarOrQuestionMarkInTheLastPart)
{
    EXPECT_TRUE(tools::ispattern("*.o"));
    EXPECT_TRUE(tools::ispattern("a?"));
    EXPECT_TRUE(tools::ispattern("lz/*.lz"));
    EXPECT_FALSE(tools::ispattern("main.o"));
    EXPECT_FALSE(tools::ispattern(""));
    EXPECT_FALSE(tools::ispattern("l?/a.lz"));
}

// The split is at the last slash, and the folder keeps that slash, so folder plus name gives back
// the input; with no slash the folder is empty.
TEST(SplitPath, FolderKeepsItsSlash)
{
    std::string folder, name;
    posix::splitpath("lz/tools/gbfs", folder, name);
    EXPECT_EQ(folder, "lz/tools/");
    EXPECT_EQ(name, "gbfs");
    posix::splitpath("main.c", folder, name);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "main.c");
    posix::splitpath("/x", folder, name);
    EXPECT_EQ(folder, "/");
    EXPECT_EQ(name, "x");
}

// As the interpreter expands a program's argument.
std::vector<std::string> expand(const std::string& pattern)
{
    // With filesandfolders, folders match as well as files; the one-argument form used further
    // down returns files only.
    return tools::expandpattern(pattern, tools::entries::filesandfolders);
}

// The scratch folder is the current folder in these tests, so a relative pattern and one built
// from root reach the same entries.
class ExpandWildcard : public scratch::folder {};

// Case is ignored first, so "A.o" and "a.o" sort together ahead of "ab.o". Byte order only settles
// exact ties, which puts 'A' (0x41) before 'a' (0x61). "c.O" matches "*.o" because case is
// ignored, and "main.c" does not match.
TEST_F(ExpandWildcard, SortsCaseInsensitivelyWithBytesBreakingTies)
{
    for (const char* name : {"b.o", "A.o", "c.O", "a.o", "B.o", "main.c", "ab.o"})
        scratch::writefile(name, "");
    EXPECT_EQ(expand("*.o"),
              (std::vector<std::string>{"A.o", "a.o", "ab.o", "B.o", "b.o", "c.O"}));
}

// When nothing matches, the result is empty and does not hold the pattern itself; a folder that
// does not exist also gives an empty result rather than an error.
TEST_F(ExpandWildcard, NothingMatchedIsEmpty)
{
    scratch::writefile("main.c", "");
    EXPECT_TRUE(expand("*.lz").empty());
    EXPECT_TRUE(expand("nosuchfolder/*.lz").empty());
}

// "*" lists dot files such as ".hidden", but "." and ".." never appear, not even for ".*".
TEST_F(ExpandWildcard, DotFilesAndFoldersMatchButNotDotEntries)
{
    scratch::writefile(".hidden", "");
    scratch::writefile("seen", "");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    EXPECT_EQ(expand("*"), (std::vector<std::string>{".hidden", "seen", "sub"}));
    EXPECT_EQ(expand(".*"), (std::vector<std::string>{".hidden"}));
}

// The folder part of the result is kept as the pattern gave it, relative or absolute; only the
// names are read from the disk.
TEST_F(ExpandWildcard, PatternInASubfolderKeepsTheFolderSpelling)
{
    ASSERT_EQ(mkdir("lz", 0755), 0);
    for (const char* name : {"lz/b.lz", "lz/A.LZ", "lz/notes.txt", "top.lz"})
        scratch::writefile(name, "");
    EXPECT_EQ(expand("lz/*.lz"), (std::vector<std::string>{"lz/A.LZ", "lz/b.lz"}));
    EXPECT_EQ(expand(root + "/lz/?.lz"),
              (std::vector<std::string>{root + "/lz/A.LZ", root + "/lz/b.lz"}));
}

// Folder parts are also matched in any case, and the result uses the spelling on disk: "LZ" gives
// "lz/a.lz". The one-argument form accepts a backslash and leaves out the folder "Sub".
TEST_F(ExpandWildcard, FolderPartInAnyLetterCase)
{
    ASSERT_EQ(mkdir("lz", 0755), 0);
    ASSERT_EQ(mkdir("lz/Sub", 0755), 0);
    scratch::writefile("lz/a.lz", "");
    scratch::writefile("lz/Sub/b.lz", "");
    EXPECT_EQ(expand("LZ/*.lz"), (std::vector<std::string>{"lz/a.lz"}));
    EXPECT_EQ(expand("Lz/SUB/*.LZ"), (std::vector<std::string>{"lz/Sub/b.lz"}));
    EXPECT_EQ(expand(root + "/LZ/*.lz"), (std::vector<std::string>{root + "/lz/a.lz"}));
    // What the tools pack: files only, with the folder found the same way.
    EXPECT_EQ(tools::expandpattern("LZ\\*"), (std::vector<std::string>{"lz/a.lz"}));
}

// Only regular files and links to them match. The fifo, the link to /dev/null, the link to the
// fifo and the socket are all left out in both modes, while "toreal.o" stays because its target is
// a regular file.
TEST_F(ExpandWildcard, PipesSocketsAndDevicesNeverMatch)
{
    scratch::writefile("real.o", "");
    ASSERT_EQ(mkfifo("stale.o", 0644), 0);
    ASSERT_EQ(symlink("/dev/null", "null.o"), 0);
    ASSERT_EQ(symlink("stale.o", "tofifo.o"), 0);
    ASSERT_EQ(symlink("real.o", "toreal.o"), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // bind creates the socket's file at root/sock.o. The file stays after close, so the listing
    // still sees it.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/sock.o", root.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << root;
    close(sock);
    EXPECT_EQ(expand("*.o"), (std::vector<std::string>{"real.o", "toreal.o"}));
    EXPECT_EQ(tools::expandpattern("*.o"), (std::vector<std::string>{"real.o", "toreal.o"}));
}

// Wildcards are not expanded in folder parts, and no folder is literally named "l*" or "l?", so
// both results are empty.
TEST_F(ExpandWildcard, WildcardOnlyInTheLastPart)
{
    ASSERT_EQ(mkdir("lz", 0755), 0);
    scratch::writefile("lz/a.lz", "");
    EXPECT_TRUE(expand("l*/a.lz").empty());
    EXPECT_TRUE(expand("l?/*.lz").empty());
}

// Names with blanks, '$', ';' or bytes above ASCII come back unchanged. '$' sorts before 'a' by
// byte value, and "q?.txt" is left out because it does not match "*.o".
TEST_F(ExpandWildcard, NamesWithBlanksAndSpecials)
{
    for (const char* name : {"a b.o", "$x.o", "semi;colon.o", "\xc3\xa9.o", "q?.txt"})
        scratch::writefile(name, "");
    EXPECT_EQ(expand("*.o"),
              (std::vector<std::string>{"$x.o", "a b.o", "semi;colon.o", "\xc3\xa9.o"}));
}

}  // namespace

class ExistingSpelling : public scratch::folder {};

TEST_F(ExistingSpelling, FindsEachPartInAnyCaseWhenOnlyOneFits)
{
    ASSERT_EQ(mkdir("LZ", 0755), 0);
    ASSERT_EQ(mkdir("LZ/Tools", 0755), 0);
    scratch::writefile("LZ/Tools/GBFS", "");
    scratch::writefile("twin", "");
    scratch::writefile("TWIN", "");
    // A part is looked up in another case only when the path as written does not exist. If two
    // entries fit, as "twin" and "TWIN" do for "Twin", or none fits, the asked path comes back
    // unchanged. A leading "./" is kept, and backslashes come back as slashes.
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        {"lz/tools/gbfs", "LZ/Tools/GBFS"},  // every part in another case
        {"LZ/Tools/GBFS", "LZ/Tools/GBFS"},  // as written
        {"./lz/TOOLS/gbfs", "./LZ/Tools/GBFS"},
        {"lz\\tools\\gbfs", "LZ/Tools/GBFS"},  // backslashes separate folders
        {"twin", "twin"},                    // exists as written: no lookup
        {"Twin", "Twin"},                    // two fit: no guess
        {"lz/nothing", "lz/nothing"},        // none fits: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(tools::existingspelling(c.asked), c.found) << c.asked;
    // An absolute path works the same way: the root prefix exists as written, and only the parts
    // after it are respelled.
    std::string absolute = root + "/lz/tools/gbfs";
    EXPECT_EQ(tools::existingspelling(absolute), root + "/LZ/Tools/GBFS");
}
