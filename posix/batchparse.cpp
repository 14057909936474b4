/*
 * Turns a batch line into statements and expands its percent signs. A private recursive-descent
 * parser walks one text, which may hold several lines joined by '\n' while a block spans them,
 * with a single cursor: sequence gathers statements, one picks a block, comment, if or command,
 * and condition reads an if with its then and else. Any error or unclosed block empties the whole
 * result. The expansion functions and commandname are separate passes that share no parser state.
 */
#include "batchparse.h"

#include <cctype>

#include "wildcard.h"

namespace posix {

namespace {

// '\r' counts as a blank, so a line from a CRLF file loses its carriage return with the other
// trailing blanks.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

class parser {
public:
    explicit parser(std::string_view text) : s(text) {}

    parsedline parse()
    {
        parsedline result;
        result.statements = sequence(false);
        result.incomplete = incomplete;
        result.error = error;
        // Statements parsed before a failure are thrown away, so a caller never gets part of a
        // line whose block is still open or whose form was not understood.
        if (incomplete || !error.empty())
            result.statements.clear();
        return result;
    }

private:
    std::string_view s;
    std::size_t i = 0;
    bool incomplete = false;
    std::string error;

    bool failed() const { return incomplete || !error.empty(); }
    bool atend() const { return i >= s.size(); }
    void skipblanks()
    {
        while (!atend() && blank(s[i]))
            ++i;
    }
    // The word at i without moving: letters, digits and '/'.
    std::string_view peekword() const
    {
        std::size_t j = i;
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '/'))
            ++j;
        return s.substr(i, j - i);
    }
    // A keyword followed by a blank (or a parenthesis, for else).
    bool keyword(std::string_view word, bool parenthesis = false)
    {
        std::string_view next = peekword();
        std::size_t after = i + next.size();
        // The word must be followed by something: "if" at the very end of the text is not the
        // keyword. With parenthesis set, "else(" counts as well as "else (".
        if (!tools::sameignoringcase(next, word) || after >= s.size() ||
            !(blank(s[after]) || (parenthesis && s[after] == '(')))
            return false;
        i = after;
        skipblanks();
        return true;
    }
    // One operand of if: up to a blank outside quotes (and, for the left
    // side of a comparison, up to '=').
    std::string operand(bool stopatequals)
    {
        std::size_t start = i;
        bool quoted = false;
        while (!atend() && s[i] != '\n') {
            char c = s[i];
            // Quotes toggle, so a blank or '=' between them stays in the operand: "\"a b\"==x"
            // gives a left side of "\"a b\"".
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (blank(c) || (stopatequals && c == '=')))
                break;
            ++i;
        }
        return std::string(s.substr(start, i - start));
    }

    std::vector<statement> sequence(bool inblock)
    {
        std::vector<statement> list;
        for (;;) {
            while (!atend() && (blank(s[i]) || s[i] == '\n'))
                ++i;
            if (atend()) {
                if (inblock)
                    incomplete = true;
                return list;
            }
            // The ')' is left in place for one(), which consumes it once this block's sequence
            // returns.
            if (inblock && s[i] == ')')
                return list;
            statement next = one(inblock);
            if (failed())
                return list;
            list.push_back(std::move(next));
            skipblanks();
            // Only a block can leave text here, since commands and comments stop at a newline or a
            // closing ')': "(echo a) b" is an error naming "b".
            if (!atend() && s[i] != '\n' && !(inblock && s[i] == ')')) {
                error = "unexpected text after ')': " + std::string(s.substr(i, s.find('\n', i) - i));
                return list;
            }
        }
    }

    statement one(bool inblock)
    {
        statement result;
        while (!atend() && (blank(s[i]) || s[i] == '@'))
            ++i;
        if (atend() || s[i] == '\n') {
            result.type = statement::kind::comment;
            return result;
        }
        if (s[i] == '(') {
            ++i;
            result.type = statement::kind::block;
            result.body = sequence(true);
            // At an unclosed block, sequence has already set incomplete and there is no ')' to
            // consume.
            if (!failed())
                ++i;  // the ')'
            return result;
        }
        // Labels and comments inside a block, and rem anywhere, run to the
        // end of their line.
        std::string_view word = peekword();
        std::size_t after = i + word.size();
        // rem must stand alone as a word: "rem." or "remark" goes on to be parsed as a command.
        bool rem = tools::sameignoringcase(word, "rem") && (after >= s.size() || blank(s[after]) || s[after] == '\n');
        if (s[i] == ':' || rem) {
            std::size_t end = s.find('\n', i);
            if (end == std::string_view::npos)
                end = s.size();
            result.type = statement::kind::comment;
            result.text = s.substr(i, end - i);
            i = end;
            return result;
        }
        if (keyword("if"))
            return condition(inblock);
        // A command: to the end of the line, or to a ')' that closes its block.
        std::size_t start = i;
        bool quoted = false;
        // Inside a block an unquoted ')' ends the command so the block can close on the same line:
        // "(echo a)" gives the command "echo a". Outside a block ')' is ordinary text.
        while (!atend() && s[i] != '\n' && (quoted || !(inblock && s[i] == ')'))) {
            if (s[i] == '"')
                quoted = !quoted;
            ++i;
        }
        result.text = s.substr(start, i - start);
        while (!result.text.empty() && blank(result.text.back()))
            result.text.pop_back();
        return result;
    }

    statement condition(bool inblock)
    {
        statement result;
        result.type = statement::kind::condition;
        if (keyword("/i"))
            result.ignorecase = true;
        if (keyword("not"))
            result.negate = true;
        if (keyword("exist")) {
            result.check = statement::test::exist;
            result.left = operand(false);
        } else if (keyword("errorlevel")) {
            result.check = statement::test::errorlevel;
            result.left = operand(false);
            // Only digits are accepted, so "errorlevel -1" or "errorlevel 1x" is an error rather
            // than a test.
            bool number = !result.left.empty();
            for (char c : result.left)
                number = number && std::isdigit(static_cast<unsigned char>(c));
            if (!number) {
                error = "if errorlevel needs a number, not '" + result.left + "'";
                return result;
            }
        } else if (keyword("defined")) {
            result.check = statement::test::defined;
            result.left = operand(false);
        } else {
            result.check = statement::test::compare;
            result.left = operand(true);
            skipblanks();
            if (s.substr(i, 2) != "==") {
                error = "if: only exist, errorlevel, defined and == are understood";
                return result;
            }
            i += 2;
            skipblanks();
            result.right = operand(false);
        }
        skipblanks();
        if (result.left.empty() || atend() || s[i] == '\n') {
            error = "if: the command to run is missing";
            return result;
        }
        result.then.push_back(one(inblock));
        // After a plain command nothing is left on the line to be an else: in "if a==b echo x else
        // echo y" the command is "echo x else echo y".
        if (failed() || result.then.back().type != statement::kind::block)
            return result;
        // else belongs to the if only after a block, on the same line.
        skipblanks();
        if (keyword("else", true)) {
            if (atend() || s[i] == '\n') {
                error = "else: the command to run is missing";
                return result;
            }
            result.otherwise.push_back(one(inblock));
        }
        return result;
    }
};

}  // namespace

parsedline parsebatchline(std::string_view text) { return parser(text).parse(); }

// One left-to-right pass, tried in the order %%, %digit, %*, %~digit, then %NAME%. With argument
// "\"a b\"", "%~1" gives "a b", but a value quoted at only one end is kept whole. An unterminated
// "%x" drops only the '%' and keeps "x", and "%~" followed by a non-digit is read as a name.
std::string expandbatch(std::string_view text, const lookupvariable& lookup,
                        const lookupargument& argument, const std::string& allarguments)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == '%') {
            out += '%';
            i += 2;
        } else if (next >= '0' && next <= '9') {
            out += argument(next - '0').value_or("");
            i += 2;
        } else if (next == '*') {
            out += allarguments;
            i += 2;
        } else if (next == '~' && i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') {
            std::string value = argument(text[i + 2] - '0').value_or("");
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            out += value;
            i += 3;
        } else {
            std::size_t close = text.find('%', i + 1);
            if (close == std::string_view::npos) {
                ++i;  // a lone % is dropped
                continue;
            }
            out += lookup(text.substr(i + 1, close - i - 1)).value_or("");
            i = close + 1;
        }
    }
    return out;
}

// Unlike expandbatch, a '%' with an empty or undefined name is copied and the scan resumes one
// character later, so its closing '%' may open another name: with A undefined and B defined,
// "%A%B%" gives "%A" followed by B's value.
std::string expandcommandline(std::string_view text, const lookupvariable& lookup)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string_view::npos;
        std::optional<std::string> value;
        if (close != std::string_view::npos && close > i + 1)
            value = lookup(text.substr(i + 1, close - i - 1));
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Scans to the first blank or cmd delimiter and folds each character with tools::foldcase. rest
// starts at that delimiter, so "ECHO.hi" gives "echo" and ".hi". A text that starts with a
// delimiter, such as "\"x\"", gives an empty name and the whole text as rest.
std::string commandname(std::string_view text, std::string_view& rest)
{
    std::size_t i = 0;
    while (i < text.size() && !blank(text[i]) && std::string_view(".:(;,=/\\+[]\"").find(text[i]) ==
                                                      std::string_view::npos)
        ++i;
    std::string name;
    for (char c : text.substr(0, i))
        name += tools::foldcase(c);
    rest = text.substr(i);
    return name;
}

}  // namespace posix
