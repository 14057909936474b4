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
