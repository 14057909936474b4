// "tool: what went wrong: which file" on standard error, status 1.
#pragma once
#include <iostream>
#include <string>

namespace tools {

inline int fail(const char* tool, const std::string& error)
{
    std::cerr << tool << ": " << error << '\n';
    return 1;
}

inline void warn(const char* tool, const std::string& warning)
{
    std::cerr << tool << ": warning: " << warning << '\n';
}

}  // namespace tools
