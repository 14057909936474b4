// A batch file's variables: the environment, with names matched in any
// letter case as Windows does. PATH is the batch's own, in Windows form,
// while the programs it runs keep the POSIX PATH they were given.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lookup.h"

namespace posix {

class variables {
public:
    // What a DevKit Advance user's Windows gave a batch file (lookup.h): no
    // Linux folder is on it, so no host compiler stands in for the kit's.
    static constexpr const char* startpath = startingpath;

    std::optional<std::string> get(std::string_view name) const;
    // An empty value removes the variable.
    void set(std::string_view name, std::string_view value);
    // Every variable as NAME=value, sorted by name in any case.
    std::vector<std::pair<std::string, std::string>> all() const;
    const std::string& path() const { return batchpath; }

    // Every variable as it stands, for setlocal, and back again at endlocal.
    struct saved {
        std::vector<std::pair<std::string, std::string>> environment;
        std::string path;
    };
    saved save() const;
    void restore(const saved& values);

private:
    std::string batchpath = startpath;
};

}  // namespace posix
