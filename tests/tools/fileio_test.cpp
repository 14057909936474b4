#include <gtest/gtest.h>

#include "fileio.h"
#include "scratch.h"

namespace fs = std::filesystem;

TEST(FileReplace, WritesWholeFileAndLeavesNoTemporaryBehind)
{
    testing_tools::scratch dir;
    fs::path target = dir.file("rom.gba", "old contents");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    tools::bytes data = {0, 1, 2, 255, 0};
    std::string error;
    ASSERT_TRUE(tools::replacefile(target, data, error)) << error;
    EXPECT_EQ(testing_tools::slurp(target), data);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(FileReplace, FailureLeavesTheOldFile)
{
    testing_tools::scratch dir;
    fs::path target = dir.file("out/archive.gbfs", "old");
    // A directory where the file should go cannot be replaced by a file.
    fs::create_directories(dir.path / "blocked");
    std::string error;
    EXPECT_FALSE(tools::replacefile(dir.path / "blocked", {1, 2, 3}, error));
    EXPECT_NE(error, "");
    EXPECT_TRUE(fs::is_directory(dir.path / "blocked"));
    EXPECT_FALSE(tools::replacefile(dir.path / "nofolder" / "x", {1}, error));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
    EXPECT_EQ(testing_tools::slurp(target), (tools::bytes{'o', 'l', 'd'}));
}

TEST(FileRead, ReportsMissingFilesAndFolders)
{
    testing_tools::scratch dir;
    tools::bytes data;
    std::string error;
    EXPECT_FALSE(tools::readfile(dir.path / "missing", data, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(tools::readfile(dir.path, data, error));
    std::uint64_t size = 0;
    fs::path empty = dir.file("empty", "");
    EXPECT_TRUE(tools::filesize(empty, size, error));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(tools::readfile(empty, data, error));
    EXPECT_TRUE(data.empty());
}
