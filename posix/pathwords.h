// A path as a built-in takes it: cmd drops every double quote in it, so
// ."\foo" and ".\foo" are the same file.
#pragma once
#include <string>
#include <string_view>

namespace posix {

inline std::string unquotedpath(std::string_view word)
{
    std::string path;
    for (char c : word)
        if (c != '"')
            path += c;
    return path;
}

}  // namespace posix
