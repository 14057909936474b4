// Checks of a cartridge header, read from the file: libmgba boots a cartridge
// with a wrong header without a word, so the test must look itself.
#pragma once

#include <string>

#include "checks.h"

void check_header(const std::string& rom, Checks& checks);
