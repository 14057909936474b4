// A stand-in for every outside tool the programs run under Wine: gcc,
// objcopy, gbafix, gbfs and padbin, chosen by the name it is installed
// under. Each appends the command line it received to the file named by
// VORNAKIT_FIXTURE_LOG, says what it did on standard output, and makes its
// output or fails as the project's own files ask: markers in the sources
// travel through the object into the ELF file, so one main.c decides the
// fate of every stage.
//
//   #error      gcc -c fails on this source
//   NO_OBJECT   gcc -c succeeds but writes no object
//   LINK_ERROR  the link fails
//   NO_ELF      the link succeeds but writes no main.elf
//   ROM_ERROR   objcopy fails
//   STAMP_ERROR gbafix fails and leaves the image alone
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Let the C runtime expand *.o and lz\*.lz, as the old tools' runtime did.
int _dowildcard = -1;

namespace {

bool readfile(const std::string& name, std::string& data)
{
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        return false;
    char buffer[4096];
    std::size_t got;
    data.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        data.append(buffer, got);
    std::fclose(file);
    return true;
}

bool writefile(const std::string& name, const std::string& data)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file)
        return false;
    bool good = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && good;
}

bool has(const std::string& data, const char* marker) { return data.find(marker) != std::string::npos; }

int fail(const std::string& tool, const std::string& why)
{
    std::printf("%s: %s\n", tool.c_str(), why.c_str());
    return 1;
}

void logcommandline()
{
    const char* log = std::getenv("VORNAKIT_FIXTURE_LOG");
    if (!log || !*log)
        return;
    if (std::FILE* file = std::fopen(log, "ab")) {
        std::fprintf(file, "%s\n", GetCommandLineA());
        std::fclose(file);
    }
}

std::string toolname()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length);
    std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// Inputs are taken in name order, so the output does not hang on the order
// in which the file system lists a folder for a wildcard.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return _stricmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

int compile(const std::vector<std::string>& args)
{
    for (const std::string& source : args) {
        if (source.size() < 3 || source.compare(source.size() - 2, 2, ".c") != 0)
            continue;
        std::string text;
        if (!readfile(source, text))
            return fail("gcc", source + ": No such file or directory");
        if (has(text, "#error"))
            return fail("gcc", source + ": #error");
        if (has(text, "NO_OBJECT")) {
            std::printf("gcc: compiled %s, wrote no object\n", source.c_str());
            continue;
        }
        std::string object = source.substr(0, source.size() - 2) + ".o";
        if (!writefile(object, "OBJ " + source + "\n" + text))
            return fail("gcc", "cannot write " + object);
        std::printf("gcc: compiled %s\n", source.c_str());
    }
    return 0;
}

int link(const std::vector<std::string>& args)
{
    std::string output;
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size())
            output = args[++i];
        else if (args[i][0] != '-')
            inputs.push_back(args[i]);
    }
    std::string image = "ELF\n";
    bool entry = false, noelf = false;
    for (const std::string& input : sorted(inputs)) {
        std::string text;
        if (!readfile(input, text))
            return fail("gcc", input + ": No such file or directory");
        if (has(text, "LINK_ERROR"))
            return fail("gcc", input + ": undefined reference");
        entry |= text.rfind("OBJ main.c\n", 0) == 0;
        noelf |= has(text, "NO_ELF");
        image += text;
    }
    if (!entry)
        return fail("gcc", "undefined reference to `main'");
    if (noelf) {
        std::printf("gcc: linked, wrote no %s\n", output.c_str());
        return 0;
    }
    if (output.empty() || !writefile(output, image))
        return fail("gcc", "cannot write " + output);
    std::printf("gcc: linked %s\n", output.c_str());
    return 0;
}

// objcopy -O binary main.elf main.gba: a blank cartridge header, then the ELF.
int objcopy(const std::vector<std::string>& args)
{
    if (args.size() != 4 || args[0] != "-O" || args[1] != "binary")
        return fail("objcopy", "usage: objcopy -O binary in out");
    std::string elf;
    if (!readfile(args[2], elf))
        return fail("objcopy", "'" + args[2] + "': No such file");
    if (has(elf, "ROM_ERROR"))
        return fail("objcopy", args[2] + ": file format not recognized");
    if (!writefile(args[3], std::string(0xC0, '\0') + elf))
        return fail("objcopy", "cannot write " + args[3]);
    std::printf("objcopy: wrote %s\n", args[3].c_str());
    return 0;
}

// gbafix file -tTITLE -cCODE -vN: title at 0xA0, code at 0xAC, version at 0xBC.
int gbafix(const std::vector<std::string>& args)
{
    if (args.empty())
        return fail("gbafix", "no file");
    std::string image;
    if (!readfile(args[0], image) || image.size() < 0xC0)
        return fail("gbafix", "cannot read a header: " + args[0]);
    if (has(image, "STAMP_ERROR"))
        return fail("gbafix", "bad header: " + args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& option = args[i];
        std::string value = option.substr(2);
        if (option.rfind("-t", 0) == 0)
            image.replace(0xA0, 12, (value + std::string(12, '\0')).substr(0, 12));
        else if (option.rfind("-c", 0) == 0)
            image.replace(0xAC, 4, (value + std::string(4, '\0')).substr(0, 4));
        else if (option.rfind("-v", 0) == 0)
            image[0xBC] = static_cast<char>(std::atoi(value.c_str()));
        else
            return fail("gbafix", "unknown option " + option);
    }
    if (!writefile(args[0], image))
        return fail("gbafix", "cannot write " + args[0]);
    std::printf("gbafix: stamped %s\n", args[0].c_str());
    return 0;
}

// gbfs archive files...: a name line and the bytes of each file.
int gbfs(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return fail("gbfs", "usage: gbfs archive files...");
    std::string archive = "GBFS\n";
    for (const std::string& name : sorted({args.begin() + 1, args.end()})) {
        std::string data;
        if (!readfile(name, data))
            return fail("gbfs", "cannot read " + name);
        archive += name + "\n" + data;
    }
    if (!writefile(args[0], archive))
        return fail("gbfs", "cannot write " + args[0]);
    std::printf("gbfs: packed %zu files into %s\n", args.size() - 1, args[0].c_str());
    return 0;
}

// padbin N file: pads the file in place with 0xFF to a multiple of N.
int padbin(const std::vector<std::string>& args)
{
    if (args.size() != 2 || std::atoi(args[0].c_str()) <= 0)
        return fail("padbin", "usage: padbin N file");
    std::size_t unit = static_cast<std::size_t>(std::atoi(args[0].c_str()));
    std::string data;
    if (!readfile(args[1], data))
        return fail("padbin", "cannot read " + args[1]);
    data.append((unit - data.size() % unit) % unit, '\xFF');
    if (!writefile(args[1], data))
        return fail("padbin", "cannot write " + args[1]);
    std::printf("padbin: padded %s\n", args[1].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    logcommandline();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string tool = toolname();
    int status;
    if (tool == "gcc")
        status = std::find(args.begin(), args.end(), "-c") != args.end() ? compile(args) : link(args);
    else if (tool == "objcopy")
        status = objcopy(args);
    else if (tool == "gbafix")
        status = gbafix(args);
    else if (tool == "gbfs")
        status = gbfs(args);
    else if (tool == "padbin")
        status = padbin(args);
    else
        status = fail(tool, "unknown tool name");
    std::fflush(stdout);
    return status;
}
