// The cartridge header fields gbafix sets, and the complement check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools::gbafix {

constexpr std::size_t headersize = 0xC0;
constexpr std::size_t logooffset = 0x04, logosize = 156;
constexpr std::size_t titleoffset = 0xA0, titlesize = 12;
constexpr std::size_t codeoffset = 0xAC, codesize = 4;
constexpr std::size_t makeroffset = 0xB0, makersize = 2;
constexpr std::size_t fixedoffset = 0xB2;
constexpr unsigned char fixedvalue = 0x96;
constexpr std::size_t unitoffset = 0xB3, deviceoffset = 0xB4;
constexpr std::size_t versionoffset = 0xBC, checkoffset = 0xBD;

// The boot logo the console compares byte for byte before it starts a
// cartridge.
extern const unsigned char bootlogo[logosize];

// What the command line asks for; a field left empty stays as it is.
struct request {
    std::string file;
    std::optional<std::string> title;
    std::optional<std::string> gamecode;
    std::optional<std::string> maker;
    std::optional<unsigned> version;
};

// Parses the arguments after the program name ("FILE -tTITLE -cCODE ...",
// in any order). Values are glued to their options, as in the tools of that
// era; once FILE is given, a bare option may take the next word as its
// value instead ("FILE -t TITLE"): a second file would be an error anyway,
// so that word can be nothing else. Returns "" or an error reading "what
// went wrong: which argument".
std::string parseargs(const std::vector<std::string>& args, request& out);

// The complement check over bytes 0xA0..0xBC of `rom` (at least 0xBD bytes).
unsigned char complement(const unsigned char* rom);

// Writes the boot logo, applies `want` to the header at the start of `rom`
// (the header alone or a whole image) and recomputes the complement check;
// every other byte is left alone. Returns "" or an error (shorter than the
// header).
std::string fixheader(std::vector<unsigned char>& rom, const request& want);

}  // namespace tools::gbafix
