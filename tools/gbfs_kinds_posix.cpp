#include <dirent.h>

#include "gbfs_kinds.h"

namespace tools::gbfs {

regularfiles::regularfiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    // d_type only: a link or an unknown kind is left to the look by path.
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_type == DT_REG)
            names.emplace(entry->d_name);
    ::closedir(dir);
}

}  // namespace tools::gbfs
