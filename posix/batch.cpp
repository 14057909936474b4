#include "batch.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "builtin_table.h"
#include "cmdline.h"
#include "drives.h"
#include "lookup.h"
#include "paths.h"
#include "redirection.h"
#include "shell.h"
#include "status.h"
#include "text.h"
#include "wildcard.h"
#include "worktally.h"

namespace posix {

namespace {

constexpr const char* program = "vornakit-cmd";
// cmd gives up on a batch that calls itself without end; so do we.
constexpr int deepest = 200;
// cmd's longest line, and its longest variable.
constexpr std::size_t longestline = 8191;
// A block may run over many lines; past this the batch ends.
constexpr std::size_t longestblock = 1 << 20;

using text::blank;

// As cmd shows it: "D:\work\game" on a mapped drive.
std::string currentfolder() { return shownfolder(); }

// A label's name: after the ':', to a blank or an operator.
std::string labelname(std::string_view text)
{
    text = text::leftblanks(text);
    if (!text.empty() && text[0] == ':')
        text.remove_prefix(1);
    // "::x" is a comment, never a label, and "goto ::x" finds none.
    if (!text.empty() && text[0] == ':')
        return "";
    text = text::leftblanks(text);
    std::size_t end = 0;
    while (end < text.size() && !blank(text[end]) && std::string_view("&|<>:+\r").find(text[end]) == std::string_view::npos)
        ++end;
    return text::lowered(text.substr(0, end));
}

bool readscript(const std::string& path, const std::string& shown, script& into, std::string& why)
{
    // Read whole in a few calls: the lines are views into this one buffer.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    std::string& content = into.content;
    struct stat st;
    content.resize(fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    std::size_t have = 0;
    for (;;) {
        if (have == content.size())
            content.resize(content.size() * 2);
        ssize_t got = read(fd, content.data() + have, content.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    close(fd);
    content.resize(have);
    // DOS editors of the time could leave a Ctrl-Z at the end.
    while (!content.empty() && content.back() == '\x1a')
        content.pop_back();
    into.shown = shown;
    char cwd[PATH_MAX];
    into.path = !path.empty() && path[0] == '/' ? path : std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
    into.lines.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        std::string_view line = std::string_view(content).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // "@  :  name" is a label too.
        std::string_view head = text::leftblanks(line);
        while (!head.empty() && (head[0] == '@' || blank(head[0])))
            head.remove_prefix(1);
        if (!head.empty() && head[0] == ':')
            if (std::string name = labelname(head); !name.empty())
                into.labels[std::move(name)].push_back(into.lines.size() + 1);
        into.lines.push_back(line);
        start = end == std::string::npos ? content.size() : end + 1;
    }
    return true;
}

// cmd reads errorlevel's number in decimal, leading zeros and a sign
// allowed; "0x1" or "1a" is none.
bool decimalnumber(const std::string& text)
{
    std::size_t k = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (k >= text.size())
        return false;
    for (; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    return true;
}

// How many '(' the text read so far leaves open, quotes and escapes aside,
// kept as lines are added so a long block is scanned once.
struct parentheses {
    int open = 0;
    bool quoted = false;

    void add(std::string_view text)
    {
        for (std::size_t k = 0; k < text.size(); ++k) {
            char c = text[k];
            if (c == '"')
                quoted = !quoted;
            else if (c == '\n')
                quoted = false;
            else if (quoted)
                continue;
            else if (c == '^')
                ++k;
            else if (c == '(')
                ++open;
            else if (c == ')' && open > 0)
                --open;
        }
    }
};

// Whether a line ends in an escape that joins the next one to it.
bool continues(std::string_view line)
{
    bool quoted = false;
    std::size_t carets = 0;
    for (char c : line) {
        if (c == '"' && carets % 2 == 0)
            quoted = !quoted;
        carets = c == '^' && !quoted ? carets + 1 : 0;
    }
    return carets % 2 == 1;
}

std::string joined(const std::vector<std::string>& words, std::size_t from)
{
    std::string all;
    for (std::size_t i = from; i < words.size(); ++i)
        all += (i > from ? " " : "") + words[i];
    return all;
}

bool chain(const node& n)
{
    return n.type == node::kind::sequence || n.type == node::kind::andthen || n.type == node::kind::orelse ||
           n.type == node::kind::pipe;
}

const char* operatortext(const node& n)
{
    switch (n.type) {
    case node::kind::sequence: return " & ";
    case node::kind::andthen: return " && ";
    case node::kind::orelse: return " || ";
    default: return " | ";
    }
}

std::string render(const node& n);

// A chain as echo shows it: a command after '@' is hidden, and so is the
// rest of its chain at that depth ("a && @b || c" shows "a && ").
std::string renderchain(const node& n, bool& hidden)
{
    if (!chain(n)) {
        if (n.quiet)
            hidden = true;
        return hidden ? "" : render(n);
    }
    std::string out = renderchain(n.children[0], hidden);
    if (hidden)
        return out;
    out += operatortext(n);
    return out + renderchain(n.children[1], hidden);
}

std::string render(const node& n)
{
    if (chain(n)) {
        bool hidden = false;
        return renderchain(n, hidden);
    }
    if (n.quiet)
        return "";
    switch (n.type) {
    case node::kind::empty:
        return "";
    case node::kind::command: {
        std::string out(text::leftblanks(n.text));
        std::string_view rest;
        std::string name = commandname(out, rest);
        if (!rest.empty() && blank(rest[0]))
            out += ' ';
        for (const redirect& r : n.redirects)
            out += " " + std::to_string(r.handle) + (r.op == 'a' ? ">>" : r.op == '<' ? "<" : ">") +
                   (r.op == '&' ? "&" : "") + r.target;
        return out;
    }
    case node::kind::block: {
        std::string out = "(";
        for (const node& c : n.children)
            out += render(c);
        return out + ") ";
    }
    case node::kind::sequence:
    case node::kind::andthen:
    case node::kind::orelse:
    case node::kind::pipe:
        return "";  // rendered above
    case node::kind::condition: {
        std::string out = std::string("if ") + (n.ignorecase ? "/I " : "") + (n.negate ? "not " : "");
        switch (n.check) {
        case node::test::exist: out += "exist " + n.left; break;
        case node::test::defined: out += "defined " + n.left; break;
        case node::test::errorlevel: out += "errorlevel " + n.left; break;
        case node::test::cmdextversion: out += "cmdextversion " + n.left; break;
        case node::test::compare: out += n.left + " " + n.op + " " + n.right; break;
        }
        out += " " + render(n.children[0]);
        if (n.children.size() > 1)
            out += " else " + render(n.children[1]);
        return out;
    }
    case node::kind::loop:
        return "for " + std::string(n.loopkind ? std::string("/") + n.loopkind + " " : "") + "%" + n.variable +
               " in (" + n.set + ") do " + render(n.children[0]);
    }
    return "";
}

}  // namespace

// %DATE% and %TIME% as an English Windows shows them: "Fri 12/18/2026",
// " 9:05:30.12".
static std::string clocktext(bool date)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[32];
    if (date)
        std::strftime(text, sizeof text, "%a %m/%d/%Y", &local);
    else
        std::snprintf(text, sizeof text, "%2d:%02d:%02d.%02d", local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<int>(now.tv_nsec / 10000000));
    return text;
}

std::optional<std::string> shell::variable(std::string_view name) const
{
    if (std::optional<std::string> value = vars.get(name))
        return value;
    // Set by cmd as they are read, unless the batch file defined its own;
    // none of them without cmd's extensions.
    if (!extensions)
        return std::nullopt;
    if (tools::sameignoringcase(name, "CD"))
        return currentfolder();
    if (tools::sameignoringcase(name, "ERRORLEVEL"))
        return std::to_string(errorlevel);
    if (tools::sameignoringcase(name, "RANDOM"))
        return std::to_string(std::rand() % 32768);
    if (tools::sameignoringcase(name, "CMDEXTVERSION"))
        return "2";
    if (tools::sameignoringcase(name, "DATE") || tools::sameignoringcase(name, "TIME"))
        return clocktext(tools::sameignoringcase(name, "DATE"));
    return std::nullopt;
}

lookupvariable shell::lookup() const
{
    return [this](std::string_view name) { return variable(name); };
}

std::string shell::expandread(std::string_view line) const
{
    ++worktally().linesread;
    if (!current)
        return expandpercent(line, lookup(), nullptr, "");
    return expandpercent(line, lookup(), &current->args, current->all, &current->file->path);
}

std::string shell::atrun(std::string_view raw) const
{
    std::string out = expandloop(raw, loops, lookup());
    return delayed ? expanddelayed(out, lookup()) : out;
}

void shell::refused(std::string_view line, const std::string& why)
{
    if (current)
        std::fprintf(stderr, "%s: %s:%zu: %s: %.*s\n", program, current->file->shown.c_str(), lineno,
                     why.c_str(), static_cast<int>(line.size()), line.data());
    else
        std::fprintf(stderr, "%s: %s: %.*s\n", program, why.c_str(), static_cast<int>(line.size()),
                     line.data());
    std::fflush(stderr);
}

int shell::refuse(const std::string& why, std::string_view line)
{
    refused(line, why);
    errorlevel = notfoundstatus;
    return notfoundstatus;
}

int shell::run(const node& n)
{
    if (state != flow::next)
        return 0;
    switch (n.type) {
    case node::kind::empty:
        return 0;
    case node::kind::command:
        return runcommand(n);
    case node::kind::block: {
        redirection redirected;
        std::vector<redirect> targets = n.redirects;
        for (redirect& r : targets)
            r.target = atrun(r.target);
        if (!redirected.open(targets))
            return errorlevel = 1;
        int status = 0;
        for (const node& child : n.children) {
            if (state != flow::next)
                break;
            status = run(child);
        }
        return status;
    }
    case node::kind::sequence:
        run(n.children[0]);
        return run(n.children[1]);
    case node::kind::andthen: {
        int status = run(n.children[0]);
        return status == 0 ? run(n.children[1]) : status;
    }
    case node::kind::orelse: {
        int status = run(n.children[0]);
        return status != 0 ? run(n.children[1]) : status;
    }
    case node::kind::pipe:
        return runpipe(n);
    case node::kind::condition:
        if ((n.check == node::test::errorlevel || n.check == node::test::cmdextversion) &&
            !decimalnumber(atrun(n.left)))
            return 0;
        if (test(n) != n.negate)
            return run(n.children[0]);
        return n.children.size() > 1 ? run(n.children[1]) : 0;
    case node::kind::loop:
        return runloop(n);
    }
    return 0;
}

bool shell::test(const node& n)
{
    std::string left = atrun(n.left), right = atrun(n.right);
    switch (n.check) {
    case node::test::exist:
        // No name at all is the current folder, which exists.
        return left.empty() || pathexists(text::unquoted(left));
    case node::test::errorlevel:
        return errorlevel >= std::strtol(left.c_str(), nullptr, 10);
    case node::test::cmdextversion:
        return 2 >= std::strtol(left.c_str(), nullptr, 10);
    case node::test::defined:
        return variable(left).has_value();
    case node::test::compare: {
        if (n.op == "==")
            return n.ignorecase ? tools::sameignoringcase(left, right) : left == right;
        // Numbers compare as numbers when both sides are whole numbers.
        char* endleft = nullptr;
        char* endright = nullptr;
        long a = std::strtol(left.c_str(), &endleft, 0), b = std::strtol(right.c_str(), &endright, 0);
        int order;
        if (!left.empty() && !right.empty() && *endleft == '\0' && *endright == '\0') {
            order = a < b ? -1 : a > b ? 1 : 0;
        } else {
            std::string l = n.ignorecase ? text::lowered(left) : left;
            std::string r = n.ignorecase ? text::lowered(right) : right;
            order = l.compare(r) < 0 ? -1 : l.compare(r) > 0 ? 1 : 0;
        }
        if (n.op == "equ") return order == 0;
        if (n.op == "neq") return order != 0;
        if (n.op == "lss") return order < 0;
        if (n.op == "leq") return order <= 0;
        if (n.op == "gtr") return order > 0;
        return order >= 0;
    }
    }
    return false;
}

int shell::runcommand(const node& n)
{
    std::string line = atrun(n.text);
    std::vector<redirect> targets = n.redirects;
    for (redirect& r : targets)
        r.target = atrun(r.target);
    std::fflush(stdout);
    redirection redirected;
    if (!redirected.open(targets))
        return errorlevel = 1;
    streams io{stdout, stderr};
    std::string_view body = text::leftblanks(line);
    while (!body.empty() && (body.front() == '@' || body.front() == '\r'))
        body.remove_prefix(1);
    if (body.empty())
        return 0;
    std::string_view rest;
    std::string name = commandname(body, rest);
    std::vector<word> words = splitwords(body);
    if (isdrivechange(std::string(text::trimmed(body))))
        return errorlevel = changedrive(std::string(text::trimmed(body)), io);
    if (const posix::builtin* b = name.empty() ? nullptr : findbuiltin(name)) {
        invocation c{name, rest, {}, io};
        // "cd.." is cd with "..": what follows the name in its first word counts.
        if (!words.empty() && words[0].text.size() > name.size())
            c.args.push_back(words[0].text.substr(name.size()));
        for (std::size_t i = 1; i < words.size(); ++i)
            c.args.push_back(words[i].text);
        int status = b->run(this, c);
        std::fflush(stdout);
        std::fflush(stderr);
        if (b->sets == posix::builtin::level::always || (b->sets == posix::builtin::level::onfailure && status != 0))
            errorlevel = status;
        return status;
    }
    if (isunsupported(name) || name == "if" || name == "for")
        return refuse("'" + name + "' is not supported here", body);
    if (words.empty())
        return 0;
    // Programs and batch files: the first word is the name, whatever it holds.
    std::string first = words[0].text;
    std::size_t after = 0;
    {
        bool quoted = false;
        while (after < body.size() && (quoted || !blank(body[after]))) {
            if (body[after] == '"')
                quoted = !quoted;
            ++after;
        }
    }
    pendingname = first;
    pending = findcommand(first, vars.path());
    if (pending.what == found::kind::batch) {
        // A batch file run without call takes over: this one ends with it.
        std::vector<std::string> args = text::arguments(body.substr(after));
        if (runscript(pending.path, first, args) && current && state == flow::next)
            state = flow::endbatch;
        return errorlevel;
    }
    command cmd;
    cmd.words = std::move(words);
    cmd.raw = std::string(body);
    int status = runexternal(cmd, io, this);
    errorlevel = status;
    return status;
}

int shell::runpipe(const node& n)
{
    // Each side runs as cmd runs it: in an interpreter of its own (a copy of
    // this one), both at once, so a set on either side stays there.
    int ends[2];
    if (pipe(ends) != 0) {
        std::fprintf(stderr, "%s: cannot make a pipe: %s\n", program, std::strerror(errno));
        return errorlevel = 1;
    }
    std::fflush(nullptr);
    pid_t sides[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        sides[k] = fork();
        if (sides[k] < 0) {
            std::fprintf(stderr, "%s: cannot start a side of a pipe: %s\n", program, std::strerror(errno));
            break;
        }
        if (sides[k] == 0) {
            dup2(ends[k == 0 ? 1 : 0], k == 0 ? 1 : 0);
            close(ends[0]);
            close(ends[1]);
            // As under cmd /c: no batch file around it (call :label fails),
            // echo on (a for's body is shown) and no delayed expansion.
            current = nullptr;
            echoing = true;
            delayed = false;
            // cmd hands a side to its new interpreter as text, a block
            // written back with a blank before its ')': "(echo x)" prints
            // "x ".
            node side = n.children[static_cast<std::size_t>(k)];
            if (side.type == node::kind::block && !side.children.empty() &&
                side.children.back().type == node::kind::command)
                side.children.back().text += ' ';
            // A side's status is its command's, as && and || read it.
            int status = run(side);
            std::fflush(nullptr);
            _exit(exitstatusof(status));
        }
    }
    close(ends[0]);
    close(ends[1]);
    int result = 1;
    for (int k = 0; k < 2; ++k) {
        if (sides[k] <= 0)
            continue;
        int status = 0;
        while (waitpid(sides[k], &status, 0) < 0 && errno == EINTR) {
        }
        if (k == 1)
            result = WIFEXITED(status) ? errorlevelof(WEXITSTATUS(status)) : 128 + WTERMSIG(status);
    }
    return errorlevel = result;
}

bool shell::jump(frame& f)
{
    std::string target = labelname(label);
    auto found = f.file->labels.find(target);
    ++worktally().labelprobes;
    if (found == f.file->labels.end()) {
        std::fprintf(stderr, "The system cannot find the batch label specified - %s\n", target.c_str());
        return false;
    }
    // From the goto onwards first, then from the top.
    const std::vector<std::size_t>& at = found->second;
    auto after = std::upper_bound(at.begin(), at.end(), f.next, [](std::size_t a, std::size_t b) {
        ++worktally().labelprobes;
        return a < b;
    });
    f.next = after != at.end() ? *after : at.front();
    return true;
}

void shell::show(const node& n)
{
    if (!echoing || n.quiet || n.type == node::kind::empty)
        return;
    // In a for, the body is shown at each pass with its variable's value.
    std::string shown = loops.empty() ? render(n) : expandloop(render(n), loops, lookup());
    std::printf("\r\n%s>%s\r\n", currentfolder().c_str(), shown.c_str());
    std::fflush(stdout);
}

void shell::runframe(frame& f)
{
    frame* caller = current;
    current = &f;
    const std::vector<std::string_view>& lines = f.file->lines;
    while (f.next < lines.size() && state == flow::next) {
        std::size_t first = f.next++;
        std::string_view start = text::leftblanks(lines[first]);
        // A label, a :: comment, or a line starting with ')' outside any
        // block, which cmd passes over whole.
        if (start.empty() || start[0] == ':' || start[0] == ')')
            continue;
        lineno = first + 1;
        // Each line is expanded as it is read, before any of its block runs.
        std::string text = expandread(lines[first]);
        std::vector<std::size_t> starts{0};
        std::size_t linestart = 0;  // where the expanded line being read starts
        std::string toolong;        // why the statement is refused, once read
        std::size_t toolongline = 0;
        auto checklength = [&](std::size_t number) {
            if (!toolong.empty())
                return;
            if (lines[number - 1].size() > longestline)
                toolong = "a line longer than 8191 characters";
            else if (text.size() - linestart > longestline)
                toolong = "a line longer than 8191 characters once expanded";
            else if (text.size() > longestblock)
                toolong = "a block longer than 1 MiB";
            if (!toolong.empty())
                toolongline = number;
        };
        parentheses scan;
        auto append = [&]() {
            // A line of a block that ends in ^ joins the next one.
            bool joins = continues(std::string_view(text).substr(linestart));
            if (joins)
                text.pop_back();
            starts.push_back(text.size() + (joins ? 0 : 1));
            if (!joins) {
                text += '\n';
                linestart = text.size();
            }
            std::size_t from = text.size();
            text += expandread(lines[f.next++]);
            scan.add(std::string_view(text).substr(from - (joins ? 0 : 1)));
            checklength(f.next);
        };
        // Joined lines make one line: past cmd's longest it is refused below.
        while (text.size() <= longestline && continues(text) && f.next < lines.size()) {
            text.pop_back();
            std::string next = expandread(lines[f.next++]);
            // An escaped empty line is a line break kept in the command,
            // and the line after it joins too.
            if (next.empty() && f.next < lines.size()) {
                text += "^\n";
                next = expandread(lines[f.next++]);
            }
            text += next;
        }
        checklength(first + 1);
        scan.add(text);
        parsedline parsed = parsebatch(text);
        // An open block is parsed again when its '(' look closed, or when it
        // has doubled since it was last parsed: the work stays linear in its
        // length. A scan that said closed when the parser did not is not
        // trusted again for this statement.
        std::size_t parseat = 2 * text.size();
        bool trusted = true;
        while (parsed.incomplete && toolong.empty() && f.next < lines.size()) {
            append();
            if (!toolong.empty()) {
                // Read past the statement's end, the long line is the next one's.
                parsed = parsebatch(text);
                if (!parsed.incomplete && parsed.end <= starts.back())
                    toolong.clear();
                break;
            }
            bool closed = trusted && scan.open == 0;
            if (closed || text.size() >= parseat) {
                parsed = parsebatch(text);
                if (closed && parsed.incomplete)
                    trusted = false;
                parseat = std::max(parseat, 2 * text.size());
            }
        }
        if (parsed.incomplete && toolong.empty())
            parsed = parsebatch(text);
        if (!toolong.empty()) {
            lineno = toolongline;
            if (toolong.rfind("a line", 0) == 0)
                std::fputs("The input line is too long.\n", stderr);
            refused(std::string_view(text).substr(0, std::min<std::size_t>(60, text.find('\n'))), toolong);
            errorlevel = 1;
            state = flow::endbatch;
            break;
        }
        if (!parsed.incomplete && parsed.error.empty() && parsed.end < text.size()) {
            // Lines read past the statement's end are read again as lines.
            std::size_t used = 0;
            while (used < starts.size() && starts[used] < parsed.end)
                ++used;
            f.next -= starts.size() - used;
        }
        if (parsed.incomplete) {
            refused(std::string_view(text).substr(0, text.find('\n')), "a '(' is never closed");
            errorlevel = notfoundstatus;
            break;
        }
        if (!parsed.error.empty()) {
            refused(std::string_view(text).substr(0, text.find('\n')), parsed.error);
            errorlevel = notfoundstatus;
            if (parsed.toodeep) {
                state = flow::endbatch;
                break;
            }
            // The body of a refused if, for or block goes with it, to its ')'.
            while (scan.open > 0 && f.next < lines.size() && toolong.empty())
                append();
            if (!toolong.empty()) {
                lineno = toolongline;
                refused(std::string_view(lines[toolongline - 1]).substr(0, 60), toolong);
                state = flow::endbatch;
                break;
            }
            continue;
        }
        show(parsed.tree);
        run(parsed.tree);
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
    endlocals(f.locals);
    current = caller;
}

void shell::endlocals(std::size_t downto)
{
    while (locals.size() > downto) {
        vars.restore(locals.back().values);
        delayed = locals.back().delayed;
        extensions = locals.back().extensions;
        if (chdir(locals.back().folder.c_str()) != 0) {
            // The folder went away meanwhile: stay where we are, as cmd does.
        }
        locals.pop_back();
    }
}

bool shell::runscript(const std::string& path, const std::string& shown, std::vector<std::string> args)
{
    if (depth >= deepest) {
        std::fprintf(stderr, "%s: batch files call each other too deeply: %s\n", program, shown.c_str());
        errorlevel = 1;
        return false;
    }
    auto file = std::make_shared<script>();
    std::string why;
    if (!readscript(path, shown, *file, why)) {
        std::fprintf(stderr, "%s: cannot read the batch file: %s: %s\n", program, shown.c_str(), why.c_str());
        errorlevel = 1;
        return false;
    }
    frame f;
    f.file = file;
    f.all = joined(args, 0);
    args.insert(args.begin(), shown);
    f.args = std::move(args);
    f.locals = locals.size();
    ++depth;
    runframe(f);
    --depth;
    return true;
}

int shell::runtext(const std::string& line, bool)
{
    parsedline parsed = parsebatch(line);
    if (parsed.incomplete || !parsed.error.empty())
        return refuse(parsed.incomplete ? "a '(' is never closed" : parsed.error, line);
    return run(parsed.tree);
}

std::string shell::capture(const std::string& line)
{
    std::FILE* into = std::tmpfile();
    if (!into)
        return "";
    bool wasechoing = echoing;
    {
        redirection redirected;
        // for /f runs its command as cmd /c does, quotes and all.
        if (redirected.tofd(1, fileno(into)))
            runtext(cmdline(line, false), true);
    }
    echoing = wasechoing;
    std::rewind(into);
    std::string out;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, into)) > 0)
        out.append(buffer, got);
    std::fclose(into);
    return out;
}

bool shell::findprogram(const std::string& name, streams io, std::string& found_, int& status)
{
    found what = name == pendingname ? pending : findcommand(name, vars.path());
    status = notfoundstatus;
    switch (what.what) {
    case found::kind::program:
        found_ = what.path;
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

int shell::runfile(const std::string& name, const std::vector<std::string>& args)
{
    std::string path, error;
    if (!mappath(name, path, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", program, error.c_str(), name.c_str());
        return 1;
    }
    inherit();
    std::string chosen = findbatchfile(path);
    if (chosen.empty())
        chosen = tools::existingspelling(path);
    // %1 is the argument as it was typed: one with a blank was quoted.
    std::vector<std::string> quoted;
    for (const std::string& arg : args)
        quoted.push_back(arg.find_first_of(" \t") != std::string::npos ? "\"" + arg + "\"" : arg);
    runscript(chosen, name, quoted);
    return state == flow::exitall ? exitcode : errorlevel;
}

int shell::runline(const std::string& line, const cmdoptions& options)
{
    inherit();
    // A batch file the line runs shows its commands unless /q; the line
    // itself is never shown.
    echoing = !options.quiet;
    delayed = options.delayed;
    runtext(expandread(cmdline(line, options.stripquotes)), true);
    return state == flow::exitall ? exitcode : errorlevel;
}

int runbatchfile(const std::string& file, const std::vector<std::string>& args)
{
    beginsession(file);
    shell batch;
    return batch.runfile(file, args);
}

int runbatchline(const std::string& line, const cmdoptions& options)
{
    beginsession();
    shell batch;
    return batch.runline(line, options);
}

}  // namespace posix
