// What both programs show before their stages and after a good build.
#pragma once

// Title, clear screen, and the banner in the banner colour.
void showbanner();
// The final pause in its own colour, then a clear screen in that colour.
void finalpause();
