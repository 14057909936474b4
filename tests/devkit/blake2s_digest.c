// Prints the BLAKE2s-256 digest of standard input in hex, fed in pieces of
// the size given, so the block boundary handling is what is checked.
#include <stdio.h>
#include <stdlib.h>

#include "blake2s.h"

int main(int argc, char **argv)
{
    size_t piece = argc > 1 ? (size_t)strtoul(argv[1], NULL, 10) : 4096;
    unsigned char buffer[4096], digest[BLAKE2S_SIZE];
    struct blake2s state;
    blake2s_begin(&state);
    size_t got;
    while ((got = fread(buffer, 1, piece < sizeof buffer ? piece : sizeof buffer, stdin)) > 0)
        blake2s_add(&state, buffer, got);
    blake2s_end(&state, digest);
    for (int i = 0; i < BLAKE2S_SIZE; ++i)
        printf("%02x", digest[i]);
    printf("\n");
    return 0;
}
