#include "lookup.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths.h"
#include "wildcard.h"

namespace posix {

namespace {

bool endswith(std::string_view name, std::string_view ending)
{
    return name.size() > ending.size() && tools::sameignoringcase(name.substr(name.size() - ending.size()), ending);
}

// "gcc.exe" is "gcc": the kit's tools carry no extension here.
std::string_view stem(std::string_view name)
{
    for (std::string_view ext : {".exe", ".com", ".bat", ".cmd"})
        if (endswith(name, ext))
            return name.substr(0, name.size() - ext.size());
    return name;
}

std::string kitbin()
{
    std::string folder, error;
    return drivefolder('C', folder, error) ? folder + "/devkitadv/bin" : std::string();
}

bool kithas(std::string_view name)
{
    std::string bin = kitbin();
    DIR* dir = bin.empty() ? nullptr : opendir(bin.c_str());
    if (!dir)
        return false;
    bool has = false;
    while (const dirent* entry = readdir(dir))
        if (tools::sameignoringcase(stem(entry->d_name), stem(name)) && entry->d_name[0] != '.')
            has = true;
    closedir(dir);
    return has;
}

bool windowsprogram(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char magic[2] = {};
    bool pe = std::fread(magic, 1, 2, file) == 2 && magic[0] == 'M' && magic[1] == 'Z';
    std::fclose(file);
    return pe;
}

// The name in one folder, as cmd tries it; folder is "" or ends in '/'.
found infolder(const std::string& folder, const std::string& name)
{
    std::vector<std::string> tries;
    std::string_view bare = stem(name);
    if (bare.size() != name.size()) {
        tries.push_back(name);
        if (endswith(name, ".exe") || endswith(name, ".com"))
            tries.emplace_back(bare);  // a program of ours under its Windows name
    } else {
        tries.push_back(name);  // a POSIX program has no extension
        for (const char* ext : {".com", ".exe", ".bat", ".cmd"})
            tries.push_back(name + ext);
    }
    for (const std::string& attempt : tries) {
        std::string path = tools::existingspelling(folder + attempt);
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        bool extensionless = stem(attempt).size() == attempt.size();
        if (endswith(path, ".bat") || endswith(path, ".cmd"))
            return {found::kind::batch, path, {}};
        if (windowsprogram(path))
            return {found::kind::windows, path, {}};
        // A file without an extension is a program only when it may run.
        if (extensionless && access(path.c_str(), X_OK) != 0)
            continue;
        return {found::kind::program, path, {}};
    }
    return {};
}

}  // namespace

std::vector<std::string> pathfolders(const std::string& windowspath)
{
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= windowspath.size()) {
        std::size_t semicolon = windowspath.find(';', start);
        std::string entry = windowspath.substr(start, semicolon == std::string::npos ? std::string::npos
                                                                                      : semicolon - start);
        start = semicolon == std::string::npos ? windowspath.size() + 1 : semicolon + 1;
        entry.erase(std::remove(entry.begin(), entry.end(), '"'), entry.end());
        std::replace(entry.begin(), entry.end(), '\\', '/');
        while (entry.size() > 1 && entry.back() == '/')
            entry.pop_back();
        if (entry.empty())
            continue;
        std::string last(tools::lastcomponent(entry));
        std::string before = entry.substr(0, entry.size() - last.size());
        while (!before.empty() && before.back() == '/')
            before.pop_back();
        std::string mapped, error;
        if (tools::sameignoringcase(last, "bin") && tools::sameignoringcase(tools::lastcomponent(before), "devkitadv"))
            mapped = kitbin();
        else if (mappath(entry, mapped, error))
            mapped = tools::existingspelling(mapped);
        if (!mapped.empty())
            folders.push_back(mapped);
    }
    return folders;
}

found findcommand(const std::string& name, const std::string& windowspath)
{
    if (name.find_first_of("/\\") != std::string::npos || hasdrive(name)) {
        found result;
        std::string path;
        // "\bin\gcc" is the root of the current drive, C: for a batch file
        // of the time; never the root of this system, with its host compiler.
        std::string windows = name[0] == '\\' && name.substr(0, 2) != "\\\\" ? "C:" + name : name;
        if (!mappath(windows, path, result.error))
            return result;
        std::string folder, base;
        splitpath(path, folder, base);
        return infolder(folder, base);
    }
    bool kit = kithas(name);
    std::string bin = kit ? kitbin() : std::string();
    if (!kit)
        if (found here = infolder("", name); here.what != found::kind::none)
            return here;
    for (const std::string& folder : pathfolders(windowspath)) {
        if (kit && folder != bin)
            continue;
        if (found there = infolder(folder + "/", name); there.what != found::kind::none)
            return there;
    }
    return {};
}

}  // namespace posix
