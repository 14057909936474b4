#include "drives.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <unistd.h>
#include <vector>

#include "paths.h"

namespace posix {

namespace {

struct drivestate {
    char chosen = 0;            // set by a line; 0 while it follows the folder
    std::string chosenfolder;   // the mapping it had then
    std::map<char, std::string> last;  // the folder last current on a drive
    bool session = false;
    bool exported = false;  // we set the root our children inherit
    std::vector<std::string> trees;  // resolved; what a session reaches besides its drives
};

// The session's root, handed down to the interpreters a batch starts
// (cmd /c, make's recipes), so that theirs is the same.
constexpr const char* rootvariable = "VORNAKIT_CMD_ROOT";

drivestate& state()
{
    static drivestate drives;
    return drives;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string currentfolder()
{
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool inside(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path.starts_with(folder) &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// Whether the line's choice still holds: the drive is mapped as it was.
bool chosenvalid()
{
    drivestate& s = state();
    if (!s.chosen)
        return false;
    std::string folder, error;
    return drivefolder(s.chosen, folder, error) && folder == s.chosenfolder;
}

}  // namespace

char drivecontaining(const std::string& path)
{
    std::string real = resolved(path);
    char best = 0;
    std::size_t bestlength = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string folder, error;
        if (!drivefolder(letter, folder, error))
            continue;
        folder = resolved(folder);
        // A drive mapped to "/" would hold everything: it never wins over a real one.
        std::size_t length = folder == "/" ? 1 : folder.size() + 1;
        if (inside(real, folder) && length > bestlength) {
            best = letter;
            bestlength = length;
        }
    }
    return best;
}

char currentdrive()
{
    if (chosenvalid())
        return state().chosen;
    char here = drivecontaining(currentfolder());
    return here ? here : 'C';
}

bool currentroot(std::string& folder, std::string& error)
{
    return drivefolder(currentdrive(), folder, error);
}

bool drivecurrentfolder(char drive, std::string& folder, std::string& error)
{
    drive = upper(drive);
    std::string root;
    if (!drivefolder(drive, root, error))
        return false;
    if (drive == currentdrive()) {
        std::string cwd = currentfolder();
        if (!cwd.empty() && inside(cwd, resolved(root))) {
            folder.clear();
            return true;
        }
    }
    auto remembered = state().last.find(drive);
    folder = remembered != state().last.end() ? remembered->second : root;
    return true;
}

bool enterfolder(char drive, const std::string& folder)
{
    drive = upper(drive);
    char was = currentdrive();
    std::string before = currentfolder();
    if (chdir(folder.c_str()) != 0)
        return false;
    drivestate& s = state();
    if (was != drive && !before.empty())
        s.last[was] = before;
    std::string mapping, error;
    if (drivefolder(drive, mapping, error)) {
        s.chosen = drive;
        s.chosenfolder = mapping;
    }
    s.last.erase(drive);
    return true;
}

bool selectdrive(char drive, std::string& error)
{
    drive = upper(drive);
    std::string folder;
    if (!drivefolder(drive, folder, error))
        return false;
    if (drive == currentdrive())
        return true;
    auto remembered = state().last.find(drive);
    std::string target = remembered != state().last.end() ? remembered->second : folder;
    if (enterfolder(drive, target))
        return true;
    // The folder last current there has gone: its root, as cmd falls back.
    if (target != folder && enterfolder(drive, folder))
        return true;
    error = std::string("The system cannot find the drive specified: ") + drive + ": (" + folder + ")";
    return false;
}

void setdrivefolder(char drive, const std::string& folder)
{
    state().last[upper(drive)] = folder;
}

void resetdrives()
{
    if (state().exported)
        unsetenv(rootvariable);
    state() = drivestate();
}

// Off the drives, a session's root is the tree its start folder is in: the
// user's home when it is there, else the first folder under / that holds it.
// So "..\\..\\src" of a project kept beside its sources still works, and no
// ".." or POSIX path reaches /bin, /etc or another user's home.
std::string treeholding(const std::string& folder)
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        std::string mine = resolved(home);
        if (mine != "/" && !mine.empty() && inside(folder, mine))
            return mine;
    }
    std::size_t slash = folder.find('/', 1);
    return slash == std::string::npos ? folder : folder.substr(0, slash);
}

void beginsession(const std::string& batchfile)
{
    drivestate& s = state();
    s.session = true;
    s.trees.clear();
    auto add = [&s](const std::string& folder) {
        if (folder.empty() || drivecontaining(folder))
            return;  // on a drive, its root bounds it
        for (const std::string& tree : s.trees)
            if (inside(folder, tree))
                return;
        s.trees.push_back(folder);
    };
    std::string cwd = resolved(currentfolder());
    if (!cwd.empty() && !drivecontaining(cwd)) {
        std::string root = treeholding(cwd);
        if (const char* handed = std::getenv(rootvariable); handed && handed[0] == '/') {
            std::string parent = resolved(handed);
            if (parent != "/" && inside(cwd, parent))
                root = parent;
        }
        add(root);
        s.exported = setenv(rootvariable, root.c_str(), 1) == 0;
    }
    // The folder of a batch file named by its path: its %~dp0.
    std::string file = batchfile;
    for (char& c : file)
        if (c == '\\')
            c = '/';
    std::size_t slash = file.rfind('/');
    if (slash != std::string::npos && !(file.size() >= 2 && file[1] == ':')) {
        std::string folder = file.substr(0, slash + 1);
        if (folder[0] != '/')
            folder = currentfolder() + "/" + folder;
        char buffer[PATH_MAX];
        if (realpath(folder.c_str(), buffer))
            add(buffer);
    }
}

bool insession()
{
    return state().session;
}

std::string sessiontree(const std::string& folder)
{
    std::string real = resolved(folder);
    for (const std::string& tree : state().trees)
        if (inside(real, tree))
            return tree;
    return "";
}

bool withinreach(const std::string& path)
{
    std::string real = resolved(path);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string folder, error;
        if (drivefolder(letter, folder, error) &&
            (inside(path, folder) || inside(path, resolved(folder)) || inside(real, resolved(folder))))
            return true;
    }
    for (const std::string& tree : state().trees)
        if (inside(path, tree) || inside(real, tree))
            return true;
    return false;
}

std::string shownpath(const std::string& path)
{
    // By text first, so a link keeps its own name and a folder its final
    // slash; resolved only when the text is under no drive's folder.
    char best = 0;
    std::string below;
    std::size_t longest = 0;
    std::string real = resolved(path);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string folder, error;
        if (!drivefolder(letter, folder, error))
            continue;
        for (const std::string& root : {folder, resolved(folder)}) {
            std::string top = root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
            for (const std::string* candidate : {&path, static_cast<const std::string*>(&real)}) {
                // A drive mapped to "/" never wins over a real one.
                std::size_t length = top == "/" ? 1 : top.size() + 1;
                if (!inside(*candidate, top) || length <= longest)
                    continue;
                best = letter;
                longest = length;
                below = top == "/" ? *candidate : candidate->substr(top.size());
            }
        }
    }
    if (!best)
        return path;
    std::string shown = std::string(1, best) + ":";
    for (char c : below)
        shown += c == '/' ? '\\' : c;
    if (shown.size() == 2)
        shown += '\\';
    return shown;
}

std::string shownfolder()
{
    std::string cwd = currentfolder();
    return cwd.empty() ? "." : shownpath(cwd);
}

}  // namespace posix
