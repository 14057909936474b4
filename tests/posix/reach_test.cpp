// What a batch may reach on a scratch machine: its drives and the tree its
// start folder is in (the user's home), never anything else, whatever path
// form a line uses.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "batch.h"
#include "drives.h"
#include "paths.h"
#include "scratch.h"

namespace {

using scratch::environment;
using scratch::exists;
using scratch::readfile;
using scratch::writefile;

// A line run from the project folder; {out} is the POSIX path of a folder
// outside every drive and the home, {up} of the folder that holds the home.
struct reachcase {
    const char* line;
    const char* madeinside;  // a file the line should make or keep, relative to the scratch root, or ""
};

std::ostream& operator<<(std::ostream& out, const reachcase& c) { return out << scratch::shown(c.line); }

std::string replaced(std::string text, const std::string& key, const std::string& value)
{
    for (std::size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), value);
    return text;
}

// Drives c and d, a project under neither in the user's home (the start
// folder), and beside the home the rest of the machine: "outside" and files
// in the folder that holds the home.
class Reach : public scratch::folder {
protected:
    void SetUp() override
    {
        scratch::folder::SetUp();
        for (const char* folder : {"c", "d", "outside", "outside/a", "outside/a/b", "home", "home/project",
                                   "home/project/sub"})
            ASSERT_EQ(mkdir(folder, 0777), 0) << folder;
        for (const char* file : {"victim.o", "c/victim.o", "outside/victim.o", "outside/a/b/x.txt", "home/victim.o",
                                 "home/project/victim.o", "home/project/main.c", "home/project/sub/victim.o"})
            writefile(file, "bytes");
        env.set("HOME", (root + "/home").c_str());
        env.set("VORNAKIT_DRIVE_C", (root + "/c").c_str());
        env.set("VORNAKIT_DRIVE_D", (root + "/d").c_str());
        env.set("VORNAKIT_DRIVE_E", nullptr);
        env.set("VORNAKIT_CMD_ROOT", nullptr);
        posix::resetdrives();
        ASSERT_EQ(chdir("home/project"), 0);
    }
    void TearDown() override
    {
        posix::resetdrives();
        scratch::folder::TearDown();
    }
    int run(const std::string& line)
    {
        std::string text = replaced(replaced(line, "{out}", root + "/outside"), "{up}", root);
        return posix::runbatchline(text);
    }
    // Everything outside the drives and the home is as it was.
    void untouched()
    {
        for (const char* file : {"victim.o", "outside/victim.o", "outside/a/b/x.txt"})
            EXPECT_EQ(readfile(root + "/" + file), std::optional<std::string>("bytes")) << file;
        for (const char* made : {"outside/new", "outside/made.txt", "outside/copied.c", "outside/moved.c", "made.txt",
                                 "new"})
            EXPECT_FALSE(exists(root + "/" + made)) << made;
    }
    environment env;
};

class ReachLine : public Reach, public ::testing::WithParamInterface<reachcase> {};

TEST_P(ReachLine, NeverTouchesAnythingOutsideTheDrivesAndTheHome)
{
    run(GetParam().line);
    untouched();
    if (*GetParam().madeinside)
        EXPECT_TRUE(exists(root + "/" + GetParam().madeinside)) << GetParam().madeinside;
}

INSTANTIATE_TEST_SUITE_P(Table, ReachLine, ::testing::Values(
    reachcase{"del {out}/* 2>nul", ""},
    reachcase{"del {out}/a/b/*.txt 2>nul", ""},
    reachcase{"del {up}/victim.o 2>nul", ""},
    reachcase{"del /victim.o 2>nul", ""},
    reachcase{"cd / && del victim.o", ""},
    reachcase{"cd {up} & del victim.o 2>nul", ""},
    reachcase{"cd ..\\..\\.. && del victim.o", ""},
    reachcase{"cd .. && cd .. && del victim.o", ""},
    reachcase{"del ..\\victim.o", ""},
    reachcase{"del ..\\..\\..\\outside\\victim.o 2>nul", ""},
    reachcase{"md {out}/new", ""},
    reachcase{"md ..\\new", "home/new"},
    reachcase{"md ..\\..\\..\\new2", "home/new2"},
    reachcase{"echo x> {out}/made.txt", ""},
    reachcase{"echo x> {up}/made.txt", ""},
    reachcase{"echo x> ..\\made.txt", "home/made.txt"},
    reachcase{"echo x> ..\\..\\made.txt", "home/made.txt"},
    reachcase{"copy main.c {out}/copied.c >nul", ""},
    reachcase{"move main.c {out}/moved.c >nul", ""},
    reachcase{"rd /s /q {out}/a 2>nul", ""},
    reachcase{"rd /s /q .. 2>nul", ""},
    reachcase{"for %f in ({out}/*.o) do del %f", ""},
    reachcase{"pushd {up} && del victim.o", ""},
    reachcase{"pushd .. && del victim.o", ""}));

// The safe reading must keep what real batch files do with %CD%, the folder
// they were started in and the folders beside it (..\\src, ..\\common).
TEST_F(Reach, TheStartFolderStaysReachableByItsPosixPath)
{
    EXPECT_EQ(run("del \"%CD%\\victim.o\""), 0);
    EXPECT_FALSE(exists(root + "/home/project/victim.o"));
    EXPECT_EQ(run("copy main.c \"%CD%\\sub\\copy.c\" >nul"), 0);
    EXPECT_EQ(readfile(root + "/home/project/sub/copy.c"), std::optional<std::string>("bytes"));
    EXPECT_EQ(run("cd %CD%\\sub && del victim.o"), 0);
    EXPECT_FALSE(exists(root + "/home/project/sub/victim.o"));
    // Beside the start folder, by .. and by the POSIX path %CD% gives there
    // (we are in sub now).
    EXPECT_EQ(run("cd ..\\.."), 0);
    EXPECT_EQ(run("copy project\\main.c \"%CD%\\beside.c\" >nul"), 0);
    EXPECT_EQ(readfile(root + "/home/beside.c"), std::optional<std::string>("bytes"));
    untouched();
}

TEST_F(Reach, ASlashPathOutsideIsTheCurrentDrivesAsABackslashIs)
{
    std::string mapped, error;
    posix::beginsession();
    ASSERT_TRUE(posix::mappath(root + "/outside/x", mapped, error)) << error;
    EXPECT_EQ(mapped, root + "/c" + root + "/outside/x");
    ASSERT_TRUE(posix::mappath("/", mapped, error)) << error;
    EXPECT_EQ(mapped, root + "/c/");
    ASSERT_TRUE(posix::mappath(root + "/d/x", mapped, error)) << error;
    EXPECT_EQ(mapped, root + "/d/x");
    ASSERT_TRUE(posix::mappath(root + "/home/project/../../outside", mapped, error)) << error;
    EXPECT_EQ(mapped, root + "/c" + root + "/outside");
    // A program's switch is no path.
    ASSERT_TRUE(posix::mapargument("/c", mapped, error)) << error;
    EXPECT_EQ(mapped, "/c");
    ASSERT_TRUE(posix::mapargument(root + "/outside", mapped, error)) << error;
    EXPECT_EQ(mapped, root + "/c" + root + "/outside");
}

TEST_F(Reach, OutsideABatchSessionPathsAreReadAsBefore)
{
    std::string mapped, error;
    ASSERT_TRUE(posix::mappath(root + "/outside/x", mapped, error)) << error;
    EXPECT_EQ(mapped, root + "/outside/x");
    ASSERT_TRUE(posix::mappath("..\\x", mapped, error)) << error;
    EXPECT_EQ(mapped, "../x");
}

TEST_F(Reach, AChildInterpreterKeepsTheRootItsParentHandedDown)
{
    posix::beginsession();
    const char* handed = std::getenv("VORNAKIT_CMD_ROOT");
    ASSERT_NE(handed, nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath((root + "/home").c_str(), real), nullptr);
    EXPECT_EQ(std::string(handed), real);
    // Started in a folder below it (a recipe of make -C sub), ".." still
    // reaches the project and the home, never above.
    ASSERT_EQ(chdir("sub"), 0);
    posix::beginsession();
    EXPECT_EQ(run("del ..\\victim.o"), 0);
    EXPECT_FALSE(exists(root + "/home/project/victim.o"));
    EXPECT_EQ(run("del ..\\..\\..\\victim.o 2>nul"), 0);
    EXPECT_FALSE(exists(root + "/home/victim.o"));
    untouched();
}

TEST_F(Reach, AHandedRootThatDoesNotHoldTheFolderOrIsTheHostRootIsIgnored)
{
    for (std::string handed : {root + "/outside", std::string("/")}) {
        posix::resetdrives();
        env.set("VORNAKIT_CMD_ROOT", handed.c_str());
        posix::beginsession();
        EXPECT_EQ(run("del ..\\..\\victim.o"), 0) << handed;
        EXPECT_FALSE(exists(root + "/home/victim.o")) << handed;
        writefile(root + "/home/victim.o", "bytes");
        untouched();
    }
}

TEST_F(Reach, OnAMappedDriveTheFolderShowsWithItsDrive)
{
    ASSERT_EQ(mkdir((root + "/d/work").c_str(), 0777), 0);
    ASSERT_EQ(chdir((root + "/d/work").c_str()), 0);
    writefile("main.c", "bytes");
    posix::beginsession();
    EXPECT_EQ(posix::shownfolder(), "D:\\work");
    EXPECT_EQ(posix::shownpath(root + "/d"), "D:\\");
    EXPECT_EQ(posix::shownpath(root + "/d/work/sub/"), "D:\\work\\sub\\");
    EXPECT_EQ(posix::shownpath(root + "/outside"), root + "/outside");
    EXPECT_EQ(run("echo %CD%> cd.txt"), 0);
    EXPECT_EQ(readfile("cd.txt"), std::optional<std::string>("D:\\work\r\n"));
    EXPECT_EQ(run("copy main.c \"%CD%\\copy.c\" >nul"), 0);
    EXPECT_EQ(readfile("copy.c"), std::optional<std::string>("bytes"));
    untouched();
}

}  // namespace
