/*
 * Turns one cmd-style line into a chain of commands split at &&, each with its words, its nul or
 * file redirections and its raw text without those redirections; splitwords and commandname cut up
 * a batch command's text on their own. parseline reads the line once, adding characters to a
 * pending word that blanks, line breaks, && and > close. A 1 or 2 just before > is taken back out
 * of that word. Any refused form empties the chain and sets the error instead.
 */
#include "cmdline.h"

#include "text.h"

namespace posix {

namespace {

// A line the programs run may still hold its line break: that ends a word
// as a blank does.
bool endsword(char c) { return text::blank(c) || c == '\r' || c == '\n'; }

// Case is ignored, so NUL and Nul also name the null device.
bool isnul(std::string_view target) { return tools::sameignoringcase(target, "nul"); }

}  // namespace

commandline parseline(std::string_view line, bool files)
{
    commandline result;
    command current;
    word pending;
    bool inword = false;

    // A word is kept only once a character or a quote began it: a run of blanks adds nothing,
    // while "" adds an empty quoted word.
    auto endword = [&] {
        if (inword)
            current.words.push_back(std::move(pending));
        pending = word{};
        inword = false;
    };
    // The chain is emptied so a caller never runs the commands before a refused part; returning
    // result lets each branch write return fail(...).
    auto fail = [&](std::string message) {
        result.chain.clear();
        result.error = std::move(message);
        return result;
    };

    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            // A quote runs to the next quote or to the end of the line.
            inword = true;
            pending.quoted = true;
            // Text after the closing quote joins the same word: "a b"c gives one quoted word a bc,
            // while raw keeps the quotes as written.
            std::size_t close = line.find('"', i + 1);
            std::size_t stop = close == std::string_view::npos ? line.size() : close;
            pending.text.append(line.substr(i + 1, stop - i - 1));
            std::size_t next = stop == line.size() ? stop : stop + 1;
            current.raw.append(line.substr(i, next - i));
            i = next;
        } else if (endsword(c)) {
            endword();
            // raw keeps blanks as written once it holds text, so leading blanks and line breaks
            // are dropped, but "echo a && b" leaves raw as "echo a " with its trailing blank.
            if (c != '\r' && c != '\n' && !current.raw.empty())
                current.raw += c;
            ++i;
        } else if (c == '&') {
            if (i + 1 >= line.size() || line[i + 1] != '&')
                return fail("a single '&' is not supported; use '&&'");
            endword();
            if (current.words.empty())
                return fail("'&&' needs a command on each side");
            result.chain.push_back(std::move(current));
            current = command{};
            i += 2;
        } else if (c == '>') {
            // "2>nul" redirects the error stream, ">nul" and "1>nul" the output.
            int stream = 1;
            // Only a lone unquoted 1 or 2 directly before > picks the stream: in "echo 2>nul" the
            // 2 is taken, but in "echo 2 >nul" the blank already closed the word, so 2 stays an
            // argument and the output goes to nul.
            if (inword && !pending.quoted && (pending.text == "1" || pending.text == "2")) {
                stream = pending.text[0] - '0';
                pending = word{};
                inword = false;
                // The digit went into raw as an ordinary character, and raw must not hold the
                // redirection.
                current.raw.pop_back();
            }
            endword();
            ++i;
            bool append = i < line.size() && line[i] == '>';
            if (append)
                ++i;  // >>nul is the same as >nul
            // 2>&1 is read only in batch mode; elsewhere the target scan stops at & with an empty
            // target and the line is refused.
            if (files && stream == 2 && line.substr(i, 2) == "&1") {
                current.errtoout = true;
                i += 2;
                continue;
            }
            while (i < line.size() && endsword(line[i]))
                ++i;
            std::size_t start = i;
            std::string target;
            if (files && i < line.size() && line[i] == '"') {
                std::size_t close = line.find('"', i + 1);
                std::size_t stop = close == std::string_view::npos ? line.size() : close;
                target = line.substr(i + 1, stop - i - 1);
                i = stop == line.size() ? stop : stop + 1;
            } else {
                // An unquoted target ends at a blank or an operator, so ">nul&&b" still splits at
                // the &&.
                while (i < line.size() && !endsword(line[i]) && line[i] != '&' && line[i] != '>' &&
                       line[i] != '|' && line[i] != '<')
                    ++i;
                target = line.substr(start, i - start);
            }
            // nul is accepted in both modes, even after >>, and then no file name is stored.
            if (isnul(target)) {
                (stream == 2 ? current.nulerr : current.nulout) = true;
            } else if (!files || target.empty()) {
                return fail("only redirection to nul is supported, not '" + target + "'");
            } else {
                (stream == 2 ? current.errfile : current.outfile) = target;
                (stream == 2 ? current.errappend : current.outappend) = append;
            }
        } else if (c == '|' || c == '<') {
            return fail(std::string("'") + c + "' is not supported");
        } else {
            inword = true;
            pending.text += c;
            current.raw += c;
            ++i;
        }
    }
    endword();
    if (current.words.empty() && !result.chain.empty())
        return fail("'&&' needs a command on each side");
    // An empty or all-blank line gives an empty chain with no error.
    if (!current.words.empty())
        result.chain.push_back(std::move(current));
    return result;
}

std::vector<word> splitwords(std::string_view text)
{
    std::vector<word> words;
    word pending;
    bool inword = false, quoted = false;
    for (char c : text) {
        // A quote mark toggles quoting and is dropped, and any quote marks the word as quoted: a"b
        // c"d is one word, ab cd.
        if (c == '"') {
            quoted = !quoted;
            pending.quoted = true;
            inword = true;
            continue;
        }
        // Inside an unclosed quote, blanks are kept up to the end of the text.
        if (!quoted && (text::blank(c) || c == '\r')) {
            if (inword)
                words.push_back(std::move(pending));
            pending = word{};
            inword = false;
            continue;
        }
        pending.text += c;
        inword = true;
    }
    if (inword)
        words.push_back(std::move(pending));
    return words;
}

std::string commandname(std::string_view text, std::string_view& rest)
{
    std::size_t i = 0;
    // The name stops at the first blank or listed mark. Only the name is lowered; rest keeps its
    // case, and a text starting with / gives an empty name.
    while (i < text.size() && !text::blank(text[i]) &&
           std::string_view(".:(;,=/\\+[]\"").find(text[i]) == std::string_view::npos)
        ++i;
    rest = text.substr(i);
    return text::lowered(text.substr(0, i));
}

}  // namespace posix
