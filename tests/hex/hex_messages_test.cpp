// The words and colours a tile is told to show.
#include "hex_fixture.hpp"

namespace kest::testing {
namespace {

TEST_F(HexTest, CountDownWordsAndTexts) {
    gm.firstMsnTitle = "報到";
    const std::pair<const char*, const char*> cases[] = {
        {"end", "任務期限已過"}, {"notjoin", "請先完成：報到"}, {"01:02:05", "01:02:05"}, {"", ""}};
    auto& t = restingTile();
    for (auto [word, shown] : cases) {
        // A marker text, so that the empty word has to overwrite the label with an empty text and
        // cannot pass by leaving it alone.
        t.countdown->text = "before";
        t.object().send("SetCountDown", word);
        EXPECT_EQ(t.countdown->text, shown) << word;
    }
    // None of the four words swaps the label for the button; that takes "begin", as the next test
    // shows.
    EXPECT_TRUE(t.countDown->activeSelf());
    EXPECT_FALSE(t.beginButton->activeSelf());
}

TEST_F(HexTest, BeginShowsTheButtonInADarkerTileColour) {
    auto& t = restingTile();
    // The colour must be set before "begin", because the button's colour is derived from it: red,
    // green and blue drop by 0.3 (0.5 to 0.2) and alpha rises by 0.3 (0.6 to 0.9).
    t.object().send("SetColor", engine::Color{0.5f, 0.7f, 0.9f, 0.6f});
    t.object().send("SetCountDown", "begin");
    EXPECT_FALSE(t.countDown->activeSelf());
    EXPECT_TRUE(t.beginButton->activeInHierarchy());
    expectColor(t.beginButton->get<engine::Image>()->color, {0.2f, 0.4f, 0.6f, 0.9f});
}

TEST_F(HexTest, SetColorPaintsOnlyThisTilesParts) {
    auto& a = restingTile();
    // This tile is created at its own centre, more than three units from the first, so the two do
    // not touch and stop each other.
    auto& b = tile({-3, 0, 0}, {-3, 0, 0});
    // A drawable added below the tile after it was made, to show that the colour also reaches
    // children and not just the tile's own surface.
    auto& rim = world.create("rim", &a.object()).add<engine::Drawable>();
    const engine::Color before = b.object().get<engine::Drawable>()->color;
    const engine::Color col{0.1f, 0.2f, 0.3f, 0.7f};
    a.object().send("SetColor", col);
    expectColor(a.object().get<engine::Drawable>()->color, col);
    expectColor(rim.color, col);
    expectColor(a.majorCol, col);
    expectColor(b.object().get<engine::Drawable>()->color, before);
}

TEST_F(HexTest, CopiesShowTheirOwnTexts) {
    auto& a = restingTile();
    auto& b = tile({-3, 0, 0}, {-3, 0, 0});
    a.object().send("SetTopic", "甲");
    a.object().send("SetDescription", "說明");
    b.object().send("SetTopic", "乙");
    EXPECT_EQ(a.topicText->text, "甲");
    EXPECT_EQ(a.description->text, "說明");
    EXPECT_EQ(b.topicText->text, "乙");
    // The text component must belong to the copy's own child. If copies still pointed at the
    // template's title, the last text written would show on all of them.
    EXPECT_EQ(&a.topicText->object(), a.object().findChild("Title"));
    EXPECT_TRUE(scenes::hexTileTemplate(world).findChild("Title")->get<engine::Text>()->text.empty());
}

}  // namespace
}  // namespace kest::testing
