// What drive C's tools add to a command line of the old kit's era, so that
// it builds as it did there. Used by the programs in bin/ (wrapper.c).
#ifndef VORNAKIT_OPTIONS_H
#define VORNAKIT_OPTIONS_H

#include <stddef.h>

// The short name of a tool: the Linux release of the old kit also had
// arm-agb-elf-gcc, arm-agb-elf-ld, ...
const char *tool_name(const char *name);

// The kit folder, from the folder our program lies in: bin/, lib/ (where
// gcc finds our as) or arm-agb-elf/bin/. 0 when the path is too long.
int kit_folder(const char *folder, char *kit, size_t size);

// Takes the old kits' specs files (-specs=gba.specs, gba_mb.specs) out of
// argv: ours stand for them and must be applied once. Sets *multiboot when
// the project asked for gba_mb.specs. The new argc.
int drop_kit_specs(int argc, char **argv, int *multiboot);

// Whether an ld option names a linker script (-T, --script, ...).
int names_script(const char *option);

// Whether a gcc line gives the linker a script of its own, directly or
// through -Wl, or -Xlinker.
int own_script(int argc, char **argv);

// Options that go before the project's on a gcc or g++ line (at most 12):
// the CPU, our folders and specs, -fcommon, the delay loops'. The count.
int compiler_options(char **args, const char *kit, int argc, char **argv, int multiboot);

// Options that go after the project's on a gcc or g++ line (at most 2). The
// count.
int compiler_trailer(char **args, const char *kit, int argc, char **argv);

// The same for ld run directly (at most 3 before, 2 after).
int linker_options(char **args, const char *kit, int argc, char **argv);
int linker_trailer(char **args, const char *kit, int argc, char **argv);

// What goes before the project's options on an as line (at most 1): the
// ARM7TDMI, unless the line names a CPU or architecture. The count.
int assembler_options(char **args, int argc, char **argv);

#endif
