// Which names of one folder are regular files, from one read of the folder:
// for many names typed one by one, cheaper than a look by path at each.
#pragma once
#include <string>
#include <string_view>
#include <unordered_set>

namespace tools::gbfs {

class regularfiles {
public:
    // Reads `folder` ("" is the current one; otherwise it ends in '/') once.
    explicit regularfiles(const std::string& folder);
    // Whether the folder listed `name` as a regular file. False when it could
    // not tell (a link, a file system that does not say): look by path then.
    bool listed(std::string_view name) const { return names.count(std::string(name)) != 0; }

private:
    std::unordered_set<std::string> names;
};

}  // namespace tools::gbfs
