#include "console.h"

#include <cstdio>

#include "platform.h"

void setcolor(std::uint16_t attribute)
{
    // Fetched afresh each time; a console that is not one (a file, a pipe)
    // refuses the call, and that is fine: the text still goes out plain.
    SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), attribute);
}

void settitle(const char* title) { SetConsoleTitleA(title); }

void messageline(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void separator() { std::fputc('\n', stdout); }
