/*
 * Turns batch text into a tree of nodes: '&' sequences, '&&' and '||' chains, pipes, parenthesised
 * blocks, if, for, rem and plain commands with their redirections. One parser object walks the
 * text with the index i. Each grammar method starts reading at i and leaves i just after what it
 * took. Failure is recorded in incomplete or error rather than thrown, and every loop stops once
 * failed() is true. incomplete means a block or a for set was still open when the text ran out.
 * end reports how many characters the statement used, including its line break.
 */
#include "parser.h"

#include <cctype>
#include <cstdlib>

#include "text.h"
#include "worktally.h"

namespace posix {

namespace {

using text::blank;

bool digit(char c) { return c >= '0' && c <= '9'; }

class parser {
public:
    explicit parser(std::string_view text) : s(text) {}

    parsedline parse()
    {
        parsedline result;
        // Parsing starts at the loosest level, a '&' sequence, which reaches down through chains
        // and pipes to single commands.
        result.tree = sequence(nullptr);
        skipblanks();
        // Text left before the line's end that no rule took, such as a word after a block's ')',
        // is an error.
        if (!failed() && !atend() && s[i] != '\n')
            error = "unexpected text after ')': " + std::string(s.substr(i, s.find('\n', i) - i));
        // The line break is consumed so that end points at the start of the next line.
        if (!atend() && s[i] == '\n')
            ++i;
        result.end = i;
        result.incomplete = incomplete;
        result.toodeep = toodeep;
        result.error = error;
        // A failed or incomplete parse hands back an empty tree, so a partial tree never reaches
        // the caller.
        if (incomplete || !error.empty())
            result.tree = node{};
        return result;
    }

private:
    std::string_view s;
    std::size_t i = 0;
    int blocks = 0;  // open ( ): a ')' ends a command
    // Current nesting of blocks, if and for, checked by enter against deepestnesting.
    int depth = 0;
    bool incomplete = false, toodeep = false;
    std::string error;

    bool failed() const { return incomplete || !error.empty(); }
    bool atend() const { return i >= s.size(); }
    // Returns '\0' past the end, so look-ahead such as at(1) needs no bounds check of its own.
    char at(std::size_t k = 0) const { return i + k < s.size() ? s[i + k] : '\0'; }
    void skipblanks()
    {
        while (!atend() && (blank(s[i]) || s[i] == '\r'))
            ++i;
    }
    // Inside a block an unquoted ')' ends the statement; at top level it is ordinary text.
    bool endofstatement() const { return atend() || s[i] == '\n' || (blocks > 0 && s[i] == ')'); }
    bool special(char c) const
    {
        return c == '&' || c == '|' || c == '<' || c == '>' || c == '\n' || (c == ')' && blocks > 0);
    }
    bool enter()
    {
        // Each successful enter is matched by --depth at the end of block, condition or loop. On
        // the early returns without it, the parse has already failed.
        if (++depth > deepestnesting) {
            toodeep = true;
            error = "blocks, if and for are nested too deeply";
            return false;
        }
        return true;
    }

    // The word at i, letters and '/' only, when followed by a blank (or
    // one of `also`); i moves past it and the blanks after.
    bool keyword(std::string_view word, std::string_view also = "")
    {
        std::size_t j = i;
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '/'))
            ++j;
        if (!tools::sameignoringcase(s.substr(i, j - i), word))
            return false;
        // The word must end at a blank or at a character in also. So "ifx" is not if, while
        // keyword("in", "(") accepts "in(".
        if (j < s.size() && !blank(s[j]) && also.find(s[j]) == std::string_view::npos)
            return false;
        // At the very end of the text, a word counts only when also is given.
        if (j >= s.size() && also.empty())
            return false;
        i = j;
        skipblanks();
        return true;
    }

    // A word as a command's operand: quotes and escapes, to a blank or an
    // operator (and '=' for the left side of a comparison).
    std::string operand(bool stopatequals = false)
    {
        std::string out;
        bool quoted = false;
        while (!atend() && s[i] != '\n') {
            char c = s[i];
            if (quoted) {
                // Inside quotes every character is kept, including the closing quote.
                quoted = c != '"';
            } else if (c == '"') {
                quoted = true;
            } else if (c == '^' && i + 1 < s.size() && s[i + 1] != '\n') {
                out += s[i + 1];
                i += 2;
                continue;
            } else if (blank(c) || c == '\r' || special(c) || (stopatequals && c == '=')) {
                break;
            }
            out += c;
            ++i;
        }
        return out;
    }

    node binary(node::kind type, node left, node right)
    {
        node n;
        n.type = type;
        n.children.push_back(std::move(left));
        n.children.push_back(std::move(right));
        return n;
    }

    node sequence(node* first)
    {
        node left = andor(first);
        while (!failed()) {
            skipblanks();
            // A single '&' separates statements here; "&&" is left to chain.
            if (at() != '&' || at(1) == '&')
                break;
            ++i;
            skipblanks();
            if (endofstatement())
                break;  // "a &" runs a
            left = binary(node::kind::sequence, std::move(left), andor(nullptr));
        }
        return left;
    }

    // && binds closer than ||: "a || b && c" is "a || (b && c)", and
    // "a && b || c" is "(a && b) || c".
    node andor(node* first) { return chain(first, '|'); }

    node chain(node* first, char op)
    {
        // One routine serves both levels. With '|' it joins '&&' chains into '||'; with '&' it
        // joins pipes into '&&'.
        node left = op == '|' ? chain(first, '&') : pipe(first);
        while (!failed()) {
            skipblanks();
            if (at() != op || at(1) != op)
                break;
            i += 2;
            node right = op == '|' ? chain(nullptr, '&') : pipe(nullptr);
            if (failed())
                break;
            // An empty side, as in "&& b" or a line ending in "&&", is an error.
            if (right.type == node::kind::empty || left.type == node::kind::empty) {
                error = std::string("'") + op + op + "' needs a command on each side";
                break;
            }
            left = binary(op == '&' ? node::kind::andthen : node::kind::orelse, std::move(left), std::move(right));
        }
        return left;
    }

    node pipe(node* first)
    {
        // first is a command that condition has already parsed. It is spliced in as the leftmost
        // operand, so operators that follow join onto it.
        node left = first ? std::move(*first) : primary();
        while (!failed()) {
            skipblanks();
            // A single '|' is a pipe; "||" is left to chain.
            if (at() != '|' || at(1) == '|')
                break;
            ++i;
            node right = primary();
            if (failed())
                break;
            if (right.type == node::kind::empty || left.type == node::kind::empty) {
                error = "'|' needs a command on each side";
                break;
            }
            left = binary(node::kind::pipe, std::move(left), std::move(right));
        }
        return left;
    }

    node primary()
    {
        node n;
        for (;;) {
            skipblanks();
            if (at() != '@')
                break;
            // Any number of '@' marks the command quiet.
            n.quiet = true;
            ++i;
        }
        // With nothing to run, the node carries no command; chain and pipe report this when it
        // stands beside an operator.
        if (endofstatement() || at() == '&' || at() == '|')
            return n;
        bool quiet = n.quiet;
        // Redirections may come before a block: ">log (echo a)". Before a
        // command they are the command's own text to read.
        node before;
        std::size_t start = i;
        // Example: ">log (echo a)" collects >log and then finds '('. For "2>err dir" the collected
        // redirection is thrown away by rewinding to start, and command() reads it again with the
        // rest of the line.
        while (!failed() && (at() == '>' || at() == '<' || (digit(at()) && at(1) == '>'))) {
            if (digit(at()))
                redirection(before, (++i, s[i - 1] - '0'));
            else
                redirection(before, at() == '<' ? 0 : 1);
            skipblanks();
        }
        if (failed())
            return n;
        if (!before.redirects.empty() && at() == '(') {
            n = block();
            // Redirections written before '(' go ahead of those written after ')'.
            n.redirects.insert(n.redirects.begin(), before.redirects.begin(), before.redirects.end());
        } else if (!before.redirects.empty()) {
            i = start;
            n = command();
        } else if (at() == '(') {
            n = block();
        } else if (keyword("if")) {
            n = condition();
        } else if (keyword("for")) {
            n = loop();
        } else if (at() == ':') {
            // A label or a :: comment inside a block.
            while (!atend() && s[i] != '\n')
                ++i;
            n.type = node::kind::empty;
        } else if (remark()) {
            // The whole rest of the line becomes the text, including any '&', '|' or '>'.
            n.type = node::kind::command;
            std::size_t start = i;
            while (!atend() && s[i] != '\n')
                ++i;
            n.text = std::string(s.substr(start, i - start));
        } else {
            n = command();
        }
        n.quiet = n.quiet || quiet;
        return n;
    }

    // rem takes the rest of its line, operators and all.
    bool remark() const
    {
        if (!tools::sameignoringcase(s.substr(i, 3), "rem"))
            return false;
        // "rem" must be followed by a blank or the line's end, so "remark" is parsed as an
        // ordinary command.
        char after = i + 3 < s.size() ? s[i + 3] : '\n';
        return blank(after) || after == '\n' || after == '\r';
    }

    node block()
    {
        node n;
        n.type = node::kind::block;
        if (!enter())
            return n;
        ++i;
        ++blocks;
        for (;;) {
            // Blank lines and line breaks inside a block only separate statements.
            while (!atend() && (blank(s[i]) || s[i] == '\n' || s[i] == '\r'))
                ++i;
            // The text ended before ')', so the statement is incomplete rather than wrong.
            if (atend()) {
                incomplete = true;
                break;
            }
            if (s[i] == ')') {
                ++i;
                break;
            }
            node statement = sequence(nullptr);
            if (failed())
                break;
            // Empty statements, such as labels and blank ones, are dropped from the block.
            if (statement.type != node::kind::empty)
                n.children.push_back(std::move(statement));
            skipblanks();
            // After a statement, only a line break or the closing ')' may follow.
            if (!atend() && s[i] != '\n' && s[i] != ')') {
                error = "unexpected text in a block: " + std::string(s.substr(i, s.find('\n', i) - i));
                break;
            }
        }
        // The counters are restored before the redirections after ')' are read, since those belong
        // outside the block.
        --blocks;
        --depth;
        if (failed())
            return n;
        // Redirections after ')' apply to the whole block.
        for (;;) {
            skipblanks();
            if (at() == '>' || at() == '<')
                redirection(n, at() == '<' ? 0 : 1);
            else if (digit(at()) && at(1) == '>')
                redirection(n, (++i, s[i - 1] - '0'));
            else
                break;
            if (failed())
                break;
        }
        return n;
    }

    void redirection(node& n, int handle)
    {
        redirect r;
        r.handle = handle;
        if (s[i] == '<') {
            r.op = '<';
            ++i;
        } else {
            ++i;
            // ">>" appends and is recorded as 'a'.
            r.op = at() == '>' ? 'a' : '>';
            if (r.op == 'a')
                ++i;
        }
        // "2>&1" copies a handle. The target is the single digit, and no blank may come before it.
        if (at() == '&' && digit(at(1))) {
            r.op = '&';
            r.target = std::string(1, at(1));
            i += 2;
            n.redirects.push_back(std::move(r));
            return;
        }
        skipblanks();
        r.target = operand();
        if (r.target.empty()) {
            error = "a redirection without a file name";
            return;
        }
        n.redirects.push_back(std::move(r));
    }

    node command()
    {
        node n;
        n.type = node::kind::command;
        std::string& out = n.text;
        std::size_t escaped = std::string::npos;  // an escaped digit is no handle
        bool quoted = false;
        while (!atend() && !failed()) {
            char c = s[i];
            if (quoted) {
                if (c == '\n')
                    break;
                quoted = c != '"';
                out += c;
                ++i;
                continue;
            }
            if (c == '"') {
                quoted = true;
            } else if (c == '^') {
                // "^" before a line break keeps it (a joined empty line).
                if (i + 1 < s.size()) {
                    // The escaped character's position is remembered so that "^2>file" does not
                    // treat 2 as a handle.
                    escaped = out.size();
                    out += s[i + 1];
                }
                i += 2;
                continue;
            } else if (c == '<' || c == '>') {
                int handle = c == '<' ? 0 : 1;
                std::size_t last = out.size() - 1;
                // A digit right before '<' or '>' is a handle only when it stands alone as a word.
                // "echo 2>err" redirects handle 2, while "echo a2>err" keeps "a2" and redirects
                // handle 1.
                if (!out.empty() && digit(out.back()) && escaped != last &&
                    (out.size() == 1 || blank(out[last - 1]))) {
                    handle = out.back() - '0';
                    out.pop_back();
                }
                // redirection consumes the operator and its target, so neither ends up in the
                // command's text.
                redirection(n, handle);
                continue;
            } else if (c == '\r') {
                ++i;
                continue;
            } else if (special(c)) {
                break;
            }
            out += c;
            ++i;
        }
        return n;
    }

    node condition()
    {
        node n;
        n.type = node::kind::condition;
        if (!enter())
            return n;
        for (;;) {
            // /i and not may come in either order, any number of times.
            if (keyword("/i"))
                n.ignorecase = true;
            else if (keyword("not"))
                n.negate = true;
            else
                break;
        }
        bool nameless = false;
        if (keyword("exist")) {
            n.check = node::test::exist;
            // "if exist (" (a variable that gave nothing): no name, and
            // the block is the command, as cmd reads it.
            nameless = at() == '(';
            if (!nameless)
                n.left = operand();
        } else if (keyword("defined")) {
            n.check = node::test::defined;
            n.left = operand();
        } else if (bool ext = false; keyword("errorlevel") || (ext = keyword("cmdextversion"))) {
            // Not a number ("0x1", "1a"): the whole if does nothing, as in cmd.
            n.check = ext ? node::test::cmdextversion : node::test::errorlevel;
            n.left = operand();
        } else {
            n.check = node::test::compare;
            // The left side stops at '=', so "a==b" splits even without blanks.
            n.left = operand(true);
            skipblanks();
            if (at() == '=' && at(1) == '=') {
                n.op = "==";
                i += 2;
                // Extra '=' after "==" are skipped, so "a===b" compares a with b.
                while (at() == '=')
                    ++i;
                skipblanks();
            } else {
                for (const char* op : {"equ", "neq", "lss", "leq", "gtr", "geq"})
                    if (keyword(op)) {
                        n.op = op;
                        break;
                    }
                if (n.op.empty()) {
                    error = "if: a comparison needs ==, equ, neq, lss, leq, gtr or geq";
                    return n;
                }
            }
            n.right = operand();
        }
        skipblanks();
        // A test with no left side, or with nothing after it, has no command to run.
        if ((n.left.empty() && !nameless) || endofstatement()) {
            error = "if: the command to run is missing";
            return n;
        }
        // then is parsed on its own, then handed to sequence, so in "if x==y a & b" both a and b
        // belong to the then branch.
        node then = primary();
        if (failed())
            return n;
        // The command runs to the line's end, & and all; an else after a
        // ')' (a block, or an inner if's) is this if's.
        n.children.push_back(sequence(&then));
        if (failed())
            return n;
        skipblanks();
        // else may be followed straight away by '(', as in "else(".
        if (keyword("else", "(")) {
            if (endofstatement()) {
                error = "else: the command to run is missing";
                return n;
            }
            n.children.push_back(sequence(nullptr));
        }
        --depth;
        return n;
    }

    node loop()
    {
        node n;
        n.type = node::kind::loop;
        if (!enter())
            return n;
        if (at() == '/') {
            // The switch letter is lowercased, and must be followed by a blank or a quote.
            char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(at(1))));
            if (std::string_view("drlf").find(kind) == std::string_view::npos || kind == '\0' ||
                !(blank(at(2)) || at(2) == '"')) {
                error = "for: unknown switch " + std::string(s.substr(i, 2));
                return n;
            }
            n.loopkind = kind;
            i += 2;
            skipblanks();
            // /r may name a root folder before the variable.
            if (kind == 'r' && at() != '%')
                n.root = operand();
            if (kind == 'f' && at() == '"') {
                std::size_t close = s.find('"', i + 1);
                if (close == std::string_view::npos) {
                    error = "for /f: the options' quote is never closed";
                    return n;
                }
                // Options inside quotes are taken as written, with no escapes.
                n.options = std::string(s.substr(i + 1, close - i - 1));
                i = close + 1;
            } else if (kind == 'f' && at() != '%') {
                // One option may stand unquoted: for /f usebackq %i ...
                n.options = operand();
            }
            skipblanks();
        }
        if (at() != '%' || at(1) == '\0' || blank(at(1))) {
            error = "for: a %variable is missing";
            return n;
        }
        // The variable is the one character after '%': "%i" gives "i".
        n.variable = std::string(1, at(1));
        i += 2;
        skipblanks();
        if (!keyword("in", "(")) {
            error = "for: 'in' is missing";
            return n;
        }
        if (at() != '(') {
            error = "for: the set in ( ) is missing";
            return n;
        }
        std::size_t start = ++i;
        bool quoted = false, backquoted = false;
        // The set runs to the first ')' outside double quotes and backquotes. So "(`cmd (x)`)"
        // keeps the inner parentheses.
        while (!atend() && (quoted || backquoted || s[i] != ')')) {
            if (s[i] == '"' && !backquoted)
                quoted = !quoted;
            else if (s[i] == '`' && !quoted)
                backquoted = !backquoted;
            ++i;
        }
        if (atend()) {
            // The text ran out inside the set, so more lines are needed.
            incomplete = true;
            return n;
        }
        n.set = std::string(s.substr(start, i - start));
        ++i;
        skipblanks();
        if (!keyword("do", "(")) {
            error = "for: 'do' is missing";
            return n;
        }
        if (endofstatement()) {
            error = "for: the command to run is missing";
            return n;
        }
        n.children.push_back(sequence(nullptr));
        --depth;
        return n;
    }
};

}  // namespace

parsedline parsebatch(std::string_view text)
{
    // Every character handed in is counted, whether or not it parses.
    worktally().charactersparsed += text.size();
    return parser(text).parse();
}

}  // namespace posix
