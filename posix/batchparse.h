// How cmd reads a batch file's line: %-expansion when the line is read, then
// the statements in it (if, else, parenthesised blocks); what is left of
// each statement is a command line for the interpreter.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace posix {

struct statement {
    enum class kind { command, comment, condition, block };
    kind type = kind::command;
    std::string text;  // command: the line as written (quotes, redirections and all)

    // condition: if [/i] [not] exist X | errorlevel N | defined X | A==B
    enum class test { exist, errorlevel, defined, compare };
    test check = test::compare;
    bool negate = false, ignorecase = false;
    std::string left, right;
    std::vector<statement> then, otherwise;  // one statement each, or none

    std::vector<statement> body;  // block
};

struct parsedline {
    std::vector<statement> statements;
    bool incomplete = false;  // a block is still open: the next line belongs to it
    std::string error;        // set when the line's form is not understood
};

parsedline parsebatchline(std::string_view text);

// %NAME% and %0-%9, %*, %~1 and %% replaced as cmd does in a batch file: an
// undefined name gives nothing, a lone % is dropped. lookup answers a name,
// argument gives %0-%9 (nullopt past the last).
using lookupvariable = std::function<std::optional<std::string>(std::string_view)>;
using lookupargument = std::function<std::optional<std::string>(int)>;
std::string expandbatch(std::string_view text, const lookupvariable& lookup,
                        const lookupargument& argument, const std::string& allarguments);

// cmd /c: %NAME% replaced when defined, kept as written when not; no arguments.
std::string expandcommandline(std::string_view text, const lookupvariable& lookup);

// The name at the start of a command as cmd sees it ("echo." is echo,
// "cd.." is cd, "path=x" is path), lower case, and the text after it.
std::string commandname(std::string_view text, std::string_view& rest);

}  // namespace posix
