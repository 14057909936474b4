/*
 * Expands batch text as cmd does, in three passes: expandpercent walks the text once for %NAME%,
 * %0-%9, %*, %% and %~ forms; expandloop puts in for-loop variables; expanddelayed replaces !NAME!
 * and drops carets. Each pass asks the lookup callback for values, sends a ':' modifier through
 * modifyvalue and a %~ form through pathmodifiers. pathmodifiers maps a Windows path to this
 * system, collapses it, names it with its drive when a mapped drive holds it, and stats the file
 * for a, t and z. A null args puts expandpercent in cmd /c mode, where unknown names stay as
 * written.
 */
#include "expand.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "drives.h"
#include "lookup.h"
#include "paths.h"
#include "text.h"

namespace posix {

namespace {

// The letters a %~ run may hold, in either case; the "$VAR:" search form is matched apart from
// these by the callers.
bool pathmodifier(char c) { return std::string_view("fdpnxsatzFDPNXSATZ").find(c) != std::string_view::npos; }

long number(std::string_view text, bool& ok)
{
    // strtol needs a terminated string, which a string_view does not promise. ok holds only when
    // the whole text is a number: "3x" and "" both fail.
    std::string copy(text);
    char* end = nullptr;
    long value = std::strtol(copy.c_str(), &end, 10);
    ok = !copy.empty() && *end == '\0';
    return value;
}

std::string absolute(const std::string& windows)
{
    // A path mappath cannot map is kept as written, and a relative one is joined to the current
    // folder, so the result always starts with '/'.
    std::string path, error;
    if (!mappath(windows, path, error))
        path = windows;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        path = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
    }
    // "." and ".." collapsed by text, as Windows does.
    std::vector<std::string> parts;
    // Starting at 1 skips the leading '/'; the <= bound takes the final part too. Example: cwd
    // /home/u and "a/../b/." give parts home, u, b, so "/home/u/b"; a ".." at the root is dropped.
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        out += "/";
    return out.empty() ? "/" : out;
}

// "c:\\a\\..\\b" as "c:\\b": the drive kept as written, "." and ".." by text.
std::string windowsfull(const std::string& value)
{
    std::string rest = value.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    rest = collapsed(rest);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return value.substr(0, 2) + rest;
}

}  // namespace

std::string modifyvalue(const std::string& value, std::string_view modifier)
{
    // Substring form. For "abcdef": "~1,3" gives "bcd"; "~-2" starts at 4 and runs to the end,
    // "ef"; "~0,-1" stops one before the end, "abcde". An unparsable number returns the value
    // unchanged.
    if (!modifier.empty() && modifier[0] == '~') {
        std::string_view window = modifier.substr(1);
        std::size_t comma = window.find(',');
        bool ok = true, okcount = true;
        long start = number(text::trimmed(window.substr(0, comma)), ok);
        long size = static_cast<long>(value.size());
        // An empty start, as in "~,2", means 0, which number would reject.
        if (window.substr(0, comma).empty())
            start = 0, ok = true;
        long count = comma == std::string_view::npos ? size : number(text::trimmed(window.substr(comma + 1)), okcount);
        if (!ok || !okcount)
            return value;
        if (start < 0)
            start = std::max(0L, size + start);
        start = std::min(start, size);
        // A negative count counts back from the end; an end at or before start gives an empty
        // result, not an error.
        long end = count < 0 ? size + count : std::min(size, start + count);
        return end <= start ? std::string() : value.substr(static_cast<std::size_t>(start),
                                                           static_cast<std::size_t>(end - start));
    }
    std::size_t equals = modifier.find('=');
    if (equals == std::string_view::npos)
        return value;
    std::string_view from = modifier.substr(0, equals), to = modifier.substr(equals + 1);
    // With a leading '*', everything up to and including the first match is replaced: "hello
    // world" with "*o=X" gives "X world". Without it each match, found ignoring case, is replaced,
    // and an empty replacement deletes it.
    bool fromstart = !from.empty() && from[0] == '*';
    if (fromstart)
        from.remove_prefix(1);
    if (from.empty())
        return value;
    std::string out;
    std::size_t k = 0;
    while (k < value.size()) {
        if (k + from.size() <= value.size() &&
            tools::sameignoringcase(std::string_view(value).substr(k, from.size()), from)) {
            out += to;
            k += from.size();
            if (fromstart)
                return out + value.substr(k);
            continue;
        }
        // In the '*' form characters before a match are not copied, since the match replaces them;
        // with no match the original value comes back.
        if (fromstart) {
            ++k;
            continue;
        }
        out += value[k++];
    }
    return fromstart ? value : out;
}

std::string pathmodifiers(std::string_view mods, const std::string& raw, const lookupvariable& lookup)
{
    std::string value = text::unquoted(raw);
    std::string searched;
    // The $VAR: form: the list variable named between '$' and ':' is split by pathfolders, and the
    // first folder where the name exists wins. Nothing found gives "", and with no other letters
    // "f" is implied, so %~$PATH:1 gives the full path.
    std::size_t dollar = mods.find('$');
    if (dollar != std::string_view::npos) {
        std::string_view var = mods.substr(dollar + 1);
        if (!var.empty() && var.back() == ':')
            var.remove_suffix(1);
        mods = mods.substr(0, dollar);
        std::optional<std::string> list = lookup(var);
        for (const std::string& folder : list ? pathfolders(*list) : std::vector<std::string>()) {
            std::string candidate = folder + "/" + value;
            struct stat info;
            if (stat(tools::existingspelling(candidate).c_str(), &info) == 0) {
                searched = absolute(candidate);
                break;
            }
        }
        if (searched.empty())
            return "";
        value = searched;
        if (mods.empty())
            mods = "f";
    }
    // No letters: the unquoted value, as %~1 gives.
    if (mods.empty())
        return value;
    if (value.empty())
        return "";
    std::string lower = text::lowered(mods);
    auto has = [&lower](char c) { return lower.find(c) != std::string::npos; };
    // A path named with its drive keeps the Windows form, as cmd shows it;
    // any other is on this system, as %CD% is.
    bool windows = hasdrive(value) && value.size() > 2 && (value[2] == '\\' || value[2] == '/');
    // Only "C:\x" or "C:/x" keeps the Windows form; "C:x" and anything else becomes an absolute
    // POSIX path. When shownpath finds that path inside a mapped drive it switches to the drive
    // form, so the split below looks for '\' and d takes the letter.
    std::string full = windows ? windowsfull(value) : absolute(value);
    // On a mapped drive cmd names it with its drive: "D:\work\x.c".
    if (std::string shown = windows ? full : shownpath(full); shown != full) {
        windows = true;
        full = shown;
    }
    // Attributes come from the POSIX mapping, whatever form is shown; a missing name gives no a, t
    // or z. t is the local modification time as mm/dd/yyyy hh:mm, z is empty for a folder; parts
    // are joined by single blanks.
    std::string onfile = tools::existingspelling(absolute(value));
    struct stat info;
    bool exists = stat(onfile.c_str(), &info) == 0;
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
    if (has('a') && exists)
        add(S_ISDIR(info.st_mode) ? "d--------" : "--a------");
    if (has('t') && exists) {
        char when[32];
        std::strftime(when, sizeof when, "%m/%d/%Y %H:%M", std::localtime(&info.st_mtime));
        add(when);
    }
    if (has('z') && exists)
        add(S_ISDIR(info.st_mode) ? "" : std::to_string(info.st_size));
    // s alone is the full path in its short form, which here is the long one.
    bool pathpart = has('f') || has('d') || has('p') || has('n') || has('x') || has('s');
    if (!pathpart)
        return out;
    // With no separator npos + 1 is 0, so folder is empty. For "D:\work\x.tar.gz": folder
    // "D:\work\", stem "x.tar", extension ".gz" from the last dot.
    std::size_t slash = full.find_last_of(windows ? '\\' : '/');
    std::string folder = full.substr(0, slash + 1), name = full.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::string path;
    // f, or s without d, p, n or x, gives the whole path and overrides the other letters. In the
    // POSIX form d adds nothing and p gives the folder from '/'.
    if (has('f') || !(has('d') || has('p') || has('n') || has('x'))) {
        path = full;
    } else {
        if (has('d') && windows)
            path += full.substr(0, 2);
        if (has('p'))
            path += windows ? folder.substr(2) : folder;
        if (has('n'))
            path += stem;
        if (has('x'))
            path += extension;
    }
    out += (out.empty() ? "" : " ") + path;
    return out;
}

std::string expandpercent(std::string_view text, const lookupvariable& lookup,
                          const std::vector<std::string>* args, const std::string& allargs,
                          const std::string* self)
{
    std::string out;
    auto argument = [args](int n) {
        return args && static_cast<std::size_t>(n) < args->size() ? (*args)[static_cast<std::size_t>(n)]
                                                                  : std::string();
    };
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // These forms are read only in a batch file; on a cmd /c line they fall to the %NAME%
        // search below.
        if (args && next == '%') {
            out += '%';
            i += 2;
            continue;
        }
        if (args && next >= '0' && next <= '9') {
            out += argument(next - '0');
            i += 2;
            continue;
        }
        if (args && next == '*') {
            out += allargs;
            i += 2;
            continue;
        }
        if (args && next == '~') {
            std::size_t j = i + 2;
            while (j < text.size() && pathmodifier(text[j]))
                ++j;
            if (j < text.size() && text[j] == '$') {
                std::size_t colon = text.find(':', j);
                if (colon != std::string_view::npos)
                    j = colon + 1;
            }
            if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                std::string_view mods = text.substr(i + 2, j - i - 2);
                // With letters, %~..0 reads self rather than argument 0, which in a call :label is
                // the label; modifier letters not ending on a digit fall through to %NAME%.
                bool file = text[j] == '0' && self && !mods.empty();
                out += pathmodifiers(mods, file ? *self : argument(text[j] - '0'), lookup);
                i = j + 1;
                continue;
            }
        }
        std::size_t close = text.find('%', i + 1);
        if (close == std::string_view::npos) {
            if (!args)
                out += c;
            ++i;  // a lone % is dropped
            continue;
        }
        std::string_view name = text.substr(i + 1, close - i - 1);
        std::size_t colon = name.find(':');
        std::string_view base = name.substr(0, colon);
        // Empty or undefined: in a batch the whole %NAME% goes; on a cmd /c line only the '%' is
        // copied and scanning resumes after it, so its closing '%' may open the next reference.
        // "%A%B%" with only B defined gives "%A" and B's value.
        std::optional<std::string> value = base.empty() ? std::nullopt : lookup(base);
        if (!value && !args) {
            out += c;
            ++i;
            continue;
        }
        if (value && colon != std::string_view::npos)
            value = modifyvalue(*value, name.substr(colon + 1));
        out += value.value_or("");
        i = close + 1;
    }
    return out;
}

std::string expanddelayed(std::string_view text, const lookupvariable& lookup)
{
    // With no '!' the text comes back untouched, carets included; otherwise every ^x pair becomes
    // x, and an unclosed '!' is dropped.
    if (text.find('!') == std::string_view::npos)
        return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            out += text[i + 1];
            i += 2;
            continue;
        }
        if (c != '!') {
            out += c;
            ++i;
            continue;
        }
        std::size_t close = text.find('!', i + 1);
        if (close == std::string_view::npos) {
            ++i;
            continue;
        }
        std::string_view name = text.substr(i + 1, close - i - 1);
        std::size_t colon = name.find(':');
        std::optional<std::string> value = name.empty() ? std::nullopt : lookup(name.substr(0, colon));
        if (value && colon != std::string_view::npos)
            value = modifyvalue(*value, name.substr(colon + 1));
        out += value.value_or("");
        i = close + 1;
    }
    return out;
}

std::string expandloop(std::string_view text, const loopvariables& loops, const lookupvariable& lookup)
{
    if (loops.empty() || text.find('%') == std::string_view::npos)
        return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '%' || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        char next = text[i + 1];
        auto plain = loops.find(next);
        if (next != '~' && plain != loops.end()) {
            out += plain->second;
            i += 2;
            continue;
        }
        if (next == '~') {
            // The longest run of modifiers that a loop variable follows.
            std::size_t j = i + 2;
            while (j < text.size() && pathmodifier(text[j]))
                ++j;
            std::size_t dollarend = std::string_view::npos;
            // $VAR: counts only when the character after its ':' is a loop variable; the modifiers
            // handed on then include "$VAR:".
            if (j < text.size() && text[j] == '$') {
                std::size_t colon = text.find(':', j);
                if (colon != std::string_view::npos && colon + 1 < text.size() && loops.count(text[colon + 1]))
                    dollarend = colon + 1;
            }
            if (dollarend != std::string_view::npos) {
                out += pathmodifiers(text.substr(i + 2, dollarend - i - 2), loops.at(text[dollarend]), lookup);
                i = dollarend + 1;
                continue;
            }
            bool done = false;
            // The variable letter may itself be a modifier letter, so the end of the run is tried
            // first and k steps back. With loop variable f, "%~nf" leaves modifiers "n". k starts
            // at j, which may be past the end.
            for (std::size_t k = j; k >= i + 2 && !done; --k) {
                if (k < text.size() && loops.count(text[k])) {
                    out += pathmodifiers(text.substr(i + 2, k - i - 2), loops.at(text[k]), lookup);
                    i = k + 1;
                    done = true;
                }
            }
            if (done)
                continue;
        }
        // A '%' forming no loop reference is copied and left for the other expansions.
        out += text[i++];
    }
    return out;
}

}  // namespace posix
