// Console colours, title and the two kinds of output the programs write.
#pragma once
#include <cstdint>

namespace color {
// Windows console attributes: foreground in the low nibble, background in
// the high one. Each role sets both, so a role without background bits
// paints black behind its text.
inline constexpr std::uint16_t banner = 0x6E;        // bright yellow on dark yellow
inline constexpr std::uint16_t heading = 0x09;       // bright blue on black
inline constexpr std::uint16_t tooloutput = 0x0C;    // bright red on black
inline constexpr std::uint16_t success = 0x0A;       // bright green on black
inline constexpr std::uint16_t diagnostic = 0x0B;    // bright cyan on black
inline constexpr std::uint16_t failurepause = 0x0D;  // bright magenta on black
inline constexpr std::uint16_t finalpause = 0x5D;    // bright magenta on dark magenta
}  // namespace color

// Sets the colour of everything written afterwards, by us or by a command.
void setcolor(std::uint16_t attribute);
void settitle(const char* title);
// Text, end of line, flush.
void messageline(const char* text);
// One bare newline, not flushed.
void separator();
