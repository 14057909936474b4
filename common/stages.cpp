#include "stages.h"

#include <cstdio>
#include <sys/stat.h>

#include "commands.h"
#include "console.h"

namespace {

bool runstage(const char* heading, const char* line, const char* successline,
              void (*report)())
{
    setcolor(color::heading);
    messageline(heading);
    setcolor(color::tooloutput);
    if (runcommand(line) != 0) {
        report();
        return false;
    }
    setcolor(color::success);
    messageline(successline);
    separator();
    return true;
}

// Opens the probe file for reading. A directory or anything else that is
// not a regular file counts as not openable: on POSIX fopen would accept
// a directory.
std::FILE* openprobe(const char* name)
{
    std::FILE* file = std::fopen(name, "r");
    struct stat info;
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(file);
        file = nullptr;
    }
    return file;
}

void report(const char* probe, const char* missing, const char* present)
{
    std::FILE* file = probe ? openprobe(probe) : nullptr;
    setcolor(color::diagnostic);
    messageline(file ? present : missing);
    setcolor(color::failurepause);
    runcommand("pause");
    if (file)
        std::fclose(file);
}

}  // namespace

bool compilestage(const char* line)
{
    return runstage("Compiling source and data...", line,
                    "No errors were found. In the process, object files were created.",
                    codeerrorcheck);
}

bool linkstage(const char* line)
{
    return runstage("Making an .elf file from the .o file...", line, "ELF Built! \x02",
                    elferrorcheck);
}

bool romstage(const char* line)
{
    return runstage("Making GBA ROM file from the .elf file...", line, "ROM Built! \x02",
                    gbaerrorcheck);
}

void codeerrorcheck()
{
    report(nullptr,
           "Compilation failed. Either there is an error in the coding of one of the stuff, or a file doesn't exist.",
           nullptr);
}

void elferrorcheck()
{
    report("main.o", "The main.o file doesn't exist. Failed to make the main.elf file.",
           "There are problems with main.o. Please fix your source code.");
}

void gbaerrorcheck()
{
    report("main.elf", "The main.elf file doesn't exist. Failed to make the main.elf file.",
           "There are problems with main.elf. Please fix your source code.");
}
