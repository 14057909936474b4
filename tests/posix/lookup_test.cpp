// Program lookup as cmd does it for a DevKit Advance user, and what runs a
// file that is no POSIX program: our tools, Wine, an emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "builtins.h"
#include "drives.h"
#include "launch.h"
#include "lookup.h"
#include "paths.h"
#include "scratch.h"

namespace {

using scratch::environment;
using scratch::readfile;
using scratch::writefile;

const std::string windowsbytes("MZ\x90\0\3\0\0\0", 8);

// Drive C holds a kit whose bin has gcc and make (POSIX programs, no
// extension); the project has its own make.bat and a makefile named make.
class Lookup : public scratch::folder {
protected:
    void SetUp() override
    {
        scratch::folder::SetUp();
        for (const char* folder : {"c", "c/devkitadv", "c/devkitadv/bin", "c/bin", "project", "project/tools"})
            ASSERT_EQ(mkdir(folder, 0777), 0) << folder;
        for (const char* tool : {"c/devkitadv/bin/gcc", "c/devkitadv/bin/make", "c/bin/hostish"})
            ASSERT_EQ(symlink(ARGDUMP, tool), 0) << tool;
        ASSERT_EQ(chdir("project"), 0);
        writefile("make.bat", "@echo project\r\n");
        writefile("make", "all:\n\techo makefile\n");
        ASSERT_EQ(symlink(ARGDUMP, "runme"), 0);  // extensionless, executable
        writefile("tools/conv.exe", windowsbytes);
        writefile("tools/build.BAT", "@echo tools\r\n");
        env.set("VORNAKIT_DRIVE_C", (root + "/c").c_str());
        env.set("VORNAKIT_DRIVE_D", nullptr);
        env.set("PATH", (root + "/no-wine").c_str());
        posix::resetdrives();
    }
    void TearDown() override
    {
        posix::resetdrives();
        scratch::folder::TearDown();
    }
    environment env;
};

struct lookupcase {
    const char* name;
    const char* path;   // the batch's PATH
    const char* found;  // the end of what is found; "" for nothing
    posix::found::kind kind;
};

std::ostream& operator<<(std::ostream& out, const lookupcase& c)
{
    return out << scratch::shown(c.name) << " along " << scratch::shown(c.path);
}

class LookupOrder : public Lookup, public ::testing::WithParamInterface<lookupcase> {};

TEST_P(LookupOrder, FollowsCmd)
{
    posix::found what = posix::findcommand(GetParam().name, GetParam().path);
    std::string expected = GetParam().found;
    EXPECT_EQ(what.what, GetParam().kind) << what.path << " " << what.error;
    if (expected.empty()) {
        EXPECT_EQ(what.what, posix::found::kind::none) << what.path;
        return;
    }
    ASSERT_GE(what.path.size(), expected.size()) << what.path;
    EXPECT_EQ(what.path.substr(what.path.size() - expected.size()), expected) << what.path;
}

using kind = posix::found::kind;
const char* const kitpath = posix::startingpath;

INSTANTIATE_TEST_SUITE_P(Cases, LookupOrder, ::testing::Values(
    // The starting PATH names the kit.
    lookupcase{"gcc", kitpath, "c/devkitadv/bin/gcc", kind::program},
    lookupcase{"GCC.EXE", kitpath, "c/devkitadv/bin/gcc", kind::program},
    // The current folder first: make beside make.bat is make.bat, never
    // the kit's make and never the makefile named make.
    lookupcase{"make", kitpath, "make.bat", kind::batch},
    lookupcase{"MAKE", kitpath, "make.bat", kind::batch},
    lookupcase{"make.bat", kitpath, "make.bat", kind::batch},
    lookupcase{".\\make", kitpath, "./make.bat", kind::batch},
    lookupcase{".\\make.bat", kitpath, "./make.bat", kind::batch},
    lookupcase{".\\make.exe", kitpath, "", kind::none},
    // The kit's make is make.exe on Windows: along PATH it is found so.
    lookupcase{"make.exe", kitpath, "c/devkitadv/bin/make", kind::program},
    // An extensionless file of the project is no command by its bare name.
    lookupcase{"runme", kitpath, "", kind::none},
    lookupcase{".\\runme", kitpath, "./runme", kind::program},
    // The kit's folder named by its release, on any drive.
    lookupcase{"gcc", "C:\\devkitadv-r5-beta-3\\bin", "c/devkitadv/bin/gcc", kind::program},
    lookupcase{"gcc", "D:\\GBA\\DevKitAdv-R4\\bin;C:\\WINDOWS", "c/devkitadv/bin/gcc", kind::program},
    lookupcase{"gcc", "C:\\WINDOWS\\system32;C:\\WINDOWS", "", kind::none},
    // A rooted PATH entry is the current drive's, never this system's /bin.
    lookupcase{"hostish", "\\bin", "c/bin/hostish", kind::program},
    lookupcase{"ls", "\\bin", "", kind::none},
    lookupcase{"sh", "\\bin;\\usr\\bin", "", kind::none},
    lookupcase{"\\bin\\sh", "", "", kind::none},
    // PATHEXT order in a PATH folder, in any case; a batch file there too.
    lookupcase{"build", "%CD%\\tools;tools", "tools/build.BAT", kind::batch},
    lookupcase{"conv", "tools", "tools/conv.exe", kind::windows}));

TEST_F(Lookup, TheBatchFileANameRuns)
{
    EXPECT_EQ(posix::findbatchfile("make"), "make.bat");
    EXPECT_EQ(posix::findbatchfile("MAKE.BAT"), "make.bat");
    EXPECT_EQ(posix::findbatchfile("tools/build"), "tools/build.BAT");
    EXPECT_EQ(posix::findbatchfile("nosuch"), "");
    writefile("only", "@echo only\r\n");
    EXPECT_EQ(posix::findbatchfile("only"), "only");
}

TEST_F(Lookup, TheEraToolsAProjectCarriesRunAsOurs)
{
    writefile("gbafix.exe", windowsbytes);
    writefile("PADBIN.EXE", windowsbytes);
    writefile("gfx2gba.exe", windowsbytes);
    // Our own tools: beside the running program, else drive C's kit.
    ASSERT_EQ(mkdir((root + "/c/devkitadv/tools").c_str(), 0777), 0);
    for (const char* tool : {"gbafix", "padbin", "gbfs"})
        ASSERT_EQ(symlink(ARGDUMP, (root + "/c/devkitadv/tools/" + tool).c_str()), 0);
    std::vector<std::string> run;
    std::string why;
    ASSERT_TRUE(posix::launchargs({"gbafix.exe", "game.gba", "-tTITLE"}, run, why)) << why;
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0].substr(run[0].rfind('/') + 1), "gbafix");
    EXPECT_EQ(run[1], "game.gba");
    ASSERT_TRUE(posix::launchargs({"PADBIN.EXE", "256", "x.gbfs"}, run, why)) << why;
    EXPECT_EQ(run[0].substr(run[0].rfind('/') + 1), "padbin");
    EXPECT_EQ(posix::findcommand("gbafix", "").what, kind::program);
    // Any other without Wine: it cannot run, and lookup says so.
    EXPECT_FALSE(posix::launchargs({"gfx2gba.exe", "-x"}, run, why));
    EXPECT_NE(why.find("wine"), std::string::npos) << why;
    EXPECT_EQ(posix::findcommand("gfx2gba", "").what, kind::windows);
}

TEST_F(Lookup, OtherWindowsProgramsRunUnderWineWhenInstalled)
{
    writefile("gfx2gba.exe", windowsbytes);
    ASSERT_EQ(mkdir((root + "/winebin").c_str(), 0777), 0);
    ASSERT_EQ(symlink(ARGDUMP, (root + "/winebin/wine").c_str()), 0);
    env.set("PATH", (root + "/winebin").c_str());
    std::vector<std::string> run;
    std::string why;
    ASSERT_TRUE(posix::launchargs({"gfx2gba.exe", "-fsrc", "pic.bmp"}, run, why)) << why;
    EXPECT_EQ(run, (std::vector<std::string>{root + "/winebin/wine", "gfx2gba.exe", "-fsrc", "pic.bmp"}));
    EXPECT_EQ(posix::findcommand("gfx2gba", "").what, kind::program);
    // A POSIX program runs as it is.
    ASSERT_TRUE(posix::launchargs({"runme", "x"}, run, why));
    EXPECT_EQ(run, (std::vector<std::string>{"runme", "x"}));
}

// The emulator is a fake that records its arguments: no real one starts.
class Cartridge : public Lookup {
protected:
    void SetUp() override
    {
        Lookup::SetUp();
        writefile("game.gba", std::string(192, '\0'));
        env.set("ARGDUMP_FILE", (root + "/emulator.log").c_str());
    }
    // What the emulator was started with, once it has written it.
    std::string started()
    {
        for (int i = 0; i < 1000; ++i) {
            std::string text = readfile(root + "/emulator.log").value_or("");
            if (text.find("--end\n") != std::string::npos)
                return text;
            usleep(10 * 1000);
        }
        return "(the emulator never started)";
    }
};

TEST_F(Cartridge, OpensInTheNamedEmulator)
{
    env.set("VORNAKIT_EMULATOR", ARGDUMP);
    EXPECT_EQ(posix::opencartridge("game.gba", "game.gba", {nullptr, nullptr}), 0);
    EXPECT_EQ(started(), std::string(ARGDUMP) + "\ngame.gba\n--end\n");
}

struct startcase {
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& out, const startcase& c)
{
    for (const std::string& arg : c.args)
        out << scratch::shown(arg) << ' ';
    return out;
}

class StartCartridge : public Cartridge, public ::testing::WithParamInterface<startcase> {};

TEST_P(StartCartridge, OpensItWhicheverWindowsEmulatorTheLineNames)
{
    env.set("VORNAKIT_EMULATOR", ARGDUMP);
    EXPECT_EQ(posix::start(GetParam().args, posix::startingpath, {nullptr, nullptr}), 0);
    EXPECT_EQ(started(), std::string(ARGDUMP) + "\ngame.gba\n--end\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, StartCartridge, ::testing::Values(
    startcase{{"game.gba"}},
    startcase{{"GAME.GBA"}},
    startcase{{"VisualBoyAdvance.exe", "game.gba"}},
    startcase{{"C:\\Program Files\\VBA\\VisualBoyAdvance.exe", "game.gba"}},
    startcase{{"", "/min", "vba", "game.gba"}}));

// start looks a program up along the PATH it is given (the batch's own),
// and a title may follow the switches.
TEST_F(Cartridge, StartFindsAProgramAlongTheBatchsPathAfterSwitchesAndTitle)
{
    ASSERT_EQ(mkdir("mine", 0777), 0);
    ASSERT_EQ(symlink(ARGDUMP, "mine/dumper"), 0);
    env.set("ARGDUMP_FILE", (root + "/args.log").c_str());
    EXPECT_EQ(posix::start({"/wait", "", "dumper", "one"}, "mine", {nullptr, nullptr}), 0);
    EXPECT_EQ(readfile(root + "/args.log").value_or(""), "mine/dumper\none\n--end\n");
    EXPECT_NE(posix::start({"/wait", "", "dumper", "one"}, posix::startingpath, {nullptr, nullptr}), 0);
}

TEST_F(Cartridge, WithoutAnEmulatorItSaysSoInOneLineAndTheBuildGoesOn)
{
    env.set("VORNAKIT_EMULATOR", nullptr);
    std::FILE* out = scratch::memfile();
    std::FILE* err = scratch::memfile();
    EXPECT_EQ(posix::opencartridge("game.gba", "game.gba", {out, err}), 0);
    std::string said = scratch::contents(out);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("game.gba"), std::string::npos) << said;
    EXPECT_EQ(scratch::contents(err), "");
    EXPECT_EQ(posix::start({"VisualBoyAdvance.exe", "game.gba"}, posix::startingpath, {nullptr, nullptr}), 0);
}

}  // namespace
