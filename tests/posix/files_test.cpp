// Batch mode's file commands: ren with wildcards, rd, type and dir.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "builtins.h"
#include "scratch.h"

namespace {

using scratch::exists;
using scratch::listing;
using scratch::readfile;
using scratch::writefile;

// Holds an old name, the target pattern given to ren, and the name renamed must produce.
struct renamecase {
    const char* oldname;
    const char* pattern;
    const char* newname;
};

std::ostream& operator<<(std::ostream& out, const renamecase& c)
{
    return out << scratch::shown(c.oldname) << " to " << scratch::shown(c.pattern);
}

class RenamePattern : public ::testing::TestWithParam<renamecase> {};

TEST_P(RenamePattern, AsCmdRenames)
{
    // renamed works out the new name only, without touching any file.
    EXPECT_EQ(posix::renamed(GetParam().oldname, GetParam().pattern), GetParam().newname);
}

INSTANTIATE_TEST_SUITE_P(Table, RenamePattern, ::testing::Values(
    renamecase{"a.txt", "*.bak", "a.bak"},
    renamecase{"main.c", "*.o", "main.o"},
    renamecase{"x.tar.gz", "*.zip", "x.tar.zip"},
    renamecase{"readme", "*.txt", "readme.txt"},
    renamecase{"game.gba", "*", "game.gba"},
    renamecase{"game.gba", "*.*", "game.gba"},
    renamecase{"readme.txt", "???.doc", "rea.doc"},
    renamecase{"ab.txt", "????.*", "ab.txt"},
    renamecase{"data1.bin", "old_*", "old_1.bin"},
    renamecase{"tvq.gba", "backup.*", "backup.gba"}));

class Files : public scratch::folder {
protected:
    posix::streams quiet{nullptr, nullptr};
};

TEST_F(Files, RenWithWildcardsRenamesEachMatch)
{
    for (const char* name : {"a.txt", "B.TXT", "keep.c"})
        writefile(name, name);
    EXPECT_EQ(posix::ren({"*.txt", "*.bak"}, quiet), 0);
    // Matching ignores case, so "B.TXT" is renamed too, but its name part keeps its case as
    // "B.bak".
    EXPECT_EQ(listing(), (std::vector<std::string>{"B.bak", "a.bak", "keep.c"}));
    EXPECT_EQ(readfile("a.bak"), "a.txt");
    // A name that is taken stays as it was.
    writefile("x.o", "x");
    writefile("x.obj", "old");
    // A name already taken is not overwritten: ren reports failure, and both "x.o" and the old
    // "x.obj" stay.
    EXPECT_NE(posix::ren({"*.o", "*.obj"}, quiet), 0);
    EXPECT_EQ(readfile("x.obj"), "old");
    EXPECT_TRUE(exists("x.o"));
}

TEST_F(Files, RdRemovesATreeButNeverWhatALinkPointsTo)
{
    ASSERT_EQ(mkdir("keep", 0777), 0);
    writefile("keep/precious", "p");
    ASSERT_EQ(mkdir("build", 0777), 0);
    ASSERT_EQ(mkdir("build/obj", 0777), 0);
    writefile("build/obj/a.o", "o");
    // The tree holds a link to "keep"; rd /s must remove the link itself and never follow it.
    ASSERT_EQ(symlink("../keep", "build/link"), 0);
    // Without /s a folder with something in it stays.
    std::FILE* err = scratch::memfile();
    // Without /s, a folder with anything in it gives status 1 and "not empty".
    EXPECT_EQ(posix::rd({"build"}, {nullptr, err}), 1);
    EXPECT_NE(scratch::contents(err).find("not empty"), std::string::npos);
    EXPECT_TRUE(exists("build/obj/a.o"));
    // "/s/q" joined in one argument is accepted, and "BUILD" names "build" in any case.
    EXPECT_EQ(posix::rd({"/s/q", "BUILD"}, quiet), 0);
    EXPECT_FALSE(exists("build"));
    EXPECT_EQ(readfile("keep/precious"), "p");
    ASSERT_EQ(mkdir("empty", 0777), 0);
    EXPECT_EQ(posix::rd({"empty"}, quiet), 0);
    EXPECT_FALSE(exists("empty"));
    // Both a missing folder and a plain file are errors for rd, and the file stays.
    EXPECT_NE(posix::rd({"/q", "nosuch"}, quiet), 0);
    writefile("file", "f");
    EXPECT_NE(posix::rd({"/s", "/q", "file"}, quiet), 0);
    EXPECT_TRUE(exists("file"));
}

TEST_F(Files, RdNeverTheFolderWeAreIn)
{
    ASSERT_EQ(mkdir("here", 0777), 0);
    ASSERT_EQ(chdir("here"), 0);
    // The folder we are in cannot be removed, whether named "." or reached as "..", which contains
    // it.
    EXPECT_NE(posix::rd({"/s", "/q", "."}, quiet), 0);
    EXPECT_NE(posix::rd({"/s", "/q", ".."}, quiet), 0);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_TRUE(exists("here"));
}

TEST_F(Files, TypeGivesTheBytesAndWithSeveralEachName)
{
    writefile("one.txt", "first\r\n");
    writefile("two.txt", "second");
    std::FILE* out = scratch::memfile();
    std::FILE* err = scratch::memfile();
    // type drops the quotes and copies the bytes unchanged, "\r\n" included.
    EXPECT_EQ(posix::type({"\"one.txt\""}, {out, err}), 0);
    EXPECT_EQ(scratch::contents(out), "first\r\n");
    EXPECT_EQ(scratch::contents(err), "");
    out = scratch::memfile();
    err = scratch::memfile();
    EXPECT_EQ(posix::type({"one.txt", "TWO.TXT"}, {out, err}), 0);
    EXPECT_EQ(scratch::contents(out), "first\r\nsecond");
    // With several files, each name goes to the error stream as given, not as stored, wrapped in
    // blank lines, so the output holds only file contents.
    EXPECT_EQ(scratch::contents(err), "\none.txt\n\n\n\nTWO.TXT\n\n\n");
    err = scratch::memfile();
    EXPECT_EQ(posix::type({"missing.txt"}, {nullptr, err}), 1);
    EXPECT_NE(scratch::contents(err).find("cannot find"), std::string::npos);
}

TEST_F(Files, DirBareListsTheNamesInOrder)
{
    for (const char* name : {"b.c", "A.c", "main.o"})
        writefile(name, "x");
    ASSERT_EQ(mkdir("src", 0777), 0);
    std::FILE* out = scratch::memfile();
    EXPECT_EQ(posix::dir({"/b"}, {out, nullptr}), 0);
    // /b prints bare names, folders among them, in order regardless of case: "A.c", then "b.c",
    // then "main.o".
    EXPECT_EQ(scratch::contents(out), "A.c\nb.c\nmain.o\nsrc\n");
    out = scratch::memfile();
    // /a-d leaves folders out; /AD keeps only folders.
    EXPECT_EQ(posix::dir({"/b", "/a-d", "*.c"}, {out, nullptr}), 0);
    EXPECT_EQ(scratch::contents(out), "A.c\nb.c\n");
    out = scratch::memfile();
    EXPECT_EQ(posix::dir({"/B", "/AD"}, {out, nullptr}), 0);
    EXPECT_EQ(scratch::contents(out), "src\n");
    std::FILE* err = scratch::memfile();
    // When no name matches, dir writes "File Not Found" and returns 1.
    EXPECT_EQ(posix::dir({"/b", "*.gba"}, {nullptr, err}), 1);
    EXPECT_EQ(scratch::contents(err), "File Not Found\n");
    out = scratch::memfile();
    // Without /b the listing has a header, a "<DIR>" column for folders, and a count of the three
    // files.
    EXPECT_EQ(posix::dir({}, {out, nullptr}), 0);
    std::string listed = scratch::contents(out);
    EXPECT_NE(listed.find(" Directory of "), std::string::npos) << listed;
    EXPECT_NE(listed.find("<DIR>          src"), std::string::npos) << listed;
    EXPECT_NE(listed.find("3 File(s)"), std::string::npos) << listed;
}

}  // namespace
