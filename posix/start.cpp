// start, for batch files: what a make.bat's last line opens, the finished
// cartridge above all, without waiting for it.
#include <string>

#include "builtins.h"
#include "launch.h"
#include "lookup.h"
#include "pathwords.h"
#include "paths.h"
#include "program.h"
#include "status.h"
#include "wildcard.h"

namespace posix {

int start(const std::vector<std::string>& args, const std::string& windowspath, streams io)
{
    bool wait = false, titled = false;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (words.empty() && isswitch(arg)) {
            std::string lower;
            for (char c : arg)
                lower += tools::foldcase(c);
            wait = wait || lower == "/wait" || lower == "/w";
            if (lower == "/d" && i + 1 < args.size())
                ++i;  // the folder to start in: ours is the project's
            continue;
        }
        // The first word in quotes (here: empty or with a blank), after the
        // switches or before them, is the title.
        if (words.empty() && !titled && (arg.empty() || arg == "\"\"" || arg.find(' ') != std::string::npos)) {
            titled = true;
            continue;
        }
        words.push_back(arg);
    }
    if (words.empty())
        return 0;  // a new console window: there is none to open
    // "start game.gba", "start VisualBoyAdvance.exe game.gba": the cartridge
    // opens in our emulator, whichever Windows one the line named.
    for (const std::string& word : words) {
        std::string name = unquotedpath(word), path, error;
        if (iscartridge(name) && mappath(name, path, error))
            return opencartridge(name, tools::existingspelling(path), io);
    }
    found what = findcommand(unquotedpath(words[0]), windowspath);
    if (what.what != found::kind::program) {
        if (io.err)
            std::fprintf(io.err, "The system cannot find the file %s.\n", words[0].c_str());
        return notfoundstatus;
    }
    std::vector<std::string> argv{what.path};
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string mapped, error;
        argv.push_back(mapargument(words[i], mapped, error) ? mapped : words[i]);
    }
    if (wait)
        return runprogram(words[0], argv, io.out == nullptr, io.err == nullptr);
    return startdetached(words[0], argv, io);
}

}  // namespace posix
