// What every fuzz target does when a property breaks: say which, and abort
// so libFuzzer keeps the input.
#pragma once
#include <cstdio>
#include <cstdlib>

inline void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
