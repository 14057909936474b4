// for: over a set of words and files, /d folders, /r a tree, /l numbers,
// /f the lines of files, a string or a command's output.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "drives.h"
#include "paths.h"
#include "shell.h"
#include "text.h"
#include "wildcard.h"

namespace posix {

namespace {

// Splits a for set into words at delimiters and line breaks that lie outside double quotes; the
// quotes stay in the word, so `a "b c" d` gives `a`, `"b c"` and `d`.
std::vector<std::string> setwords(std::string_view set)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : set) {
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (text::delimiter(c) || c == '\n' || c == '\r')) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool haswildcard(const std::string& word) { return word.find_first_of("*?") != std::string::npos; }

// Names of the folder's subfolders, without "." and "..", sorted with tools::namebefore. Because
// lstat is used, a link to a folder is not counted as one; a folder that cannot be opened gives an
// empty list.
std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        if (lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return tools::namebefore(a, b); });
    return names;
}

// Settings that readoptions fills from the options text of for /f.
struct fileoptions {
    std::vector<int> tokens{1};  // distinct, in order
    std::size_t variables = 1;   // one per number listed, duplicates too
    bool rest = false;  // the last variable takes the rest of the line
    std::string delims = " \t";
    // A value of '\0' means no comment character; the check in forlines skips the comparison in
    // that case.
    char eol = ';';
    int skip = 0;
    bool usebackq = false;
    // Set to false by an unknown option or by a tokens list with a non-number in it; forlines then
    // refuses the whole loop.
    bool ok = true;
};

// Scans the options from left to right and matches each keyword at the current position without
// regard to case. A known keyword moves i past its value; any other non-blank text clears ok and
// stops the scan.
fileoptions readoptions(std::string_view written)
{
    fileoptions o;
    std::size_t i = 0;
    while (i < written.size()) {
        while (i < written.size() && text::blank(written[i]))
            ++i;
        std::string_view at = written.substr(i);
        auto starts = [&at](std::string_view word) { return tools::sameignoringcase(at.substr(0, word.size()), word); };
        if (starts("usebackq")) {
            o.usebackq = true;
            i += 8;
        } else if (starts("delims=")) {
            i += 7;
            std::size_t end = i;
            // delims runs to the end, or to a blank before another option.
            while (end < written.size()) {
                std::string_view tail = written.substr(end);
                // A blank stops delims only when another option follows it, and never at the first
                // character, so "delims=,; tokens=2" gives the delimiters ",;" and then reads
                // tokens.
                if (text::blank(written[end]) && end > i &&
                    (tools::sameignoringcase(tail.substr(1, 7), "tokens=") ||
                     tools::sameignoringcase(tail.substr(1, 5), "skip=") ||
                     tools::sameignoringcase(tail.substr(1, 4), "eol=") ||
                     tools::sameignoringcase(tail.substr(1, 8), "usebackq")))
                    break;
                ++end;
            }
            o.delims = std::string(written.substr(i, end - i));
            i = end;
        } else if (starts("eol=")) {
            i += 4;
            // "eol=" at the very end of the options gives '\0', which means no comment character.
            o.eol = i < written.size() ? written[i++] : '\0';
        } else if (starts("skip=")) {
            i += 5;
            // strtol with base 0 reads "0x10" as 16 and "010" as 8; the value runs to the next
            // blank.
            o.skip = static_cast<int>(std::strtol(std::string(written.substr(i)).c_str(), nullptr, 0));
            while (i < written.size() && !text::blank(written[i]))
                ++i;
        } else if (starts("tokens=")) {
            i += 7;
            o.tokens.clear();
            std::size_t end = i;
            while (end < written.size() && !text::blank(written[end]))
                ++end;
            std::string list(written.substr(i, end - i));
            i = end;
            std::size_t k = 0;
            while (k < list.size()) {
                if (list[k] == '*') {
                    o.rest = true;
                    ++k;
                    continue;
                }
                if (list[k] == ',') {
                    ++k;
                    continue;
                }
                char* stop = nullptr;
                // Each item is a number or a range. For example, "1,3-5*" gives the tokens 1, 3, 4
                // and 5 and sets rest. A reversed range such as "5-3" adds nothing, and numbers of
                // 32 and above are dropped.
                long from = std::strtol(list.c_str() + k, &stop, 10);
                // No digits where a number should be, as in "tokens=a", makes the options invalid.
                if (stop == list.c_str() + k) {
                    o.ok = false;
                    break;
                }
                k = static_cast<std::size_t>(stop - list.c_str());
                long to = from;
                if (k < list.size() && list[k] == '-') {
                    to = std::strtol(list.c_str() + k + 1, &stop, 10);
                    k = static_cast<std::size_t>(stop - list.c_str());
                }
                for (long t = from; t <= to && t < 32; ++t)
                    o.tokens.push_back(static_cast<int>(t));
            }
            // Each number listed takes a variable, duplicates too; the
            // values go to the distinct numbers in order, the rest blank.
            o.variables = o.tokens.size();
            // For example, "3,1,1" first gives 3 variables and then the tokens {1,3}.
            std::sort(o.tokens.begin(), o.tokens.end());
            o.tokens.erase(std::unique(o.tokens.begin(), o.tokens.end()), o.tokens.end());
        } else if (i < written.size()) {
            o.ok = false;
            break;
        }
    }
    return o;
}

}  // namespace

// Runs the body once with the given loop variables set over a copy of the current ones. The copy
// is restored afterwards, so values from this pass do not leak into an outer loop or into code
// after the loop.
int shell::forbody(const node& n, const loopvariables& values)
{
    loopvariables outer = loops;
    for (const auto& [name, value] : values)
        loops[name] = value;
    // With echo on cmd shows the body at each pass ("do @echo" hides it).
    show(n.children[0]);
    int status = run(n.children[0]);
    loops = std::move(outer);
    return status;
}

// Runs the body once per set word. A word without * or ? is passed as written; a pattern is mapped
// and expanded. With folders set, only matches that stat shows to be folders are kept. The state
// check lets a jump or an exit end the loop between passes.
int shell::forfiles(const node& n, const std::vector<std::string>& items, bool folders)
{
    int status = 0;
    char v = n.variable[0];
    for (const std::string& item : items) {
        if (state != flow::next)
            break;
        if (!haswildcard(item)) {
            // A plain name passes through, for /d too.
            status = forbody(n, {{v, item}});
            continue;
        }
        std::string pattern = text::unquoted(item), mapped, error;
        // A pattern that cannot be mapped is skipped without a message.
        if (!mappath(pattern, mapped, error))
            continue;
        // Only a backslash or a drive's colon makes a prefix: cmd shows
        // "a/b/*" matches by their name alone.
        std::size_t cut = pattern.find_last_of("\\:");
        // For example, the pattern "src\*.c" gives the prefix "src\", and a match "/w/src/a.c" is
        // passed to the body as "src\a.c".
        std::string prefix = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
        for (const std::string& match :
             tools::expandpattern(mapped, folders ? tools::entries::filesandfolders : tools::entries::files)) {
            if (state != flow::next)
                break;
            struct stat info;
            if (folders && (stat(match.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
                continue;
            std::size_t slash = match.find_last_of('/');
            status = forbody(n, {{v, prefix + (slash == std::string::npos ? match : match.substr(slash + 1))}});
        }
    }
    return status;
}

// Visits the root and every subfolder under it. In each folder a plain word is appended to the
// shown path without any check that it exists, while a pattern is expanded against the files in
// that folder.
int shell::forrecursive(const node& n, const std::vector<std::string>& items)
{
    std::string root = text::unquoted(atrun(n.root));
    std::string mapped, error;
    char cwd[4096];
    // If getcwd fails, "." is used in place of the current folder.
    std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
    if (root.empty()) {
        mapped = here;
    } else {
        if (!mappath(root, mapped, error))
            return 0;
        mapped = tools::existingspelling(mapped);
        // A relative result is made absolute, so the shown paths start from the root.
        if (mapped.empty() || mapped[0] != '/')
            mapped = here + "/" + mapped;
    }
    // Each path as cmd shows it: "D:\work\x\." on a drive.
    std::string shownroot = shownpath(collapsed(mapped));
    // Paths on a drive are joined with a backslash, and other paths with a slash.
    char separator = hasdrive(shownroot) ? '\\' : '/';
    // Trailing separators are removed so that joining adds exactly one; the size check keeps a
    // lone "/".
    while (shownroot.size() > 1 && (shownroot.back() == '/' || shownroot.back() == '\\'))
        shownroot.pop_back();

    int status = 0;
    char v = n.variable[0];
    // Each entry holds the real folder, for file access, and its shown form, for the variable.
    std::vector<std::pair<std::string, std::string>> pending{{mapped, shownroot}};
    while (!pending.empty() && state == flow::next) {
        auto [folder, shown] = pending.front();
        // Entries are taken from the front, and each folder's sorted subfolders are put at the
        // front, so with a root holding a and b, and a holding c, the order is root, a, a/c, b.
        pending.erase(pending.begin());
        for (const std::string& item : items) {
            if (state != flow::next)
                break;
            if (!haswildcard(item)) {
                status = forbody(n, {{v, shown + separator + text::unquoted(item)}});
                continue;
            }
            for (const std::string& match : tools::expandpattern(folder + "/" + text::unquoted(item), tools::entries::files)) {
                std::size_t slash = match.find_last_of('/');
                status = forbody(n, {{v, shown + separator + match.substr(slash + 1)}});
                if (state != flow::next)
                    break;
            }
        }
        std::vector<std::string> below = subfolders(folder);
        std::vector<std::pair<std::string, std::string>> next;
        for (const std::string& name : below)
            next.emplace_back(folder + "/" + name, shown + separator + name);
        // Depth first, as cmd walks a tree.
        pending.insert(pending.begin(), next.begin(), next.end());
    }
    return status;
}

// Reads the options, gathers the texts to read (a command's output, a literal string, or the
// contents of each file) and then runs the body once per line that has a non-empty token.
int shell::forlines(const node& n)
{
    fileoptions o = readoptions(atrun(n.options));
    if (!o.ok) {
        refused(n.options, "for /f: options not understood");
        return errorlevel = 1;
    }
    std::string set(text::trimmed(atrun(n.set)));
    std::vector<std::string> sources;  // the text of each
    char open = set.empty() ? '\0' : set.front();
    // Without usebackq, 'x' runs a command and "x" is a literal string. With usebackq, `x` runs a
    // command, 'x' is literal and "x" names a file. The closing quote is removed only if it is
    // there, so "'dir" still runs dir.
    if ((open == '\'' && !o.usebackq) || (open == '`' && o.usebackq)) {
        std::string line = set.substr(1, set.size() >= 2 && set.back() == open ? set.size() - 2 : set.size() - 1);
        sources.push_back(capture(line));
    } else if ((open == '"' && !o.usebackq) || (open == '\'' && o.usebackq)) {
        sources.push_back(set.substr(1, set.size() >= 2 && set.back() == open ? set.size() - 2 : set.size() - 1));
    } else {
        for (const std::string& name : setwords(set)) {
            std::string mapped, error;
            std::string file = text::unquoted(name);
            std::ifstream in;
            if (mappath(file, mapped, error))
                in.open(tools::existingspelling(mapped), std::ios::binary);
            // Any file that cannot be opened ends the whole loop with errorlevel 1 before any pass
            // runs.
            if (!in) {
                std::fprintf(stderr, "The system cannot find the file %s.\n", file.c_str());
                return errorlevel = 1;
            }
            sources.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    int status = 0;
    for (const std::string& source : sources) {
        // The skip count starts again for each source, so every file skips its own first lines.
        int skipped = 0;
        std::size_t start = 0;
        while (start < source.size() && state == flow::next) {
            std::size_t end = source.find('\n', start);
            if (end == std::string::npos)
                end = source.size();
            std::string line = source.substr(start, end - start);
            start = end + 1;
            // A CR before the LF is dropped, so CRLF and LF files give the same lines.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // cmd reads a line as a C string: a NUL ends it, the rest of that line is lost.
            std::size_t nul = line.find('\0');
            if (nul != std::string::npos)
                line.erase(nul);
            // Skipped lines are counted before the empty-line and eol checks, so blank lines count
            // toward skip.
            if (skipped < o.skip) {
                ++skipped;
                continue;
            }
            if (line.empty() || (o.eol && line[0] == o.eol))
                continue;
            // The tokens: runs of non-delimiters, numbered from 1.
            std::vector<std::pair<std::size_t, std::size_t>> spans;
            std::size_t k = 0;
            while (k < line.size()) {
                while (k < line.size() && o.delims.find(line[k]) != std::string::npos)
                    ++k;
                if (k >= line.size())
                    break;
                std::size_t from = k;
                while (k < line.size() && o.delims.find(line[k]) == std::string::npos)
                    ++k;
                spans.emplace_back(from, k);
            }
            loopvariables values;
            char v = n.variable[0];
            int lasttoken = 0;
            bool any = false;
            // Tokens go to consecutive letters starting at the loop variable. With tokens=1,3 and
            // %a, %a gets the first token and %b the third.
            for (int t : o.tokens) {
                if (t >= 1 && static_cast<std::size_t>(t) <= spans.size()) {
                    values[v] = line.substr(spans[t - 1].first, spans[t - 1].second - spans[t - 1].first);
                    any = true;
                } else {
                    values[v] = "";
                }
                lasttoken = t;
                ++v;
            }
            // Tokens past the line's last are not set at all.
            for (auto it = values.begin(); it != values.end();)
                it = it->second.empty() ? values.erase(it) : std::next(it);
            bool duplicates = o.variables > o.tokens.size();
            for (std::size_t extra = o.tokens.size(); extra < o.variables; ++extra)
                values[v++] = "";
            if (o.rest) {
                // A duplicate number leaves the rest blank; so does a line
                // that ends at the last token.
                std::size_t after = !duplicates && lasttoken >= 0 && static_cast<std::size_t>(lasttoken) < spans.size()
                                        ? spans[lasttoken].first
                                        : line.size();
                values[v] = line.substr(std::min(after, line.size()));
                any = any || !values[v].empty();
            }
            // A line that sets no non-empty variable does not run the body.
            if (!any)
                continue;
            status = forbody(n, values);
        }
    }
    return status;
}

int shell::runloop(const node& n)
{
    switch (n.loopkind) {
    case 'l': {
        std::vector<std::string> words = setwords(atrun(n.set));
        // /l takes the start, step and end from the first three words, read by strtol with base 0;
        // a missing word counts as 0. For example, "1 2 7" gives 1, 3, 5, 7 and "5 -1 1" gives 5,
        // 4, 3, 2, 1.
        long v[3] = {0, 0, 0};
        for (std::size_t i = 0; i < 3 && i < words.size(); ++i)
            v[i] = std::strtol(words[i].c_str(), nullptr, 0);
        int status = 0;
        // A step of 0 or more counts up while x is at most the end; a negative step counts down
        // while x is at least the end.
        for (long x = v[0]; v[1] >= 0 ? x <= v[2] : x >= v[2]; x += v[1]) {
            if (state != flow::next)
                break;
            status = forbody(n, {{n.variable[0], std::to_string(x)}});
            if (v[1] == 0)
                break;  // a step of 0 would never end
        }
        return status;
    }
    case 'f':
        return forlines(n);
    case 'r':
        return forrecursive(n, setwords(atrun(n.set)));
    case 'd':
        return forfiles(n, setwords(atrun(n.set)), true);
    default:
        // Any other loop kind is the plain for over words and file patterns, with folders
        // excluded.
        return forfiles(n, setwords(atrun(n.set)), false);
    }
}

}  // namespace posix
