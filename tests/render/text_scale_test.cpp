// Texts drawn larger by the text scale: as large as asked where their boxes have room, as
// large as fits where they do not, never smaller than designed.
#include <gtest/gtest.h>

#include "board_fixture.hpp"
#include "render/scene_window.hpp"

namespace kest::testing {
namespace {

// Draws one table text and one button label through a SceneWindow at a given text scale, then
// compares the sizes the window reports with the designed size. Each row of the table drives one
// run of the parameterized test: its rect and font size, both fractions of the view, build the
// scene, and its scale goes into the window options. A positive expectedGrowth asks for that
// factor within half a pixel, while 0 asks for a range.
struct ScaleCase {
    const char* name;
    engine::UiRect rect;
    float fontSize;  // of the view's height
    const char* text;
    float scale;
    float expectedGrowth;  // drawn size over designed; 0: as large as fits, between 1 and the scale
};

// In the roomy rows 0.03 * 2 = 0.06 of the height fits a box of 0.15, so the full factor is due.
// The box 0.04 high cannot hold that, so its row leaves the factor open.
const ScaleCase kCases[] = {
    {"roomy box, twice as large", {0.05f, 0.05f, 0.9f, 0.15f}, 0.03f, "任務結束", 2, 2},
    {"roomy box, half as large again", {0.05f, 0.05f, 0.9f, 0.15f}, 0.03f, "任務結束", 1.5f, 1.5f},
    {"scale one leaves it", {0.05f, 0.05f, 0.9f, 0.15f}, 0.03f, "任務結束", 1, 1},
    {"a box one line high", {0.05f, 0.3f, 0.9f, 0.04f}, 0.03f, "任務結束", 2, 0},
    {"wrapped lines in a box that holds them", {0.05f, 0.5f, 0.4f, 0.1f}, 0.03f, "到服務台報到，開啟本活動的其他任務。", 2, 0},
};

class TextScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(TextScale, TextsGrowAsFarAsTheirBoxesHaveRoom) {
    const ScaleCase& c = GetParam();
    chooseVideo(false);
    engine::World world;
    world.create("camera").add<engine::CameraBackground>().color = {0, 0, 0, 1};
    addScreenText(world, c.rect, c.text, c.fontSize);
    auto& button = world.create("start").add<engine::Button>();
    button.rect = {0.3f, 0.85f, 0.4f, 0.06f};
    button.label = "開始";
    render::WindowOptions options;
    options.textScale = c.scale;
    auto window = render::SceneWindow::open(world, options);
    ASSERT_TRUE(window);
    runFrames(world, *window, 2);
    const float designed = c.fontSize * kViewHeight;
    const float roomHeight = c.rect.h * kViewHeight;
    // Without these flags the loop would pass on an empty list of drawn texts.
    bool textSeen = false, labelSeen = false;
    for (const render::DrawnText& t : window->drawnTexts().texts()) {
        EXPECT_LE(t.drawn.h, t.room.h + 0.5f) << t.text << " is taller than its box";
        EXPECT_LE(t.drawn.w, t.room.w + 0.5f) << t.text << " is wider than its box";
        if (t.text == c.text) {
            textSeen = true;
            if (c.expectedGrowth > 0) {
                EXPECT_NEAR(t.pixels, designed * c.expectedGrowth, 0.5f);
            } else {
                EXPECT_GE(t.pixels, designed);
                EXPECT_LE(t.pixels, designed * c.scale);
                // The floor of 1.1 catches a scale that is ignored as soon as it does not fit in
                // full.
                EXPECT_GT(t.pixels, designed * 1.1f) << "it did not grow";
                EXPECT_GT(t.drawn.h, roomHeight * 0.6f) << "it could have grown further";
            }
        } else if (t.text == button.label) {
            labelSeen = true;
            // The label has no size of its own here; at every scale it must lie between 0.027 and
            // 0.048 of the view's height, which is 0.45 to 0.8 of the button's 0.06.
            EXPECT_GE(t.pixels, 0.45f * 0.06f * kViewHeight);
            EXPECT_LE(t.pixels, 0.8f * 0.06f * kViewHeight + 0.5f);
        }
    }
    EXPECT_TRUE(textSeen && labelSeen);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextScale, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // GoogleTest takes only letters, digits and underscores in these names. The cast matters
    // because isalnum is undefined for negative char values.
    for (const char* s = info.param.name; *s; ++s) name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
    return name;
});

}  // namespace
}  // namespace kest::testing
