// Statuses that mean something to cmd and to the batch files that test them.
#pragma once

namespace posix {

// cmd's errorlevel for a command that is not found, or a line it refuses.
inline constexpr int notfoundstatus = 9009;

}  // namespace posix
