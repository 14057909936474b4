// The Windows file-name rule that drive C's toolchain and the interpreter
// share: only a name missing as written is looked up again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "scratch.h"
#include "winname.h"

namespace {

struct answer {
    winname_found kind;
    std::string found, other;
};

answer find(const std::string& path, bool new_file = false)
{
    std::string found(path.size(), '\0'), other(path.size(), '\0');
    winname_found kind = winname_find(path.c_str(), found.data(), other.data(), new_file);
    // A spelling may be shorter than the path (".." read by text).
    found.resize(std::char_traits<char>::length(found.c_str()));
    other.resize(std::char_traits<char>::length(other.c_str()));
    return {kind, kind == WINNAME_NONE ? "" : found, kind == WINNAME_TWO ? other : ""};
}

}  // namespace

TEST(WindowsNames, FindsWhatWindowsWouldAndLeavesExactNames)
{
    testing_tools::scratch dir;
    dir.file("MAIN.C");
    dir.file("types.h");
    dir.file("extra/data.c");
    dir.file("Source/X.s");
    dir.file("Gfx/Tiles/Sprite.RAW");
    dir.file("exact.c");
    dir.file("Exact.c");  // exact.c exists as written: never a clash
    dir.file("twin.h");
    dir.file("TWIN.H");
    dir.file("back\\slash.c");  // a name that holds a backslash, as written
    dir.file("inc/Pair/a.h");
    dir.file("inc/PAIR/a.h");
    const std::string base = dir.path.string() + "/";
    struct row {
        const char* asked;
        winname_found kind;
        const char* found;  // relative to the folder; "" for none
        const char* other;
    };
    const row rows[] = {
        {"main.c", WINNAME_ONE, "MAIN.C", ""},
        {"TYPES.H", WINNAME_ONE, "types.h", ""},
        {"extra\\data.c", WINNAME_ONE, "extra/data.c", ""},
        {"EXTRA\\DATA.C", WINNAME_ONE, "extra/data.c", ""},
        {"source/X.S", WINNAME_ONE, "Source/X.s", ""},
        {"gfx\\tiles/sprite.raw", WINNAME_ONE, "Gfx/Tiles/Sprite.RAW", ""},
        {"./Extra/../MAIN.c", WINNAME_ONE, "./extra/../MAIN.C", ""},
        {"exact.c", WINNAME_NONE, "", ""},
        {"back\\slash.c", WINNAME_NONE, "", ""},
        {"Twin.h", WINNAME_TWO, "TWIN.H", "twin.h"},
        {"inc/pair/a.h", WINNAME_TWO, "inc/PAIR/a.h", "inc/Pair/a.h"},
        {"missing.c", WINNAME_NONE, "", ""},
        {"extra/missing.c", WINNAME_NONE, "", ""},
        {"main.c/x", WINNAME_NONE, "", ""},
    };
    for (const row& item : rows) {
        answer got = find(base + item.asked);
        EXPECT_EQ(got.kind, item.kind) << item.asked;
        if (item.kind != WINNAME_NONE)
            EXPECT_EQ(got.found, base + item.found) << item.asked;
        if (item.kind == WINNAME_TWO) {
            // Which of the two comes first is the folder's order.
            EXPECT_TRUE((got.found == base + item.found && got.other == base + item.other) ||
                        (got.found == base + item.other && got.other == base + item.found))
                << item.asked << ": " << got.found << " and " << got.other;
        }
    }
}

TEST(WindowsNames, RelativeNamesFromTheCurrentFolder)
{
    testing_tools::scratch dir;
    dir.file("Source/X.s");
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    answer leaf = find("source\\x.S"), bare = find("SOURCE");
    std::filesystem::current_path(before);
    EXPECT_EQ(leaf.kind, WINNAME_ONE);
    EXPECT_EQ(leaf.found, "Source/X.s");
    EXPECT_EQ(bare.found, "Source");
}

TEST(WindowsNames, NewFileGoesIntoTheFolderWindowsWouldUse)
{
    testing_tools::scratch dir;
    dir.file("Obj/old.o");
    dir.file("Obj/KEEP.O");
    const std::string base = dir.path.string() + "/";
    struct row {
        const char* asked;
        winname_found kind;
        const char* found;
    } const rows[] = {
        {"obj\\main.o", WINNAME_ONE, "Obj/main.o"},   // the folder found, the new name as written
        {"OBJ/main.o", WINNAME_ONE, "Obj/main.o"},
        {"obj/keep.o", WINNAME_ONE, "Obj/KEEP.O"},    // an existing file is the one written
        {"Obj/main.o", WINNAME_NONE, ""},             // nothing to change
        {"nofolder/main.o", WINNAME_NONE, ""},
    };
    for (const row& item : rows) {
        answer got = find(base + item.asked, true);
        EXPECT_EQ(got.kind, item.kind) << item.asked;
        if (item.kind == WINNAME_ONE)
            EXPECT_EQ(got.found, base + item.found) << item.asked;
    }
    // Without new_file a missing last part is no answer.
    EXPECT_EQ(find(base + "obj\\main.o").kind, WINNAME_NONE);
}

TEST(WindowsNames, AFolderThatChangedIsReadAgain)
{
    // Folders not changed for a while have their listing kept: a file made
    // there since must still be found.
    testing_tools::scratch dir;
    dir.file("Old/a.txt");
    std::filesystem::last_write_time(dir.path / "Old",
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(1));
    const std::string base = dir.path.string() + "/";
    EXPECT_EQ(find(base + "old/NEW.TXT").kind, WINNAME_NONE);
    EXPECT_EQ(find(base + "old/A.TXT").found, base + "Old/a.txt");
    dir.file("Old/new.txt");
    answer made = find(base + "old/NEW.TXT");
    EXPECT_EQ(made.kind, WINNAME_ONE);
    EXPECT_EQ(made.found, base + "Old/new.txt");
}

TEST(WindowsNames, AFolderChangedWithItsOldStampRestoredIsReadAgain)
{
    // An unpacker or a copy that keeps times puts the folder's modification
    // time back after adding a file: its change time still moves.
    testing_tools::scratch dir;
    dir.file("Kept/a.txt");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(dir.path / "Kept", old);
    const std::string base = dir.path.string() + "/";
    EXPECT_EQ(find(base + "kept/A.TXT").found, base + "Kept/a.txt");  // listed, and kept
    dir.file("Kept/b.txt");
    std::filesystem::last_write_time(dir.path / "Kept", old);
    answer made = find(base + "kept/B.TXT");
    EXPECT_EQ(made.kind, WINNAME_ONE);
    EXPECT_EQ(made.found, base + "Kept/b.txt");
}

TEST(WindowsNames, AFolderOfThousandsOfFiles)
{
    // Found through the listing's index, as many times as a build asks.
    testing_tools::scratch dir;
    for (int i = 0; i < 5000; ++i)
        dir.file("Big/File" + std::to_string(i) + ".C");
    dir.file("Big/pair.h");
    dir.file("Big/PAIR.H");
    std::filesystem::last_write_time(dir.path / "Big",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string base = dir.path.string() + "/";
    for (int round = 0; round < 2; ++round) {
        for (int i : {0, 1, 2499, 4999}) {
            answer got = find(base + "big/file" + std::to_string(i) + ".c");
            EXPECT_EQ(got.kind, WINNAME_ONE) << i;
            EXPECT_EQ(got.found, base + "Big/File" + std::to_string(i) + ".C") << i;
        }
        EXPECT_EQ(find(base + "big/file5000.c").kind, WINNAME_NONE);
        EXPECT_EQ(find(base + "big/Pair.h").kind, WINNAME_TWO);
    }
}

TEST(WindowsNames, DotDotInAWindowsPathIsReadByText)
{
    // sub is a link elsewhere: Windows takes sub\..\main.c as main.c beside
    // sub, never as the main.c beside where the link leads.
    testing_tools::scratch dir;
    dir.file("main.c");
    dir.file("elsewhere/main.c");
    dir.file("elsewhere/deep/x.h");
    std::filesystem::create_directory_symlink(dir.path / "elsewhere/deep", dir.path / "sub");
    dir.file("Obj/old.o");
    const std::string base = dir.path.string() + "/";
    struct row {
        const char* asked;
        winname_found kind;
        const char* found;
        bool new_file;
    } const rows[] = {
        {"sub\\..\\main.c", WINNAME_ONE, "main.c", false},
        {"SUB\\..\\MAIN.C", WINNAME_ONE, "main.c", false},
        {"sub\\x.h\\..\\..\\main.c", WINNAME_ONE, "main.c", false},
        {"nothere\\..\\main.c", WINNAME_ONE, "main.c", false},  // Windows never looks at it
        {"sub\\..\\obj\\new.o", WINNAME_ONE, "Obj/new.o", true},
        {"sub\\..\\missing.c", WINNAME_NONE, "", false},
    };
    for (const row& item : rows) {
        answer got = find(base + item.asked, item.new_file);
        EXPECT_EQ(got.kind, item.kind) << item.asked;
        if (item.kind == WINNAME_ONE)
            EXPECT_EQ(got.found, base + item.found) << item.asked;
    }
}
