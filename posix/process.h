// What the programs need of POSIX besides the console and the interpreter:
// their start-up, and the failure report's look at an intermediate file.
#pragma once
#include <cstdio>

namespace posix {

// Our name as started (vornakit, vornakit-multisource, vornakit-cmd), for
// messages.
const char* programname();

// Once, before the first step: fds 0-2 that are closed are opened on
// /dev/null (else the first file opened would become one of them, and a
// tool's warnings would land in it), and a second build in the same folder
// waits for the first to end, and for every tool it started. No lock file:
// the lock is on the folder.
void startup();

// The build is done with the folder (the cartridge is made, or a stage
// failed): the next build may start while we wait for a key.
void releasefolder();

// Opens a file for reading without waiting (a named pipe would block),
// and only a regular file counts: anything else is null, as a file that
// cannot be opened.
std::FILE* openprobe(const char* name);

}  // namespace posix
