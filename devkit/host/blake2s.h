// BLAKE2s-256 (RFC 7693): the compile memo's fingerprint of files and
// command lines. Small, fast enough for sources, and no accidental collision.
#ifndef VORNAKIT_BLAKE2S_H
#define VORNAKIT_BLAKE2S_H
#include <stddef.h>
#include <stdint.h>

#define BLAKE2S_SIZE 32

struct blake2s {
    uint32_t h[8], t[2];
    unsigned char block[64];
    size_t used;
};

void blake2s_begin(struct blake2s *state);
void blake2s_add(struct blake2s *state, const void *data, size_t size);
void blake2s_end(struct blake2s *state, unsigned char digest[BLAKE2S_SIZE]);

#endif
