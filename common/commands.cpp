#include "commands.h"

#include <cstdio>

#include "platform.h"

int runcommand(const char* line)
{
    // The command writes to the same console: what we wrote must show first.
    std::fflush(nullptr);
    return platform::system(line);
}
