// Drives, rooted paths, ".." and devices: batch mode never reaches outside
// the folders that stand for its drives.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "builtins.h"
#include "drives.h"
#include "paths.h"
#include "scratch.h"

namespace {

using scratch::environment;
using scratch::exists;
using scratch::readfile;
using scratch::writefile;

using scratch::mapcase;

// Each row pairs a name as written in a batch file with the path mappath must give for it.
class Device : public ::testing::TestWithParam<mapcase> {};

TEST_P(Device, IsNeverAFile)
{
    std::string mapped, error;
    ASSERT_TRUE(posix::mappath(GetParam().windows, mapped, error)) << error;
    EXPECT_EQ(mapped, GetParam().mapped);
    // A row counts as a device only when its expected mapping starts with "/dev/". devicename must
    // agree, so "com0", "lpt10", "null" and "xnul" must stay plain names.
    bool device = std::string(GetParam().mapped).rfind("/dev/", 0) == 0;
    EXPECT_EQ(posix::devicename(GetParam().windows) != posix::device::none, device);
}

// Device names are matched in any case, with or without an extension or a trailing colon, and
// under any folder ("out\\nul", a full C: path). "nul\\x" is an ordinary path because the device
// name is not its last part.
INSTANTIATE_TEST_SUITE_P(Names, Device, ::testing::Values(
    mapcase{"nul", "/dev/null"},
    mapcase{"NUL", "/dev/null"},
    mapcase{"Nul.txt", "/dev/null"},
    mapcase{"nul:", "/dev/null"},
    mapcase{"out\\nul", "/dev/null"},
    mapcase{"C:\\nowhere\\NUL.log", "/dev/null"},
    mapcase{"prn", "/dev/null"},
    mapcase{"aux.c", "/dev/null"},
    mapcase{"com1", "/dev/null"},
    mapcase{"COM9.txt", "/dev/null"},
    mapcase{"lpt1", "/dev/null"},
    mapcase{"com0", "com0"},
    mapcase{"lpt10", "lpt10"},
    mapcase{"nullx", "nullx"},
    mapcase{"null", "null"},
    mapcase{"xnul", "xnul"},
    mapcase{"nul\\x", "nul/x"}));

// Where con leads depends on whether the process has a terminal and where its output goes, so any
// of the three device paths passes.
TEST(Device, ConIsTheConsoleNeverAFile)
{
    std::string mapped, error;
    ASSERT_TRUE(posix::mappath("con", mapped, error)) << error;
    EXPECT_TRUE(mapped == "/dev/tty" || mapped == "/dev/stdout" || mapped == "/dev/null") << mapped;
    ASSERT_TRUE(posix::mappath("x\\CON.txt", mapped, error)) << error;
    EXPECT_TRUE(mapped == "/dev/tty" || mapped == "/dev/stdout" || mapped == "/dev/null") << mapped;
}

// Without a terminal, con writes into our output only where that cannot
// overwrite what is already there.
TEST(Device, ConWithoutATerminalNeverOverwritesOurLog)
{
    // This runs in a child because setsid and dup2 change the session and standard output of the
    // whole process.
    int status = scratch::inchild([] {
        // After setsid the child has no controlling terminal, so con cannot lead to /dev/tty.
        if (setsid() < 0)
            return 10;
        char name[] = "/tmp/conlogXXXXXX";
        int log = mkstemp(name);
        // Standard output now goes to a regular file that already has a position, and the test
        // requires con to map to /dev/null in that case.
        if (log < 0 || dup2(log, 1) != 1)
            return 11;
        unlink(name);
        std::string mapped, error;
        posix::mappath("con", mapped, error);
        if (mapped != "/dev/null")
            return 12;  // a log written from its start
        int pipefds[2];
        // A pipe has nothing to overwrite, so once standard output is a pipe, con must map to
        // /dev/stdout.
        if (pipe(pipefds) != 0 || dup2(pipefds[1], 1) != 1)
            return 13;
        posix::mappath("con", mapped, error);
        return mapped == "/dev/stdout" ? 0 : 14;
    });
    EXPECT_EQ(status, 0);
}

// A scratch machine: drive C and D are folders of the test; "outside" and
// the project stand for everything else, the host's root among it.
class Drives : public scratch::folder {
protected:
    // Builds drive folders "c" and "d" under the scratch root, plus files on neither drive. It
    // points VORNAKIT_DRIVE_C and VORNAKIT_DRIVE_D at the two folders, clears VORNAKIT_DRIVE_E so
    // E is unmapped, and starts in "project", which lies on no drive.
    void SetUp() override
    {
        scratch::folder::SetUp();
        for (const char* folder : {"c", "c/sub", "c/a", "c/a/b", "d", "d/data", "outside", "outside/a",
                                   "outside/a/b", "project"})
            ASSERT_EQ(mkdir(folder, 0777), 0) << folder;
        for (const char* file : {"c/victim.o", "c/keep.txt", "c/a/b/x.txt", "c/a/b/y.c", "d/data/z.bin",
                                 "outside/victim.o", "outside/a/b/x.txt", "project/victim.o", "project/main.c"})
            writefile(file, "bytes");
        env.set("VORNAKIT_DRIVE_C", (root + "/c").c_str());
        env.set("VORNAKIT_DRIVE_D", (root + "/d").c_str());
        env.set("VORNAKIT_DRIVE_E", nullptr);
        // resetdrives runs after the variables are set so the drive table is built from them.
        // TearDown calls it again so drive state does not carry into the next test.
        posix::resetdrives();
        ASSERT_EQ(chdir("project"), 0);
    }
    void TearDown() override
    {
        posix::resetdrives();
        scratch::folder::TearDown();
    }
    std::string cwd()
    {
        char buffer[PATH_MAX];
        // If getcwd fails this returns an empty string, which then fails any comparison with a
        // path.
        return getcwd(buffer, sizeof buffer) ? buffer : "";
    }
    // The files outside the drives, which nothing may touch.
    void outsideuntouched()
    {
        for (const char* file : {"outside/victim.o", "outside/a/b/x.txt", "project/main.c"})
            EXPECT_TRUE(exists(root + "/" + file)) << file;
    }
    environment env;
    // Null streams keep commands silent in tests that only check statuses and files.
    posix::streams quiet{nullptr, nullptr};
};

// "project" lies under neither drive folder, so the current drive is C. From "d/data" it is D, and
// the rooted path "\\x" then maps to the root of D.
TEST_F(Drives, StartsOnTheDriveThatHoldsTheFolderElseOnC)
{
    EXPECT_EQ(posix::currentdrive(), 'C');
    ASSERT_EQ(chdir((root + "/d/data").c_str()), 0);
    EXPECT_EQ(posix::currentdrive(), 'D');
    std::string mapped, error;
    ASSERT_TRUE(posix::mappath("\\x", mapped, error)) << error;
    EXPECT_EQ(mapped, root + "/d/x");
}

// "\\*" empties C's root, not the current folder, so "project/victim.o" stays.
TEST_F(Drives, DelOfARootedPatternStaysOnTheDrive)
{
    EXPECT_EQ(posix::del({"\\a\\b\\*.txt"}, quiet), 0);
    EXPECT_FALSE(exists(root + "/c/a/b/x.txt"));
    EXPECT_TRUE(exists(root + "/c/a/b/y.c"));
    EXPECT_EQ(posix::del({"\\*"}, quiet), 0);
    EXPECT_FALSE(exists(root + "/c/victim.o"));
    EXPECT_FALSE(exists(root + "/c/keep.txt"));
    EXPECT_TRUE(exists(root + "/project/victim.o"));
    outsideuntouched();
}

TEST_F(Drives, CdToTheRootThenDelIsTheDrivesRoot)
{
    ASSERT_EQ(posix::cd({"\\"}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/c");
    EXPECT_EQ(posix::del({"victim.o"}, quiet), 0);
    EXPECT_FALSE(exists(root + "/c/victim.o"));
    // ".." at a drive's root is the root, for cd and for every path.
    ASSERT_EQ(posix::cd({".."}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/c");
    // This tries to climb out of the drive. Its status is not checked; only that nothing outside
    // changed.
    posix::del({"..\\outside\\victim.o"}, quiet);
    // Two ".." from C's root still stay at C's root, so "..\\..\\*" deletes only C's root files.
    EXPECT_EQ(posix::del({"..\\..\\*"}, quiet), 0);
    EXPECT_TRUE(exists(root + "/project/victim.o"));
    outsideuntouched();
}

TEST_F(Drives, MdRdAndCopyOfRootedPathsStayOnTheDrive)
{
    // md must create both "made" and "deep" in one call, under C's root.
    EXPECT_EQ(posix::md({"\\made\\deep"}, quiet), 0);
    EXPECT_TRUE(exists(root + "/c/made/deep"));
    EXPECT_EQ(posix::copy({"main.c", "\\made\\copy.c"}, quiet), 0);
    EXPECT_EQ(readfile(root + "/c/made/copy.c"), "bytes");
    EXPECT_EQ(posix::rd({"/s", "/q", "\\made"}, quiet), 0);
    EXPECT_FALSE(exists(root + "/c/made"));
    // The drive's root itself never goes.
    EXPECT_NE(posix::rd({"/s", "/q", "\\"}, quiet), 0);
    // rd /s /q on "\\" fails, and C's root keeps its files.
    EXPECT_TRUE(exists(root + "/c/victim.o"));
    outsideuntouched();
}

TEST_F(Drives, ADriveLineChangesDriveAndEachDriveKeepsItsFolder)
{
    // A drive letter and colon alone is a drive change; with anything after it, as in "d:x", it is
    // a path.
    EXPECT_TRUE(posix::isdrivechange("d:"));
    EXPECT_FALSE(posix::isdrivechange("d:x"));
    ASSERT_EQ(posix::changedrive("d:", quiet), 0);
    EXPECT_EQ(cwd(), root + "/d");
    EXPECT_EQ(posix::currentdrive(), 'D');
    std::string mapped, error;
    ASSERT_TRUE(posix::mappath("\\data\\z.bin", mapped, error)) << error;
    EXPECT_EQ(mapped, root + "/d/data/z.bin");
    // cd c:\sub without /d changes C's folder, not ours.
    ASSERT_EQ(posix::cd({"c:\\sub"}, quiet), 0);
    // Each drive keeps its own current folder. cd c:\\sub without /d records "sub" for C while we
    // stay in "d", and changing back to C then lands in "c/sub".
    EXPECT_EQ(cwd(), root + "/d");
    ASSERT_EQ(posix::changedrive("C:", quiet), 0);
    EXPECT_EQ(cwd(), root + "/c/sub");
    // With /d, cd changes the drive and the folder at once.
    ASSERT_EQ(posix::cd({"/d", "d:\\data"}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/d/data");
    EXPECT_EQ(posix::currentdrive(), 'D');
}

TEST_F(Drives, AnUnmappedDriveIsAnErrorAndNothingMoves)
{
    std::FILE* err = scratch::memfile();
    EXPECT_EQ(posix::changedrive("e:", {nullptr, err}), 1);
    // The message names the drive in upper case even though "e:" was given. Neither changedrive
    // nor cd /d onto E moves us.
    EXPECT_NE(scratch::contents(err).find("E:"), std::string::npos);
    EXPECT_EQ(cwd(), root + "/project");
    EXPECT_EQ(posix::currentdrive(), 'C');
    EXPECT_NE(posix::cd({"/d", "e:\\x"}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/project");
}

// cd joins unquoted arguments with a blank, so "bar" and "bak" reach "bar bak". A quoted name has
// its quotes dropped.
TEST_F(Drives, CdTakesUnquotedBlanksAsOneFolder)
{
    ASSERT_EQ(mkdir("bar bak", 0777), 0);
    ASSERT_EQ(posix::cd({"bar", "bak"}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/project/bar bak");
    ASSERT_EQ(posix::cd({"..\\"}, quiet), 0);
    ASSERT_EQ(posix::cd({"\"bar bak\""}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/project/bar bak");
}

TEST_F(Drives, PushdAndPopdComeBackAcrossDrives)
{
    // pushd saves the drive along with the folder, so two popd calls lead back through "d/data" to
    // "project" on C.
    ASSERT_EQ(posix::pushd({"d:\\data"}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/d/data");
    EXPECT_EQ(posix::currentdrive(), 'D');
    ASSERT_EQ(posix::pushd({"\\"}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/d");
    ASSERT_EQ(posix::popd({}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/d/data");
    ASSERT_EQ(posix::popd({}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/project");
    EXPECT_EQ(posix::currentdrive(), 'C');
    // popd on an empty stack returns 0 and does nothing. A failed pushd leaves the current folder
    // as it was.
    EXPECT_EQ(posix::popd({}, quiet), 0);  // an empty stack: nothing
    EXPECT_NE(posix::pushd({"nosuch"}, quiet), 0);
    EXPECT_EQ(cwd(), root + "/project");
}

TEST_F(Drives, DevicesAreNeverFiles)
{
    // Copying onto nul, onto a nul under a folder with an extension, or onto prn succeeds without
    // making a file. Copying from nul gives an empty file.
    EXPECT_EQ(posix::copy({"main.c", "nul"}, quiet), 0);
    EXPECT_EQ(posix::copy({"main.c", "out\\NUL.txt"}, quiet), 0);
    EXPECT_EQ(posix::copy({"main.c", "prn"}, quiet), 0);
    EXPECT_EQ(posix::copy({"nul", "empty.txt"}, quiet), 0);
    EXPECT_EQ(readfile("empty.txt"), "");
    EXPECT_EQ(posix::del({"nul"}, quiet), 0);
    EXPECT_NE(posix::md({"nul"}, quiet), 0);
    EXPECT_NE(posix::ren({"main.c", "con"}, quiet), 0);
    std::FILE* out = scratch::memfile();
    EXPECT_EQ(posix::type({"nul"}, {out, nullptr}), 0);
    EXPECT_EQ(scratch::contents(out), "");
    // Only these three names may exist, so no device name became a file. /dev/null must still be a
    // character device afterwards.
    EXPECT_EQ(scratch::listing(), (std::vector<std::string>{"empty.txt", "main.c", "victim.o"}));
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace

namespace {

// "if exist": devices, and the era's test for a folder, "folder\nul".
TEST_F(Drives, IfExistKnowsDevicesAndTheFolderTest)
{
    // "folder\\nul" exists only when the folder does; "main.c\\nul" is false because main.c is a
    // file. Rooted paths look at C's root, a wildcard exists if any file matches, and a
    // "\\\\server" path is false.
    ASSERT_EQ(mkdir("obj", 0777), 0);
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"nul", true},        {"NUL", true},          {"obj\\nul", true},    {"obj\\NUL.txt", true},
        {"nosuch\\nul", false}, {"main.c\\nul", false}, {"main.c", true},      {"MAIN.C", true},
        {"\\victim.o", true},  {"\\keep.txt", true},   {"\\main.c", false},   {"*.c", true},
        {"*.gba", false},      {"\\a\\b\\*.txt", true}, {"\\\\server\\x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(posix::pathexists(c.path), c.exists) << c.path;
}

}  // namespace
