#include "variables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "wildcard.h"

extern char** environ;

namespace posix {

namespace {

// The environment entry whose name is this one in any case, as "NAME=value".
const char* entry(std::string_view name)
{
    for (char** e = environ; *e; ++e) {
        const char* equals = std::strchr(*e, '=');
        if (equals && tools::sameignoringcase(std::string_view(*e, static_cast<std::size_t>(equals - *e)), name))
            return *e;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> variables::get(std::string_view name) const
{
    if (tools::sameignoringcase(name, "PATH"))
        return batchpath.empty() ? std::nullopt : std::optional<std::string>(batchpath);
    const char* found = entry(name);
    if (!found)
        return std::nullopt;
    return std::string(std::strchr(found, '=') + 1);
}

void variables::set(std::string_view name, std::string_view value)
{
    if (tools::sameignoringcase(name, "PATH")) {
        batchpath = value;
        return;
    }
    // The spelling already there stays, as on Windows.
    std::string key(name);
    if (const char* found = entry(name)) {
        key.assign(found, static_cast<std::size_t>(std::strchr(found, '=') - found));
        unsetenv(key.c_str());
    }
    if (!value.empty())
        setenv(key.c_str(), std::string(value).c_str(), 1);
}

std::vector<std::pair<std::string, std::string>> variables::all() const
{
    std::vector<std::pair<std::string, std::string>> list;
    for (char** e = environ; *e; ++e) {
        const char* equals = std::strchr(*e, '=');
        std::string_view name(*e, equals ? static_cast<std::size_t>(equals - *e) : 0);
        if (equals && !name.empty() && !tools::sameignoringcase(name, "PATH"))
            list.emplace_back(std::string(name), std::string(equals + 1));
    }
    if (!batchpath.empty())
        list.emplace_back("PATH", batchpath);
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return tools::namebefore(a.first, b.first); });
    return list;
}

variables::saved variables::save() const
{
    saved values;
    for (char** e = environ; *e; ++e) {
        const char* equals = std::strchr(*e, '=');
        if (equals && equals != *e)
            values.environment.emplace_back(std::string(*e, static_cast<std::size_t>(equals - *e)),
                                            std::string(equals + 1));
    }
    values.path = batchpath;
    return values;
}

void variables::restore(const saved& values)
{
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
        const char* equals = std::strchr(*e, '=');
        if (equals && equals != *e)
            names.emplace_back(*e, static_cast<std::size_t>(equals - *e));
    }
    for (const std::string& name : names)
        unsetenv(name.c_str());
    for (const auto& [name, value] : values.environment)
        setenv(name.c_str(), value.c_str(), 1);
    batchpath = values.path;
}

}  // namespace posix
