// copy /b: sources byte for byte into a target that is whole or untouched.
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
using names = std::vector<std::string>;

// This is the exact output stream text after every successful copy here, even when several sources
// go into one target.
const char* const report = "        1 file(s) copied.\n";

// Bytes a text-mode copy would spoil: NUL, Ctrl-Z, CR/LF, high bytes.
std::string binary(char seed, std::size_t size)
{
    std::string bytes;
    const char awkward[] = {'\0', '\x1a', '\r', '\n', '\xff', '\x80'};
    // For positions where i % 7 < 6, the byte comes from the awkward list, shifted by the seed.
    // Every seventh byte is seed + i. For seed 'a' (97): i = 0 gives awkward[97 % 6] = '\x1a', and
    // i = 6 gives 'g'. The same seed and size always give the same bytes, so tests can rebuild the
    // expected contents.
    for (std::size_t i = 0; i < size; ++i)
        bytes += i % 7 < 6 ? awkward[(i + static_cast<unsigned char>(seed)) % 6]
                           : static_cast<char>(seed + i);
    return bytes;
}

class Copy : public scratch::folder {
protected:
    // A quiet copy passes no output stream, so the copy must work without one. Both streams are
    // read back before they are closed.
    int run(const names& args, bool quiet = false)
    {
        std::FILE* out = scratch::memfile();
        std::FILE* err = scratch::memfile();
        int status = posix::copy(args, {quiet ? nullptr : out, err});
        outtext = scratch::contents(out);
        errtext = scratch::contents(err);
        std::fclose(out);
        std::fclose(err);
        return status;
    }
    std::string outtext, errtext;
};

struct formcase {
    names args;
};

// Builds a label such as "copy /b a+b c" for failure messages. An empty argument list gives "".
std::string joined(const names& args)
{
    std::string text;
    for (const std::string& arg : args)
        text += (text.empty() ? "copy " : " ") + scratch::shown(arg);
    return text;
}

std::ostream& operator<<(std::ostream& out, const formcase& c) { return out << joined(c.args); }

class CopyForms : public Copy, public ::testing::WithParamInterface<formcase> {};

TEST_P(CopyForms, ConcatenatesInOrder)
{
    // Each source has a different size and seed, so a missing, repeated or reordered piece changes
    // the result.
    std::string a = binary('a', 70000), b = binary('b', 333), c = binary('c', 5);
    writefile("a.gba", a);
    writefile("b.gbfs", b);
    writefile("c.dat", c);
    ASSERT_EQ(run(GetParam().args), 0) << errtext;
    std::string expected = a + b;
    // The target is always the last argument. Only the out3.gba forms name c.dat as a third
    // source.
    if (GetParam().args.back() == "out3.gba")
        expected += c;
    EXPECT_EQ(readfile(GetParam().args.back()), expected);
    EXPECT_EQ(outtext, report);
    EXPECT_EQ(errtext, "");
    // The sources must still hold their own bytes after the copy.
    EXPECT_EQ(readfile("a.gba"), a);
    EXPECT_EQ(readfile("b.gbfs"), b);
}

// A + may be glued to either name or stand alone as its own argument, and /B is accepted as well
// as /b.
INSTANTIATE_TEST_SUITE_P(Table, CopyForms, ::testing::Values(
    formcase{{"/b", "a.gba+b.gbfs", "out.gba"}},
    formcase{{"/b", "a.gba", "+", "b.gbfs", "out.gba"}},
    formcase{{"/b", "a.gba+", "b.gbfs", "out.gba"}},
    formcase{{"/b", "a.gba", "+b.gbfs", "out.gba"}},
    formcase{{"/B", "a.gba+b.gbfs", "out.gba"}},
    formcase{{"/b", "a.gba+b.gbfs+c.dat", "out3.gba"}},
    formcase{{"/b", "a.gba", "+", "b.gbfs", "+", "c.dat", "out3.gba"}}));

TEST_F(Copy, OneSourceAndEmptySources)
{
    writefile("empty", "");
    writefile("one", binary('1', 10));
    // Empty sources add nothing, so the output equals "one" alone. A target named "copy" is just a
    // file name.
    ASSERT_EQ(run({"/b", "empty+one+empty", "out"}), 0) << errtext;
    EXPECT_EQ(readfile("out"), binary('1', 10));
    ASSERT_EQ(run({"/b", "one", "copy"}), 0) << errtext;
    EXPECT_EQ(readfile("copy"), binary('1', 10));
}

TEST_F(Copy, QuietWithoutAnOutputStream)
{
    writefile("a", "A");
    writefile("b", "B");
    EXPECT_EQ(run({"/b", "a+b", "c"}, /*quiet=*/true), 0) << errtext;
    EXPECT_EQ(readfile("c"), "AB");
}

TEST_F(Copy, ReplacesAnExistingTarget)
{
    writefile("a", "new");
    writefile("b", "er");
    // The old 10000-byte target is replaced, not overwritten from the start. Leftover 'o' bytes
    // after "newer" would fail the check.
    writefile("c", std::string(10000, 'o'));
    ASSERT_EQ(run({"/b", "a+b", "c"}), 0) << errtext;
    EXPECT_EQ(readfile("c"), "newer");
}

TEST_F(Copy, FindsASourceSpeltInAnotherCase)
{
    ASSERT_EQ(mkdir("LZ", 0755), 0);
    writefile("main2.gba", "image");
    writefile("LZ/EE.DAT", "save");
    // Both the backslash and the case are resolved: "lz\ee.dat" must find "LZ/EE.DAT".
    ASSERT_EQ(run({"/b", "main2.gba+lz\\ee.dat", "tvq.gba"}), 0) << errtext;
    EXPECT_EQ(readfile("tvq.gba"), "imagesave");
}

TEST_F(Copy, TwoSpellingsOfAMissingNameAreNotGuessedBetween)
{
    writefile("a", "A");
    writefile("Ee.dat", "1");
    writefile("EE.dat", "2");
    // Both "Ee.dat" and "EE.dat" match "ee.dat" ignoring case. The copy fails rather than pick
    // one, and creates no target.
    EXPECT_NE(run({"/b", "a+ee.dat", "c"}), 0);
    EXPECT_FALSE(exists("c"));
}

TEST_F(Copy, OntoOneOfItsSources)
{
    writefile("a", binary('a', 5000));
    writefile("b", binary('b', 7000));
    // The target is also the first source. The result must be a followed by b, and the listing
    // shows that no temporary file is left beside it.
    ASSERT_EQ(run({"/b", "a+b", "a"}), 0) << errtext;
    EXPECT_EQ(readfile("a"), binary('a', 5000) + binary('b', 7000));
    EXPECT_EQ(listing(), (names{"a", "b"}));
}

TEST_F(Copy, SourcesAndTargetInFoldersWithBackslashes)
{
    ASSERT_EQ(mkdir("in", 0755), 0);
    ASSERT_EQ(mkdir("out", 0755), 0);
    writefile("in/a", "1");
    writefile("in/b", "2");
    ASSERT_EQ(run({"/b", "in\\a+in\\b", "out\\ab"}), 0) << errtext;
    EXPECT_EQ(readfile("out/ab"), "12");
    EXPECT_EQ(listing("out"), (names{"ab"}));
}

TEST_F(Copy, NamesWithBlanksAndSpecials)
{
    writefile("a b", "1");
    writefile("$x;y", "2");
    // Blanks, '$', ';' and UTF-8 bytes in names are used exactly as given.
    ASSERT_EQ(run({"/b", "a b+$x;y", "\xc3\xa9 out"}), 0) << errtext;
    EXPECT_EQ(readfile("\xc3\xa9 out"), "12");
}

TEST_F(Copy, NewTargetFollowsTheUmask)
{
    writefile("a", "1");
    // The old umask is restored before any ASSERT, so a failed check cannot leave it changed for
    // later tests. Under umask 022 the new target must come out 0644.
    mode_t old = umask(022);
    int status = run({"/b", "a", "t"});
    umask(old);
    ASSERT_EQ(status, 0) << errtext;
    struct stat info;
    ASSERT_EQ(stat("t", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A source that cannot be read: the copy fails, says why, and the folder
// is as it was (no target, no temporary, an old target unchanged).
enum class badsource { missing, folder, danglinglink, namedpipe };

class CopyBadSource : public Copy, public ::testing::WithParamInterface<badsource> {
protected:
    // A copy that waits for a writer on the named pipe ends the suite
    // with SIGALRM instead of hanging it.
    void SetUp() override
    {
        Copy::SetUp();
        // The alarm is cleared in TearDown, so it limits only the test that set it.
        alarm(60);
    }
    void TearDown() override
    {
        alarm(0);
        Copy::TearDown();
    }

    // For missing, nothing is created. The dangling link points to "nowhere", which no test
    // creates.
    void make(const char* name)
    {
        switch (GetParam()) {
        case badsource::missing: break;
        case badsource::folder: ASSERT_EQ(mkdir(name, 0755), 0); break;
        case badsource::danglinglink: ASSERT_EQ(symlink("nowhere", name), 0); break;
        case badsource::namedpipe: ASSERT_EQ(mkfifo(name, 0644), 0); break;
        }
    }
};

TEST_P(CopyBadSource, LeavesNoTarget)
{
    writefile("a", "A");
    make("bad");
    // The listing is taken after the bad entry is made, so a failed copy must leave exactly that
    // set of names.
    names before = listing();
    EXPECT_NE(run({"/b", "a+bad", "out"}), 0);
    EXPECT_NE(errtext.find("bad"), std::string::npos) << errtext;
    EXPECT_EQ(outtext, "");
    EXPECT_EQ(listing(), before);
}

TEST_P(CopyBadSource, LeavesAnOldTargetAlone)
{
    writefile("a", "A");
    make("bad");
    std::string old = binary('t', 4096);
    writefile("out", old);
    names before = listing();
    // The bad source comes first here, so the failure happens before anything from "a" is read.
    EXPECT_NE(run({"/b", "bad+a", "out"}), 0);
    EXPECT_FALSE(errtext.empty());
    EXPECT_EQ(readfile("out"), old);
    EXPECT_EQ(listing(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CopyBadSource,
                         ::testing::Values(badsource::missing, badsource::folder,
                                           badsource::danglinglink, badsource::namedpipe));

TEST_F(Copy, UnreadableSourceLeavesNoTarget)
{
    writefile("a", "A");
    writefile("secret", "S");
    writefile("old", "old");
    ASSERT_EQ(chmod("secret", 0), 0);
    // Permission 0 stops only unprivileged readers, so the copies run in a child asked to drop
    // privileges. The child returns 0 only if both copies failed.
    ASSERT_EQ(chmod(root.c_str(), 0777), 0);  // the child may be nobody
    std::FILE* err = scratch::memfile();
    int status = scratch::inchild(
        [&] {
            int fresh = posix::copy({"/b", "a+secret", "new"}, {nullptr, err});
            int over = posix::copy({"/b", "a+secret", "old"}, {nullptr, err});
            return fresh != 0 && over != 0 ? 0 : 1;
        },
        /*unprivileged=*/true);
    std::string text = scratch::contents(err);
    std::fclose(err);
    // Status 125 from the child means it could not become unprivileged. The error text is already
    // read and its file closed before the skip.
    if (status == 125)
        GTEST_SKIP() << "cannot become an unprivileged user here";
    EXPECT_EQ(status, 0) << "a copy from an unreadable source succeeded";
    EXPECT_NE(text.find("secret"), std::string::npos) << text;
    // Neither "new" nor a temporary remains, and "old" keeps its contents.
    EXPECT_EQ(listing(), (names{"a", "old", "secret"}));
    EXPECT_EQ(readfile("old"), "old");
}

// A source that opens but fails half way through reading: the target is
// never half-written, and the temporary beside it is gone.
TEST_F(Copy, ReadErrorMidwayLeavesTheOldTarget)
{
    const char* unreadable = "/proc/self/mem";  // reading at offset 0 fails with EIO
    struct stat info;
    // The test is skipped unless stat reports a regular file at that path.
    if (stat(unreadable, &info) != 0 || !S_ISREG(info.st_mode))
        GTEST_SKIP() << unreadable << " is not a regular file here";
    // The 100000 bytes of "a" are copied before the failing source is reached, so the failure
    // comes after writing has begun.
    writefile("a", binary('a', 100000));
    writefile("out", "old target");
    EXPECT_NE(run({"/b", std::string("a+") + unreadable, "out"}), 0);
    EXPECT_NE(errtext.find("out"), std::string::npos) << errtext;
    EXPECT_EQ(outtext, "");
    EXPECT_EQ(readfile("out"), "old target");
    EXPECT_EQ(listing(), (names{"a", "out"}));
}

TEST_F(Copy, TargetFolderIsAnError)
{
    writefile("a", "A");
    ASSERT_EQ(mkdir("dir", 0755), 0);
    // A folder as target is refused, and the folder stays empty.
    EXPECT_NE(run({"/b", "a", "dir"}), 0);
    EXPECT_FALSE(errtext.empty());
    EXPECT_EQ(outtext, "");
    EXPECT_EQ(listing(), (names{"a", "dir"}));
    EXPECT_EQ(listing("dir"), names{});
}

TEST_F(Copy, TargetInAMissingFolderIsAnError)
{
    writefile("a", "A");
    // A target in a folder that does not exist is refused, and nothing is created.
    EXPECT_NE(run({"/b", "a", "nosuch\\out"}), 0);
    EXPECT_FALSE(errtext.empty());
    EXPECT_EQ(listing(), (names{"a"}));
}

struct usagecase {
    names args;
};

std::ostream& operator<<(std::ostream& out, const usagecase& c) { return out << joined(c.args); }

class CopyUsage : public Copy, public ::testing::WithParamInterface<usagecase> {};

TEST_P(CopyUsage, IsRefusedAndTouchesNothing)
{
    writefile("a", "A");
    writefile("b", "B");
    // Every usage error fails before touching files, so "a" and "b" stay as they were and nothing
    // new appears.
    EXPECT_NE(run(GetParam().args), 0);
    EXPECT_FALSE(errtext.empty());
    EXPECT_EQ(outtext, "");
    EXPECT_EQ(listing(), (names{"a", "b"}));
    EXPECT_EQ(readfile("a"), "A");
    EXPECT_EQ(readfile("b"), "B");
}

// The cases are: no arguments, a switch only, no target, a trailing +, an extra argument, a + in
// the target, the /a switch, and a target with a drive letter.
INSTANTIATE_TEST_SUITE_P(Table, CopyUsage, ::testing::Values(
    usagecase{{}},
    usagecase{{"/b"}},
    usagecase{{"/b", "a+b"}},
    usagecase{{"/b", "a+b+"}},
    usagecase{{"/b", "a", "b", "c"}},
    usagecase{{"/b", "a+b", "c+d"}},
    usagecase{{"/a", "a+b", "c"}},
    usagecase{{"/b", "a+b", "E:\\out"}}));

}  // namespace
