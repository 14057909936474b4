// Statuses that mean something to cmd and to the batch files that test them.
#pragma once

namespace posix {

// cmd's errorlevel for a command that is not found, or a line it refuses.
inline constexpr int notfoundstatus = 9009;

// An errorlevel as a process's exit status (a byte): "not found" is a POSIX
// shell's 127, anything else out of range 255; and back again.
inline int exitstatusof(int errorlevel)
{
    if (errorlevel == notfoundstatus)
        return 127;
    return errorlevel >= 0 && errorlevel <= 255 ? errorlevel : 255;
}
inline int errorlevelof(int exitstatus) { return exitstatus == 127 ? notfoundstatus : exitstatus; }

}  // namespace posix
