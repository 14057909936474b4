// Stand-ins for the three kernel32 console functions the programs use,
// with the Windows names and types, over a POSIX terminal.
#pragma once
#include <cstdint>

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;

inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);

HANDLE GetStdHandle(DWORD which);
// Succeeds only when the handle is standard output and that is a terminal
// that takes colour; then writes an SGR sequence for the attribute.
BOOL SetConsoleTextAttribute(HANDLE console, WORD attribute);
// Writes the xterm title sequence to the controlling terminal, if any.
BOOL SetConsoleTitleA(const char* title);

namespace posix {
// The attribute last set on a colour terminal, for cls; false if none yet.
bool currentattribute(WORD& attribute);
// Gives the terminal its own colours back if we changed them; also done at
// exit and by any signal that ends us, once a colour was set.
void resetcolour();
// The SGR sequence that sets both colours of a Windows attribute.
const char* sgr(WORD attribute);
// Whether standard output is a terminal that takes escape sequences
// (TERM=dumb does not), and whether it takes colour (NO_COLOR does not).
bool stdoutterminal();
bool stdoutcolour();
}  // namespace posix
