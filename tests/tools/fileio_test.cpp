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

namespace {

tools::bytes pattern(std::size_t size, unsigned seed)
{
    tools::bytes data(size);
    for (std::size_t index = 0; index < size; ++index)
        data[index] = static_cast<unsigned char>((index * 131 + seed * 7 + index / 251) & 0xFF);
    return data;
}

fs::path writebytes(const fs::path& path, const tools::bytes& data)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
}

std::size_t entriesin(const fs::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

// Sizes on both sides of the 256 KiB buffer, so pieces that fill it, span
// it and bypass it all land in order.
TEST(FileReplace, StreamedPiecesLandInOrder)
{
    testing_tools::scratch dir;
    fs::path target = dir.file("archive.gbfs", "old");
    tools::replacement file(target);
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    tools::bytes expected;
    unsigned seed = 0;
    for (std::size_t size : {0u, 1u, 15u, 262143u, 262144u, 262145u, 700001u, 3u}) {
        tools::bytes head = pattern(size % 7 + 1, ++seed);
        ASSERT_TRUE(file.write(head.data(), head.size(), error)) << error;
        expected.insert(expected.end(), head.begin(), head.end());
        ASSERT_TRUE(file.zeros(size % 16, error)) << error;
        expected.insert(expected.end(), size % 16, 0);
        tools::bytes data = pattern(size, ++seed);
        fs::path input = writebytes(dir.path / ("in" + std::to_string(seed)), data);
        ASSERT_TRUE(file.append(input, size, error)) << size << ": " << error;
        expected.insert(expected.end(), data.begin(), data.end());
    }
    tools::bytes big = pattern(300000, ++seed);
    ASSERT_TRUE(file.write(big.data(), big.size(), error)) << error;
    expected.insert(expected.end(), big.begin(), big.end());
    ASSERT_TRUE(file.zeros(600000, error)) << error;
    expected.insert(expected.end(), 600000, 0);
    EXPECT_EQ(testing_tools::slurp(target), (tools::bytes{'o', 'l', 'd'})) << "replaced early";
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(testing_tools::slurp(target), expected);
    EXPECT_EQ(entriesin(dir.path), 1u + 8u);
}

// A file that grew or shrank after it was measured: its bytes would no
// longer fit the directory written before them, so the whole replacement
// fails, and the old file is all that is left.
TEST(FileReplace, InputOfAnotherSizeThanMeasuredLeavesTheOldFile)
{
    const std::vector<std::pair<std::size_t, std::size_t>> rows = {
        {0, 1}, {1, 0}, {5, 4}, {5, 6}, {262144, 262145}, {262145, 262144}, {600000, 600001},
        {600001, 600000}, {10, 300000}};
    for (auto [measured, actual] : rows) {
        testing_tools::scratch dir;
        fs::path target = dir.file("archive.gbfs", "old");
        fs::path input = writebytes(dir.path / "input.lz", pattern(actual, 1));
        std::string error;
        {
            tools::replacement file(target);
            ASSERT_TRUE(file.create(error)) << error;
            tools::bytes head = pattern(100, 2);
            ASSERT_TRUE(file.write(head.data(), head.size(), error)) << error;
            EXPECT_FALSE(file.append(input, measured, error)) << measured << " " << actual;
            EXPECT_EQ(error, "cannot read: " + input.string());
            EXPECT_FALSE(file.outputfailed());
            EXPECT_FALSE(tools::checkfile(input, measured, error)) << measured << " " << actual;
            EXPECT_EQ(error, "cannot read: " + input.string());
            EXPECT_TRUE(tools::checkfile(input, actual, error)) << error;
        }
        EXPECT_EQ(testing_tools::slurp(target), (tools::bytes{'o', 'l', 'd'}));
        EXPECT_EQ(entriesin(dir.path), 2u) << "temporary left behind";
    }
    testing_tools::scratch dir;
    tools::replacement file(dir.path / "archive.gbfs");
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    EXPECT_FALSE(file.append(dir.path / "gone.lz", 0, error));
    EXPECT_NE(error.find("gone.lz"), std::string::npos) << error;
}

// One stat has to tell what std::filesystem would: the status, the size,
// and which names are one file.
TEST(FileLook, AgreesWithStdFilesystem)
{
    testing_tools::scratch dir;
    fs::path file = dir.file("file.bin", "twelve bytes");
    fs::path twin = dir.file("twin.bin", "twelve bytes");
    fs::path empty = dir.file("empty.bin", "");
    fs::path hard = dir.path / "hard.bin";
    fs::create_hard_link(file, hard);
    fs::path soft = dir.path / "soft.bin";
    fs::create_symlink(file, soft);
    fs::path folder = dir.path / "folder";
    fs::create_directories(folder);
    fs::path broken = dir.path / "broken";
    fs::create_symlink(dir.path / "nowhere", broken);
    const std::vector<fs::path> paths = {
        file, twin, empty, hard, soft, folder, broken, dir.path / "missing",
        file / "under-a-file", folder / ".." / "file.bin", "/dev/null"};
    for (const fs::path& a : paths) {
        tools::fileinfo info = tools::lookat(a);
        std::error_code code;
        fs::file_status status = fs::status(a, code);
        EXPECT_EQ(info.status.type(), status.type()) << a;
        if (fs::is_regular_file(status)) {
            EXPECT_EQ(info.status.permissions(), status.permissions()) << a;
            ASSERT_TRUE(info.sized) << a;
            EXPECT_EQ(info.size, fs::file_size(a)) << a;
        }
        for (const fs::path& b : paths)
            EXPECT_EQ(tools::samefile(info, tools::lookat(b)), fs::equivalent(a, b, code))
                << a << " and " << b;
    }
    std::string error;
    std::uint64_t size = 0;
    EXPECT_FALSE(tools::filesize(tools::lookat(dir.path / "missing"), size, error));
    EXPECT_EQ(error, "no such file: " + (dir.path / "missing").string());
    EXPECT_FALSE(tools::filesize(tools::lookat(folder), size, error));
    EXPECT_EQ(error, "not a regular file: " + folder.string());
    EXPECT_TRUE(tools::filesize(tools::lookat(soft), size, error)) << error;
    EXPECT_EQ(size, 12u);
}
