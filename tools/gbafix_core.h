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
constexpr std::size_t titleoffset = 0xA0, titlesize = 12;
constexpr std::size_t codeoffset = 0xAC, codesize = 4;
constexpr std::size_t makeroffset = 0xB0, makersize = 2;
constexpr std::size_t fixedoffset = 0xB2;
constexpr unsigned char fixedvalue = 0x96;
constexpr std::size_t unitoffset = 0xB3, deviceoffset = 0xB4;
constexpr std::size_t versionoffset = 0xBC, checkoffset = 0xBD;

// What the command line asks for; a field left empty stays as it is.
struct request {
    std::string file;
    std::optional<std::string> title;
    std::optional<std::string> gamecode;
    std::optional<std::string> maker;
    std::optional<unsigned> version;
};

// Parses the arguments after the program name ("FILE -tTITLE -cCODE ...",
// values glued to their options, in any order). Returns "" or an error
// reading "what went wrong: which argument".
std::string parseargs(const std::vector<std::string>& args, request& out);

// The complement check over bytes 0xA0..0xBC of `rom` (at least 0xBD bytes).
unsigned char complement(const unsigned char* rom);

// Applies `want` to the header at the start of `rom` and recomputes the
// complement check; every other byte is left alone. Returns "" or an error
// (a file shorter than the header).
std::string fixheader(std::vector<unsigned char>& rom, const request& want);

}  // namespace tools::gbafix
