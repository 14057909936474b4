// The one set of text helpers of the interpreter: cmd's blanks, quotes
// and letter case (case itself is names/'s tools::sameignoringcase).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "wildcard.h"

namespace posix::text {

inline bool blank(char c) { return c == ' ' || c == '\t'; }

// What separates a batch file's arguments, and a command's name from them.
inline bool delimiter(char c) { return blank(c) || c == ',' || c == ';' || c == '='; }

inline std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (blank(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

inline std::string_view leftblanks(std::string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    return s;
}

inline std::string unquoted(std::string_view s)
{
    if (!s.empty() && s.front() == '"') {
        s.remove_prefix(1);
        if (!s.empty() && s.back() == '"')
            s.remove_suffix(1);
    }
    return std::string(s);
}

// The words of an argument list as cmd gives them to a batch file: split at
// delimiters outside quotes, the quotes kept.
inline std::vector<std::string> arguments(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inword = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && delimiter(c)) {
            if (inword)
                words.push_back(std::move(word));
            word.clear();
            inword = false;
            continue;
        }
        word += c;
        inword = true;
    }
    if (inword)
        words.push_back(std::move(word));
    return words;
}

inline std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = tools::foldcase(c);
    return out;
}

}  // namespace posix::text
