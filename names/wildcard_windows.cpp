// A folder's entries for the wildcard matcher, through the C++ library.
#include <filesystem>
#include <system_error>

#include "wildcard.h"
#include "wildcard_folder.h"

namespace fs = std::filesystem;

namespace tools {

// Lists the folder with std::filesystem's directory_iterator, keeping in the iterator's order each
// name that wildmatch accepts and that is a regular file, or a folder when kinds allows. An error
// on opening or on any step ends the walk with the names kept so far.
std::vector<std::string> folderentries(const std::string& folder, std::string_view namepattern,
                                       entries kinds)
{
    std::vector<std::string> names;
    std::error_code code;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : fs::path(folder), code);
    for (; !code && entry != fs::directory_iterator(); entry.increment(code)) {
        std::string name = entry->path().filename().string();
        // A kind check that fails counts as neither kind, so that entry is left out.
        std::error_code kind;
        if (wildmatch(namepattern, name) &&
            (entry->is_regular_file(kind) ||
             (kinds == entries::filesandfolders && entry->is_directory(kind))))
            names.push_back(std::move(name));
    }
    return names;
}

}  // namespace tools
