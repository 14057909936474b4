// Runs each argument as one command line through our cmd.exe stand-in, as
// the programs do, and ends with the status of the last one (clamped to a
// byte that is non-zero whenever the status is).
#include <cstdio>

#include "interpreter.h"

int main(int argc, char** argv)
{
    int status = 0;
    for (int i = 1; i < argc; ++i)
        status = posix::interpret(argv[i]);
    std::fflush(nullptr);
    if (status == 0)
        return 0;
    return status > 0 && status < 256 ? status : 255;
}
