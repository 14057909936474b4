/*
 * Collects a makefile's plain variable assignments whose values name a Windows drive path through
 * a devkitadv folder, and turns each into a NAME=value word for make's command line, with that
 * folder replaced by the kit's path. kit_end spots such a word, rewritten rebuilds a whole value,
 * and given drops names the command line already sets. kit_variables reads the file line by line
 * and returns the words as a NULL-terminated array, or NULL when there are none.
 */
#include "makekit.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "text.h"

static int is_separator(char c) { return c == '/' || c == '\\'; }

// Where the Windows kit folder in `word` ends ("C:/x/DevKitAdv-r5" up to its
// last letter), or NULL when the word names no drive path through such a folder.
static const char *kit_end(const char *word, size_t size)
{
    // Only a word that starts with a drive letter, a colon and a separator qualifies, so
    // "-IC:\devkitadv\include" stays as it is.
    if (size < 3 || !isalpha((unsigned char)word[0]) || word[1] != ':' || !is_separator(word[2]))
        return NULL;
    for (size_t at = 3; at < size;) {
        size_t stop = at;
        while (stop < size && !is_separator(word[stop]))
            ++stop;
        // A component of 9 or more bytes that begins with devkitadv in any case matches: in
        // "C:\x\DevKitAdv-r5\bin" it is "DevKitAdv-r5", and the end returned points at "\bin".
        if (stop - at >= 9 && same_ignoring_case_n(word + at, "devkitadv", 9))
            return word + stop;
        at = stop + 1;
    }
    return NULL;
}

// The value with each such word's kit folder replaced by `kit` and its
// backslashes after it made slashes; NULL when no word names the kit.
static char *rewritten(const char *value, const char *kit)
{
    // Blanks and unmatched bytes need at most twice the value's length. A matched word is at least
    // 12 bytes, so at most length/3+1 words each take one copy of kit.
    size_t room = strlen(value) * 2 + strlen(kit) * (strlen(value) / 3 + 1) + 1;
    char *out = malloc(room), *put = out;
    if (!out)
        return NULL;
    int changed = 0;
    for (const char *at = value; *at;) {
        if (is_blank(*at)) {
            *put++ = *at++;
            continue;
        }
        size_t size = strcspn(at, " \t");
        const char *end = kit_end(at, size);
        if (!end) {
            memcpy(put, at, size);
            put += size;
        } else {
            changed = 1;
            // With kit "/k", the word "C:\devkitadv\bin\gcc" becomes "/k/bin/gcc".
            put += sprintf(put, "%s", kit);
            for (const char *c = end; c < at + size; ++c)
                *put++ = *c == '\\' ? '/' : *c;
        }
        at += size;
    }
    *put = '\0';
    if (!changed) {
        free(out);
        return NULL;
    }
    return out;
}

// A name set on make's command line, as NAME=, NAME:=, NAME?= or NAME+=, keeps that value; the
// check on the next byte keeps CC from matching CCX=.
static int given(char **argv, const char *name, size_t size)
{
    for (int i = 1; argv[i]; ++i)
        if (strncmp(argv[i], name, size) == 0 && (argv[i][size] == '=' || argv[i][size] == ':' ||
                                                  argv[i][size] == '?' || argv[i][size] == '+'))
            return 1;
    return 0;
}

char **kit_variables(const char *path, const char *kit, char **argv)
{
    FILE *file = fopen(path, "r");
    if (!file)
        return NULL;
    char **found = NULL;
    size_t count = 0;
    char line[8192];
    int continued = 0;
    while (fgets(line, sizeof line, file)) {
        size_t size = strcspn(line, "\r\n");
        int was_continued = continued;
        continued = size > 0 && line[size - 1] == '\\';
        line[size] = '\0';
        // Continued lines and the lines they join are skipped whole, as are tab-started recipe
        // lines.
        if (was_continued || continued || line[0] == '\t')
            continue;
        char *at = line;
        while (is_blank(*at))
            ++at;
        if (starts_with(at, "override") || starts_with(at, "define"))
            continue;
        if (starts_with(at, "export") && is_blank(at[6]))
            for (at += 6; is_blank(*at); ++at) {
            }
        size_t name = 0;
        while (at[name] && (isalnum((unsigned char)at[name]) || at[name] == '_'))
            ++name;
        char *op = at + name;
        while (is_blank(*op))
            ++op;
        // Only =, :=, ::= and ?= count; CC += x gets length 0 and is skipped.
        size_t oplength = op[0] == '=' ? 1 : op[0] == ':' && op[1] == '=' ? 2
                        : op[0] == ':' && op[1] == ':' && op[2] == '=' ? 3 : op[0] == '?' && op[1] == '=' ? 2 : 0;
        if (name == 0 || oplength == 0 || given(argv, at, name))
            continue;
        char *value = op + oplength;
        while (is_blank(*value))
            ++value;
        char *kitvalue = rewritten(value, kit);
        if (!kitvalue)
            continue;
        char **more = realloc(found, (count + 2) * sizeof *found);
        char *word = malloc(name + 1 + strlen(kitvalue) + 1);
        if (!more || !word) {
            free(more ? more : found);
            free(word);
            free(kitvalue);
            fclose(file);
            return NULL;
        }
        found = more;
        // Every operator becomes a plain = here.
        sprintf(word, "%.*s=%s", (int)name, at, kitvalue);
        free(kitvalue);
        found[count++] = word;
        found[count] = NULL;
    }
    fclose(file);
    return found;
}
