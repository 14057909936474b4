// Runs one command line through the command interpreter.
#pragma once

// Returns the interpreter's status: 0 is success, anything else failure.
int runcommand(const char* line);
