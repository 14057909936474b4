// A folder's entries for the wildcard matcher: readdir itself, since
// std::filesystem would build and split a path for every entry, matched or
// not. The entry's own type costs no stat; only a link is followed.
#include <dirent.h>
#include <sys/stat.h>

#include "wildcard.h"
#include "wildcard_folder.h"

namespace tools {

std::vector<std::string> folderentries(const std::string& folder, std::string_view namepattern,
                                       entries kinds)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !wildmatch(namepattern, name))
            continue;
        bool file = entry->d_type == DT_REG, isfolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::stat((folder + entry->d_name).c_str(), &st) == 0) {
                file = S_ISREG(st.st_mode);
                isfolder = S_ISDIR(st.st_mode);
            }
        }
        if (file || (kinds == entries::filesandfolders && isfolder))
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace tools
