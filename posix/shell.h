// The batch interpreter's state and evaluator (vornakit-cmd): the batch
// files being run, variables, setlocal, loops, and the tree of each line.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "batch.h"
#include "builtins.h"
#include "expand.h"
#include "interpreter.h"
#include "lookup.h"
#include "parser.h"
#include "variables.h"

namespace posix {

struct script {
    std::string shown;  // as the user or the batch named it
    std::string path;   // where it is, absolute: %~dp0 wherever the batch went
    std::vector<std::string_view> lines;  // into content, without their line ends
    // Each label (lower case): the line after it, for each time it stands, in order.
    std::unordered_map<std::string, std::vector<std::size_t>> labels;
    std::string content;  // the whole file, as read

    script() = default;
    script(const script&) = delete;  // the lines would still point into the first
    script& operator=(const script&) = delete;
};

// One batch file being run, or one call :label in it.
struct frame {
    std::shared_ptr<const script> file;
    std::vector<std::string> args;  // [0] is %0; shift moves them
    std::string all;                // %*, which shift leaves alone
    std::size_t next = 0;           // the next line to read
    std::size_t locals = 0;         // setlocal depth when it began
};

// A command's words after its name, for a built-in.
struct invocation {
    std::string name;       // lower case
    std::string_view rest;  // the text after the name, as written
    std::vector<std::string> args;
    streams io;
};

class shell final : public batchhooks {
public:
    int runfile(const std::string& name, const std::vector<std::string>& args);
    int runline(const std::string& text, const cmdoptions& options);

    // batchhooks, for the runner of programs
    bool builtin(const command&, streams, int&) override { return false; }
    bool findprogram(const std::string& name, streams io, std::string& path, int& status) override;
    bool stopped() const override { return state != flow::next; }
    void refused(std::string_view text, const std::string& why) override;

    // The built-ins of batch mode (builtin_table.cpp names them).
    int echo(const invocation& c);
    int set(const invocation& c);
    int path(const invocation& c);
    int gotolabel(const invocation& c);
    int call(const invocation& c);
    int exit(const invocation& c);
    int shift(const invocation& c);
    int setlocal(const invocation& c);
    int endlocal(const invocation& c);
    int rem(const invocation&) { return 0; }
    int cmd(const invocation& c);

    std::optional<std::string> variable(std::string_view name) const;
    int errorlevel = 0;

private:
    enum class flow { next, jump, endbatch, exitall };
    struct local {
        variables::saved values;
        bool delayed;
        bool extensions;
        std::string folder;
    };

    variables vars;
    bool echoing = true;
    bool delayed = false;
    bool extensions = true;  // off: no %ERRORLEVEL%, %CD% and kin of cmd's own
    flow state = flow::next;
    std::string label;
    int exitcode = 0;
    frame* current = nullptr;
    int depth = 0;
    std::size_t lineno = 0;
    std::vector<local> locals;
    loopvariables loops;
    found pending;
    std::string pendingname;

    lookupvariable lookup() const;
    std::string atrun(std::string_view text) const;  // loop variables and !delayed!
    std::string expandread(std::string_view text) const;
    int run(const node& n);
    int runcommand(const node& n);
    int runpipe(const node& n);
    int runloop(const node& n);
    int forbody(const node& n, const loopvariables& values);
    int forfiles(const node& n, const std::vector<std::string>& items, bool folders);
    int forrecursive(const node& n, const std::vector<std::string>& items);
    int forlines(const node& n);
    bool test(const node& n);
    int runtext(const std::string& text, bool showerrors);
    void runframe(frame& f);
    bool jump(frame& f);
    bool runscript(const std::string& path, const std::string& shown, std::vector<std::string> args);
    void endlocals(std::size_t downto);
    void show(const node& n);
    int refuse(const std::string& why, std::string_view text);
    std::string capture(const std::string& line);
    // cmd /c's rule for the quotes around its line.
    std::string cmdline(std::string_view text, bool stripquotes) const;
    // The batch PATH a parent interpreter handed down.
    void inherit();
};

}  // namespace posix
