/*
 * Helpers for the tests: folder gives each test a fresh temporary folder under TMPDIR (or /tmp) as
 * the working directory, and removes it afterwards. environment, capture and feedstdin each swap
 * one piece of process state (a variable, descriptor 1 or 2, descriptor 0) and put it back when
 * stopped or destroyed. inchild runs code in a forked child. Stdio is flushed before every
 * redirect and fork, so buffered output lands where it was written. Problems are reported through
 * gtest failures rather than exceptions.
 */
#include "scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scratch {

void folder::SetUp()
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous = cwd;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vornakit-posix-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    char resolved[4096];
    // realpath resolves any link in the temporary path, so root matches what getcwd reports and
    // the absolute paths the tests expect.
    ASSERT_NE(realpath(pattern.c_str(), resolved), nullptr);
    root = resolved;
    ASSERT_EQ(chdir(root.c_str()), 0);
}

void folder::TearDown()
{
    if (!previous.empty()) {
        EXPECT_EQ(chdir(previous.c_str()), 0);
    }
    if (!root.empty()) {
        // A test may have taken permissions away; give them back to clean up.
        std::error_code ignored;
        // The walk visits each folder before entering it, so setting it to 0700 lets even a mode-0
        // folder be listed and emptied. Links are skipped so chmod never reaches outside root.
        // Walk errors are ignored, and only remove_all's result is checked below.
        for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (!it->is_symlink() && it->is_directory(ignored))
                chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(root, ignored);
        EXPECT_FALSE(ignored) << ignored.message();
    }
}

void writefile(const std::string& path, const std::string& bytes)
{
    // trunc replaces any old content, and binary keeps the bytes as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

std::optional<std::string> readfile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow a link, so a dangling link still counts.
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> listing(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    // readdir's order is not fixed, so sorting makes listings comparable. An unopenable folder
    // gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string crlf(const std::string& lines)
{
    std::string out;
    for (char c : lines)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string shown(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::FILE* memfile() { return std::tmpfile(); }

std::string contents(std::FILE* file)
{
    // Flushing first puts buffered writes in the file. Rewinding means the read always starts at
    // the beginning, whatever the current position.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, got);
    return text;
}

environment::~environment()
{
    // Restoring in reverse means a name set twice ends with its earliest saved value. Setting X to
    // a then b saves (X, original), then (X, a), and the restores apply a, then the original.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void environment::set(const char* name, const char* value)
{
    const char* old = std::getenv(name);
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

capture::capture(int which) : fd(which)
{
    // The flush sends anything buffered before capture to the real stream, not to the file.
    std::fflush(nullptr);
    file = std::tmpfile();
    saved = dup(fd);
    if (!file || saved < 0 || dup2(fileno(file), fd) < 0)
        ADD_FAILURE() << "cannot capture file descriptor " << fd;
}

capture::~capture() { stop(); }

std::string capture::stop()
{
    // The work happens only once. A later call, such as the one from the destructor, returns the
    // stored text. The flush before restoring puts output written during the capture into the
    // file.
    if (saved >= 0) {
        std::fflush(nullptr);
        dup2(saved, fd);
        close(saved);
        saved = -1;
        text = contents(file);
        std::fclose(file);
        file = nullptr;
    }
    return text;
}

feedstdin::feedstdin(const std::string& bytes)
{
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    // All bytes are written before anyone reads, and closing the write end gives end of file after
    // them.
    if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ADD_FAILURE() << "cannot fill the pipe";
    close(ends[1]);
    saved = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

feedstdin::~feedstdin()
{
    if (saved >= 0) {
        dup2(saved, STDIN_FILENO);
        close(saved);
    }
}

std::string feedstdin::rest()
{
    std::string text;
    char buffer[256];
    ssize_t got;
    // This loop ends because the write end was closed in the constructor, so it drains whatever
    // pause and the others left.
    while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

int inchild(const std::function<int()>& body, bool unprivileged)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return -1;
    }
    if (child == 0) {
        // The group changes first, since after setuid the process may no longer change it. Exit
        // code 125 marks a failed drop.
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(125);
        int status = body();
        std::fflush(nullptr);
        // _exit skips exit handlers run in the forked copy of the parent, so body's stdio output
        // is flushed first to keep it.
        _exit(status);
    }
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // For example, death by SIGTERM (15) gives 143, and exit(3) gives 3.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace scratch
