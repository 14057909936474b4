/*
 * Runs each build stage's command between a coloured heading and a success line; on failure it
 * calls the stage's check, which probes the stage's input file, shows one of two messages and
 * waits for a key. The three stage functions differ only in the texts and check they pass to
 * runstage.
 */
#include "stages.h"

#include <cstdio>

#include "commands.h"
#include "console.h"
#include "platform.h"

namespace {

// Any nonzero status runs report and returns false, skipping the success line.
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

// A null probe, as codeerrorcheck passes, always shows the missing text; an opened file stays open
// until after the pause.
void report(const char* probe, const char* missing, const char* present)
{
    // Only a regular file that opens, without waiting, counts as there.
    std::FILE* file = probe ? platform::openprobe(probe) : nullptr;
    // Nothing more is done in the folder: the next build need not wait for
    // our key.
    platform::releasefolder();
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
    // main.o is the link's input, so its presence picks which message explains the failed link.
    report("main.o", "The main.o file doesn't exist. Failed to make the main.elf file.",
           "There are problems with main.o. Please fix your source code.");
}

void gbaerrorcheck()
{
    report("main.elf", "The main.elf file doesn't exist. Failed to make the main.elf file.",
           "There are problems with main.elf. Please fix your source code.");
}
