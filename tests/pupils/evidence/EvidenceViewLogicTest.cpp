// The arithmetic of the picture viewer and the player, and the subject tests of the evidence
// tree and the graph listings.

#include <gtest/gtest.h>

#include "core/conversions/Subjects.h"
#include "pupils/evidence/EvidenceConditions.h"
#include "pupils/evidence/ImageViewerLayout.h"

namespace tarlo::pupils::evidence {
namespace {

const std::vector<std::string> kFields = {
    "READING",  "WRITING",   "SPEAKING", "LISTENING", "NUMBER",  "USING",    "SHAPE",     "DATA",     "SCIENQRY",
    "LIFEPROC", "MATERIALS", "PHYSPROC", "ART",       "CITIZEN", "DESIGN",   "GEOGRAPHY", "HISTORY",  "ICT",
    "MFL",      "MUSIC",     "PE",       "PSHE",      "RE",      "INTERACT", "INDEPEND",  "ATTENTION"};

TEST(ImageViewerLayout, OriginalSizeAndFitToDesktopOverAWorkArea) {
    // 1024 x 768 work area, a frame of 8 x 30, a tool bar of 30.
    const ImageViewerLayout l({0, 0, 1024, 768}, {8, 30}, 30);
    EXPECT_EQ(l.maxClientWidth(), 1016);
    EXPECT_EQ(l.maxClientHeight(), 708);
    struct Case {
        Size picture;
        Rect original, fit;
    };
    const Case cases[] = {
        // Smaller than the work area: just around it, centred; fit by height (300/708 > 400/1016).
        {{400, 300}, {308, 204, 408, 360}, {36, 0, 952, 768}},
        // Wide: fit spans the width, the height Trunc(1016 / 1600 * 400) = 254 plus the tool bar.
        {{1600, 400}, {0, 154, 1024, 460}, {0, 227, 1024, 314}},
        // Larger both ways: the whole work area; fit by width, Trunc(1016 / 2000 * 1000) = 508 high.
        {{2000, 1000}, {0, 0, 1024, 768}, {0, 100, 1024, 568}},
        // Narrow and tall: centred across, full height; the minimum width of 261 holds.
        {{100, 900}, {381, 0, 261, 768}, {381, 0, 261, 768}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(l.originalSize(c.picture), c.original) << c.picture.width << "x" << c.picture.height;
        EXPECT_EQ(l.fitToDesktop(c.picture), c.fit) << c.picture.width << "x" << c.picture.height;
    }
    EXPECT_EQ(l.fittedPicture({400, 300}, l.fitToDesktop({400, 300})), (Size{944, 708}));
    EXPECT_EQ(ImageViewerLayout::captionSuffix({400, 300}), " (400x300)");
}

TEST(MoviePlayer, SpeedAndErrorText) {
    EXPECT_DOUBLE_EQ(playbackRate(0), 0.25);
    EXPECT_NEAR(playbackRate(kSpeedReset), 1.0, 0.001);
    EXPECT_NEAR(playbackRate(1000), 1.749, 0.001);
    EXPECT_EQ(mediaErrorText(0x8007000e, "Not enough storage"), " Error 8007000e: Not enough storage");
    EXPECT_EQ(mediaErrorText(1, "Resource error"), " Error 00000001: Resource error");
}

EvidenceItem itemWith(std::string year, std::initializer_list<int> aspects) {
    EvidenceItem item;
    item.year = std::move(year);
    for (int a : aspects) item.aspects[static_cast<std::size_t>(a)] = true;
    return item;
}

TEST(EvidenceConditions, TheTreeNodesTestTheirAspects) {
    struct Case {
        int node;
        std::vector<int> aspects;
    };
    const Case cases[] = {{0, {}},
                          {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                          {2, {0, 1, 2, 3}},
                          {3, {0}},
                          {7, {4, 5, 6, 7}},
                          {11, {7}},
                          {12, {8, 9, 10, 11}},
                          {17, {12, 13, 14, 15, 16, 17, 18, 19, 20}},
                          {26, {20}},
                          {27, {}},
                          {28, {21}},
                          {29, {22}},
                          {30, {23, 24, 25}},
                          {33, {25}}};
    for (const Case &c : cases) EXPECT_EQ(nodeTest(c.node, kFields)->aspects, c.aspects) << c.node;
    EXPECT_FALSE(nodeTest(34, kFields));
    EXPECT_FALSE(nodeTest(-1, kFields));
    for (int node = 0; node < kEvidenceNodeCount; ++node) EXPECT_TRUE(nodeTest(node, kFields)) << node;
}

TEST(EvidenceConditions, GroupsComeFromTheSubjectGroupRangesSoMathematicsIncludesHandlingData) {
    core::SubjectTable subjects;
    subjects.groups = {{"Language and Literacy", "Lang & Lit", "LL", 0, 3},
                       {"Mathematics", "Maths", "MA", 4, 7},
                       {"Science", "Science", "SCI", 8, 11},
                       {"Core subjects", "Core", "COR", 0, 11},
                       {"Foundation subjects", "Foundation", "FND", 12, 20},
                       {"Personal and Social Development", "Pers & Soc", "PS", 23, 25},
                       {"Overall average", "Overall", "ALL", 0, 25}};
    const std::vector<EvidenceItem> items = {itemWith("2011", {7}), itemWith("2011", {0}), itemWith("2011", {21}),
                                             itemWith("2011", {}), itemWith("2010", {7})};
    struct Case {
        int group;
        std::size_t found;
    };
    // Mathematics finds the row with only DATA; group 6 lists the whole year, items without an
    // aspect included; only 2011's rows ever count.
    for (const Case &c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{3, 2}, Case{4, 0}, Case{5, 0}, Case{6, 4}})
        EXPECT_EQ(itemsOf(items, "2011", *groupTest(c.group, subjects)).size(), c.found) << c.group;
    EXPECT_EQ(groupTest(1, subjects)->aspects, (std::vector<int>{4, 5, 6, 7}));
    EXPECT_STREQ(listingGroupCode(1), "MA");
    EXPECT_FALSE(groupTest(7, subjects));
    // A group the installation does not have finds nothing to list by.
    EXPECT_FALSE(groupTest(0, core::SubjectTable{}));
}

}  // namespace
}  // namespace tarlo::pupils::evidence
