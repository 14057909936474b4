#include "cmdline.h"

#include <cctype>

namespace posix {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isnul(std::string_view target)
{
    return target.size() == 3 && std::tolower(static_cast<unsigned char>(target[0])) == 'n' &&
           std::tolower(static_cast<unsigned char>(target[1])) == 'u' &&
           std::tolower(static_cast<unsigned char>(target[2])) == 'l';
}

}  // namespace

commandline parseline(std::string_view line)
{
    commandline result;
    command current;
    word pending;
    bool inword = false;

    auto endword = [&] {
        if (inword)
            current.words.push_back(std::move(pending));
        pending = word{};
        inword = false;
    };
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
            std::size_t close = line.find('"', i + 1);
            std::size_t stop = close == std::string_view::npos ? line.size() : close;
            pending.text.append(line.substr(i + 1, stop - i - 1));
            i = stop == line.size() ? stop : stop + 1;
        } else if (blank(c)) {
            endword();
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
            if (inword && !pending.quoted && (pending.text == "1" || pending.text == "2")) {
                stream = pending.text[0] - '0';
                pending = word{};
                inword = false;
            }
            endword();
            ++i;
            if (i < line.size() && line[i] == '>')
                ++i;  // >>nul is the same as >nul
            while (i < line.size() && blank(line[i]))
                ++i;
            std::size_t start = i;
            while (i < line.size() && !blank(line[i]) && line[i] != '&' && line[i] != '>' &&
                   line[i] != '|' && line[i] != '<')
                ++i;
            std::string_view target = line.substr(start, i - start);
            if (!isnul(target))
                return fail("only redirection to nul is supported, not '" + std::string(target) + "'");
            (stream == 2 ? current.nulerr : current.nulout) = true;
        } else if (c == '|' || c == '<') {
            return fail(std::string("'") + c + "' is not supported");
        } else {
            inword = true;
            pending.text += c;
            ++i;
        }
    }
    endword();
    if (current.words.empty() && !result.chain.empty())
        return fail("'&&' needs a command on each side");
    if (!current.words.empty())
        result.chain.push_back(std::move(current));
    return result;
}

}  // namespace posix
