// del: the files of one folder whose names match, and nothing else.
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
using scratch::writefile;
using names = std::vector<std::string>;

// Each test runs inside a scratch::folder fixture. run() gives del a fresh pair of streams on
// every call, so a second run replaces outtext and errtext rather than adding to them.
class Del : public scratch::folder {
protected:
    // Runs del with its output and errors kept for the test to read.
    int run(const names& args)
    {
        out = scratch::memfile();
        err = scratch::memfile();
        // posix::del takes the argument list and a pair of streams, output first and errors
        // second. Its return value is checked as the exit status.
        int status = posix::del(args, {out, err});
        outtext = scratch::contents(out);
        errtext = scratch::contents(err);
        // The streams are closed once their text is copied, so out and err only point at closed
        // streams after run returns; only outtext and errtext stay usable.
        std::fclose(out);
        std::fclose(err);
        return status;
    }
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    std::string outtext, errtext;
};

// One table row holds the pattern given to del, the files made before it runs, and the names
// expected to remain, written in the order listing() is compared in ("B.bak" would sort before
// "a.bak").
struct delcase {
    const char* pattern;
    names before;
    names after;
};

// Lets gtest name a failing row by its pattern instead of printing the raw struct bytes.
std::ostream& operator<<(std::ostream& out, const delcase& c) { return out << "del " << scratch::shown(c.pattern); }

class DelPattern : public Del, public ::testing::WithParamInterface<delcase> {};

TEST_P(DelPattern, DeletesExactlyTheMatchingFiles)
{
    for (const std::string& name : GetParam().before)
        writefile(name, "x");
    // Streaming errtext shows del's own message whenever the status is not 0.
    EXPECT_EQ(run({GetParam().pattern}), 0) << errtext;
    EXPECT_EQ(listing(), GetParam().after);
    EXPECT_EQ(outtext, "");
}

// The rows need matching without regard to case ("*.GBA" takes "a.gba" and "b.Gba") against the
// whole name ("*.gba" leaves "c.gbax" and "gba"). "?" must stand for exactly one character, so
// "ab.o" stays. A leading dot is no exception. Names with blanks, "$" or ";" must be matched as
// plain text, never expanded.
INSTANTIATE_TEST_SUITE_P(Table, DelPattern, ::testing::Values(
    delcase{"*.gba", {"a.gba", "B.GBA", "c.gbax", "main.c", "gba"}, {"c.gbax", "gba", "main.c"}},
    delcase{"*.GBA", {"a.gba", "b.Gba", "keep.o"}, {"keep.o"}},
    delcase{"main.gba", {"main.gba", "main2.gba", "xmain.gba"}, {"main2.gba", "xmain.gba"}},
    delcase{"MAIN.O", {"main.o", "main.c"}, {"main.c"}},
    delcase{"data*.o", {"data.o", "data1.o", "data22.o", "mydata.o", "main.o"}, {"main.o", "mydata.o"}},
    delcase{"?.o", {"a.o", "ab.o", "b.o"}, {"ab.o"}},
    delcase{"*.o", {".hidden.o", "a.o", "a.o.keep"}, {"a.o.keep"}},
    delcase{"*.sav", {"a b.sav", "$HOME.sav", "x;rm.sav", "\xc3\xa9t\xc3\xa9.sav", "keep"}, {"keep"}},
    delcase{"a b.sav", {"a b.sav", "a.sav", "b.sav"}, {"a.sav", "b.sav"}},
    delcase{"$HOME.sav", {"$HOME.sav", "home.sav"}, {"home.sav"}},
    delcase{"\xc3\xa9t\xc3\xa9.sav", {"\xc3\xa9t\xc3\xa9.sav", "ete.sav"}, {"ete.sav"}}));

// Only the folder del runs in is searched, so "sub/inner.o" survives "*.o" while "top.o" goes.
TEST_F(Del, NeverRecursesIntoSubfolders)
{
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writefile("top.o", "");
    writefile("sub/inner.o", "");
    EXPECT_EQ(run({"*.o"}), 0);
    EXPECT_FALSE(exists("top.o"));
    EXPECT_TRUE(exists("sub/inner.o"));
}

// A folder whose name matches the pattern is passed over with everything in it, while the matching
// file beside it is deleted.
TEST_F(Del, LeavesFoldersThatMatch)
{
    ASSERT_EQ(mkdir("objs.o", 0755), 0);
    writefile("objs.o/kept", "");
    writefile("a.o", "");
    EXPECT_EQ(run({"*.o"}), 0);
    EXPECT_EQ(listing(), (names{"objs.o"}));
    EXPECT_TRUE(exists("objs.o/kept"));
}

// When the only match is a folder, del still writes "Could Not Find" to the error stream but
// returns 0.
TEST_F(Del, OnlyAFolderMatchedCountsAsNothingFound)
{
    ASSERT_EQ(mkdir("objs.o", 0755), 0);
    EXPECT_EQ(run({"*.o"}), 0);
    EXPECT_TRUE(exists("objs.o"));
    EXPECT_NE(errtext.find("Could Not Find"), std::string::npos) << errtext;
}

// Four links all have matching names: one to a file outside, one to a folder outside, one to a
// file inside, and one to nothing. Every link must go, and every target must keep its content.
TEST_F(Del, RemovesLinksButNeverTheirTargets)
{
    // Targets outside the folder, a file and a folder, and one inside.
    ASSERT_EQ(mkdir("outside", 0755), 0);
    writefile("outside/target.gba", "keep me");
    ASSERT_EQ(mkdir("outside/folder.gba", 0755), 0);
    writefile("outside/folder.gba/inner.gba", "keep me too");
    ASSERT_EQ(mkdir("work", 0755), 0);
    // Working from "work" puts "outside" one level up, so two of the links lead out of the folder
    // that del scans.
    ASSERT_EQ(chdir("work"), 0);
    writefile("real.txt", "real");
    ASSERT_EQ(symlink("../outside/target.gba", "tofile.gba"), 0);
    ASSERT_EQ(symlink("../outside/folder.gba", "todir.gba"), 0);
    ASSERT_EQ(symlink("real.txt", "toreal.gba"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling.gba"), 0);

    EXPECT_EQ(run({"*.gba"}), 0) << errtext;
    EXPECT_EQ(listing(), (names{"real.txt"}));
    EXPECT_EQ(scratch::readfile("real.txt"), "real");
    EXPECT_EQ(scratch::readfile("../outside/target.gba"), "keep me");
    EXPECT_EQ(scratch::readfile("../outside/folder.gba/inner.gba"), "keep me too");
}

// Finding no match is not a failure: the status is 0, nothing goes to output, and the message on
// the error stream names the pattern.
TEST_F(Del, NothingMatchedSaysSoOnStderrAndSucceeds)
{
    writefile("main.c", "");
    EXPECT_EQ(run({"*.gba"}), 0);
    EXPECT_EQ(outtext, "");
    EXPECT_NE(errtext.find("Could Not Find"), std::string::npos) << errtext;
    EXPECT_NE(errtext.find("*.gba"), std::string::npos) << errtext;
    EXPECT_EQ(listing(), (names{"main.c"}));
}

// With both streams null, del has nowhere to report to, yet it must still return 0 when nothing
// matches.
TEST_F(Del, NothingMatchedIsSilentWithoutAnErrorStream)
{
    // 2>nul hands del no error stream at all.
    EXPECT_EQ(posix::del({"*.gba"}, {nullptr, nullptr}), 0);
}

// A backslash separates folders. Only files in "lz" are tested against "*.lz", so "c.lz" in the
// current folder stays.
TEST_F(Del, PatternInASubfolderWithBackslashes)
{
    ASSERT_EQ(mkdir("lz", 0755), 0);
    writefile("lz/a.lz", "");
    writefile("lz/b.txt", "");
    writefile("c.lz", "");
    EXPECT_EQ(run({"lz\\*.lz"}), 0) << errtext;
    EXPECT_EQ(listing("lz"), (names{"b.txt"}));
    EXPECT_TRUE(exists("c.lz"));
}

// "/q" and "/F" are taken in any case and any position between patterns, and each pattern is
// applied in turn.
TEST_F(Del, SeveralPatternsAndQuietSwitches)
{
    for (const char* name : {"a.o", "b.elf", "c.c"})
        writefile(name, "");
    EXPECT_EQ(run({"/q", "*.o", "/F", "*.elf"}), 0) << errtext;
    EXPECT_EQ(listing(), (names{"c.c"}));
}

// A pattern inside a folder that does not exist gives a nonzero status and a message.
TEST_F(Del, MissingFolderIsAnError)
{
    EXPECT_NE(run({"nosuch\\*.o"}), 0);
    EXPECT_FALSE(errtext.empty());
}

// With no pattern, or with the unsupported "/s", del fails before deleting anything, which is why
// "a.o" survives the second call.
TEST_F(Del, NoPatternOrUnknownSwitchIsAnError)
{
    writefile("a.o", "");
    EXPECT_NE(run({}), 0);
    EXPECT_FALSE(errtext.empty());
    EXPECT_NE(run({"/s", "*.o"}), 0);
    EXPECT_TRUE(exists("a.o"));
}

TEST_F(Del, AFileThatCannotGoIsAnError)
{
    ASSERT_EQ(mkdir("locked", 0755), 0);
    writefile("locked/a.o", "");
    writefile("locked/b.o", "");
    // Mode 0555 stops an unprivileged user from unlinking entries in "locked". The root is set to
    // 0755 so that user can still reach the folder.
    ASSERT_EQ(chmod("locked", 0555), 0);
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    std::FILE* errors = scratch::memfile();
    // del runs in a child that becomes an unprivileged user, since a privileged process could
    // delete the files despite the mode. Its errors go to a stream the parent reads afterwards.
    int status = scratch::inchild([&] { return posix::del({"locked/*.o"}, {nullptr, errors}); },
                                  /*unprivileged=*/true);
    std::string text = scratch::contents(errors);
    std::fclose(errors);
    // The test takes 125 to mean the child could not become an unprivileged user.
    if (status == 125)
        GTEST_SKIP() << "cannot become an unprivileged user here";
    EXPECT_NE(status, 0);
    // Both names must appear in the errors, so a file that cannot be deleted must not stop del
    // from trying the rest.
    EXPECT_NE(text.find("a.o"), std::string::npos) << text;
    EXPECT_NE(text.find("b.o"), std::string::npos) << text;
    EXPECT_TRUE(exists("locked/a.o"));
}

}  // namespace
