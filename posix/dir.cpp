// dir, for batch files: cmd's listing of a folder, or /b's bare names.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "builtins.h"
#include "drives.h"
#include "pathwords.h"
#include "paths.h"
#include "wildcard.h"

namespace posix {

namespace {

// One entry, gathered before sorting and printing; size stays 0 for folders, and written is the
// modification time.
struct listed {
    std::string name;
    bool folder = false;
    off_t size = 0;
    std::time_t written = 0;
};

// 1234567 is "1,234,567", as cmd writes sizes.
std::string grouped(unsigned long long value)
{
    std::string digits = std::to_string(value), result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: for
        // 1234567, that is before the 2 (six left) and before the 5 (three left).
        if (i && (digits.size() - i) % 3 == 0)
            result += ',';
        result += digits[i];
    }
    return result;
}

std::string stamp(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    // Local time, as month/day/year then a 12-hour clock with AM or PM, with two blanks between
    // them.
    std::strftime(text, sizeof text, "%m/%d/%Y  %I:%M %p", &local);
    return text;
}

}  // namespace

int dir(const std::vector<std::string>& args, streams io)
{
    bool bare = false;
    int folders = 0;  // 1: folders only, -1: files only, 0: both
    std::vector<std::string> patterns;
    for (const std::string& arg : args) {
        // Only words that start with / and that isswitch accepts are read as switches; every other
        // word is a pattern.
        if (!arg.empty() && arg[0] == '/' && isswitch(arg)) {
            std::string lower;
            // Folded first, so /B and /A:D match too.
            for (char c : arg)
                lower += tools::foldcase(c);
            if (lower == "/b")
                bare = true;
            else if (lower == "/ad" || lower == "/a:d")
                folders = 1;
            else if (lower == "/a-d" || lower == "/a:-d")
                folders = -1;
            // Other switches (/a, /o, /s, /w, /p) change nothing we show.
            continue;
        }
        patterns.push_back(unquotedpath(arg));
    }
    // With no pattern, the whole current folder is listed.
    if (patterns.empty())
        patterns.push_back("*");
    int status = 0;
    for (const std::string& pattern : patterns) {
        std::string path, error;
        if (!mappath(pattern, path, error)) {
            if (io.err)
                std::fprintf(io.err, "%s: %s\n", error.c_str(), pattern.c_str());
            status = 1;
            continue;
        }
        path = tools::existingspelling(path);
        struct stat info;
        std::string folder = path, match = "*";
        // A wildcard, a missing path or a plain file is split into its folder and the name to
        // match; only an existing folder is listed whole. So "dir nothere" opens the current
        // folder, matches nothing and reports File Not Found.
        if (tools::ispattern(path) || stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            std::string name;
            splitpath(path, folder, name);
            match = name;
        }
        std::string open = folder.empty() ? "." : folder;
        DIR* d = opendir(open.c_str());
        std::vector<listed> entries;
        // The loop runs only if the folder opened; a folder that cannot be opened leaves entries
        // empty and ends as File Not Found.
        while (DIR* live = d) {
            const dirent* entry = readdir(live);
            if (!entry)
                break;
            std::string name = entry->d_name;
            bool dots = name == "." || name == "..";
            if (bare && dots)
                continue;
            if (!dots && !tools::wildmatch(match, name))
                continue;
            // . and .. appear only in a full listing whose pattern is * or *.*.
            if (dots && match != "*" && match != "*.*")
                continue;
            struct stat about;
            // fstatat follows links, so a link to a folder is listed as a folder, and a link that
            // leads nowhere is left out.
            if (fstatat(dirfd(live), name.c_str(), &about, 0) != 0)
                continue;
            bool isdir = S_ISDIR(about.st_mode);
            if ((folders == 1 && !isdir) || (folders == -1 && isdir))
                continue;
            entries.push_back({name, isdir, isdir ? 0 : about.st_size, about.st_mtime});
        }
        if (d)
            closedir(d);
        // . and .. sort first; everything else is ordered by namebefore.
        std::sort(entries.begin(), entries.end(), [](const listed& a, const listed& b) {
            bool adots = a.name == "." || a.name == "..", bdots = b.name == "." || b.name == "..";
            if (adots != bdots)
                return adots;
            return tools::namebefore(a.name, b.name);
        });
        // Each pattern that finds nothing sets status 1, and the next pattern is still listed.
        if (entries.empty()) {
            if (io.err)
                std::fputs("File Not Found\n", io.err);
            status = 1;
            continue;
        }
        if (bare) {
            for (const listed& entry : entries)
                if (io.out)
                    std::fprintf(io.out, "%s\n", entry.name.c_str());
            continue;
        }
        if (!io.out)
            continue;
        char shown[4096];
        // The heading shows the folder's resolved path, or the opened path when realpath fails.
        std::string where = shownpath(realpath(open.c_str(), shown) ? shown : open);
        // Apart from the drive letter and the folder, these heading lines are fixed text.
        std::fprintf(io.out, " Volume in drive %c has no label.\n Volume Serial Number is 1A2B-3C4D\n\n"
                             " Directory of %s\n\n", currentdrive(), where.c_str());
        unsigned long long bytes = 0;
        int files = 0, dirs = 0;
        for (const listed& entry : entries) {
            if (entry.folder) {
                ++dirs;
                std::fprintf(io.out, "%s    <DIR>          %s\n", stamp(entry.written).c_str(), entry.name.c_str());
            } else {
                ++files;
                // Only files add to the byte total; . and .. count among the Dir(s).
                bytes += static_cast<unsigned long long>(entry.size);
                std::fprintf(io.out, "%s %17s %s\n", stamp(entry.written).c_str(),
                             grouped(static_cast<unsigned long long>(entry.size)).c_str(), entry.name.c_str());
            }
        }
        struct statvfs space{};
        // Free space is the blocks free to unprivileged users times the fragment size, or 0 when
        // statvfs fails.
        unsigned long long free = statvfs(open.c_str(), &space) == 0
                                      ? static_cast<unsigned long long>(space.f_bavail) * space.f_frsize
                                      : 0;
        std::fprintf(io.out, "%16d File(s) %14s bytes\n%16d Dir(s) %15s bytes free\n", files,
                     grouped(bytes).c_str(), dirs, grouped(free).c_str());
    }
    // 1 when any pattern failed to map or matched nothing.
    return status;
}

}  // namespace posix
