// color XY: the console's colours, background X and text Y in hexadecimal,
// as cmd sets them; on a terminal only (NO_COLOR and files see none).
#include <cctype>
#include <cstdio>

#include "builtins.h"
#include "win32_console.h"

namespace posix {

namespace {

int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

int color(const std::vector<std::string>& args, streams io)
{
    // No argument: the colours the console started with.
    int attribute = 0x07;
    if (!args.empty()) {
        const std::string& pair = args[0];
        bool fits = args.size() == 1 && !pair.empty() && pair.size() <= 2;
        int high = fits && pair.size() == 2 ? hexdigit(pair[0]) : 0;
        int low = fits ? hexdigit(pair.back()) : -1;
        if (high < 0 || low < 0) {
            std::fputs("Sets the default console foreground and background colors.\n", io.err);
            return 1;
        }
        attribute = high << 4 | low;
    }
    // The same colour for text and background is refused, as by cmd.
    if ((attribute >> 4) == (attribute & 0xF))
        return 1;
    std::fflush(io.out);
    SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), static_cast<WORD>(attribute));
    return 0;
}

}  // namespace posix
