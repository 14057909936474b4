/*
 * Computes an unkeyed 32-byte BLAKE2s digest from input fed in pieces. blake2s_begin seeds the
 * chaining value h from iv and zeroes the byte count. blake2s_add gathers input in the 64-byte
 * block and compresses a full block only once more input arrives. blake2s_end counts and zero-pads
 * what remains, compresses it with the last-block flag, and writes h out little-endian. Calls must
 * run in the order begin, any number of adds, then end, all on the same struct.
 */
#include "blake2s.h"

#include <string.h>

static const uint32_t iv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                               0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

static const unsigned char sigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// n is only ever 16, 12, 8 or 7 here, so the left shift by 32 - n never reaches 32.
static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

static uint32_t load32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

#define G(a, b, c, d, x, y)                                                                        \
    do {                                                                                           \
        v[a] = v[a] + v[b] + (x);                                                                  \
        v[d] = rotr(v[d] ^ v[a], 16);                                                              \
        v[c] = v[c] + v[d];                                                                        \
        v[b] = rotr(v[b] ^ v[c], 12);                                                              \
        v[a] = v[a] + v[b] + (y);                                                                  \
        v[d] = rotr(v[d] ^ v[a], 8);                                                               \
        v[c] = v[c] + v[d];                                                                        \
        v[b] = rotr(v[b] ^ v[c], 7);                                                               \
    } while (0)

// Mixes one 64-byte block into h. The 16 little-endian message words and a working vector built
// from h, iv and the byte count go through ten rounds of G. Each round runs four G steps on
// columns, then four on diagonals, and takes its message words in the order its row of sigma
// gives.
static void compress(struct blake2s *s, int last)
{
    uint32_t m[16], v[16];
    for (int i = 0; i < 16; ++i)
        m[i] = load32(s->block + 4 * i);
    for (int i = 0; i < 8; ++i) {
        v[i] = s->h[i];
        v[i + 8] = iv[i];
    }
    v[12] ^= s->t[0];
    v[13] ^= s->t[1];
    if (last)
        v[14] = ~v[14];
    for (int r = 0; r < 10; ++r) {
        const unsigned char *p = sigma[r];
        G(0, 4, 8, 12, m[p[0]], m[p[1]]);
        G(1, 5, 9, 13, m[p[2]], m[p[3]]);
        G(2, 6, 10, 14, m[p[4]], m[p[5]]);
        G(3, 7, 11, 15, m[p[6]], m[p[7]]);
        G(0, 5, 10, 15, m[p[8]], m[p[9]]);
        G(1, 6, 11, 12, m[p[10]], m[p[11]]);
        G(2, 7, 8, 13, m[p[12]], m[p[13]]);
        G(3, 4, 9, 14, m[p[14]], m[p[15]]);
    }
    for (int i = 0; i < 8; ++i)
        s->h[i] ^= v[i] ^ v[i + 8];
}

// Adds to the 64-bit byte count held in t[1]:t[0]. When the low word wraps, the result is smaller
// than what was added: 0xFFFFFFC0 plus 64 gives 0, so t[1] carries one.
static void count(struct blake2s *s, size_t bytes)
{
    s->t[0] += (uint32_t)bytes;
    if (s->t[0] < bytes)
        ++s->t[1];
}

void blake2s_begin(struct blake2s *s)
{
    memcpy(s->h, iv, sizeof iv);
    s->h[0] ^= 0x01010000 ^ BLAKE2S_SIZE; // no key, 32-byte digest
    s->t[0] = s->t[1] = 0;
    s->used = 0;
}

void blake2s_add(struct blake2s *s, const void *data, size_t size)
{
    const unsigned char *in = data;
    while (size > 0) {
        // The last block is compressed by blake2s_end, flagged as last:
        // a full block waits until more data comes.
        if (s->used == sizeof s->block) {
            count(s, sizeof s->block);
            compress(s, 0);
            s->used = 0;
        }
        size_t take = sizeof s->block - s->used;
        if (take > size)
            take = size;
        memcpy(s->block + s->used, in, take);
        s->used += take;
        in += take;
        size -= take;
    }
}

void blake2s_end(struct blake2s *s, unsigned char digest[BLAKE2S_SIZE])
{
    // The count must include the final bytes before compress reads it into v[12]. With no input at
    // all, used is 0, the count stays 0, and one all-zero block is compressed as the last one.
    count(s, s->used);
    memset(s->block + s->used, 0, sizeof s->block - s->used);
    compress(s, 1);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = (unsigned char)(s->h[i] >> (8 * k));
}
