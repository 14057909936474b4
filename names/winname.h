/* Windows file names on a case-sensitive file system: the one rule that the
 * command interpreter, our tools and drive C's toolchain share. Plain C, so
 * that drive C's preloaded library and the static gcc wrapper can use it. */
#ifndef VORNAKIT_WINNAME_H
#define VORNAKIT_WINNAME_H

#ifdef __cplusplus
extern "C" {
#endif

enum winname_found {
    WINNAME_NONE = 0, /* it exists as written, or nothing fits */
    WINNAME_ONE = 1,  /* `found` holds the one spelling that exists */
    WINNAME_TWO = 2   /* two names fit one part: `found` and `other` hold them */
};

/* Finds `path` as Windows would when it does not exist as written:
 * backslashes separate folders, and each part that does not exist as
 * written is the one name in its folder equal to it ignoring (ASCII) letter
 * case. A spelling is as long as the path, so `found` and `other` each hold
 * strlen(path) + 1 bytes. With `new_file`, the last part may be missing (a
 * file about to be made): only the folders it is in must be found. */
enum winname_found winname_find(const char *path, char *found, char *other, int new_file);

#ifdef __cplusplus
}
#endif

#endif
