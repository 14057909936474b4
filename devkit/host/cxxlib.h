// The C++ library is a Debian package of its own that our set-up does not
// install (it is about 1.6 GB): a link that asks for it and fails says which
// package has it.
#ifndef VORNAKIT_CXXLIB_H
#define VORNAKIT_CXXLIB_H

// Whether a line of TOOL (gcc, g++, ld) links with the C++ library: -lstdc++
// or -lsupc++ named, or g++ linking with its standard libraries.
int asks_cxx_library(const char *tool, int argc, char **argv);

// Runs the link args (NULL-terminated) and waits for it; when it fails and
// the cross compiler GCC cannot find libstdc++.a, one more line names the
// package. Ends as the link ended.
int link_naming_package(char **args, const char *tool, const char *gcc);

#endif
