// A fresh folder per test, removed afterwards.
#pragma once
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testing_tools {

// Each instance creates a folder under the system temp path, named with two random_device draws,
// and removes it with all its contents when destroyed.
class scratch {
public:
    scratch()
    {
        std::random_device seed;
        path = std::filesystem::temp_directory_path() /
               ("vornakit-tools-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path);
    }
    ~scratch()
    {
        // The error_code overload reports failure through ignored instead of throwing from the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Creates any missing parent folders first, so names such as "lz/b.lz" work, then writes the
    // content in binary.
    std::filesystem::path file(const std::string& name, const std::string& content = "x") const
    {
        std::filesystem::path where = path / name;
        std::filesystem::create_directories(where.parent_path());
        std::ofstream(where, std::ios::binary) << content;
        return where;
    }
    std::filesystem::path path;
};

inline std::vector<unsigned char> slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes, with no newline translation.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_tools
