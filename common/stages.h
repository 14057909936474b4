// The three build stages every pipeline runs, and their failure reports.
#pragma once

// Each runs its stage's command line: heading, command in the tool-output
// colour, then the success line, or on failure the stage's report (which
// waits for a key). Returns whether the command succeeded.
bool compilestage(const char* line);
bool linkstage(const char* line);
bool romstage(const char* line);

void codeerrorcheck();
void elferrorcheck();
void gbaerrorcheck();
