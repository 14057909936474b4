// title and ver, for batch files.
#include <string>

#include "builtins.h"
#include "win32_console.h"

namespace posix {

int title(const std::vector<std::string>& args, streams)
{
    std::string text;
    for (const std::string& arg : args)
        text += (text.empty() ? "" : " ") + arg;
    SetConsoleTitleA(text.c_str());
    return 0;
}

int ver(const std::vector<std::string>&, streams io)
{
    // The Windows the kit's users had, as its own cmd said it.
    if (io.out)
        std::fputs("\nMicrosoft Windows XP [Version 5.1.2600]\n", io.out);
    return 0;
}

}  // namespace posix
