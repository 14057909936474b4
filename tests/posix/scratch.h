// Fixtures for the posix/ tests: a fresh folder per test, small file
// helpers, scoped environment changes and captured standard streams.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace scratch {

// Each test runs inside its own new temporary folder, removed afterwards.
class folder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string root;  // absolute path of the folder

private:
    std::string previous;
};

void writefile(const std::string& path, const std::string& bytes);
// The whole file, or nullopt when it cannot be read.
std::optional<std::string> readfile(const std::string& path);
// Whether anything (a dangling link too) has this name.
bool exists(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> listing(const std::string& dir = ".");

// A text in double quotes with control characters and backslashes
// escaped, for naming a case on one line.
std::string shown(const std::string& text);

// A Windows path and what it maps to ("" for an error), for tables.
struct mapcase {
    const char* windows;
    const char* mapped;
};

inline std::ostream& operator<<(std::ostream& out, const mapcase& c) { return out << shown(c.windows); }

// Lines joined by '\n' as cmd writes them, each ended in CR LF.
std::string crlf(const std::string& lines);

// Everything written to a FILE* opened with memfile(), read back.
std::FILE* memfile();
std::string contents(std::FILE* file);

// Sets (or, with null, unsets) environment variables until destroyed.
class environment {
public:
    environment() = default;
    environment(const environment&) = delete;
    environment& operator=(const environment&) = delete;
    ~environment();
    void set(const char* name, const char* value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Sends file descriptor 1 or 2 to a file until stop(); flushes stdio at
// both ends so nothing crosses over.
class capture {
public:
    explicit capture(int fd);
    capture(const capture&) = delete;
    capture& operator=(const capture&) = delete;
    ~capture();
    std::string stop();

private:
    int fd;
    int saved = -1;
    std::FILE* file = nullptr;
    std::string text;
};

// Standard input reads these bytes from a pipe, then end of file; the old
// standard input comes back when destroyed.
class feedstdin {
public:
    explicit feedstdin(const std::string& bytes);
    feedstdin(const feedstdin&) = delete;
    feedstdin& operator=(const feedstdin&) = delete;
    ~feedstdin();
    // What is left unread on the pipe.
    std::string rest();

private:
    int saved = -1;
};

// Runs `body` in a forked child and returns its exit status (or 128 + the
// signal that ended it). With `unprivileged`, a root child first becomes
// nobody, so that file permissions bind it.
int inchild(const std::function<int()>& body, bool unprivileged = false);

}  // namespace scratch
