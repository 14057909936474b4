#include "commands.h"

#include <cstdio>

#include "platform.h"

namespace {
// Before main, as the runtime's own start-up: nothing may open a file first.
const bool started = (platform::startup(), true);
}  // namespace

int runcommand(const char* line)
{
    // The command writes to the same console: what we wrote must show first.
    std::fflush(nullptr);
    return platform::system(line);
}
