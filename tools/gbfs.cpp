// gbfs ARCHIVE FILE...: writes a GBFS archive of the files, stored without
// their folders. Each FILE may be a pattern such as lz\*.lz.
#include <algorithm>
#include <cstdint>

#include "fileio.h"
#include "gbfs_core.h"
#include "report.h"
#include "wildcard.h"

namespace gbfs = tools::gbfs;

namespace {

// An input as named, and what one look at it told.
struct input {
    std::string path;
    tools::fileinfo info;
};

// A pattern is expanded here: cmd.exe hands it over as typed. A name that
// exists as given is taken literally, even with * or ? in it.
std::vector<input> inputpaths(int argc, char** argv)
{
    std::vector<input> inputs;
    for (int index = 2; index < argc; ++index) {
        std::string arg = argv[index];
        tools::fileinfo info = tools::lookat(arg);
        if (std::filesystem::exists(info.status)) {
            inputs.push_back({arg, std::move(info)});
            continue;
        }
        if (!tools::ispattern(arg)) {
            // lz\a.bin means lz/a.bin here too.
            if (arg.find('\\') != std::string::npos) {
                std::replace(arg.begin(), arg.end(), '\\', '/');
                info = tools::lookat(arg);
            }
            inputs.push_back({arg, std::move(info)});
            continue;
        }
        std::vector<std::string> matches = tools::expandpattern(arg);
        if (matches.empty())
            tools::warn("gbfs", "no file matches: " + arg);
        for (std::string& match : matches)
            inputs.push_back({match, tools::lookat(match)});
    }
    return inputs;
}

// "gbfs data.gbfs *" would pack the last run's archive into the new one,
// so the output would depend on history: leave the archive itself out.
void dropitself(std::vector<input>& inputs, const std::string& archivepath)
{
    if (inputs.empty())
        return;
    const tools::fileinfo archive = tools::lookat(archivepath);
    std::erase_if(inputs, [&](const input& item) {
        if (!tools::samefile(item.info, archive))
            return false;
        tools::warn("gbfs", "leaving the archive out of itself: " + item.path);
        return true;
    });
}

// Streams the archive into the temporary file: each object straight from
// its input, so no input is ever held whole in memory.
class filesink : public gbfs::sink {
public:
    filesink(tools::replacement& out, const std::vector<input>& inputs,
             const std::vector<std::size_t>& order, const std::vector<gbfs::entry>& entries,
             std::string& error)
        : read(inputs.size(), false), out(out), inputs(inputs), order(order), entries(entries),
          error(error)
    {
    }
    bool bytes(const unsigned char* data, std::size_t size) override
    {
        return out.write(data, size, error);
    }
    bool zeros(std::size_t count) override { return out.zeros(count, error); }
    bool object(std::size_t index) override
    {
        std::size_t which = order[index];
        if (!out.append(inputs[which].path, entries[index].size, error)) {
            if (!out.outputfailed())
                badinput = which;
            return false;
        }
        read[which] = true;
        return true;
    }

    std::vector<bool> read;  // by position on the command line
    std::size_t badinput = SIZE_MAX;

private:
    tools::replacement& out;
    const std::vector<input>& inputs;
    const std::vector<std::size_t>& order;
    const std::vector<gbfs::entry>& entries;
    std::string& error;
};

// The error to report once streaming stopped. Reading every input before
// writing anything would name the first unreadable input on the command
// line, ahead of any fault of the output: name the same one.
std::string firstfault(const std::vector<input>& inputs, const std::vector<std::uint64_t>& sizes,
                       const filesink& into, const std::string& error)
{
    for (std::size_t which = 0; which < inputs.size(); ++which) {
        if (which == into.badinput)
            return error;
        std::string inputerror;
        if (!into.read[which] && !tools::checkfile(inputs[which].path, sizes[which], inputerror))
            return inputerror;
    }
    return error;
}

const char usage[] =
    "usage: gbfs ARCHIVE FILE...\n"
    "Writes a GBFS archive of the FILEs, stored under their names without the\n"
    "folder (24 bytes at most), sorted by name. A FILE may be a pattern such\n"
    "as lz\\*.lz. Lists each packed file with its size on standard output.\n";

int run(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index)
        if (tools::ishelp(argv[index]))
            return tools::help(usage);
    if (argc < 2)
        return tools::fail("gbfs", "usage: gbfs ARCHIVE FILE...");
    // No file named like an option is ever written or packed.
    for (int index = 1; index < argc; ++index)
        if (argv[index][0] == '-')
            return tools::fail("gbfs", std::string("unknown option: ") + argv[index]);
    const std::string archivepath = argv[1];
    std::vector<input> inputs = inputpaths(argc, argv);
    dropitself(inputs, archivepath);

    // Check names and sizes before reading anything.
    std::vector<gbfs::entry> entries;
    std::vector<std::uint64_t> sizes;
    std::string error;
    for (const input& item : inputs) {
        std::uint64_t size = 0;
        if (!tools::filesize(item.info, size, error))
            return tools::fail("gbfs", error);
        entries.push_back({gbfs::storedname(item.path), size, 0});
        sizes.push_back(size);
    }
    // layout() sorts the entries by name; the same stable sort of the
    // inputs' positions tells which input each entry is.
    std::vector<std::size_t> order(inputs.size());
    for (std::size_t which = 0; which < order.size(); ++which)
        order[which] = which;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].name < entries[b].name;
    });
    std::uint32_t total = 0;
    error = gbfs::layout(entries, total);
    if (!error.empty())
        return tools::fail("gbfs", error);
    // Stored whole, but readers of that era look names up through 23
    // characters and find such an object only by its index.
    for (const gbfs::entry& item : entries)
        if (item.name.size() == gbfs::namesize)
            tools::warn("gbfs", "a name of 24 characters cannot be found by name by older readers: " +
                                    item.name);

    // An empty archive still replaces the old one, so no stale data ships.
    if (inputs.empty())
        tools::warn("gbfs", "no input files, writing an empty archive: " + archivepath);
    tools::replacement archive(archivepath);
    filesink into(archive, inputs, order, entries, error);
    if (!archive.create(error) || !gbfs::write(entries, total, into) || !archive.commit(error))
        return tools::fail("gbfs", firstfault(inputs, sizes, into, error));
    std::cout << gbfs::listing(entries) << std::flush;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    return tools::guarded("gbfs", [&] { return run(argc, argv); });
}
