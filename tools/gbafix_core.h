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
constexpr std::size_t versionoffset = 0xBC, checkoffset = 0xBD, reservedoffset = 0xBE;

// The boot logo the console compares byte for byte before it starts a
// cartridge.
extern const unsigned char bootlogo[logosize];

// What -p pads with: erased flash reads 0xFF, as padbin's pad.
constexpr unsigned char padfill = 0xFF;

// What the command line asks for; a field left empty stays as it is.
struct request {
    std::string file;
    std::optional<std::string> title;
    std::optional<std::string> gamecode;
    std::optional<std::string> maker;
    std::optional<unsigned> version;
    bool pad = false;
    // Options the header tool of that era did not know either: it went on
    // without them, so a build script that passes one still gets its header.
    std::vector<std::string> ignored;
};

// Parses the arguments after the program name ("FILE -tTITLE -cCODE ...",
// in any order). Values are glued to their options, as in the tools of that
// era; once FILE is given, a bare option may take the next word as its
// value instead ("FILE -t TITLE"): a second file would be an error anyway,
// so that word can be nothing else. A title is cut at 12 characters; `-t`
// with no title takes FILE's name without its folder and extension. `-rN`
// is the version modulo 256, `-p` asks for padding. An unknown option is
// listed in `ignored`, never taken for FILE. Returns "" or an error reading
// "what went wrong: which argument".
std::string parseargs(const std::vector<std::string>& args, request& out);

// The length a file of `size` bytes has once fixed: with `pad`, the next
// power of two (a power stays), never under the 192-byte header.
std::uint64_t paddedsize(std::uint64_t size, bool pad);

// The complement check over bytes 0xA0..0xBC of `rom` (at least 0xBD bytes).
unsigned char complement(const unsigned char* rom);

// Writes the boot logo, applies `want` to the header at the start of `rom`
// (the header alone or a whole image) and recomputes the complement check;
// every other byte is left alone. With want.pad, a header shorter than 192
// bytes is first filled up with 0xFF. Returns "" or an error (shorter than
// the header without want.pad).
std::string fixheader(std::vector<unsigned char>& rom, const request& want);

}  // namespace tools::gbafix
