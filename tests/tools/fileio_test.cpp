/*
 * Tests the file layer the tools write through: whole-file replacement, a streamed replacement
 * built from written bytes, zero runs and copied input files, the looks that measure inputs by
 * path or through an open descriptor, and in-place edits of an open file. Each test works in a
 * scratch directory and checks results with slurp and a count of directory entries, so a temporary
 * left behind shows up as one entry too many. A replacement is used as create, then any mix of
 * write, zeros and append, then commit; the target keeps its old bytes until commit, and one
 * dropped before commit leaves no temporary. Tests that lower a process limit put it back before
 * their expectations run.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "fileio.h"
#include "scratch.h"

namespace fs = std::filesystem;

// The target is given a mode with group read, so the check below shows the replacement took the
// old file's permissions. The data holds 0 and 255 so that bytes at both ends of the range must
// come through unchanged. A single entry at the end means the temporary did not stay beside the
// target.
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
    // Replacing a directory has to fail with a message and leave the directory where it was.
    EXPECT_FALSE(tools::replacefile(dir.path / "blocked", {1, 2, 3}, error));
    EXPECT_NE(error, "");
    EXPECT_TRUE(fs::is_directory(dir.path / "blocked"));
    // A target whose parent folder does not exist fails as well.
    EXPECT_FALSE(tools::replacefile(dir.path / "nofolder" / "x", {1}, error));
    // Two entries, "out" and "blocked": "nofolder" was never made and neither failure left a
    // temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
    EXPECT_EQ(testing_tools::slurp(target), (tools::bytes{'o', 'l', 'd'}));
}

// A missing file fails with a message that names it, and a directory fails too. An empty file is
// not an error: its size is 0 and reading it succeeds with no bytes.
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

// The byte depends on the index and on the seed, so a piece written at the wrong offset, or taken
// from the wrong input, compares differently. A size of 0 gives an empty vector.
tools::bytes pattern(std::size_t size, unsigned seed)
{
    tools::bytes data(size);
    for (std::size_t index = 0; index < size; ++index)
        data[index] = static_cast<unsigned char>((index * 131 + seed * 7 + index / 251) & 0xFF);
    return data;
}

// The ofstream is a temporary that is destroyed at the end of the full expression, which closes
// it, so the file is complete on disk by the time its path is returned.
fs::path writebytes(const fs::path& path, const tools::bytes& data)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
}

// Counts the entries directly in the folder, without going into subfolders.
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
    // Kept alive for the whole test; nothing reaches the target until the commit near the end.
    testing_tools::scratch dir;
    fs::path target = dir.file("archive.gbfs", "old");
    tools::replacement file(target);
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    tools::bytes expected;
    unsigned seed = 0;
    // Each round writes a head of size % 7 + 1 bytes, then size % 16 zeros, then an input file of
    // exactly size bytes. For size 15 that is 2 head bytes, 15 zeros and 15 input bytes. The seed
    // goes up twice a round, so the head and the input never share a pattern. The rounds are 0, 1
    // and 15 bytes, one byte under, at and over 262144, several buffers' worth, and then a short
    // one after the long ones.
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
    // A direct write of more than one buffer, followed by a zero run that is also larger than a
    // buffer and ends the file.
    tools::bytes big = pattern(300000, ++seed);
    ASSERT_TRUE(file.write(big.data(), big.size(), error)) << error;
    expected.insert(expected.end(), big.begin(), big.end());
    ASSERT_TRUE(file.zeros(600000, error)) << error;
    expected.insert(expected.end(), 600000, 0);
    // Until commit the target still reads as its old three bytes.
    EXPECT_EQ(testing_tools::slurp(target), (tools::bytes{'o', 'l', 'd'})) << "replaced early";
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(testing_tools::slurp(target), expected);
    // The target plus the eight input files, one per round; a ninth extra entry would be the
    // temporary.
    EXPECT_EQ(entriesin(dir.path), 1u + 8u);
}

// A file that grew or shrank after it was measured: its bytes would no
// longer fit the directory written before them, so the whole replacement
// fails, and the old file is all that is left.
TEST(FileReplace, InputOfAnotherSizeThanMeasuredLeavesTheOldFile)
{
    // Each row holds the size the caller claims and the size the input file really has. The rows
    // cover zero, small sizes, both sides of 262144 in each direction, and an input far larger
    // than claimed.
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
            EXPECT_EQ(error, "cannot read " + input.string() + ": its size changed while it was read");
            // The failure is on the input side, so the output is not marked as failed.
            EXPECT_FALSE(file.outputfailed());
            // checkfile reports a wrong expected size with the same message that append gives, and
            // accepts the real size.
            EXPECT_FALSE(tools::checkfile(input, measured, error)) << measured << " " << actual;
            EXPECT_EQ(error, "cannot read " + input.string() + ": its size changed while it was read");
            EXPECT_TRUE(tools::checkfile(input, actual, error)) << error;
        }
        EXPECT_EQ(testing_tools::slurp(target), (tools::bytes{'o', 'l', 'd'}));
        // Only the target and input.lz remain.
        EXPECT_EQ(entriesin(dir.path), 2u) << "temporary left behind";
    }
    // A missing input fails and is named in the error even when the expected size is 0, so a zero
    // size does not make an absent file pass.
    testing_tools::scratch dir;
    tools::replacement file(dir.path / "archive.gbfs");
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    EXPECT_FALSE(file.append(dir.path / "gone.lz", 0, error));
    EXPECT_NE(error.find("gone.lz"), std::string::npos) << error;
}

// The same for an input kept open from its look to its copy: it shrank or
// grew under the descriptor, so the size the look gave no longer holds.
TEST(FileReplace, OpenInputChangedAfterItsLookLeavesTheOldFile)
{
    // Here the file really has the measured size when it is opened and looked at; only after that
    // is it rewritten to the actual size.
    const std::vector<std::pair<std::size_t, std::size_t>> rows = {
        {1, 0}, {5, 4}, {5, 6}, {262145, 262144}, {262144, 262145}, {600001, 10}, {0, 1}};
    for (auto [measured, actual] : rows) {
        testing_tools::scratch dir;
        fs::path target = dir.file("archive.gbfs", "old");
        fs::path input = writebytes(dir.path / "input.lz", pattern(measured, 1));
        tools::fileinfo info;
        int fd = tools::openlook(input.string(), info);
        ASSERT_GE(fd, 0) << input;
        ASSERT_EQ(info.size, measured);
        // Rewritten in place: the same file, another length.
        writebytes(input, pattern(actual, 2));
        std::string error;
        {
            tools::replacement file(target);
            ASSERT_TRUE(file.create(error)) << error;
            // The copy goes through the descriptor that was opened at the look, with the size that
            // the look gave.
            EXPECT_FALSE(file.append(fd, input.string(), info.size, error)) << measured << " " << actual;
            EXPECT_EQ(error, "cannot read " + input.string() + ": its size changed while it was read");
            EXPECT_FALSE(file.outputfailed());
        }
        // The descriptor is rewound before each check, so each check reads from the start no
        // matter where the previous read left the shared offset.
        ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
        EXPECT_FALSE(tools::checkfile(fd, input.string(), measured, error)) << measured << " " << actual;
        EXPECT_EQ(error, "cannot read " + input.string() + ": its size changed while it was read");
        ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
        // Through the same descriptor the new length is accepted, which shows the reads see the
        // rewritten file.
        EXPECT_TRUE(tools::checkfile(fd, input.string(), actual, error)) << error;
        ::close(fd);
        EXPECT_EQ(testing_tools::slurp(target), (tools::bytes{'o', 'l', 'd'}));
        EXPECT_EQ(entriesin(dir.path), 2u) << "temporary left behind";
    }
}

// A name given another file after the look: what was looked at is packed,
// whole, with the size the directory was given.
TEST(FileReplace, OpenInputRenamedOverAfterItsLookIsPackedAsLookedAt)
{
    // The open descriptor keeps the file that was looked at. Renaming another file over the name
    // swaps what the path points to, but the descriptor still refers to the 70000 bytes.
    testing_tools::scratch dir;
    tools::bytes looked = pattern(70000, 5);
    fs::path input = writebytes(dir.path / "input.lz", looked);
    tools::fileinfo info;
    int fd = tools::openlook(input.string(), info);
    ASSERT_GE(fd, 0);
    fs::rename(writebytes(dir.path / "newer.lz", pattern(3, 6)), input);
    tools::replacement file(dir.path / "archive.gbfs");
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    // The descriptor is closed before the assertion, so a failure does not leak it.
    bool appended = file.append(fd, input.string(), info.size, error);
    ::close(fd);
    ASSERT_TRUE(appended) << error;
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(testing_tools::slurp(dir.path / "archive.gbfs"), looked);
}

// One stat has to tell what std::filesystem would: the status, the size,
// and which names are one file.
TEST(FileLook, AgreesWithStdFilesystem)
{
    // The paths cover a regular file, a twin with equal bytes that is still another file, an empty
    // file, a hard link and a symlink to the first file, a folder, a broken link, a missing name,
    // a name under a regular file, a path through "..", and a device.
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
        // The error_code form of status follows links and reports missing or unreachable names as
        // a type instead of throwing.
        fs::file_status status = fs::status(a, code);
        EXPECT_EQ(info.status.type(), status.type()) << a;
        if (fs::is_regular_file(status)) {
            EXPECT_EQ(info.status.permissions(), status.permissions()) << a;
            ASSERT_TRUE(info.sized) << a;
            EXPECT_EQ(info.size, fs::file_size(a)) << a;
        }
        // Every pair is checked, including the missing and broken ones, where the non-throwing
        // fs::equivalent returns false.
        for (const fs::path& b : paths)
            EXPECT_EQ(tools::samefile(info, tools::lookat(b)), fs::equivalent(a, b, code))
                << a << " and " << b;
    }
    std::string error;
    std::uint64_t size = 0;
    // filesize turns a failed look into the errno text, and a folder into "not a regular file".
    // Through the symlink it gives the 12 bytes of its target.
    EXPECT_FALSE(tools::filesize(tools::lookat(dir.path / "missing"), size, error));
    EXPECT_EQ(error, "cannot open " + (dir.path / "missing").string() + ": No such file or directory");
    EXPECT_FALSE(tools::filesize(tools::lookat(folder), size, error));
    EXPECT_EQ(error, "cannot open " + folder.string() + ": not a regular file");
    EXPECT_TRUE(tools::filesize(tools::lookat(soft), size, error)) << error;
    EXPECT_EQ(size, 12u);
}

// A look through the open file tells what a look by path does; what is not
// a regular file is not kept open, and a FIFO never hangs the look.
TEST(FileLook, OpenLookAgreesWithLookat)
{
    testing_tools::scratch dir;
    fs::path file = dir.file("file.bin", "twelve bytes");
    fs::path empty = dir.file("empty.bin", "");
    fs::path hard = dir.path / "hard.bin";
    fs::create_hard_link(file, hard);
    fs::path soft = dir.path / "soft.bin";
    fs::create_symlink(file, soft);
    fs::path folder = dir.path / "folder";
    fs::create_directories(folder);
    fs::path broken = dir.path / "broken";
    fs::create_symlink(dir.path / "nowhere", broken);
    fs::path fifo = dir.path / "fifo";
    // A FIFO is included because opening one for reading could wait for a writer; openlook has to
    // return for it anyway.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct row {
        fs::path path;
        bool open;
    };
    // A descriptor is kept only for regular files, whether they are reached directly, through a
    // hard link or through a symlink.
    const std::vector<row> rows = {
        {file, true},    {empty, true},   {hard, true},
        {soft, true},    {folder, false}, {broken, false},
        {dir.path / "missing", false},    {file / "under-a-file", false},
        {fifo, false},   {"/dev/null", false}};
    for (const row& item : rows) {
        tools::fileinfo info;
        int fd = tools::openlook(item.path.string(), info);
        tools::fileinfo looked = tools::lookat(item.path);
        EXPECT_EQ(fd >= 0, item.open) << item.path;
        // -2 is what the next test gets when no descriptor is free; with descriptors to spare it
        // must never appear.
        EXPECT_NE(fd, -2) << item.path;
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(info.status.type(), looked.status.type()) << item.path;
        EXPECT_EQ(info.status.permissions(), looked.status.permissions()) << item.path;
        EXPECT_EQ(info.sized, looked.sized) << item.path;
        EXPECT_EQ(info.size, looked.size) << item.path;
        // Identity from the open look has to match identity from a look by path against every
        // other row.
        for (const row& other : rows)
            EXPECT_EQ(tools::samefile(info, tools::lookat(other.path)),
                      tools::samefile(looked, tools::lookat(other.path)))
                << item.path << " and " << other.path;
    }
}

// With no descriptor left the look is still made, by path, and says so;
// raising the soft limit to the hard one makes room again.
TEST(FileLook, OpenLookWithNoDescriptorLeft)
{
    testing_tools::scratch dir;
    fs::path file = dir.file("file.bin", "twelve bytes");
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup returns the lowest free descriptor. Closing it again and setting the soft limit to that
    // number leaves no descriptor that open could return.
    int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    // When the lowest free number is already at the hard limit, the limit cannot be set below it,
    // so the test is skipped.
    if (old.rlim_max != RLIM_INFINITY && static_cast<rlim_t>(lowest) >= old.rlim_max)
        GTEST_SKIP() << "no descriptor to spare";
    struct rlimit none = old;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    tools::fileinfo info;
    int full = tools::openlook(file.string(), info);
    // The first call raises the soft limit to the hard one and reports true; the second call finds
    // nothing left to raise.
    bool raised = tools::sys::morefiles();
    tools::fileinfo after;
    int fd = tools::openlook(file.string(), after);
    bool again = tools::sys::morefiles();
    // The old limit is restored before any expectation, so a failed check cannot leave later tests
    // short of descriptors.
    setrlimit(RLIMIT_NOFILE, &old);
    // -2 means the open failed for lack of descriptors, yet info is still filled in by path, with
    // the size and the path itself.
    EXPECT_EQ(full, -2);
    EXPECT_TRUE(fs::is_regular_file(info.status));
    EXPECT_TRUE(info.sized);
    EXPECT_EQ(info.size, 12u);
    EXPECT_EQ(info.path, file);
    EXPECT_TRUE(raised);
    EXPECT_FALSE(again) << "already at the hard limit";
    EXPECT_GE(fd, 0);
    EXPECT_EQ(after.size, 12u);
    EXPECT_TRUE(tools::samefile(info, after));
    if (fd >= 0)
        ::close(fd);
}

namespace {

// Names a temporary would get, in turn: the first ones already taken.
std::vector<fs::path> names;
// Index of the next name that scriptedname hands out; each test that uses it resets it.
std::size_t nextname = 0;
// Ignores the target and returns the names in order. at() throws past the end, so asking for more
// names than listed fails the test.
fs::path scriptedname(const fs::path&)
{
    return names.at(nextname++);
}

}  // namespace

// A name someone made first, a link to a file of theirs included, is never
// opened, followed or truncated: the temporary takes the next free name.
TEST(FileTemp, CreatedOnlyUnderANameNoOneHas)
{
    testing_tools::scratch dir;
    fs::path victim = dir.file("victim.txt", "precious");
    fs::path target = dir.path / "out.gbfs";
    fs::create_symlink(victim, dir.path / "taken-link");
    fs::path taken = dir.file("taken-file", "someone else's");
    // The first name is a symlink to the victim, the second an existing file, and only the third
    // is free.
    names = {dir.path / "taken-link", taken, dir.path / "free"};
    nextname = 0;
    fs::path temp;
    int fd = tools::sys::createbeside(target, temp, scriptedname);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(temp, dir.path / "free");
    // All three names were asked for, so both taken names were tried and passed over.
    EXPECT_EQ(nextname, 3u);
    // The link is still a link, the victim still holds its bytes, and the taken file still has its
    // 14 bytes.
    EXPECT_TRUE(fs::is_symlink(dir.path / "taken-link"));
    EXPECT_EQ(testing_tools::slurp(victim), (tools::bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_EQ(fs::file_size(taken), 14u);
    tools::sys::removetemp(fd, temp);
    EXPECT_FALSE(fs::exists(temp));
    // victim.txt, taken-link and taken-file remain; the temporary is gone.
    EXPECT_EQ(entriesin(dir.path), 3u);
}

// Over an existing file the new one takes its place whole, with the old
// file's permissions; the name never holds a part, and nothing is left.
TEST(FileReplace, ReplacesAFileALinkButNeverAFolder)
{
    testing_tools::scratch dir;
    fs::path target = dir.file("archive.gbfs", "old contents");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    std::string error;
    tools::bytes data = pattern(100000, 3);
    // 100000 bytes, so the replacement is larger than the old file and is not a small write.
    ASSERT_TRUE(tools::replacefile(target, data, error)) << error;
    EXPECT_EQ(testing_tools::slurp(target), data);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The replaced file is the only entry, so no temporary was left.
    EXPECT_EQ(entriesin(dir.path), 1u);

    // A link is replaced itself, as a rename would; its target stays.
    fs::path other = dir.file("other.bin", "linked");
    fs::create_symlink(other, dir.path / "link.gbfs");
    ASSERT_TRUE(tools::replacefile(dir.path / "link.gbfs", {7, 8}, error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir.path / "link.gbfs"));
    EXPECT_EQ(testing_tools::slurp(dir.path / "link.gbfs"), (tools::bytes{7, 8}));
    EXPECT_EQ(testing_tools::slurp(other), (tools::bytes{'l', 'i', 'n', 'k', 'e', 'd'}));

    // The folder has a file inside, so a failed replacement that removed the folder would show.
    fs::create_directories(dir.path / "folder.gbfs");
    dir.file("folder.gbfs/inside", "kept");
    EXPECT_FALSE(tools::replacefile(dir.path / "folder.gbfs", {1}, error));
    EXPECT_TRUE(fs::is_regular_file(dir.path / "folder.gbfs" / "inside"));
    // archive.gbfs, other.bin, link.gbfs and the folder; the failed attempt left no temporary.
    EXPECT_EQ(entriesin(dir.path), 4u);
}

// Zeros asked for at the end are there even though nothing was written
// after them.
TEST(FileReplace, TrailingZerosMakeTheLength)
{
    testing_tools::scratch dir;
    fs::path target = dir.path / "out.bin";
    tools::replacement file(target);
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    tools::bytes head = {1, 2, 3};
    ASSERT_TRUE(file.write(head.data(), head.size(), error));
    // Three written bytes and thirteen zeros make sixteen, even though no byte is written after
    // the zeros.
    ASSERT_TRUE(file.zeros(13, error));
    ASSERT_TRUE(file.commit(error)) << error;
    tools::bytes expected = {1, 2, 3};
    expected.resize(16, 0);
    EXPECT_EQ(testing_tools::slurp(target), expected);
}

// An input on another file system (tmpfs in /dev/shm here) cannot be copied
// by the kernel into one on disk everywhere: the fallback gives the same.
TEST(FileReplace, InputsOnAnotherFileSystemArriveWhole)
{
    fs::path shm = "/dev/shm";
    if (!fs::is_directory(shm))
        GTEST_SKIP() << "no /dev/shm";
    testing_tools::scratch dir;
    tools::bytes data = pattern(700001, 9);
    // The input takes the scratch directory's name, so it differs from one scratch directory to
    // the next.
    fs::path input = writebytes(shm / ("vornakit-tools-" + dir.path.filename().string()), data);
    tools::replacement file(dir.path / "out.bin");
    std::string error;
    ASSERT_TRUE(file.create(error)) << error;
    ASSERT_TRUE(file.zeros(5, error));
    bool appended = file.append(input, data.size(), error);
    // One byte less than the file really holds must fail. The input is removed before the
    // assertions, so a failed assertion does not leave it in /dev/shm.
    bool shorter = file.append(input, data.size() - 1, error);
    fs::remove(input);
    ASSERT_TRUE(appended) << error;
    EXPECT_FALSE(shorter);
    ASSERT_TRUE(file.commit(error)) << error;
    // Only the zeros and the whole input: the failed shorter append left nothing in the output.
    tools::bytes expected(5, 0);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(testing_tools::slurp(dir.path / "out.bin"), expected);
}

// In place: a header read and written where it is, and an append that is
// cut back to the old length when it cannot be finished.
TEST(FileInPlace, WritesWhereAskedAndCutsBackAFailedAppend)
{
    testing_tools::scratch dir;
    tools::bytes data = pattern(1000, 4);
    fs::path path = writebytes(dir.path / "rom.gba", data);
    tools::openfile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    EXPECT_EQ(file.size(), 1000u);
    tools::bytes header(192);
    ASSERT_TRUE(file.readat(0, header.data(), header.size(), error)) << error;
    EXPECT_TRUE(std::equal(header.begin(), header.end(), data.begin()));
    tools::bytes stamp = {9, 9, 9};
    // Three bytes are stamped at 0xA0, then 24 bytes of 0xFF are appended, taking the file from
    // 1000 to 1024 bytes.
    ASSERT_TRUE(file.writeat(0xA0, stamp.data(), stamp.size(), error)) << error;
    ASSERT_TRUE(file.append(0xFF, 24, error)) << error;
    std::copy(stamp.begin(), stamp.end(), data.begin() + 0xA0);
    data.resize(1024, 0xFF);
    EXPECT_EQ(testing_tools::slurp(path), data);
    // At offset 1000 only 24 of the 192 bytes requested exist, so a read that would run past the
    // end fails.
    EXPECT_FALSE(file.readat(1000, header.data(), header.size(), error)) << "past the end";

    // Past a file size limit the append fails part way: nothing of it stays.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // From 1024 bytes, an append of 100000 passes the 4096-byte limit part way through.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool appended = file.append(0xFF, 100000, error);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(appended);
    EXPECT_EQ(error, "cannot write " + path.string() + ": File too large");
    // The file is back to its 1024 bytes, with none of the partial append kept.
    EXPECT_EQ(testing_tools::slurp(path), data);

    // Opening fails for a missing name with the errno text, and for a folder as not a regular
    // file.
    tools::openfile missing, folder;
    EXPECT_FALSE(missing.open(dir.path / "missing", error));
    EXPECT_EQ(error, "cannot open " + (dir.path / "missing").string() + ": No such file or directory");
    EXPECT_FALSE(folder.open(dir.path, error));
    EXPECT_EQ(error, "cannot open " + dir.path.string() + ": not a regular file");
}
