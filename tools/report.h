// "tool: what went wrong: which file" on standard error, status 1; usage
// on -h/--help; no exception ever ends a tool uncaught.
#pragma once
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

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

inline bool ishelp(std::string_view arg)
{
    return arg == "-h" || arg == "--help";
}

// Help asked for: the usage on standard output, status 0.
inline int help(const char* text)
{
    std::cout << text << std::flush;
    return std::cout ? 0 : 1;
}

// Runs a tool's main body; an exception (out of memory included) becomes
// "tool: ..." and status 1 instead of an abort.
template <typename Body>
int guarded(const char* tool, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail(tool, "out of memory");
    } catch (const std::exception& error) {
        return fail(tool, error.what());
    } catch (...) {
        return fail(tool, "unexpected error");
    }
}

}  // namespace tools
