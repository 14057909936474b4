#include "drives.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <unistd.h>

#include "paths.h"

namespace posix {

namespace {

struct drivestate {
    char chosen = 0;            // set by a line; 0 while it follows the folder
    std::string chosenfolder;   // the mapping it had then
    std::map<char, std::string> last;  // the folder last current on a drive
};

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
    return path.compare(0, folder.size(), folder) == 0 &&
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
    state() = drivestate();
}

}  // namespace posix
