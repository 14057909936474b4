// Batch mode's own commands, those that reach into the shell's state:
// echo, set, path, goto, call, exit, shift, setlocal, endlocal.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "arith.h"
#include "lookup.h"
#include "shell.h"
#include "status.h"
#include "text.h"

namespace posix {

namespace {

// The largest value a variable may take, as Windows' environment block.
constexpr std::size_t longestvalue = 32767;

}  // namespace

int shell::echo(const invocation& c)
{
    std::string_view rest = c.rest;
    std::string_view content = text::trimmed(rest);
    // Empty text, or only blanks after a blank, prints the echo state. "echo." still prints
    // because rest[0] is not blank.
    if (content.empty() && (rest.empty() || text::blank(rest[0]))) {
        std::fprintf(c.io.out, "ECHO is %s.\r\n", echoing ? "on" : "off");
        return 0;
    }
    // on/off only count after a blank, so "echo.on" prints "on".
    if (text::blank(rest[0]) && (tools::sameignoringcase(content, "on") || tools::sameignoringcase(content, "off"))) {
        echoing = tools::sameignoringcase(content, "on");
        return 0;
    }
    // "echo." "echo:" "echo(" print what follows; a blank after echo is not printed.
    rest.remove_prefix(1);
    // cmd ends the line in CR LF, into a file and on a terminal alike.
    std::fwrite(rest.data(), 1, rest.size(), c.io.out);
    std::fputs("\r\n", c.io.out);
    return 0;
}

int shell::set(const invocation& c)
{
    std::string_view rest = text::leftblanks(c.rest);
    if (rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'a' || rest[1] == 'A')) {
        // The callbacks read and write vars directly, so assignments inside the expression take
        // effect as it is evaluated.
        arithmetic result = evaluate(
            rest.substr(2), [this](std::string_view name) { return variable(name); },
            [this](const std::string& name, const std::string& value) { vars.set(name, value); });
        if (!result.ok) {
            std::fprintf(c.io.err, "%s\n", result.error.c_str());
            return 1073750988;
        }
        // The result is printed only outside a batch frame, with no line end after it.
        if (!current)
            std::fprintf(c.io.out, "%d", static_cast<int>(result.value));
        return 0;
    }
    if (rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'p' || rest[1] == 'P')) {
        std::string_view assignment = text::leftblanks(rest.substr(2));
        if (!assignment.empty() && assignment.front() == '"') {
            // rfind takes the last quote, so text after it is dropped. With a lone opening quote
            // (close == 0), everything after it is kept.
            std::size_t close = assignment.rfind('"');
            assignment = close > 0 ? assignment.substr(1, close - 1) : assignment.substr(1);
        }
        std::size_t equals = assignment.find('=');
        // A missing '=' or an empty name ("=x") is a syntax error.
        if (equals == std::string_view::npos || equals == 0) {
            std::fputs("The syntax of the command is incorrect.\n", c.io.err);
            return 1;
        }
        std::string_view prompt = assignment.substr(equals + 1);
        std::fwrite(prompt.data(), 1, prompt.size(), c.io.out);
        std::fflush(c.io.out);
        // Byte by byte from fd 0: a redirection may have just put a file there.
        std::string answer;
        char ch;
        bool any = false;
        // Reading stops at the first newline or at end of input. The CR dropped below makes CRLF
        // input give the same answer.
        while (read(0, &ch, 1) == 1) {
            any = true;
            if (ch == '\n')
                break;
            answer += ch;
        }
        if (!answer.empty() && answer.back() == '\r')
            answer.pop_back();
        // Empty input leaves the variable as it was and returns 1.
        if (!any || answer.empty())
            return 1;
        vars.set(assignment.substr(0, equals), answer);
        return 0;
    }
    // Any other switch is refused. A slash followed by a quote is not a switch and falls through
    // to assignment.
    if (rest.size() >= 2 && rest[0] == '/' && rest[1] != '"') {
        refused(rest, "set " + std::string(rest.substr(0, 2)) + " is not supported here");
        return notfoundstatus;
    }
    // set "NAME=value" keeps what follows the closing quote out.
    std::string_view body = rest;
    if (!body.empty() && body.front() == '"') {
        std::size_t close = body.rfind('"');
        body = close > 0 ? body.substr(1, close - 1) : body.substr(1);
    }
    std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
        // "set" lists every variable, "set NAME" those whose name starts so.
        std::string_view prefix = text::trimmed(body);
        bool any = false;
        // The prefix match ignores case: "set pa" lists PATH and any other name starting with
        // "pa".
        for (const auto& [name, value] : vars.all())
            if (name.size() >= prefix.size() &&
                tools::sameignoringcase(std::string_view(name).substr(0, prefix.size()), prefix)) {
                std::fprintf(c.io.out, "%s=%s\n", name.c_str(), value.c_str());
                any = true;
            }
        if (any)
            return 0;
        // Printed with a precision because prefix is a view, not a terminated string.
        std::fprintf(c.io.err, "Environment variable %.*s not defined\n", static_cast<int>(prefix.size()),
                     prefix.data());
        return 1;
    }
    if (equals == 0) {
        std::fputs("The syntax of the command is incorrect.\n", c.io.err);
        return 1;
    }
    std::string_view value = body.substr(equals + 1);
    // A value over 32767 bytes is refused and also ends the whole batch, not just this command.
    if (value.size() > longestvalue) {
        refused(body.substr(0, equals), "a variable longer than 32767 characters");
        state = flow::endbatch;
        return 1;
    }
    bool had = vars.get(body.substr(0, equals)).has_value();
    vars.set(body.substr(0, equals), value);
    // Returns 1 only when the value is empty and the name had no value before; otherwise 0.
    return value.empty() && !had ? 1 : 0;
}

int shell::path(const invocation& c)
{
    std::string_view value = c.rest;
    // One '=' or blank after the name is dropped, so "path=x" and "path x" both set x.
    if (!value.empty() && (value[0] == '=' || text::blank(value[0])))
        value.remove_prefix(1);
    value = text::trimmed(value);
    if (value.empty()) {
        // When PATH is empty, the "No Path" format ignores the extra argument.
        std::fprintf(c.io.out, vars.path().empty() ? "No Path\n" : "PATH=%s\n", vars.path().c_str());
        return 0;
    }
    // "path ;" sets PATH to empty.
    vars.set("PATH", value == ";" ? std::string_view() : value);
    return 0;
}

int shell::gotolabel(const invocation& c)
{
    std::vector<std::string> words = text::arguments(c.rest);
    if (words.empty() || !current) {
        std::fputs(current ? "No batch label specified to GOTO command.\n"
                           : "Invalid attempt to call batch label outside of batch script.\n",
                   c.io.err);
        errorlevel = 1;
        return 1;
    }
    label = words[0];
    // Only the label and flow state are recorded here; the caller performs the jump or ends the
    // batch.
    state = tools::sameignoringcase(label, ":eof") ? flow::endbatch : flow::jump;
    return 0;
}

int shell::call(const invocation& c)
{
    // Trailing blanks stay: "call echo x " prints them.
    std::string line(text::leftblanks(c.rest));
    // "(call )" is the idiom that clears errorlevel.
    if (text::trimmed(line).empty())
        return errorlevel = 0;
    // What call runs is expanded once more, a label's arguments too.
    line = expandread(line);
    // The words are split after the second expansion, so quoted and expanded arguments count as
    // one word each.
    std::vector<std::string> words = text::arguments(line);
    if (words.empty())
        return errorlevel = 0;
    // call runs a command, never a block, if or for: "call (" does nothing.
    if (words[0][0] == '(')
        return 0;
    // if and for are rejected with errorlevel 1, unlike a block, which returns 0 silently.
    if (std::string first = text::lowered(words[0]); first == "if" || first == "for") {
        std::fprintf(c.io.err, "'%s' cannot be run by call.\n", words[0].c_str());
        return errorlevel = 1;
    }
    if (words[0][0] == ':') {
        // A subroutine: the same file from the label on, with its own %0..%9.
        if (!current) {
            std::fputs("Invalid attempt to call batch label outside of batch script.\n", c.io.err);
            return errorlevel = 1;
        }
        frame f;
        f.file = current->file;
        // %* is the line after the label and one separator: ":sub a b" gives "a b". min guards a
        // bare ":sub".
        f.all = line.substr(std::min(line.size(), words[0].size() + 1));
        f.args = words;
        // The label search starts from the caller's next line.
        f.next = current->next;
        // The current setlocal depth becomes this frame's floor, so endlocal inside the subroutine
        // cannot undo the caller's levels.
        f.locals = locals.size();
        label = words[0];
        // Nesting is capped at 200 label calls. A label that is not found also fails with 1.
        if (depth >= 200 || !jump(f))
            return errorlevel = 1;
        ++depth;
        runframe(f);
        --depth;
        return errorlevel;
    }
    // A batch file runs as a nested script. Anything else falls through to runtext as an ordinary
    // line.
    found what = findcommand(text::unquoted(words[0]), vars.path());
    if (what.what == found::kind::batch) {
        runscript(what.path, text::unquoted(words[0]), {words.begin() + 1, words.end()});
        return errorlevel;
    }
    runtext(line, true);
    return errorlevel;
}

int shell::exit(const invocation& c)
{
    bool batchonly = false;
    std::optional<int> code;
    // /b may appear anywhere. The first other argument is the code, read by strtol: "exit 3x"
    // gives 3, and a non-number gives 0.
    for (const std::string& arg : c.args) {
        if (tools::sameignoringcase(arg, "/b"))
            batchonly = true;
        else if (!code)
            code = static_cast<int>(std::strtol(arg.c_str(), nullptr, 10));
    }
    // Inside a batch, /b ends only that batch and keeps errorlevel when no code is given. Outside
    // a batch, /b acts like plain exit.
    if (batchonly && current) {
        if (code)
            errorlevel = *code;
        state = flow::endbatch;
        return errorlevel;
    }
    exitcode = code.value_or(errorlevel);
    state = flow::exitall;
    return exitcode;
}

int shell::shift(const invocation& c)
{
    if (!current)
        return 0;
    std::size_t from = 0;
    // "shift /n" drops argument n (0-8), so the later ones move down. Plain shift drops %0. The
    // last /n given wins, and "/9" or any other switch is a syntax error.
    for (const std::string& arg : c.args)
        if (arg.size() == 2 && arg[0] == '/' && arg[1] >= '0' && arg[1] <= '8')
            from = static_cast<std::size_t>(arg[1] - '0');
        else if (arg.size() >= 1 && arg[0] == '/') {
            std::fputs("The syntax of the command is incorrect.\n", c.io.err);
            return errorlevel = 1;
        }
    // An index past the end leaves the arguments unchanged.
    if (from < current->args.size())
        current->args.erase(current->args.begin() + static_cast<std::ptrdiff_t>(from));
    return 0;
}

int shell::setlocal(const invocation& c)
{
    char cwd[4096];
    // The save happens before the arguments are checked, so an unknown argument returns 1 but
    // still leaves a level pushed. If getcwd fails, "." is stored as the folder.
    locals.push_back({vars.save(), delayed, extensions, getcwd(cwd, sizeof cwd) ? cwd : "."});
    for (const std::string& arg : c.args) {
        if (tools::sameignoringcase(arg, "enabledelayedexpansion"))
            delayed = true;
        else if (tools::sameignoringcase(arg, "disabledelayedexpansion"))
            delayed = false;
        else if (tools::sameignoringcase(arg, "enableextensions"))
            extensions = true;
        else if (tools::sameignoringcase(arg, "disableextensions"))
            extensions = false;
        else
            return 1;
    }
    return 0;
}

int shell::endlocal(const invocation&)
{
    // Only levels opened since the current frame began can be popped, one per call. At the prompt
    // the floor is 0.
    std::size_t floor = current ? current->locals : 0;
    if (locals.size() > floor)
        endlocals(locals.size() - 1);
    return 0;
}

}  // namespace posix
