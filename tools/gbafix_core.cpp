#include <algorithm>

#include "gbafix_core.h"

namespace tools::gbafix {

namespace {

// Header text is plain printable ASCII: anything else would show as junk
// in flashing tools and is more likely a quoting mistake than a wish.
bool printable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string parsetext(std::string_view option, std::string_view value, std::size_t min,
                      std::size_t max, std::optional<std::string>& out)
{
    std::string arg = std::string(option) + std::string(value);
    if (value.size() > max || value.size() < min) {
        if (min == max)
            return std::string(option) + " needs exactly " + std::to_string(max) +
                   " characters: " + arg;
        return std::string(option) + " takes at most " + std::to_string(max) +
               " characters: " + arg;
    }
    if (!printable(value))
        return std::string(option) + " takes printable ASCII only: " + arg;
    out = std::string(value);
    return "";
}

std::string parseversion(std::string_view value, std::optional<unsigned>& out)
{
    unsigned number = 0;
    bool ok = !value.empty();
    for (char c : value) {
        if (c < '0' || c > '9' || number > 255) {
            ok = false;
            break;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (!ok || number > 255)
        return "version must be a number from 0 to 255: -v" + std::string(value);
    out = number;
    return "";
}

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
    out = request{};
    bool havefile = false;
    for (const std::string& arg : args) {
        if (arg.size() >= 1 && arg[0] == '-') {
            std::string_view option = std::string_view(arg).substr(0, 2);
            std::string_view value = std::string_view(arg).substr(std::min<std::size_t>(2, arg.size()));
            std::string error;
            if (option == "-t")
                error = parsetext(option, value, 0, titlesize, out.title);
            else if (option == "-c")
                error = parsetext(option, value, codesize, codesize, out.gamecode);
            else if (option == "-m")
                error = parsetext(option, value, makersize, makersize, out.maker);
            else if (option == "-v")
                error = parseversion(value, out.version);
            else
                error = "unknown option: " + arg;
            if (!error.empty())
                return error;
        } else if (havefile) {
            return "more than one file given: " + arg;
        } else {
            out.file = arg;
            havefile = true;
        }
    }
    if (!havefile)
        return "no file given: usage: gbafix FILE [-tTITLE] [-cCODE] [-mMAKER] [-vVERSION]";
    return "";
}

unsigned char complement(const unsigned char* rom)
{
    unsigned sum = 0;
    for (std::size_t offset = titleoffset; offset < checkoffset; ++offset)
        sum += rom[offset];
    return static_cast<unsigned char>((0u - sum - 0x19u) & 0xFFu);
}

std::string fixheader(std::vector<unsigned char>& rom, const request& want)
{
    if (rom.size() < headersize)
        return "file shorter than a cartridge header (192 bytes)";
    if (want.title)
        put(rom, titleoffset, titlesize, *want.title);
    if (want.gamecode)
        put(rom, codeoffset, codesize, *want.gamecode);
    if (want.maker)
        put(rom, makeroffset, makersize, *want.maker);
    rom[fixedoffset] = fixedvalue;
    rom[unitoffset] = 0;
    rom[deviceoffset] = 0;
    if (want.version)
        rom[versionoffset] = static_cast<unsigned char>(*want.version);
    rom[checkoffset] = complement(rom.data());
    return "";
}

}  // namespace tools::gbafix
