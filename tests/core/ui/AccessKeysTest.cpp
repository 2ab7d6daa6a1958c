// Access keys given to the items of a menu: one each, unique, keys already chosen kept.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "core/ui/AccessKeys.h"

namespace tarlo::ui {
namespace {

TEST(AccessKeys, EveryItemGetsAKeyOfItsOwn) {
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        // Word starts first, in order.
        {{"Basic pupil data", "TARLO assessment data", "Look up Vorn Module Pupil ID"},
         {"&Basic pupil data", "&TARLO assessment data", "&Look up Vorn Module Pupil ID"}},
        // A later item whose first letter is taken moves to its next word, then to any letter.
        {{"Readme", "Reindex", "Re"}, {"&Readme", "R&eindex", "Re"}},
        {{"Check for updates", "Contents"}, {"&Check for updates", "C&ontents"}},
        // A key written into a caption is kept and reserved before the others choose.
        {{"Exit file", "E&xit"}, {"&Exit file", "E&xit"}},
        {{"Maintain codes", "&Maintain class codes"}, {"Maintain &codes", "&Maintain class codes"}},
        // "&&" is an ampersand, not a key.
        {{"Tom && Jerry"}, {"&Tom && Jerry"}},
        // Digits when the letters run out; words after punctuation count as words.
        {{"a", "2007/2008 (a)"}, {"&a", "&2007/2008 (a)"}},
        {{"Set TARLO 'effective year'"}, {"&Set TARLO 'effective year'"}},
    };
    for (const auto &c : cases) EXPECT_EQ(withAccessKeys(c.in), c.out);
}

// A long menu of like captions: no two items on one key, and an item goes without a key only
// when every letter and digit of its caption is taken by the items above it.
TEST(AccessKeys, ALongMenuStillHasNoTwoItemsOnOneKey) {
    std::vector<std::string> items;
    for (int i = 0; i < 30; ++i) items.push_back("Guidance on topic " + std::to_string(i) + " of the notes");
    std::set<char> keys;
    for (const std::string &c : withAccessKeys(items)) {
        if (const char k = accessKeyOf(c)) {
            EXPECT_TRUE(keys.insert(k).second) << c;
            continue;
        }
        for (char ch : c)
            if (std::isalnum(static_cast<unsigned char>(ch)))
                EXPECT_TRUE(keys.count(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))))) << c;
    }
    EXPECT_GE(keys.size(), 23u) << "every letter and digit of the captions is used";
}

TEST(AccessKeys, KeyOfACaption) {
    EXPECT_EQ(accessKeyOf("E&xit"), 'x');
    EXPECT_EQ(accessKeyOf("&Yes"), 'y');
    EXPECT_EQ(accessKeyOf("Tom && Jerry"), 0);
    EXPECT_EQ(accessKeyOf("Save"), 0);
}

}  // namespace
}  // namespace tarlo::ui
