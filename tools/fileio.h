// Whole-file reads, one-stat looks at files, in-place header updates and
// appends, and all-or-nothing replacement, shared by the tools. The calls
// that differ between systems are in fileio_posix.cpp / fileio_windows.cpp.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tools {

using bytes = std::vector<unsigned char>;

// Reads a regular file whole. On failure returns false and sets `error`
// to "what went wrong: path".
bool readfile(const std::filesystem::path& path, bytes& data, std::string& error);

// What one look at a path tells (a single stat on POSIX): its status as
// std::filesystem::status gives it, its size when it is a regular file,
// and enough to tell whether two paths name one file.
struct fileinfo {
    std::filesystem::path path;
    std::filesystem::file_status status;
    std::uint64_t size = 0;
    bool sized = false;
    std::uint64_t device = 0, inode = 0;
};
fileinfo lookat(const std::filesystem::path& path);

// Whether two looked-at paths are one file, as std::filesystem::equivalent
// decides it.
bool samefile(const fileinfo& a, const fileinfo& b);

// Opens `path` to read and looks at the open file, so that a file looked at
// now and copied later has its path walked once, not once for the look and
// again for the open. Returns the descriptor of a regular file, with `info`
// filled in but for its path, which the caller has. Otherwise -1, or -2
// when no descriptor was left, with `info` as lookat() gives it: the caller
// reports that, or opens the file by path when it needs it. Always -1 where
// it saves nothing (Windows).
int openlook(const std::string& path, fileinfo& info);

// Size of a regular file without reading it.
bool filesize(const std::filesystem::path& path, std::uint64_t& size, std::string& error);
bool filesize(const fileinfo& info, std::uint64_t& size, std::string& error);

// Reads the file at `path` to its end and checks that it holds exactly
// `size` bytes, keeping nothing: whether it can be read as it was sized.
bool checkfile(const std::filesystem::path& path, std::uint64_t size, std::string& error);
// The same for a file open to read, from where it stands; `name` is for the
// error.
bool checkfile(int in, const std::string& name, std::uint64_t size, std::string& error);

// An existing regular file opened for reading and writing in place, never
// blocking on a FIFO or device named like it. Closed with the object.
class openfile {
public:
    openfile() = default;
    ~openfile();
    openfile(const openfile&) = delete;
    openfile& operator=(const openfile&) = delete;

    bool open(const std::filesystem::path& path, std::string& error);
    std::uint64_t size() const { return length; }
    // Exactly `count` bytes at `offset`, in one call where the system allows.
    bool readat(std::uint64_t offset, unsigned char* data, std::size_t count, std::string& error);
    bool writeat(std::uint64_t offset, const unsigned char* data, std::size_t count,
                 std::string& error);
    // Appends `count` copies of `byte`. On any failure, or if the tool is
    // ended by SIGINT, SIGTERM or SIGHUP meanwhile, the file is cut back to
    // the length it had, so nothing half-appended stays.
    bool append(unsigned char byte, std::uint64_t count, std::string& error);
    // The same, then writes `data` at `offset` (a header over the old bytes
    // or the new ones): if that write fails, the file is cut back too.
    bool appendthenwrite(unsigned char byte, std::uint64_t count, std::uint64_t offset,
                         const unsigned char* data, std::size_t size, std::string& error);

private:
    std::filesystem::path path;
    int fd = -1;
    std::uint64_t length = 0;
};

// A new file beside `target`, created exclusively under a fresh name,
// written piece by piece and put in the target's place only by commit().
// Until then, on any failure, and when the tool is ended by SIGINT, SIGTERM
// or SIGHUP, the target stays as it was and the temporary goes.
class replacement {
public:
    explicit replacement(std::filesystem::path target);
    ~replacement();
    replacement(const replacement&) = delete;
    replacement& operator=(const replacement&) = delete;

    bool create(std::string& error);
    bool write(const unsigned char* data, std::size_t size, std::string& error);
    bool zeros(std::size_t count, std::string& error);
    // Appends the file at `path`, which must hold exactly `size` bytes: one
    // that changed size since it was measured is an error, not a shifted
    // archive. The bytes are copied by the kernel where it can. After a
    // false, outputfailed() tells whose fault it was.
    bool append(const std::filesystem::path& path, std::uint64_t size, std::string& error);
    // The same from a file open to read, from where it stands, left open;
    // `name` is for the error.
    bool append(int in, const std::string& name, std::uint64_t size, std::string& error);
    bool outputfailed() const { return broken; }
    // Keeps an existing target's permissions and puts the new file in its
    // place.
    bool commit(std::string& error);

private:
    bool fail(const std::string& what, const std::filesystem::path& which, std::string& error);

    std::filesystem::path target, temp;
    int fd = -1;
    std::uint64_t end = 0;  // bytes so far, zeros included
    std::unique_ptr<unsigned char[]> buffer;  // only for a copy the kernel refuses
    bool committed = false, broken = false;
};

// Writes `data` to a new file beside `path` and puts it in place of `path`,
// so a reader sees either the old file or the whole new one, never a part.
// An existing file keeps its permissions.
bool replacefile(const std::filesystem::path& path, const bytes& data, std::string& error);

// The calls that differ between systems, one file each.
namespace sys {

// A fresh name beside `target` for a temporary: random, so two runs in one
// folder do not pick the same.
std::filesystem::path tempname(const std::filesystem::path& target);

// Opens an existing file for reading and writing without blocking on a
// FIFO; -1 with `error` set otherwise ("no such file", "not a regular
// file", "cannot open"). `size` is its length.
int openexisting(const std::filesystem::path& path, std::uint64_t& size, std::string& error);
// Opens a file to read; -1 when it cannot.
int openread(const std::filesystem::path& path);
// Raises the number of files the tool may hold open to the most it is
// allowed; false when that was reached already or cannot be raised.
bool morefiles();
// Has memory the tool frees kept for what it builds next rather than given
// back to the system, where the C library allows it.
void keepfreedmemory();
// Creates a new file beside `target` that did not exist before (never
// following a link or truncating anything), and has it removed if the tool
// is ended by SIGINT, SIGTERM or SIGHUP. -1 when it cannot.
int createbeside(const std::filesystem::path& target, std::filesystem::path& temp,
                 std::filesystem::path (*name)(const std::filesystem::path&) = tempname);
// Removes a temporary made by createbeside, and forgets it.
void removetemp(int fd, const std::filesystem::path& temp);
void closefile(int fd);

bool readat(int fd, std::uint64_t offset, unsigned char* data, std::size_t count);
bool writeat(int fd, std::uint64_t offset, const unsigned char* data, std::size_t count);
// Reads what is there at the current position, up to `count`: -1 on error.
long long readsome(int fd, unsigned char* data, std::size_t count);
bool setlength(int fd, std::uint64_t length);

// Until forgetlength(), a SIGINT, SIGTERM or SIGHUP cuts the file back to
// `length` before the tool ends.
void cutbackonsignal(int fd, std::uint64_t length);
void forgetlength();

// Copies from `in` (at its current position) to `out` at `offset` in the
// kernel, up to `count` bytes: the number copied, 0 at the end of `in`,
// -1 when the kernel cannot copy between these two (fall back to reading),
// -2 on a read error, -3 on a write error.
long long kernelcopy(int in, int out, std::uint64_t offset, std::uint64_t count);

// Gives `temp` the permissions of `target` when the target exists, and puts
// `temp` in its place without a moment where a reader finds a part. The
// temporary is forgotten once it is in place.
bool putinplace(int fd, const std::filesystem::path& temp, const std::filesystem::path& target);

}  // namespace sys

}  // namespace tools
