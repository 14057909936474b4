/*
 * Parses gbafix's arguments into a request, gives the padded file length, and stamps a header
 * buffer with the boot logo, the requested fields, the fixed bytes and the complement check.
 * parseargs fills the request first. The caller reads the header bytes and passes them with the
 * request to fixheader, which works on whatever prefix it is given. Text options go through
 * parsetext and numbers through parseversion or parserevision; each returns "" or a message naming
 * the argument. complement sums header bytes, so it runs after every field in its range is
 * written.
 */
#include <algorithm>

#include "gbafix_core.h"

namespace tools::gbafix {

// Sized by logosize, so the copy of logosize bytes to 0x04 in fixheader ends at 0xA0, where the
// title starts.
const unsigned char bootlogo[logosize] = {
    0x24, 0xFF, 0xAE, 0x51, 0x69, 0x9A, 0xA2, 0x21, 0x3D, 0x84, 0x82, 0x0A, 0x84, 0xE4, 0x09, 0xAD,
    0x11, 0x24, 0x8B, 0x98, 0xC0, 0x81, 0x7F, 0x21, 0xA3, 0x52, 0xBE, 0x19, 0x93, 0x09, 0xCE, 0x20,
    0x10, 0x46, 0x4A, 0x4A, 0xF8, 0x27, 0x31, 0xEC, 0x58, 0xC7, 0xE8, 0x33, 0x82, 0xE3, 0xCE, 0xBF,
    0x85, 0xF4, 0xDF, 0x94, 0xCE, 0x4B, 0x09, 0xC1, 0x94, 0x56, 0x8A, 0xC0, 0x13, 0x72, 0xA7, 0xFC,
    0x9F, 0x84, 0x4D, 0x73, 0xA3, 0xCA, 0x9A, 0x61, 0x58, 0x97, 0xA3, 0x27, 0xFC, 0x03, 0x98, 0x76,
    0x23, 0x1D, 0xC7, 0x61, 0x03, 0x04, 0xAE, 0x56, 0xBF, 0x38, 0x84, 0x00, 0x40, 0xA7, 0x0E, 0xFD,
    0xFF, 0x52, 0xFE, 0x03, 0x6F, 0x95, 0x30, 0xF1, 0x97, 0xFB, 0xC0, 0x85, 0x60, 0xD6, 0x80, 0x25,
    0xA9, 0x63, 0xBE, 0x03, 0x01, 0x4E, 0x38, 0xE2, 0xF9, 0xA2, 0x34, 0xFF, 0xBB, 0x3E, 0x03, 0x44,
    0x78, 0x00, 0x90, 0xCB, 0x88, 0x11, 0x3A, 0x94, 0x65, 0xC0, 0x7C, 0x63, 0x87, 0xF0, 0x3C, 0xAF,
    0xD6, 0x25, 0xE4, 0x8B, 0x38, 0x0A, 0xAC, 0x72, 0x21, 0xD4, 0xF8, 0x07,
};

namespace {

// Header text is plain printable ASCII: anything else would show as junk
// in flashing tools and is more likely a quoting mistake than a wish.
bool printable(std::string_view text)
{
    // 0x20..0x7E is the printable ASCII range; an empty text passes, since all_of over nothing is
    // true.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Codes keep their exact length: a short one is a typo, not a wish. A title
// is cut at 12 characters, as the era's tool cut it.
std::string parsetext(std::string_view option, std::string_view value, std::size_t min,
                      std::size_t max, bool cut, std::optional<std::string>& out)
{
    // Rebuilt for messages even when the value came from the next word: "-c" then "ABC" reads
    // "-cABC".
    std::string arg = std::string(option) + std::string(value);
    // With cut set, no length is refused: a 15-character title becomes its first 12 at the substr
    // below.
    if (!cut && (value.size() > max || value.size() < min)) {
        // Codes have min equal to max, so "-cABC" gives "-c needs exactly 4 characters: -cABC".
        if (min == max)
            return std::string(option) + " needs exactly " + std::to_string(max) +
                   " characters: " + arg;
        return std::string(option) + " takes at most " + std::to_string(max) +
               " characters: " + arg;
    }
    // The whole value is checked, including characters that a title cut then drops.
    if (!printable(value))
        return std::string(option) + " takes printable ASCII only: " + arg;
    // `out` is only set once every check has passed.
    out = std::string(value.substr(0, max));
    return "";
}

// Decimal digits only, 0 to 255. Stopping as soon as the number passes 255 keeps a long digit
// string from overflowing: "2560" stops at its fourth digit, with 256 already built.
std::string parseversion(std::string_view value, std::optional<unsigned>& out)
{
    unsigned number = 0;
    // An empty value is an error, as the loop would never clear `ok`.
    bool ok = !value.empty();
    for (char c : value) {
        if (c < '0' || c > '9' || number > 255) {
            ok = false;
            break;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    // The last digit can push the number over without another pass through the loop: "256" ends
    // here as 256.
    if (!ok || number > 255)
        return "version must be a number from 0 to 255: -v" + std::string(value);
    out = number;
    return "";
}

// -r of that era: any decimal number, kept modulo 256 (-r256 is 0).
std::string parserevision(std::string_view value, std::optional<unsigned>& out)
{
    unsigned number = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return "revision must be a decimal number: -r" + std::string(value);
        // Masking each step keeps the number modulo 256, since the next value depends only on the
        // low byte: "300" goes 3, 30, then 300 & 0xFF = 44.
        number = (number * 10 + static_cast<unsigned>(c - '0')) & 0xFF;
    }
    // Checked after the loop, which does nothing on an empty value.
    if (value.empty())
        return "revision must be a decimal number: -r";
    out = number;
    return "";
}

// The file's name without its folder and extension: what -t alone puts in
// the title ("gbarom\\game.gba" gives "game").
std::string stem(std::string_view file)
{
    // ':' also ends a folder part, as in a drive prefix: "C:game.gba" gives "game".
    std::size_t slash = file.find_last_of("/\\:");
    std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    std::size_t dot = name.rfind('.');
    // A dot in first place is not an extension: ".gba" keeps its whole name.
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name.substr(0, titlesize));
}

// "-p" is not here, so "-px" with a value falls through to the ignored list.
bool takesvalue(std::string_view option)
{
    return option == "-t" || option == "-c" || option == "-m" || option == "-v" || option == "-r";
}

// Bytes past the text's end are zeroed, so a shorter title clears what was left of the old one.
void put(std::vector<unsigned char>& rom, std::size_t offset, std::size_t size,
         const std::string& text)
{
    for (std::size_t index = 0; index < size; ++index)
        rom[offset + index] =
            index < text.size() ? static_cast<unsigned char>(text[index]) : 0;
}

}  // namespace

std::string parseargs(const std::vector<std::string>& args, request& out)
{
    // Reset first, so nothing from an earlier request survives.
    out = request{};
    bool havefile = false, titlefromfile = false;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& arg = args[index];
        // An empty argument counts as the file, not as an option.
        if (arg.empty() || arg[0] != '-') {
            if (havefile)
                return "more than one file given: " + arg;
            out.file = arg;
            havefile = true;
            continue;
        }
        if (arg == "-")
            return "neither a file nor an option: -";
        // The option is the first two characters and the rest is its value: "-tGAME" gives "-t"
        // and "GAME".
        std::string_view option = std::string_view(arg).substr(0, 2);
        std::string value = arg.substr(2);
        if (option == "-p" && value.empty()) {
            out.pad = true;
            continue;
        }
        if (!takesvalue(option)) {
            out.ignored.push_back(arg);
            continue;
        }
        // Only after FILE, and only when the next word does not start with '-': in "x.gba -t -p"
        // the title stays empty and comes from the file's name.
        if (value.empty() && havefile && index + 1 < args.size() && !args[index + 1].empty() &&
            args[index + 1][0] != '-')
            value = args[++index];
        std::string error;
        if (option == "-t") {
            // The last -t decides; the name is taken after the loop, as FILE may come after -t.
            titlefromfile = value.empty();
            error = parsetext(option, value, 0, titlesize, true, out.title);
        } else if (option == "-c") {
            error = parsetext(option, value, codesize, codesize, false, out.gamecode);
        } else if (option == "-m") {
            error = parsetext(option, value, makersize, makersize, false, out.maker);
        } else if (option == "-v") {
            error = parseversion(value, out.version);
        } else {
            // -r and -v both set the version, so the later one wins.
            error = parserevision(value, out.version);
        }
        if (!error.empty())
            return error;
    }
    if (!havefile)
        return "no file given: usage: gbafix FILE [-p] [-t[TITLE]] [-cCODE] [-mMAKER] [-rREVISION]";
    if (titlefromfile)
        out.title = stem(out.file);
    return "";
}

std::uint64_t paddedsize(std::uint64_t size, bool pad)
{
    if (!pad)
        return size;
    std::uint64_t wanted = std::max<std::uint64_t>(size, headersize), power = 1;
    // The cap at 2^62 lets power reach at most 2^63 without overflow; a larger size comes back
    // unchanged through the max below. Size 100 gives 192 wanted, then 256; size 256 stays 256.
    while (power < wanted && power <= (std::uint64_t{1} << 62))
        power <<= 1;
    return std::max(power, wanted);
}

unsigned char complement(const unsigned char* rom)
{
    unsigned sum = 0;
    for (std::size_t offset = titleoffset; offset < checkoffset; ++offset)
        sum += rom[offset];
    // Chosen so that the bytes 0xA0..0xBC, the check byte and 0x19 sum to 0 modulo 256.
    return static_cast<unsigned char>((0u - sum - 0x19u) & 0xFFu);
}

std::string fixheader(std::vector<unsigned char>& rom, const request& want)
{
    if (rom.size() < headersize && !want.pad)
        return "file shorter than a cartridge header (192 bytes)";
    // A short file given with -p gets a full header, filled with 0xFF like the padding.
    if (rom.size() < headersize)
        rom.resize(headersize, padfill);
    // The logo is rewritten every time, whatever the options ask.
    std::copy(bootlogo, bootlogo + logosize, rom.begin() + logooffset);
    if (want.title)
        put(rom, titleoffset, titlesize, *want.title);
    if (want.gamecode)
        put(rom, codeoffset, codesize, *want.gamecode);
    if (want.maker)
        put(rom, makeroffset, makersize, *want.maker);
    rom[fixedoffset] = fixedvalue;
    // Unit and device bytes are always cleared.
    rom[unitoffset] = 0;
    rom[deviceoffset] = 0;
    if (want.version)
        rom[versionoffset] = static_cast<unsigned char>(*want.version);
    // After every field in 0xA0..0xBC, version at 0xBC included, has its final value.
    rom[checkoffset] = complement(rom.data());
    // 0xBE and 0xBF lie past the check, so clearing them after it leaves the check valid.
    rom[reservedoffset] = 0;
    rom[reservedoffset + 1] = 0;
    return "";
}

}  // namespace tools::gbafix
