#include "batch.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "batchparse.h"
#include "builtins.h"
#include "interpreter.h"
#include "lookup.h"
#include "paths.h"
#include "variables.h"
#include "wildcard.h"

namespace posix {

namespace {

constexpr const char* program = "vornakit-cmd";
// cmd gives up on a batch that calls itself without end; so do we.
constexpr int deepest = 200;

// cmd's internal commands that batch mode does not have: refused by name
// rather than looked for as programs.
const char* const unsupported[] = {
    "for",  "setlocal", "endlocal", "shift", "pushd", "popd",   "type",  "dir",   "title",
    "color", "start",   "choice",   "rd",    "rmdir", "ver",    "vol",   "prompt", "assoc",
    "ftype", "mklink",  "break",    "verify", "date", "time",   "dpath", "keys"};

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Arguments as cmd hands them to a batch file: split at blanks, commas,
// semicolons and '=' outside quotes, the quotes kept.
std::vector<std::string> splitarguments(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inword = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (blank(c) || c == ',' || c == ';' || c == '=')) {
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

std::string unquoted(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

std::string currentfolder()
{
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

struct script {
    std::string shown;  // as the user or the batch named it
    std::vector<std::string> lines;
};

// One batch file being run, or one call :label in it.
struct frame {
    std::shared_ptr<const script> file;
    std::vector<std::string> args;  // [0] is %0
    std::size_t next = 0;           // the next line to read
};

enum class flow { next, jump, endbatch, exitall };

bool readscript(const std::string& path, const std::string& shown, script& into, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        why = std::strerror(errno);
        return false;
    }
    // DOS editors of the time could leave a Ctrl-Z at the end.
    while (!text.empty() && text.back() == '\x1a')
        text.pop_back();
    into.shown = shown;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        into.lines.push_back(std::move(line));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return true;
}

class session final : public batchhooks {
public:
    int file(const std::string& name, const std::vector<std::string>& args);
    int line(const std::string& text);

    bool builtin(const command& cmd, streams io, int& status) override;
    bool findprogram(const std::string& name, streams io, std::string& path, int& status) override;
    bool stopped() const override { return state != flow::next; }
    void refused(std::string_view text, const std::string& why) override;

private:
    variables vars;
    bool echo = true;
    int errorlevel = 0;
    bool levelset = false;  // the command just run kept errorlevel its own way
    flow state = flow::next;
    std::string label;      // where a goto goes
    int exitcode = 0;
    frame* current = nullptr;
    int depth = 0;
    std::size_t lineno = 0;  // of the line being run, from 1
    found pending;           // the program the last builtin() looked up
    std::string pendingname;

    int status() const { return state == flow::exitall ? exitcode : errorlevel; }
    std::optional<std::string> variable(std::string_view name) const;
    std::string expand(std::string_view text) const;
    void runframe(frame& f);
    void run(const std::vector<statement>& list);
    void runcommand(const std::string& text);
    bool test(const statement& s) const;
    bool jump(frame& f);
    bool runscript(const std::string& path, const std::string& shown, std::vector<std::string> args);
    int call(std::string_view rest, streams io);
    int refuse(const std::string& what, std::string_view text);
    int echocommand(std::string_view rest, streams io);
    int setcommand(std::string_view rest, streams io);
    int pathcommand(std::string_view rest, streams io);
    int exitcommand(const std::vector<std::string>& args);
};

std::optional<std::string> session::variable(std::string_view name) const
{
    if (std::optional<std::string> value = vars.get(name))
        return value;
    // Set by cmd as they are read, unless the batch file defined its own.
    if (tools::sameignoringcase(name, "CD"))
        return currentfolder();
    if (tools::sameignoringcase(name, "ERRORLEVEL"))
        return std::to_string(errorlevel);
    return std::nullopt;
}

std::string session::expand(std::string_view text) const
{
    auto lookup = [this](std::string_view name) { return variable(name); };
    if (!current)
        return expandcommandline(text, lookup);
    const std::vector<std::string>& args = current->args;
    std::string all;
    for (std::size_t i = 1; i < args.size(); ++i)
        all += (i > 1 ? " " : "") + args[i];
    return expandbatch(
        text, lookup,
        [&args](int n) {
            return static_cast<std::size_t>(n) < args.size() ? std::optional<std::string>(args[n])
                                                             : std::nullopt;
        },
        all);
}

void session::refused(std::string_view text, const std::string& why)
{
    if (current)
        std::fprintf(stderr, "%s: %s:%zu: %s: %.*s\n", program, current->file->shown.c_str(), lineno,
                     why.c_str(), static_cast<int>(text.size()), text.data());
    else
        std::fprintf(stderr, "%s: %s: %.*s\n", program, why.c_str(), static_cast<int>(text.size()),
                     text.data());
    std::fflush(stderr);
}

int session::refuse(const std::string& what, std::string_view text)
{
    refused(text, what + " is not supported here");
    errorlevel = 9009;
    levelset = true;
    return 9009;
}

void session::runcommand(const std::string& text)
{
    levelset = false;
    int result = interpret(text, *this);
    if (!levelset)
        errorlevel = result;
}

bool session::test(const statement& s) const
{
    switch (s.check) {
    case statement::test::exist: {
        std::string path, error;
        if (!mappath(unquoted(s.left), path, error))
            return false;
        if (tools::ispattern(path))
            return !tools::expandpattern(path, tools::entries::filesandfolders).empty();
        struct stat info;
        return stat(tools::existingspelling(path).c_str(), &info) == 0;
    }
    case statement::test::errorlevel:
        return errorlevel >= std::strtol(s.left.c_str(), nullptr, 10);
    case statement::test::defined:
        return variable(s.left).has_value();
    case statement::test::compare:
        return s.ignorecase ? tools::sameignoringcase(s.left, s.right) : s.left == s.right;
    }
    return false;
}

void session::run(const std::vector<statement>& list)
{
    for (const statement& s : list) {
        if (state != flow::next)
            return;
        switch (s.type) {
        case statement::kind::comment:
            break;
        case statement::kind::command:
            runcommand(s.text);
            break;
        case statement::kind::block:
            run(s.body);
            break;
        case statement::kind::condition:
            run(test(s) != s.negate ? s.then : s.otherwise);
            break;
        }
    }
}

// A label is a line ":name"; cmd looks from the goto onwards, then from the top.
bool session::jump(frame& f)
{
    std::string_view target = label;
    if (!target.empty() && target[0] == ':')
        target.remove_prefix(1);
    const std::vector<std::string>& lines = f.file->lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::size_t at = (f.next + k) % lines.size();
        std::string_view text = trimmed(lines[at]);
        if (text.empty() || text[0] != ':')
            continue;
        text.remove_prefix(1);
        std::size_t end = 0;
        while (end < text.size() && !blank(text[end]) && text[end] != ':' && text[end] != '+')
            ++end;
        if (tools::sameignoringcase(text.substr(0, end), target)) {
            f.next = at + 1;
            return true;
        }
    }
    std::fprintf(stderr, "The system cannot find the batch label specified - %.*s\n",
                 static_cast<int>(target.size()), target.data());
    return false;
}

void session::runframe(frame& f)
{
    frame* caller = current;
    current = &f;
    const std::vector<std::string>& lines = f.file->lines;
    while (f.next < lines.size() && state == flow::next) {
        std::size_t first = f.next++;
        std::string_view start = trimmed(lines[first]);
        if (start.empty() || start[0] == ':')
            continue;  // a label, or a :: comment
        lineno = first + 1;
        // The whole of a block is expanded when it is read, before any of it runs.
        std::string text = expand(lines[first]);
        parsedline parsed = parsebatchline(text);
        while (parsed.incomplete && f.next < lines.size()) {
            text += "\n" + expand(lines[f.next++]);
            parsed = parsebatchline(text);
        }
        if (echo && trimmed(text).substr(0, 1) != "@") {
            std::string shown = text;
            for (char& c : shown)
                if (c == '\n')
                    c = ' ';
            std::printf("\n%s>%s\n", currentfolder().c_str(), std::string(trimmed(shown)).c_str());
            std::fflush(stdout);
        }
        if (parsed.incomplete) {
            refused(text, "a '(' is never closed");
            errorlevel = 9009;
            break;
        }
        if (!parsed.error.empty()) {
            refused(text, parsed.error);
            errorlevel = 9009;
            continue;
        }
        run(parsed.statements);
        if (state == flow::jump) {
            state = flow::next;
            if (!jump(f)) {
                errorlevel = 1;
                break;
            }
        }
    }
    if (state == flow::endbatch)
        state = flow::next;
    current = caller;
}

bool session::runscript(const std::string& path, const std::string& shown, std::vector<std::string> args)
{
    if (depth >= deepest) {
        std::fprintf(stderr, "%s: batch files call each other too deeply: %s\n", program, shown.c_str());
        errorlevel = 1;
        return false;
    }
    auto file = std::make_shared<script>();
    std::string why;
    if (!readscript(path, shown, *file, why)) {
        std::fprintf(stderr, "%s: cannot read the batch file: %s: %s\n", program, shown.c_str(),
                     why.c_str());
        errorlevel = 1;
        return false;
    }
    args.insert(args.begin(), shown);
    frame f{file, std::move(args), 0};
    ++depth;
    runframe(f);
    --depth;
    return true;
}

int session::echocommand(std::string_view rest, streams io)
{
    std::string_view text = trimmed(rest);
    if (text.empty()) {
        if (io.out)
            std::fprintf(io.out, "ECHO is %s.\n", echo ? "on" : "off");
        return 0;
    }
    if (!blank(rest[0])) {
        // "echo." "echo:" "echo(" print what follows, an empty line for nothing.
        if (io.out)
            std::fprintf(io.out, "%.*s\n", static_cast<int>(rest.size() - 1), rest.data() + 1);
        return 0;
    }
    if (tools::sameignoringcase(text, "on") || tools::sameignoringcase(text, "off")) {
        echo = tools::sameignoringcase(text, "on");
        return 0;
    }
    rest.remove_prefix(1);
    if (io.out)
        std::fprintf(io.out, "%.*s\n", static_cast<int>(rest.size()), rest.data());
    return 0;
}

int session::setcommand(std::string_view rest, streams io)
{
    std::string_view text = rest;
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    if (text.size() >= 2 && text[0] == '/' && text[1] != '"')
        return refuse("set " + std::string(text.substr(0, 2)), text);
    // set "NAME=value" keeps what follows the closing quote out.
    if (!text.empty() && text.front() == '"') {
        std::size_t close = text.rfind('"');
        text = close > 0 ? text.substr(1, close - 1) : text.substr(1);
    }
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        // "set" lists every variable, "set NAME" those whose name starts so.
        std::string_view prefix = trimmed(text);
        bool any = false;
        for (const auto& [name, value] : vars.all())
            if (name.size() >= prefix.size() && tools::sameignoringcase(std::string_view(name).substr(0, prefix.size()), prefix)) {
                if (io.out)
                    std::fprintf(io.out, "%s=%s\n", name.c_str(), value.c_str());
                any = true;
            }
        if (any)
            return 0;
        if (io.err)
            std::fprintf(io.err, "Environment variable %.*s not defined\n", static_cast<int>(prefix.size()),
                         prefix.data());
        return 1;
    }
    if (equals == 0) {
        if (io.err)
            std::fputs("The syntax of the command is incorrect.\n", io.err);
        return 1;
    }
    vars.set(text.substr(0, equals), text.substr(equals + 1));
    return 0;
}

int session::pathcommand(std::string_view rest, streams io)
{
    std::string_view value = rest;
    if (!value.empty() && (value[0] == '=' || blank(value[0])))
        value.remove_prefix(1);
    value = trimmed(value);
    if (value.empty()) {
        if (io.out)
            std::fprintf(io.out, vars.path().empty() ? "No Path\n" : "PATH=%s\n", vars.path().c_str());
        return 0;
    }
    vars.set("PATH", value == ";" ? std::string_view() : value);
    return 0;
}

int session::exitcommand(const std::vector<std::string>& args)
{
    bool batchonly = false;
    std::optional<int> code;
    for (const std::string& arg : args) {
        if (tools::sameignoringcase(arg, "/b"))
            batchonly = true;
        else if (!code)
            code = static_cast<int>(std::strtol(arg.c_str(), nullptr, 10));
    }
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

int session::call(std::string_view rest, streams io)
{
    std::vector<std::string> words = splitarguments(rest);
    if (words.empty()) {
        if (io.err)
            std::fputs("The syntax of the command is incorrect.\n", io.err);
        return errorlevel = 1;
    }
    if (words[0][0] == ':') {
        // A subroutine: the same file from the label on, with its own %1..%9.
        if (!current) {
            if (io.err)
                std::fputs("Invalid attempt to call batch label outside of batch script.\n", io.err);
            return errorlevel = 1;
        }
        frame f{current->file, words, current->next};
        label = words[0];
        if (depth >= deepest || !jump(f))
            return errorlevel = 1;
        ++depth;
        runframe(f);
        --depth;
        return errorlevel;
    }
    found what = findcommand(unquoted(words[0]), vars.path());
    if (what.what == found::kind::batch) {
        runscript(what.path, unquoted(words[0]), {words.begin() + 1, words.end()});
        return errorlevel;
    }
    // Anything else runs as the line it is.
    runcommand(std::string(trimmed(rest)));
    return errorlevel;
}

bool session::builtin(const command& cmd, streams io, int& status)
{
    std::string_view rest;
    std::string name = commandname(cmd.raw, rest);
    std::vector<std::string> args;
    // "cd.." is cd with "..": what follows the name in its first word counts.
    if (cmd.words[0].text.size() > name.size() && !name.empty())
        args.push_back(cmd.words[0].text.substr(name.size()));
    for (std::size_t i = 1; i < cmd.words.size(); ++i)
        args.push_back(cmd.words[i].text);

    levelset = true;
    if (name == "echo") {
        status = echocommand(rest, io);
    } else if (name == "rem") {
        status = 0;
    } else if (name == "set") {
        status = setcommand(rest, io);
        if (status != 0)
            errorlevel = status;
    } else if (name == "path") {
        status = pathcommand(rest, io);
    } else if (name == "goto") {
        std::vector<std::string> words = splitarguments(rest);
        if (words.empty() || !current) {
            if (io.err)
                std::fputs(current ? "No batch label specified to GOTO command.\n"
                                   : "Invalid attempt to call batch label outside of batch script.\n",
                           io.err);
            status = errorlevel = 1;
        } else {
            status = 0;
            label = words[0];
            state = tools::sameignoringcase(label, ":eof") ? flow::endbatch : flow::jump;
        }
    } else if (name == "call") {
        levelset = true;
        status = call(rest, io);
        levelset = true;
    } else if (name == "exit") {
        status = exitcommand(args);
    } else if (name == "cd" || name == "chdir") {
        status = errorlevel = cd(args, io);
    } else if (name == "md" || name == "mkdir") {
        status = errorlevel = md(args, io);
    } else if (name == "move") {
        status = errorlevel = move(args, io);
    } else if (name == "ren" || name == "rename") {
        status = errorlevel = ren(args, io);
    } else if (name == "del" || name == "erase") {
        status = del(args, io);
        if (status != 0)
            errorlevel = status;
    } else if (name == "copy") {
        status = errorlevel = copy(args, io);
    } else if (name == "pause") {
        status = pause(io);
    } else if (name == "cls") {
        status = cls(io);
    } else if (name == "if") {
        status = refuse("'if' after '&&'", cmd.raw);
    } else if (std::find(std::begin(unsupported), std::end(unsupported), name) != std::end(unsupported)) {
        status = refuse("'" + name + "'", cmd.raw);
    } else {
        levelset = false;
        pendingname = cmd.words[0].text;
        pending = findcommand(pendingname, vars.path());
        if (pending.what != found::kind::batch)
            return false;
        // A batch file run without call takes over: this one ends with it.
        std::vector<std::string> batchargs = splitarguments(rest);
        if (!current) {
            runscript(pending.path, pendingname, batchargs);
        } else if (runscript(pending.path, pendingname, batchargs) && state == flow::next) {
            state = flow::endbatch;
        }
        levelset = true;
        status = errorlevel;
    }
    return true;
}

bool session::findprogram(const std::string& name, streams io, std::string& path, int& status)
{
    found what = name == pendingname ? pending : findcommand(name, vars.path());
    status = 9009;
    switch (what.what) {
    case found::kind::program:
        path = what.path;
        return true;
    case found::kind::windows:
        if (io.err)
            std::fprintf(io.err, "'%s' is a Windows program, which cannot run here: %s\n", name.c_str(),
                         what.path.c_str());
        return false;
    case found::kind::batch:
    case found::kind::none:
        if (io.err && !what.error.empty())
            std::fprintf(io.err, "%s: %s\n", name.c_str(), what.error.c_str());
        else if (io.err)
            std::fprintf(io.err,
                         "'%s' is not recognized as an internal or external command,\n"
                         "operable program or batch file.\n",
                         name.c_str());
        return false;
    }
    return false;
}

int session::file(const std::string& name, const std::vector<std::string>& args)
{
    // "vornakit-cmd make" finds make.bat, as "cmd /c make" does.
    std::string path, error;
    if (!mappath(name, path, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", program, error.c_str(), name.c_str());
        return 1;
    }
    std::string chosen = tools::existingspelling(path);
    for (const char* ext : {"", ".bat", ".cmd"}) {
        std::string attempt = tools::existingspelling(path + ext);
        struct stat info;
        if (stat(attempt.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            chosen = attempt;
            break;
        }
    }
    // %1 is the argument as it was typed: one with a blank was quoted.
    std::vector<std::string> quoted;
    for (const std::string& arg : args)
        quoted.push_back(arg.find_first_of(" \t") != std::string::npos ? "\"" + arg + "\"" : arg);
    runscript(chosen, name, quoted);
    return status();
}

int session::line(const std::string& text)
{
    echo = false;
    parsedline parsed = parsebatchline(expand(text));
    if (parsed.incomplete || !parsed.error.empty()) {
        refused(text, parsed.incomplete ? "a '(' is never closed" : parsed.error);
        return 9009;
    }
    run(parsed.statements);
    return status();
}

}  // namespace

int runbatchfile(const std::string& file, const std::vector<std::string>& args)
{
    session batch;
    return batch.file(file, args);
}

int runbatchline(const std::string& line)
{
    session batch;
    return batch.line(line);
}

}  // namespace posix
