// gbfs ARCHIVE FILE...: writes a GBFS archive of the files, stored without
// their folders. Each FILE may be a pattern such as lz\*.lz.
#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "fileio.h"
#include "gbfs_core.h"
#include "gbfs_kinds.h"
#include "report.h"
#include "wildcard.h"

namespace gbfs = tools::gbfs;

namespace {

// An input as named, what one look at it told, and the input itself, open
// from that look to its copy so its path is walked once. -1 once there were
// no descriptors left: such an input is opened by path when copied.
struct input {
    std::string path;
    tools::fileinfo info;
    int fd = -1;
};

// The inputs in command-line order. Those opened at the look stay open
// until the tool ends and the system closes them all at once: a close
// call for each was a system call per file more than needed.
class inputlist {
public:
    static constexpr std::size_t sparefiles = 8;

    input look(std::string path)
    {
        input item{std::move(path), {}, -1};
        if (full) {
            item.info = tools::lookat(item.path);
            return item;
        }
        item.fd = tools::openlook(item.path, item.info);
        if (item.fd == -2 && tools::sys::morefiles())
            item.fd = tools::openlook(item.path, item.info);
        if (item.fd == -2) {
            // The rest go by path, as do the last few opened: that leaves
            // a descriptor for the archive, one for the input copied, and
            // some for the runtime's own (a sanitizer's checks open pipes).
            full = true;
            item.fd = -1;
            for (std::size_t back = items.size(), given = 0; back > 0 && given < sparefiles; --back)
                if (items[back - 1].fd >= 0) {
                    close(items[back - 1]);
                    ++given;
                }
        }
        return item;
    }
    // A name as typed may be a device, and merely opening some acts (a
    // tape rewinds, a watchdog arms): it is opened only once its folder's
    // listing or a look by path says it is a regular file. Pattern matches
    // are regular files already.
    input typed(std::string path)
    {
        if (listedregular(path))
            return look(std::move(path));
        tools::fileinfo info = tools::lookat(path);
        if (!std::filesystem::is_regular_file(info.status))
            return {std::move(path), std::move(info), -1};
        return look(std::move(path));
    }
    static void close(input& item)
    {
        if (item.fd >= 0)
            tools::sys::closefile(item.fd);
        item.fd = -1;
    }

    // Many names typed in one folder (a make's list of 2,000 files): the
    // folder is read once rather than each name looked at by path.
    void plan(int argc, char** argv)
    {
        std::unordered_map<std::string, std::size_t> counts;
        for (int index = 2; index < argc; ++index)
            if (!tools::ispattern(argv[index]))
                ++counts[folderof(argv[index])];
        for (const auto& [folder, count] : counts)
            if (count >= manynames)
                listings.try_emplace(folder, folder);
    }

    std::vector<input> items;

private:
    static constexpr std::size_t manynames = 32;

    static std::string folderof(std::string_view path)
    {
        std::size_t slash = path.rfind('/');
        return std::string(slash == std::string_view::npos ? "" : path.substr(0, slash + 1));
    }
    bool listedregular(const std::string& path) const
    {
        if (listings.empty())
            return false;
        std::string folder = folderof(path);
        auto listing = listings.find(folder);
        return listing != listings.end() &&
               listing->second.listed(std::string_view(path).substr(folder.size()));
    }

    bool full = false;
    std::unordered_map<std::string, gbfs::regularfiles> listings;
};

// A pattern is expanded here: cmd.exe hands it over as typed. A name that
// exists as given is taken literally, even with * or ? in it.
void inputpaths(int argc, char** argv, inputlist& inputs)
{
    inputs.plan(argc, argv);
    for (int index = 2; index < argc; ++index) {
        input item = inputs.typed(argv[index]);
        if (std::filesystem::exists(item.info.status)) {
            inputs.items.push_back(std::move(item));
            continue;
        }
        if (!tools::ispattern(item.path)) {
            // lz\a.bin means lz/a.bin here too.
            if (item.path.find('\\') != std::string::npos) {
                std::string path = std::move(item.path);
                std::replace(path.begin(), path.end(), '\\', '/');
                item = inputs.typed(std::move(path));
            }
            inputs.items.push_back(std::move(item));
            continue;
        }
        std::vector<std::string> matches = tools::expandpattern(item.path);
        if (matches.empty())
            tools::warn("gbfs", "no file matches: " + item.path);
        inputs.items.reserve(inputs.items.size() + matches.size());
        for (std::string& match : matches)
            inputs.items.push_back(inputs.look(std::move(match)));
    }
}

// "gbfs data.gbfs *" would pack the last run's archive into the new one,
// so the output would depend on history: leave the archive itself out.
void dropitself(std::vector<input>& inputs, const std::string& archivepath)
{
    if (inputs.empty())
        return;
    const tools::fileinfo archive = tools::lookat(archivepath);
    std::erase_if(inputs, [&](input& item) {
        if (!tools::samefile(item.info, archive))
            return false;
        tools::warn("gbfs", "leaving the archive out of itself: " + item.path);
        inputlist::close(item);
        return true;
    });
}

// Streams the archive into the temporary file: each object straight from
// its input, so no input is ever held whole in memory.
class filesink : public gbfs::sink {
public:
    filesink(tools::replacement& out, std::vector<input>& inputs,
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
        input& item = inputs[which];
        bool appended = item.fd >= 0 ? out.append(item.fd, item.path, entries[index].size, error)
                                     : out.append(item.path, entries[index].size, error);
        if (!appended) {
            // Read part way: any later look at it starts afresh, by path.
            inputlist::close(item);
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
    std::vector<input>& inputs;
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
        if (into.read[which])
            continue;
        const input& item = inputs[which];
        std::string inputerror;
        if (item.fd >= 0 ? !tools::checkfile(item.fd, item.path, sizes[which], inputerror)
                         : !tools::checkfile(item.path, sizes[which], inputerror))
            return inputerror;
    }
    return error;
}

constexpr std::size_t listingpiece = 2048;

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
    inputlist list;
    inputpaths(argc, argv, list);
    std::vector<input>& inputs = list.items;
    dropitself(inputs, archivepath);

    // Check names and sizes before reading anything.
    std::vector<gbfs::entry> entries;
    std::vector<std::uint64_t> sizes;
    entries.reserve(inputs.size());
    sizes.reserve(inputs.size());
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
    auto byname = [&](std::size_t a, std::size_t b) { return entries[a].name < entries[b].name; };
    if (!std::is_sorted(order.begin(), order.end(), byname))
        std::stable_sort(order.begin(), order.end(), byname);
    std::uint32_t total = 0;
    error = gbfs::layout(entries, total);
    if (!error.empty())
        return tools::fail("gbfs", error);
    // Stored whole, but readers of that era look names up through 23
    // characters and find such an object only by its index.
    for (const gbfs::entry& item : entries)
        if (item.name.size() == gbfs::namesize)
            tools::warn("gbfs", "a name of 24 characters cannot be found by name by older readers: " +
                                    gbfs::shown(item.name));

    // An empty archive still replaces the old one, so no stale data ships.
    if (inputs.empty())
        tools::warn("gbfs", "no input files, writing an empty archive: " + archivepath);
    tools::replacement archive(archivepath);
    filesink into(archive, inputs, order, entries, error);
    if (!archive.create(error) || !gbfs::write(entries, total, into) || !archive.commit(error))
        return tools::fail("gbfs", firstfault(inputs, sizes, into, error));
    // A piece at a time: the listing of tens of thousands of files need not
    // be held whole.
    const std::span<const gbfs::entry> all(entries);
    for (std::size_t at = 0; at < all.size(); at += listingpiece)
        std::cout << gbfs::listing(all.subspan(at, std::min(listingpiece, all.size() - at)));
    std::cout << std::flush;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Every page first touched costs a fault, on a virtual machine about as
    // much as the kernel's copy of a small file.
    tools::sys::keepfreedmemory();
    return tools::guarded("gbfs", [&] { return run(argc, argv); });
}
