// gbfs ARCHIVE FILE...: writes a GBFS archive of the files, stored without
// their folders. Each FILE may be a pattern such as lz\*.lz.
#include <algorithm>

#include "fileio.h"
#include "gbfs_core.h"
#include "report.h"
#include "wildcard.h"

namespace gbfs = tools::gbfs;

namespace {

// A pattern is expanded here: cmd.exe hands it over as typed. A name that
// exists as given is taken literally, even with * or ? in it.
std::vector<std::string> inputpaths(int argc, char** argv)
{
    std::vector<std::string> paths;
    for (int index = 2; index < argc; ++index) {
        std::string arg = argv[index];
        std::error_code code;
        if (std::filesystem::exists(arg, code)) {
            paths.push_back(arg);
            continue;
        }
        if (!tools::ispattern(arg)) {
            // lz\a.bin means lz/a.bin here too.
            std::replace(arg.begin(), arg.end(), '\\', '/');
            paths.push_back(arg);
            continue;
        }
        std::vector<std::string> matches = tools::expandpattern(arg);
        if (matches.empty())
            tools::warn("gbfs", "no file matches: " + arg);
        paths.insert(paths.end(), matches.begin(), matches.end());
    }
    return paths;
}

// "gbfs data.gbfs *" would pack the last run's archive into the new one,
// so the output would depend on history: leave the archive itself out.
void dropitself(std::vector<std::string>& paths, const std::string& archivepath)
{
    std::erase_if(paths, [&](const std::string& path) {
        std::error_code code;
        if (!std::filesystem::equivalent(path, archivepath, code))
            return false;
        tools::warn("gbfs", "leaving the archive out of itself: " + path);
        return true;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return tools::fail("gbfs", "usage: gbfs ARCHIVE FILE...");
    const std::string archivepath = argv[1];
    std::vector<std::string> paths = inputpaths(argc, argv);
    dropitself(paths, archivepath);

    // Check names and sizes before reading anything big.
    std::vector<gbfs::entry> entries;
    std::string error;
    for (const std::string& path : paths) {
        std::uint64_t size = 0;
        if (!tools::filesize(path, size, error))
            return tools::fail("gbfs", error);
        entries.push_back({gbfs::storedname(path), size, 0});
    }
    std::uint32_t total = 0;
    error = gbfs::layout(entries, total);
    if (!error.empty())
        return tools::fail("gbfs", error);

    std::vector<gbfs::object> objects;
    for (const std::string& path : paths) {
        gbfs::object item{gbfs::storedname(path), {}};
        if (!tools::readfile(path, item.data, error))
            return tools::fail("gbfs", error);
        objects.push_back(std::move(item));
    }
    tools::bytes archive;
    error = gbfs::build(objects, archive);
    if (!error.empty())
        return tools::fail("gbfs", error);
    // An empty archive still replaces the old one, so no stale data ships.
    if (objects.empty())
        tools::warn("gbfs", "no input files, writing an empty archive: " + archivepath);
    if (!tools::replacefile(archivepath, archive, error))
        return tools::fail("gbfs", error);
    return 0;
}
