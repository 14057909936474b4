/*
 * Decides how a file that is not a POSIX program runs, and starts programs without waiting for
 * them. A file found by a search is checked for the two-byte MZ header. A Windows program is then
 * swapped for a tool of the same name, taken from beside the running program or from drive C's kit
 * folders; failing that, wine found along PATH goes in front of it. launchargs is the one place
 * that turns argv into what actually runs, and startdetached calls it before spawning.
 * opencartridge finds an emulator first and passes its path and the ROM to startdetached.
 */
#include "launch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths.h"
#include "status.h"
#include "wildcard.h"

extern char** environ;

namespace posix {

namespace {

bool endswith(std::string_view name, std::string_view ending)
{
    // The name must be strictly longer than the ending, so a name that is only ".gba" is no
    // cartridge. The comparison ignores case, so "GAME.GBA" counts.
    return name.size() > ending.size() && tools::sameignoringcase(name.substr(name.size() - ending.size()), ending);
}

bool runnable(const std::string& path)
{
    struct stat info;
    // The path must be a regular file the current user may execute. A folder with execute
    // permission does not count.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// "GBAFIX.EXE" is gbafix.
std::string stem(const std::string& path)
{
    std::string name(tools::lastcomponent(path));
    std::size_t dot = name.rfind('.');
    // dot > 0 keeps a leading dot, so ".profile" stays whole. "GBAFIX.EXE" loses ".EXE" and is
    // then folded to "gbafix".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    for (char& c : name)
        c = tools::foldcase(c);
    return name;
}

// Our own tool, or the kit's program, that stands in for a Windows program
// of this name: beside the running program, then in drive C's kit.
std::string standin(const std::string& name)
{
    std::string folder, error;
    // Only these three names may come from the running program's own folder or from the kit's
    // tools folder. Any other name is looked for in the kit's bin alone.
    bool ours = name == "gbafix" || name == "padbin" || name == "gbfs";
    if (ours && programfolder(folder) && runnable(folder + "/" + name))
        return folder + "/" + name;
    if (!drivefolder('C', folder, error))
        return {};
    for (const char* sub : {"/devkitadv/bin/", "/devkitadv/tools/"}) {
        // For a name that is not ours, the tools folder is skipped, so "gcc" is tried only in
        // drive C's devkitadv/bin.
        if (!ours && std::string(sub) == "/devkitadv/tools/")
            continue;
        std::string kit = tools::existingspelling(folder + sub + name);
        if (runnable(kit))
            return kit;
    }
    // An empty string means nothing stands in for the name.
    return {};
}

}  // namespace

std::string findonposixpath(const std::string& name)
{
    // A name with a slash is a path and is not searched for. It is returned only when it is
    // runnable where it is.
    if (name.find('/') != std::string::npos)
        return runnable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    // When PATH is not in the environment, this fixed list is searched instead.
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // start may reach size() itself, so a trailing ':' still yields one last, empty entry, and an
    // empty entry means the current folder. Example: "/bin::/usr" tries /bin, then ".", then /usr.
    while (start <= list.size()) {
        std::size_t colon = list.find(':', start);
        std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // After the last entry, start moves past size(), which ends the loop.
        start = colon == std::string::npos ? list.size() + 1 : colon + 1;
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (runnable(candidate))
            return candidate;
    }
    return {};
}

bool iswindowsprogram(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char magic[2] = {};
    // Only the first two bytes are read. A file shorter than two bytes is not a Windows program.
    bool pe = std::fread(magic, 1, 2, file) == 2 && magic[0] == 'M' && magic[1] == 'Z';
    std::fclose(file);
    return pe;
}

bool windowsprogramruns(const std::string& path)
{
    return !standin(stem(path)).empty() || !findonposixpath("wine").empty();
}

bool launchargs(const std::vector<std::string>& argv, std::vector<std::string>& run, std::string& why)
{
    run = argv;
    // A POSIX program, or an empty argv, runs unchanged, and why is left untouched.
    if (argv.empty() || !iswindowsprogram(argv[0]))
        return true;
    if (std::string ours = standin(stem(argv[0])); !ours.empty()) {
        run[0] = ours;
        return true;
    }
    std::string wine = findonposixpath("wine");
    if (wine.empty()) {
        why = "a Windows program, which cannot run here (install wine to run it)";
        return false;
    }
    // wine goes first and the Windows program becomes its first argument: {".../wine", "tool.exe",
    // args...}.
    run.insert(run.begin(), wine);
    return true;
}

bool iscartridge(const std::string& name)
{
    return endswith(name, ".gba") || endswith(name, ".agb") || endswith(name, ".mb");
}

std::string findemulator()
{
    // A variable that is set but empty is ignored. A non-empty one is final: if it is not found,
    // the result is "" and the list below is not tried.
    if (const char* chosen = std::getenv("VORNAKIT_EMULATOR"); chosen && *chosen)
        return findonposixpath(chosen);
    for (const char* name : {"mgba-qt", "mgba", "mgba-sdl", "visualboyadvance-m", "vbam"})
        if (std::string found = findonposixpath(name); !found.empty())
            return found;
    return {};
}

int opencartridge(const std::string& shown, const std::string& rom, streams io)
{
    struct stat info;
    if (stat(rom.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (io.err)
            std::fprintf(io.err, "The system cannot find the file %s.\n", shown.c_str());
        return 1;
    }
    std::string emulator = findemulator();
    if (emulator.empty()) {
        if (io.out)
            std::fprintf(io.out, "%s is made; no emulator to open it (set VORNAKIT_EMULATOR, or install mgba-qt)\n",
                         shown.c_str());
        // The cartridge exists, so the step still succeeds even with nothing to open it.
        return 0;
    }
    // An emulator that will not start is said, but the cartridge is made.
    startdetached(emulator, {emulator, rom}, io);
    return 0;
}

int startdetached(const std::string& shown, const std::vector<std::string>& argv, streams io)
{
    std::vector<std::string> words;
    std::string why;
    if (!launchargs(argv, words, why)) {
        if (io.err)
            std::fprintf(io.err, "'%s' is %s\n", shown.c_str(), why.c_str());
        return notfoundstatus;
    }
    // Every C stream is flushed first, so text buffered before the spawn comes out ahead of the
    // child's output.
    std::fflush(nullptr);
    // A session of its own, reading nothing of ours: it outlives the build.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input is /dev/null, so it never reads from ours.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
#if defined(POSIX_SPAWN_SETSID)
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
#else
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
#endif
    // args points into the buffers of words, so words must stay alive until posix_spawn returns.
    // The trailing null ends the list.
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    pid_t child;
    // words[0] is used as a path, with no PATH search, and the child inherits our environment. The
    // child is never waited for.
    int error = posix_spawn(&child, words[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself rather than setting errno.
    if (error != 0) {
        if (io.err)
            std::fprintf(io.err, "cannot start %s: %s\n", shown.c_str(), std::strerror(error));
        return 1;
    }
    return 0;
}

}  // namespace posix
