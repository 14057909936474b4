// A batch line, once %-expanded, parsed into the tree cmd runs: commands
// with their redirections, ( ) blocks, & && || |, if and for.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace posix {

struct redirect {
    int handle = 1;       // 0-9
    char op = '>';        // '>' write, 'a' append, '<' read, '&' a copy of another handle
    std::string target;   // file as written, or the other handle's digit
};

struct node {
    enum class kind { empty, command, block, sequence, andthen, orelse, pipe, condition, loop };
    kind type = kind::empty;
    bool quiet = false;  // '@': not shown when echo is on
    // command: as written, escapes resolved, quotes kept, redirections out
    std::string text;
    std::vector<redirect> redirects;
    // block: its statements; sequence/andthen/orelse/pipe: two sides;
    // condition: then[, else]; loop: the body
    std::vector<node> children;

    // condition: if [/i] [not] exist X | defined X | errorlevel N | A op B
    enum class test { exist, defined, errorlevel, compare, cmdextversion };
    test check = test::compare;
    bool negate = false, ignorecase = false;
    std::string op;  // ==, equ, neq, lss, leq, gtr, geq
    std::string left, right;

    // loop: for [/d | /r [root] | /l | /f [options]] %v in (set) do body
    char loopkind = 0;  // 0, 'd', 'r', 'l', 'f'
    std::string root, options, variable, set;
};

struct parsedline {
    node tree;
    std::size_t end = 0;      // where the statement ended: text after it is the next line's
    bool incomplete = false;  // a block or a quote is still open: the next line belongs to it
    std::string error;        // the form is not one we understand
    bool toodeep = false;     // nesting past what we take
};

// cmd's nesting ends well before a stack would.
constexpr int deepestnesting = 256;

parsedline parsebatch(std::string_view text);

}  // namespace posix
