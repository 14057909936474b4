// A folder's listing read once and asked many names: as written, in other
// letter case, and never a name that only hashes alike.
#include <gtest/gtest.h>

#include <string>

#include "scratch.h"
#include "winname_listing.h"

TEST(WindowsNames, AListingAnswersAsTheFolderWasRead)
{
    testing_tools::scratch dir;
    for (const char* name : {"Level.H", "pair.h", "PAIR.H", "at@.h", "sub/x.h"})
        dir.file(std::string("Game/") + name);
    winname_listing* listing = winname_listing_read((dir.path / "Game").c_str());
    ASSERT_NE(listing, nullptr);
    // Made after the read: the listing is the folder as it was.
    dir.file("Game/later.h");
    struct {
        const char* part;
        int has, fits;
        const char* first;
    } cases[] = {
        {"Level.H", 1, 1, "Level.H"}, {"level.h", 0, 1, "Level.H"}, {"LEVEL.H", 0, 1, "Level.H"},
        {"pair.h", 1, 2, nullptr},    {"Pair.h", 0, 2, nullptr},    {"AT@.H", 0, 1, "at@.h"},
        // '@' and '`' differ by the bit a letter's case does: not one name.
        {"at`.h", 0, 0, nullptr},     {"Level.", 0, 0, nullptr},    {"Level.Hx", 0, 0, nullptr},
        {"SUB", 0, 1, "sub"},         {"later.h", 0, 0, nullptr},   {"missing.h", 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::string part = c.part, first(part.size(), '\0'), second(part.size(), '\0');
        EXPECT_EQ(winname_listing_has(listing, part.data(), part.size()), c.has) << c.part;
        EXPECT_EQ(winname_listing_fits(listing, part.data(), part.size(), first.data(), second.data()), c.fits)
            << c.part;
        if (c.first)
            EXPECT_EQ(first, c.first) << c.part;
    }
    winname_listing_free(listing);
    EXPECT_EQ(winname_listing_read((dir.path / "None").c_str()), nullptr);
    EXPECT_EQ(winname_listing_read((dir.path / "Game/Level.H").c_str()), nullptr);
}
