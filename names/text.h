/* The small text helpers of our C (drive C's host programs, the names
 * library): one meaning each. Letter case is ASCII only, as Windows compares
 * names and the old tools compared words, never the locale's: a program that
 * calls setlocale must not fold a name differently. */
#ifndef VORNAKIT_TEXT_H
#define VORNAKIT_TEXT_H

#include <stddef.h>
#include <string.h>

static inline char fold_case(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

/* The first `length` characters of a and b are equal but for letter case;
 * a shorter string differs. */
static inline int same_ignoring_case_n(const char *a, const char *b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (fold_case(a[i]) != fold_case(b[i]))
            return 0;
        if (!a[i])
            return 1;
    }
    return 1;
}

static inline int same_ignoring_case(const char *a, const char *b)
{
    size_t length = strlen(b);
    return same_ignoring_case_n(a, b, length) && a[length] == '\0';
}

static inline int starts_with(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

static inline int starts_ignoring_case(const char *text, const char *prefix)
{
    return same_ignoring_case_n(text, prefix, strlen(prefix));
}

/* A blank between words: space or tab, never a line break. */
static inline int is_blank(char c)
{
    return c == ' ' || c == '\t';
}

#endif
