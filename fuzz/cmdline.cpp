// The command interpreter's line parser, path mapping and wildcard matcher
// on arbitrary bytes. Beyond "no crash": a parsed line printed back with
// every word quoted parses to the same commands, and wildmatch agrees with
// a plain dynamic-programming matcher.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline.h"
#include "fuzzcheck.h"
#include "paths.h"
#include "wildcard.h"

namespace {

// Rebuilds a parsed line as text by wrapping every word in double quotes, followed by a space,
// writing the nul redirections after the words and joining commands with " && ". Because parse
// checks that no word holds a quote, the quoting needs no escaping, and blanks or operators inside
// a word stay in that word when the text is parsed again.
std::string printed(const posix::commandline& line)
{
    std::string text;
    for (const posix::command& cmd : line.chain) {
        if (!text.empty())
            text += " && ";
        for (const posix::word& w : cmd.words)
            text += "\"" + w.text + "\" ";
        if (cmd.nulout)
            text += ">nul ";
        if (cmd.nulerr)
            text += "2>nul ";
    }
    return text;
}

bool same(const posix::commandline& a, const posix::commandline& b)
{
    // A reparse that reports an error never counts as the same, even with an equal number of
    // commands.
    if (a.chain.size() != b.chain.size() || !b.error.empty())
        return false;
    for (std::size_t i = 0; i < a.chain.size(); ++i) {
        const posix::command &x = a.chain[i], &y = b.chain[i];
        // Word counts and both redirection flags must agree before the words themselves are
        // compared one by one.
        if (x.words.size() != y.words.size() || x.nulout != y.nulout || x.nulerr != y.nulerr)
            return false;
        for (std::size_t j = 0; j < x.words.size(); ++j)
            if (x.words[j].text != y.words[j].text)
                return false;
    }
    return true;
}

void parse(std::string_view line)
{
    posix::commandline parsed = posix::parseline(line);
    // The parser either reports an error or yields commands, never both at once.
    check(parsed.error.empty() || parsed.chain.empty(), "an error with commands");
    for (const posix::command& cmd : parsed.chain) {
        check(!cmd.words.empty(), "a command without words");
        for (const posix::word& w : cmd.words) {
            // This is what lets printed quote words without escaping.
            check(w.text.find('"') == std::string::npos, "a quote inside a word");
            if (!w.quoted)
                check(w.text.find_first_of(" \t\r\n&|<>") == std::string::npos,
                      "an operator or blank inside an unquoted word");
        }
    }
    // Only lines that parsed without error are expected to survive being printed and parsed again.
    if (parsed.error.empty())
        check(same(parsed, posix::parseline(printed(parsed))), "printing and parsing again differ");
}

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case-insensitive matching over a full table, filled from the end of both strings: a star matches
// nothing (match[i+1][j]) or eats one name character (match[i][j+1]), while '?' or an equal letter
// advances both. For "a*" against "AB", the star row is all true from j=0, and 'a' equals folded
// 'A', so match[0][0] takes match[1][1], which is true.
bool plainreference(std::string_view pattern, std::string_view name)
{
    // match[i][j]: pattern[i..] matches name[j..]
    std::vector<std::vector<char>> match(pattern.size() + 1,
                                         std::vector<char>(name.size() + 1, 0));
    match[pattern.size()][name.size()] = 1;
    for (std::size_t i = pattern.size(); i-- > 0;)
        for (std::size_t j = name.size() + 1; j-- > 0;) {
            if (pattern[i] == '*')
                match[i][j] = match[i + 1][j] || (j < name.size() && match[i][j + 1]);
            else if (j < name.size() && (pattern[i] == '?' || folded(pattern[i]) == folded(name[j])))
                match[i][j] = match[i + 1][j + 1];
        }
    return match[0][0];
}

// A final "." and stars may also match nothing, as Windows finds files.
bool reference(std::string_view pattern, std::string_view name)
{
    // Strips the trailing stars; if a dot precedes them, the pattern is tried again without the
    // dot and the stars, so "make.*" also matches "make" and "*.*" becomes "*".
    std::size_t end = pattern.size();
    while (end > 0 && pattern[end - 1] == '*')
        --end;
    bool dotstar = end < pattern.size() && end > 0 && pattern[end - 1] == '.';
    return plainreference(pattern, name) || (dotstar && plainreference(pattern.substr(0, end - 1), name));
}

void wildcard(std::string_view data)
{
    // The input splits at its first NUL into pattern and name; without a NUL, the whole input is
    // the pattern and the name is empty.
    std::size_t cut = data.find('\0');
    std::string_view pattern = data.substr(0, cut);
    std::string_view name = cut == std::string_view::npos ? "" : data.substr(cut + 1);
    // The cap bounds the reference table at 201 by 201 cells.
    if (pattern.size() > 200 || name.size() > 200)
        return;
    check(tools::wildmatch(pattern, name) == reference(pattern, name), "wildmatch disagrees");
}

// A mapped path climbs if it holds a "/../" segment or ends in "/..".
bool climbs(const std::string& path)
{
    return path.find("/../") != std::string::npos ||
           (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0);
}

void mapping(std::string_view data)
{
    std::string mapped, error;
    if (!posix::mappath(data, mapped, error)) {
        check(!error.empty(), "a refused path without a message");
        return;
    }
    check(mapped.find('\\') == std::string::npos, "a backslash left in a mapped path");
    // Device names map somewhere other than a drive, so the drive checks stop here.
    if (posix::devicename(data) != posix::device::none)
        return;
    bool drivec = data.size() >= 2 && data[1] == ':' && (data[0] == 'c' || data[0] == 'C');
    // Outside any drive the current one is C: a rooted path lands there too,
    // and neither climbs out of the drive's folder.
    bool rooted = !data.empty() && data[0] == '\\' && !(data.size() >= 2 && data[1] == '\\');
    if (drivec || rooted) {
        check(mapped == "/drive/c" || mapped.rfind("/drive/c/", 0) == 0, "drive C mapped elsewhere");
        check(!climbs(mapped), "a path above drive C's root");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Fixing drive C's folder and removing drive D makes the expected mapping the same on every
    // run.
    setenv("VORNAKIT_DRIVE_C", "/drive/c", 1);
    unsetenv("VORNAKIT_DRIVE_D");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    parse(text);
    wildcard(text);
    mapping(text);
    return 0;
}
