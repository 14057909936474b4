#include "lookup.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launch.h"
#include "paths.h"
#include "wildcard.h"

namespace posix {

namespace {

bool endswith(std::string_view name, std::string_view ending)
{
    return name.size() > ending.size() && tools::sameignoringcase(name.substr(name.size() - ending.size()), ending);
}

// cmd's PATHEXT, in its order.
constexpr const char* pathext[] = {".com", ".exe", ".bat", ".cmd"};

// Whether the last part of a name has an extension: "make.bat", not "make"
// nor "..\make".
bool hasextension(std::string_view name)
{
    std::string_view last = tools::lastcomponent(name);
    std::size_t dot = last.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < last.size() && last != "..";
}

std::string kitbin()
{
    std::string folder, error;
    return drivefolder('C', folder, error) ? folder + "/devkitadv/bin" : std::string();
}

bool regularfile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

found kindof(const std::string& path)
{
    if (isbatchname(path))
        return {found::kind::batch, path, {}};
    if (iswindowsprogram(path) && !windowsprogramruns(path))
        return {found::kind::windows, path, {}};
    return {found::kind::program, path, {}};
}

// The name in one folder, as cmd tries it; folder is "" or ends in '/'.
// `posixfolder`: a folder of PATH or one the line names, where our own
// programs (the kit's) are files without an extension; never the current
// folder searched for a bare name.
found infolder(const std::string& folder, const std::string& name, bool posixfolder)
{
    std::vector<std::string> tries;
    if (hasextension(name)) {
        tries.push_back(name);
        // A program of ours under its Windows name: gcc.exe is the kit's gcc.
        if (posixfolder && (endswith(name, ".exe") || endswith(name, ".com")))
            tries.push_back(name.substr(0, name.size() - 4));
    } else {
        for (const char* ext : pathext)
            tries.push_back(name + ext);
        if (posixfolder)
            tries.push_back(name);
    }
    for (const std::string& attempt : tries) {
        std::string path = tools::existingspelling(folder + attempt);
        if (!regularfile(path))
            continue;
        // A file without an extension is a program only when it may run,
        // and never a batch file.
        if (!hasextension(attempt) && (access(path.c_str(), X_OK) != 0 || !posixfolder))
            continue;
        return kindof(path);
    }
    return {};
}

// The last folder of a PATH entry, its folder before, without slashes.
void lasttwo(std::string entry, std::string& last, std::string& before)
{
    while (entry.size() > 1 && entry.back() == '/')
        entry.pop_back();
    last = std::string(tools::lastcomponent(entry));
    before = entry.substr(0, entry.size() - last.size());
    while (!before.empty() && before.back() == '/')
        before.pop_back();
    before = std::string(tools::lastcomponent(before));
}

}  // namespace

bool isbatchname(const std::string& name) { return endswith(name, ".bat") || endswith(name, ".cmd"); }

std::vector<std::string> pathfolders(const std::string& windowspath)
{
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= windowspath.size()) {
        // A quoted entry may hold a ';' ("fol;der").
        std::size_t semicolon = start;
        for (bool quoted = false; semicolon < windowspath.size() && (quoted || windowspath[semicolon] != ';');
             ++semicolon)
            quoted = windowspath[semicolon] == '"' ? !quoted : quoted;
        if (semicolon >= windowspath.size())
            semicolon = std::string::npos;
        std::string entry = windowspath.substr(start, semicolon == std::string::npos ? std::string::npos
                                                                                      : semicolon - start);
        start = semicolon == std::string::npos ? windowspath.size() + 1 : semicolon + 1;
        entry.erase(std::remove(entry.begin(), entry.end(), '"'), entry.end());
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t'))
            entry.pop_back();
        if (entry.empty())
            continue;
        std::string slashed = entry;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        std::string last, before, mapped, error;
        lasttwo(slashed, last, before);
        // The kit's folder goes by its release too: devkitadv-r5-beta-3\bin.
        if (tools::sameignoringcase(last, "bin") && tools::startsignoringcase(before, "devkitadv"))
            mapped = kitbin();
        else if (mappath(entry, mapped, error))
            mapped = tools::existingspelling(mapped);
        while (mapped.size() > 1 && mapped.back() == '/')
            mapped.pop_back();
        if (!mapped.empty() && std::find(folders.begin(), folders.end(), mapped) == folders.end())
            folders.push_back(mapped);
    }
    return folders;
}

found findcommand(const std::string& name, const std::string& windowspath)
{
    if (name.empty())
        return {};
    if (name.find_first_of("/\\") != std::string::npos || hasdrive(name)) {
        // A path says where: the project's file, never one along PATH.
        found result;
        std::string path;
        if (!mappath(name, path, result.error))
            return result;
        std::string folder, base;
        splitpath(path, folder, base);
        if (base.empty() || base == "." || base == "..")
            return {};
        // A POSIX program there is run only when no Windows name fits.
        return infolder(folder, base, true);
    }
    if (found here = infolder("", name, false); here.what != found::kind::none)
        return here;
    for (const std::string& folder : pathfolders(windowspath))
        if (found there = infolder(folder + "/", name, true); there.what != found::kind::none)
            return there;
    return {};
}

std::string findbatchfile(const std::string& mappedname)
{
    std::string spelt = tools::existingspelling(mappedname);
    if (hasextension(mappedname))
        return regularfile(spelt) ? spelt : std::string();
    for (const char* ext : {".bat", ".cmd"})
        if (std::string attempt = tools::existingspelling(mappedname + ext); regularfile(attempt))
            return attempt;
    return regularfile(spelt) ? spelt : std::string();
}

}  // namespace posix
