// A stand-in tool for the runner tests. It appends its argv, one per line
// and closed by "--end", to the file named by ARGDUMP_FILE, then acts on
// the arguments it knows: --say=T (stdout), --warn=T (stderr), --signal=N,
// --exit=N. Everything else is only recorded.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (const char* file = std::getenv("ARGDUMP_FILE")) {
        if (std::FILE* record = std::fopen(file, "a")) {
            for (int i = 0; i < argc; ++i)
                std::fprintf(record, "%s\n", argv[i]);
            std::fputs("--end\n", record);
            std::fclose(record);
        }
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--say=", 6) == 0)
            std::printf("%s\n", arg + 6);
        else if (std::strncmp(arg, "--warn=", 7) == 0)
            std::fprintf(stderr, "%s\n", arg + 7);
        else if (std::strncmp(arg, "--exit=", 7) == 0)
            status = std::atoi(arg + 7);
        else if (std::strncmp(arg, "--signal=", 9) == 0) {
            std::fflush(nullptr);
            std::raise(std::atoi(arg + 9));
        }
    }
    return status;
}
