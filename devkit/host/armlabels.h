// drive C's as: Debian's assembler, then the old linker's view of ARM labels.
#ifndef VORNAKIT_ARMLABELS_H
#define VORNAKIT_ARMLABELS_H

// Runs the assembler args[0] with args (NULL-terminated); when it succeeds,
// marks the object's untyped global labels on ARM code as functions. Ends
// as the assembler ended; 1 when the object cannot be marked (then it is
// removed).
int assemble(char **args, const char *tool);

// Marks, in the ELF object FILE, every global or weak label that has no type
// and lies in ARM code (after a $a mapping symbol) as a function, so that a
// Thumb call to it gets interworking glue as it did with the old linker.
// Typed labels, Thumb and data stay as they are; a file with nothing to
// mark is not rewritten. 0, or -1 with errno set.
int mark_arm_labels(const char *file);

#endif
